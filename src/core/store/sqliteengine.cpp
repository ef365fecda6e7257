#include "store/sqliteengine.h"

#include "store/ownconnection.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// SQLite's result code behind an error, without the detail of its extended form.
int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

QSqlError run(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return {};
}

class SqliteEngine final : public StoreEngine
{
public:
    QString driverName() const override { return u"QSQLITE"_s; }

    // Every table has a rowid that numbers its records in the order they were added.
    QString storeOrder() const override { return sql::sqlite::storeOrder; }

    qint64 lastInsertId(QSqlQuery& insert) const override
    {
        return insert.lastInsertId().toLongLong();
    }

    QSqlError connect(QSqlDatabase& db, const StoreLocation& location,
                      int busyTimeoutMs) const override
    {
        if (location.isServer())
            return QSqlError(u"The store cannot be opened"_s,
                             u"a store on a server is not opened as a store file"_s,
                             QSqlError::ConnectionError);
        const QString path = location.path();
        // SQLite would open a missing file as a new, empty database; mode=rw refuses that.
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(u"mode=rw"_s);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(busyTimeoutMs));
        if (!db.open())
            return db.lastError();
        return {};
    }

    // The file the connection's file: address names, whatever options it carries.
    StoreLocation location(const QSqlDatabase& db) const override
    {
        const QString name = db.databaseName();
        return StoreLocation::file(name.startsWith(u"file:"_s) ? QUrl(name).toLocalFile() : name);
    }

    QSqlError listIndexes(QSqlDatabase db, QStringList& names) const override
    {
        // Any file opens; only reading it tells whether it is a database, and a database that
        // another program holds locked cannot be read either.
        return sql::readTexts(db, sql::sqlite::indexNames, names);
    }

    // Every saved action is on disk before the window shows it: the log takes each commit and
    // is flushed with it.
    QSqlError setUp(QSqlDatabase db) const override
    {
        for (const QString& statement : {sql::sqlite::writeAheadLog, sql::sqlite::fullSync}) {
            if (const QSqlError error = run(db, statement); error.isValid())
                return error;
        }
        return {};
    }

    // Taking the write lock is not enough: SQLite opens a file it may not write read-only and
    // still grants the lock, so a page is written (the version number, unchanged) and rolled
    // back.
    QSqlError probeWritable(QSqlDatabase db) const override
    {
        int version = 0;
        if (const QSqlError error = readVersion(db, version); error.isValid())
            return error;
        for (const QString& statement :
             {sql::sqlite::beginWriting, sql::sqlite::writeVersion(version), sql::rollback}) {
            if (const QSqlError error = run(db, statement); error.isValid())
                return error;
        }
        return {};
    }

    // The store's own version number in its header, which SQLite leaves to the program.
    QSqlError readVersion(QSqlDatabase db, int& version) const override
    {
        QSqlQuery query(db);
        if (!query.exec(sql::sqlite::readVersion))
            return query.lastError();
        if (!query.next()) {
            return query.lastError().isValid()
                       ? query.lastError()
                       : QSqlError(u"The store's version could not be read"_s, {},
                                   QSqlError::StatementError);
        }
        version = query.value(0).toInt();
        return {};
    }

    QSqlError writeVersion(QSqlDatabase db, int version) const override
    {
        return run(db, sql::sqlite::writeVersion(version));
    }

    // A transaction takes its snapshot of the log at its first read and keeps it to its end.
    QSqlError beginReading(QSqlDatabase db) const override
    {
        return run(db, sql::sqlite::beginReading);
    }

    QSqlError beginWriting(QSqlDatabase db) const override
    {
        return run(db, sql::sqlite::beginWriting);
    }

    QSqlError checkInPlace(QSqlDatabase db) const override
    {
        sqlite3* store = sqliteHandle(db);
        int moved = 0;
        if (store &&
            sqlite3_file_control(store, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
            moved) {
            return QSqlError(u"The store cannot be written"_s,
                             u"the store file has been deleted or moved from its folder"_s,
                             QSqlError::ConnectionError);
        }
        return {};
    }

    // When only the flush to the disk failed, the written change is in the store's log all the
    // same: this connection does not see it, but SQLite reads the log again when the store is
    // next opened after a crash, and a change the register reported as not saved would then be in
    // the store. The log keeps commits one after the other from its start, and reading it stops
    // at the first entry that does not follow from all before it: the next commit goes where the
    // failed one began, and the failed one no longer follows from it. The store's version
    // number, written unchanged, is a commit that changes nothing.
    void discardFailedWrite(QSqlDatabase db) const override
    {
        int version = 0;
        if (readVersion(db, version).isValid())
            return;
        const QString sameVersion = sql::sqlite::writeVersion(version);
        QSqlQuery write(db);
        if (!write.exec(sql::sqlite::beginWriting))
            return;
        // A commit whose own flush fails is written all the same, and that is all it takes.
        if (!write.exec(sameVersion) || !write.exec(sql::commit))
            write.exec(sql::rollback);
    }

    QStringList creationStatements() const override { return schema::fileStatements(); }

    QString storeFile(QSqlDatabase db) const override
    {
        sqlite3* store = sqliteHandle(db);
        const char* file = store ? sqlite3_db_filename(store, "main") : nullptr;
        return file ? QString::fromLocal8Bit(file) : QString();
    }

    bool isLocked(const QSqlError& error) const override
    {
        const int code = primaryCode(error);
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    }

    bool isIoError(const QSqlError& error) const override
    {
        return primaryCode(error) == SQLITE_IOERR;
    }

    // A broken constraint; the only constraint of the store is the unique item code. The
    // driver gives the extended code of a unique index (2067) or of a primary key (1555) where
    // the engine has them, the primary one (19) otherwise.
    bool isDuplicateKey(const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        return code == u"19"_s || code == u"2067"_s || code == u"1555"_s;
    }
};

} // namespace

const StoreEngine& sqliteEngine()
{
    static const SqliteEngine engine;
    return engine;
}
