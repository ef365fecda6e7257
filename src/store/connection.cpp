#include "store/connection.h"

#include "store/schema.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace StoreConnection {
namespace {

const QString connectionName = QStringLiteral("kel");

int busyTimeoutForTesting = 0;

QSqlError failure(const QString& what)
{
    return QSqlError(QStringLiteral("The store cannot be opened"), what,
                     QSqlError::ConnectionError);
}

QSqlError pragma(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return {};
}

// SQLite's result code behind an error, without the detail of its extended form.
int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

} // namespace

int busyTimeout()
{
    return busyTimeoutForTesting > 0 ? busyTimeoutForTesting : busyTimeoutMs;
}

void setBusyTimeoutForTesting(int ms)
{
    busyTimeoutForTesting = ms;
}

bool isLocked(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool isIoError(const QSqlError& error)
{
    return primaryCode(error) == SQLITE_IOERR;
}

void discardFailedWrite(QSqlDatabase db)
{
    // The log keeps commits one after the other from its start, and reading it stops at the first
    // entry that does not follow from all before it: the next commit goes where the failed one
    // began, and the failed one no longer follows from it. The store's version number, written
    // unchanged, is a commit that changes nothing.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        return;
    const QString sameVersion =
        QStringLiteral("PRAGMA user_version = ") + version.value(0).toString();
    version.finish();
    QSqlQuery write(db);
    if (!write.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    // A commit whose own flush fails is written all the same, and that is all it takes.
    if (!write.exec(sameVersion) || !write.exec(QStringLiteral("COMMIT")))
        write.exec(QStringLiteral("ROLLBACK"));
}

QSqlDatabase get()
{
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName, false);
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
}

void release()
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString pathFromConnectionText(const QString& connectionText)
{
    static const QString key = QStringLiteral("Data Source=");
    const qsizetype start = connectionText.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    const qsizetype end = connectionText.indexOf(u';', from);
    QString path = connectionText.mid(from, end < 0 ? -1 : end - from);
    path.replace(u'\\', u'/');
    return path;
}

QSqlError open(QSqlDatabase& db, const QString& connectionText)
{
    return openPath(db, pathFromConnectionText(connectionText));
}

QSqlError checkInPlace(QSqlDatabase db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return {};
    sqlite3* store = *static_cast<sqlite3* const*>(handle.constData());
    int moved = 0;
    if (store && sqlite3_file_control(store, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
        moved) {
        return QSqlError(QStringLiteral("The store cannot be written"),
                         QStringLiteral("the store file has been deleted or moved from its folder"),
                         QSqlError::ConnectionError);
    }
    return {};
}

void moveLogIntoStore(QSqlDatabase db)
{
    // A checkpoint that meets another connection would wait for it as long as a statement
    // waits for a lock, and the register would stand still meanwhile; without a wait it moves
    // what no other connection still needs and leaves the rest.
    QSqlQuery timeout(db);
    if (!timeout.exec(QStringLiteral("PRAGMA busy_timeout")) || !timeout.next())
        return;
    const int waitMs = timeout.value(0).toInt();
    timeout.finish();
    if (!timeout.exec(QStringLiteral("PRAGMA busy_timeout = 0")))
        return;
    {
        QSqlQuery checkpoint(db);
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    timeout.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
}

QSqlError openPath(QSqlDatabase& db, const QString& path)
{
    if (path.isEmpty())
        return failure(QStringLiteral("no store file is named"));
    // SQLite would open a missing file as a new, empty database; mode=rw refuses that, and the
    // check here gives a clearer reason for the common case.
    if (!QFileInfo(path).isFile())
        return failure(QStringLiteral("there is no store file at ") + path);

    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout()));
    if (!db.open())
        return db.lastError();

    // Any file opens; only reading it tells whether it is a store. A store that another program
    // holds locked cannot be read either, and must not pass for a file that is no store.
    {
        QSqlQuery tables(db);
        if (!tables.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) &&
            isLocked(tables.lastError())) {
            const QSqlError error = tables.lastError();
            tables.finish();
            db.close();
            return error;
        }
    }
    if (!schema::isComplete(db)) {
        db.close();
        return failure(QStringLiteral("the file is not a store with the register's tables"));
    }
    // The list of tables can be sound while the pages of a table are not; a sale written into a
    // damaged store could be lost with it, so the register does not open on one. A full check
    // reads the whole store and would make start-up grow with the shop's history, so only the
    // first and last entries of every table and index are read: that reaches each tree's root
    // and its edges, where damage to a small store or to the top of a large one shows. Damage
    // deeper inside comes to light, with its reason, on the first action that touches it.
    for (const char* probe : {
             "SELECT * FROM tblitem ORDER BY rowid LIMIT 1",
             "SELECT * FROM tblitem ORDER BY rowid DESC LIMIT 1",
             "SELECT itemcode FROM tblitem ORDER BY itemcode LIMIT 1",
             "SELECT itemcode FROM tblitem ORDER BY itemcode DESC LIMIT 1",
             "SELECT * FROM tbltrans ORDER BY rowid LIMIT 1",
             "SELECT * FROM tbltrans ORDER BY rowid DESC LIMIT 1",
             "SELECT transid FROM tbltrans ORDER BY transid LIMIT 1",
             "SELECT transid FROM tbltrans ORDER BY transid DESC LIMIT 1",
             "SELECT * FROM tbltrans2 ORDER BY rowid LIMIT 1",
             "SELECT * FROM tbltrans2 ORDER BY rowid DESC LIMIT 1",
             "SELECT transid, itemcode FROM tbltrans2 ORDER BY transid, itemcode LIMIT 1",
             "SELECT transid, itemcode FROM tbltrans2 ORDER BY transid DESC, itemcode DESC LIMIT 1",
             "SELECT transid, itemname FROM tbltrans2 ORDER BY transid, itemname LIMIT 1",
             "SELECT transid, itemname FROM tbltrans2 ORDER BY transid DESC, itemname DESC LIMIT 1",
         }) {
        QSqlQuery check(db);
        check.setForwardOnly(true);
        const bool ran = check.exec(QString::fromLatin1(probe));
        if (ran)
            check.next();
        if (!ran || check.lastError().isValid()) {
            const QSqlError error = check.lastError();
            check.finish();
            db.close();
            if (isLocked(error))
                return error;
            return failure(QStringLiteral("the store is damaged: ") + error.text());
        }
    }
    // A store the register cannot write would lose the first sale; find out now. Taking the
    // write lock is not enough: SQLite opens a file it may not write read-only and still grants
    // the lock, so a page is written (the version number, unchanged) and rolled back.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        const QSqlError error = version.lastError();
        version.finish();
        db.close();
        return error;
    }
    const QString sameVersion =
        QStringLiteral("PRAGMA user_version = ") + version.value(0).toString();
    version.finish();
    for (const QString& statement :
         {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = FULL"),
          QStringLiteral("BEGIN IMMEDIATE"), sameVersion, QStringLiteral("ROLLBACK")}) {
        if (const QSqlError error = pragma(db, statement); error.isValid()) {
            db.close();
            return error;
        }
    }
    return {};
}

} // namespace StoreConnection
