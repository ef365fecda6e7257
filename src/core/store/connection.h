#pragma once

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
// The limit in seconds when the register's connection was lost because the server gave no
// answer within it; 0 otherwise.
int secondsWithoutAnswer();

// True when the store refused because another connection held a lock on it for longer than the
// busy timeout. For errors of the register's connection (get()).
bool isLocked(const QSqlError& error);

// True when the store reported an I/O error: the disk failed a read, a write or a flush. For
// errors of the register's connection (get()).
bool isIoError(const QSqlError& error);

// True when the connection to the store's server was lost while a statement ran. For errors
// of the register's connection (get()).
bool isConnectionLost(const QSqlError& error);

// True when a commit's answer was lost and the server has not said yet whether it committed;
// true when the server said since that it did, and the action that asked was not done (the
// window shows the store's truth then). For errors of the register's connection (get()).
bool isOutcomeUnknown(const QSqlError& error);
bool isSavedAfterAll(const QSqlError& error);

// The connection, created unopened on first use and kept from then on.
QSqlDatabase get();
// The same connection through PostgreSQL's driver, for a store on a server (openServer); it
// replaces a connection made by get() that was never opened.
QSqlDatabase getServer();

// Closes and forgets the connection; for tests that open one store after another.
void release();

// The file a connection text names: the text after "Data Source=" up to the next ";", with
// "\" read as a folder separator.
QString pathFromConnectionText(const QString& connectionText);

// The URL of the store on a server that a connection opened (openServer): postgresql://USER@
// HOST:PORT/DATABASE, which names it to the store tool's commands; empty for a store file.
QString urlOf(const QSqlDatabase& db);

// Opens an existing store read-write. Never creates a file. Fails unless the file is a
// database that holds the three tables with their columns and can be written; then sets the
// journal, the durability and the busy timeout that every saved action relies on. A store that
// another connection keeps locked past the busy timeout fails with the lock (isLocked), not as a
// file that is no store.
[[nodiscard]] QSqlError open(QSqlDatabase& db, const QString& connectionText);

// What of a store file that is there this process may not write, which opening it then fails
// on: the folder, where the engine makes the store's log (kel.mdb-wal) and its index
// (kel.mdb-shm) beside it while it is open, or the file itself; or the disk, when it has no
// room left for them (less than diskRoomNeeded). Asked of the system for this process, so a
// folder on a read-only disk or one marked immutable counts whoever runs it.
enum class Unwritable { Nothing, Folder, File, Disk };
inline constexpr qint64 diskRoomNeeded = 64 * 1024;
Unwritable unwritablePartOf(const QString& path);

// The same for a file path, with a connection of its own name (tools and benchmarks).
[[nodiscard]] QSqlError openPath(QSqlDatabase& db, const QString& path);

// Opens the store on the PostgreSQL server a store URL names (postgresql://USER@HOST:PORT/
// DATABASE). Creates nothing. Fails with a message that names the server, never a password:
// when the URL is not one or carries a password, when the server cannot be reached or refuses
// the login, when the database lacks the register's tables, when it cannot be written or is of
// another store version than this register's; then sets the durability and the lock timeout that
// every saved action relies on.
[[nodiscard]] QSqlError openServer(QSqlDatabase& db, const QString& url);

// How far the till's clock is off the clock the store files its sales by (the server's, for a
// store on a server), in ms; positive when the till's is ahead.
[[nodiscard]] QSqlError clockOffset(QSqlDatabase db, qint64& offsetMs);

// Makes the tables of a new store, its counter and its version in the database a store URL
// names, in one transaction; refuses a database that holds any of them already. For the store
// tool and test fixtures.
[[nodiscard]] QSqlError createServerStore(const QString& url);

// Gathers the statistics of every table of the store on a server, so that the server plans the
// first reports after the tables were filled (by a migration) from what they hold.
[[nodiscard]] QSqlError analyzeStore(QSqlDatabase db);

// Makes the empty file at path a new store: the tables, their indexes, and the journal that
// every register on it relies on. For the store tool and test fixtures; the register never
// creates a store.
[[nodiscard]] QSqlError createStore(const QString& path);

// The store file the connection has open, for a LogCheckpoint of its own; empty for a store on
// a server, which keeps its own log.
QString storeFile(QSqlDatabase db);

} // namespace StoreConnection
