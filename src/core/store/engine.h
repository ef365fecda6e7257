#pragma once

#include "store/storelocation.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

class QSqlQuery;

// What the store does differently on each database engine, and nothing else: how a record's
// place in the store is named, how a store file is opened and made ready for the register, how
// the engine's errors are recognised, and what the engine needs around a write. The record sets,
// the sale and the windows go through it, so that another engine is one more implementation of
// this class and touches none of them.
class StoreEngine
{
public:
    // The engine behind a connection, chosen by the name of its driver. A driver the register
    // has no engine for gets one that refuses to open a store.
    static const StoreEngine& of(const QSqlDatabase& db);
    static const StoreEngine& forDriver(QStringView driverName);

    virtual ~StoreEngine() = default;

    // The Qt driver a connection to a store of this engine is made through.
    virtual QString driverName() const = 0;

    // True when the store serves the tills of a shop at once (a server); a store file serves
    // the one till that has it open.
    virtual bool sharedByTills() const { return false; }

    // --- Store order ---

    // The column that gives a record's place in the store: records in its order come in the
    // order they were added, and a place finds its record again.
    virtual QString storeOrder() const = 0;
    // True when the engine fills that column itself, so that an insert that gives a record its
    // place must say so.
    virtual bool generatesStoreOrder() const { return false; }
    // The insert statement as this engine runs it, so that lastInsertId can tell the place of
    // the record it adds: on a server, the insert with a RETURNING clause for its id.
    virtual QString insertReturningId(const QString& insert) const { return insert; }
    // A value as this engine keeps it in a column of the record set's tables.
    virtual QVariant storedForm(const QVariant& value) const { return value; }
    // A value as a statement may be given it, written or looked for: a text the engine cannot
    // hold as it is goes as the text it keeps of it instead, the same when written and when
    // looked for.
    virtual QVariant boundForm(const QVariant& value) const { return value; }
    // The last insert id: the place of the record that an insert has just added.
    virtual qint64 lastInsertId(QSqlQuery& insert) const = 0;

    // --- Opening a store ---

    // Connects to the store at the location for reading and writing: opens its file (never
    // creating one), or logs in to its server. Statements wait up to busyTimeoutMs for a store
    // another connection has locked. Checks nothing of what is there (StoreConnection::open).
    // A location the engine keeps no store at (a server's, for the engine of store files) is
    // refused.
    [[nodiscard]] virtual QSqlError connect(QSqlDatabase& db, const StoreLocation& location,
                                            int busyTimeoutMs) const = 0;
    // Where the store the connection was set up for is.
    virtual StoreLocation location(const QSqlDatabase& db) const = 0;
    // The names of the indexes the store holds. It is the first read of a store, and what
    // tells a store another program keeps locked (isLocked) from a file that is no store.
    [[nodiscard]] virtual QSqlError listIndexes(QSqlDatabase db, QStringList& names) const = 0;
    // Sets the journal and the durability that every saved action relies on.
    [[nodiscard]] virtual QSqlError setUp(QSqlDatabase db) const = 0;
    // Fails unless the store can be written; leaves it as it was.
    [[nodiscard]] virtual QSqlError probeWritable(QSqlDatabase db) const = 0;

    // --- The store's version (StoreUpgrade) ---

    [[nodiscard]] virtual QSqlError readVersion(QSqlDatabase db, int& version) const = 0;
    // Part of the caller's write transaction.
    [[nodiscard]] virtual QSqlError writeVersion(QSqlDatabase db, int version) const = 0;

    // --- Reading and writing ---

    // A transaction that reads one state of the store throughout, whatever other connections
    // write meanwhile; it ends with commit.
    [[nodiscard]] virtual QSqlError beginReading(QSqlDatabase db) const = 0;

