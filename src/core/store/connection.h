#pragma once

#include "store/storelocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The one connection to the store that every window uses for the whole run.
namespace StoreConnection {

// How long a statement waits for a store that another connection has locked.
inline constexpr int busyTimeoutMs = 5000;

// The wait that connections opened from now on use: busyTimeoutMs unless a test set another.
int busyTimeout();
// For tests that meet a lock on purpose; 0 brings back busyTimeoutMs.
void setBusyTimeoutForTesting(int ms);

// How long the register's connection to a store's server waits for an answer (ms), past which
// it gives the server up as silent and the action is refused; a server that is working on a
// statement stops it itself after statementTimeoutMs.
inline constexpr int answerLimitMs = 15000;
inline constexpr int statementTimeoutMs = 10000;
int answerLimit();
// For tests of a server that stops answering; 0 brings back answerLimitMs.
void setAnswerLimitForTesting(int ms);

// The register's connection, created unopened on first use (for a store file) and kept from
// then on. Only its own thread may ask for it.
QSqlDatabase get();
// The register's connection for the store at location: the one there is when it was made for
// that store's engine, else a new one in its place. The register's window waits on it, so one to
// a server waits no longer than answerLimit() for an answer.
QSqlDatabase get(const StoreLocation& location);

// Closes and forgets the connection; for tests that open one store after another.
void release();

// A connection of its own name for the store at location (tools, checks, copies and tests),
// unopened; QSqlDatabase::removeDatabase(name) forgets it.
QSqlDatabase add(const StoreLocation& location, const QString& name);

// Opens the existing store at location on a connection made for it (get, add), read-write, and
// creates nothing: a missing file is no store, and a database is never made on a server. Fails,
// with the store closed again, unless what is there is a store that holds the register's tables
// with their columns and can be written; then sets the journal (for a file), the durability and
// the lock timeout that every saved action relies on.
// - A store file must be a database whose trees can be read; one that another connection keeps
//   locked past the busy timeout fails with the lock (StoreEngine::isLocked), not as a file that
//   is no store. A file of an earlier store version opens as it is (StoreUpgrade brings it up to
//   date).
// - A store on a server must be of this register's store version. Its messages name the server,
//   never a password: a URL that is no store URL or carries a password, a server that cannot be
//   reached or refuses the login, a database without the register's tables.
[[nodiscard]] QSqlError open(QSqlDatabase& db, const StoreLocation& location);

// Makes a new store at location, in one transaction: in the empty file there (which the caller
// made), or in the server's database, which must hold none of the register's tables yet. For
// the store tool and test fixtures; the register never creates a store.
[[nodiscard]] QSqlError create(const StoreLocation& location);

// What of a store file that is there this process may not write, which opening it then fails
// on: the folder, where the engine makes the store's log (kel.mdb-wal) and its index
// (kel.mdb-shm) beside it while it is open, or the file itself; or the disk, when it has no
// room left for them (less than diskRoomNeeded). Asked of the system for this process, so a
// folder on a read-only disk or one marked immutable counts whoever runs it.
enum class Unwritable { Nothing, Folder, File, Disk };
inline constexpr qint64 diskRoomNeeded = 64 * 1024;
Unwritable unwritablePartOf(const QString& path);

// How far the till's clock is off the clock the store files its sales by (the server's, for a
// store on a server), in ms; positive when the till's is ahead.
[[nodiscard]] QSqlError clockOffset(QSqlDatabase db, qint64& offsetMs);

// Gathers the statistics of every table of the store on a server, so that the server plans the
// first reports after the tables were filled (by a migration) from what they hold.
[[nodiscard]] QSqlError analyzeStore(QSqlDatabase db);

// The store file the connection has open, for a WalCheckpoint of its own; empty for a store on
// a server, which keeps its own log.
QString storeFile(QSqlDatabase db);

// Stops the connection to a store file from moving the log into the file itself, which SQLite
// does in the middle of a commit once the log is 1000 pages long: on the register's connection
// that would be the cashier's time. The register's own WAL checkpoints move it instead.
[[nodiscard]] QSqlError stopAutomaticCheckpoints(QSqlDatabase db);

} // namespace StoreConnection