    // A transaction that holds the store's write lock from its start, so that what it reads
    // stays true until it commits. Writers go through WriteTransaction, which ends a failed one.
    [[nodiscard]] virtual QSqlError beginWriting(QSqlDatabase db) const = 0;
    [[nodiscard]] virtual QSqlError commit(QSqlDatabase db) const;
    virtual void rollback(QSqlDatabase db) const;
    // Fails when the file the connection opened is no longer at its place in the folder
    // (deleted, or moved and replaced): what would be written then would be lost with the file.
    [[nodiscard]] virtual QSqlError checkInPlace(QSqlDatabase db) const = 0;
    // To be run after a write that failed with an I/O error (isIoError), outside any
    // transaction: makes sure that the failed write never turns up in the store later, so the
    // store holds what the connection reads. Does nothing when it cannot write.
    virtual void discardFailedWrite(QSqlDatabase db) const = 0;
    // An autocommit write, one outside any transaction (a line posted, changed or deleted), is
    // one transaction of its own. An engine that must find out afterwards whether such a write was
    // saved (an answer lost with the connection) begins it here and ends it with
    // endAutocommitWrite, which gives the write's own error when it failed or the commit's; other
    // engines do nothing in either.
    [[nodiscard]] virtual QSqlError beginAutocommitWrite(QSqlDatabase) const { return {}; }
    [[nodiscard]] virtual QSqlError endAutocommitWrite(QSqlDatabase, const QSqlError& written) const
    {
        return written;
    }
    // Before an action, outside any transaction: a connection that has been lost (the server
    // restarted, or ended it) is opened again, so the register carries on without a restart.
    // Does nothing for a store that needs no connection kept. The reason when the connection
    // could not be opened again.
    [[nodiscard]] virtual QSqlError reconnectIfLost(QSqlDatabase) const { return {}; }
    // The register's own connection waits for an answer of the store's server no longer than
    // limitMs: past it the statement fails as with a lost connection, and the next action
    // connects again. A server that keeps the connection and stops answering (a stopped process,
    // a stalled disk, a paused machine) then costs an action, not the window. Set before the
    // connection opens; engines that wait for no server ignore it.
    virtual void limitAnswerWait(QSqlDatabase, int /*limitMs*/) const {}
    // The limit in ms when the register's connection was last lost because the server gave no
    // answer within it; 0 when the last loss had another cause, or none since it reconnected.
    virtual int answerWaitGivenUp() const { return 0; }
    // The store file a connection has open, whose log (kel.mdb-wal) is to be moved into it;
    // empty for a store that keeps no log of its own beside a file (one on a server).
    virtual QString storeFile(QSqlDatabase) const { return {}; }

    // --- Statements the engines write differently ---

    // The statements that make a new store (schema::create), which then writes its version.
    virtual QStringList creationStatements() const { return {}; }

    // Marks the item whose code is bound as no longer sold; an item marked already stays marked
    // once.
    virtual QString retireItem() const;

    // --- Time ---

    // The time a write is filed under (a sale opened or paid): the till's clock for a store
    // file; the server's for a store on a server, which every till of the shop shares whatever
    // its own clock says. Under a write transaction, the time it took the store's write lock.
    [[nodiscard]] virtual QSqlError timeNow(QSqlDatabase db, QDateTime& now) const;

    // --- Numbering ---

    // True when the store keeps the next transaction number in a counter of its own, which
    // takeNumber hands out; the register then never derives a number from those in use.
    virtual bool keepsNumberCounter() const { return false; }
    // Under the caller's write transaction: the counter's number, and the counter moved on; the
    // move is undone with the transaction, so a sale that is not saved gives its number back.
    [[nodiscard]] virtual QSqlError takeNumber(QSqlDatabase db, qint64& number) const;

    // --- The engine's errors ---

    // Another connection held a lock on the store for longer than the busy timeout.
    virtual bool isLocked(const QSqlError& error) const = 0;
    // The disk failed a read, a write or a flush.
    virtual bool isIoError(const QSqlError& error) const = 0;
    // A write broke a unique index.
    virtual bool isDuplicateKey(const QSqlError& error) const = 0;
    // The connection to the store's server went away while the statement ran.
    virtual bool isConnectionLost(const QSqlError&) const { return false; }
    // The answer to a commit was lost, and the server could not be asked since whether the
    // transaction committed: what the action wrote may be in the store or not. The engine keeps
    // the transaction's identity, and before the next action does anything else it asks the
    // server again; until the server has said, every action is refused with this error, so
    // none is done twice.
    virtual bool isOutcomeUnknown(const QSqlError&) const { return false; }
    // The next action learnt that such a transaction committed after all: the action it
    // belonged to is in the store, and this one was not done, so that the window can show the
    // store's truth before the cashier goes on.
    virtual bool isSavedAfterAll(const QSqlError&) const { return false; }
};
