#include "store/connection.h"

#include "store/engine.h"
#include "store/preparedstatement.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/upgrade.h"
#include "values/clock.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>

#include <unistd.h>

namespace StoreConnection {
namespace {

const QString connectionName = QStringLiteral("kel");

int busyTimeoutForTesting = 0;
int answerLimitForTesting = 0;

QSqlError failure(const QString& what)
{
    return QSqlError(QStringLiteral("The store cannot be opened"), what,
                     QSqlError::ConnectionError);
}

QAtomicInt storesCreated;

} // namespace

int busyTimeout()
{
    return busyTimeoutForTesting > 0 ? busyTimeoutForTesting : busyTimeoutMs;
}

void setBusyTimeoutForTesting(int ms)
{
    busyTimeoutForTesting = ms;
}

int answerLimit()
{
    return answerLimitForTesting > 0 ? answerLimitForTesting : answerLimitMs;
}

void setAnswerLimitForTesting(int ms)
{
    answerLimitForTesting = ms;
}

QSqlDatabase get()
{
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName, false);
    return get(StoreLocation());
}

QSqlDatabase get(const StoreLocation& location)
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.driverName() == location.driverName())
            return db;
    }
    release();
    // The register runs the same few statements for every action: it prepares each once, which
    // on a server saves a round trip each time.
    QSqlDatabase db = add(location, connectionName);
    PreparedStatement::keepFor(db);
    // The register's window waits on this connection: it waits for no server without end.
    location.engine().limitAnswerWait(db, answerLimit());
    return db;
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

QSqlDatabase add(const StoreLocation& location, const QString& name)
{
    return QSqlDatabase::addDatabase(location.driverName(), name);
}

Unwritable unwritablePartOf(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return Unwritable::Nothing;
    const auto writable = [](const QString& name, int mode) {
        return ::access(QFile::encodeName(name).constData(), mode) == 0;
    };
    if (!writable(file.absolutePath(), W_OK | X_OK))
        return Unwritable::Folder;
    if (!writable(file.absoluteFilePath(), W_OK))
        return Unwritable::File;
    const QStorageInfo disk(file.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < diskRoomNeeded)
        return Unwritable::Disk;
    return Unwritable::Nothing;
}

QString storeFile(QSqlDatabase db)
{
    return StoreEngine::of(db).storeFile(db);
}

namespace {

// A store file: any file opens, and only reading it tells whether it is a store. A store that
// another program holds locked cannot be read either, and must not pass for a file that is no
// store.
QSqlError checkStoreFile(QSqlDatabase db, const StoreEngine& engine)
{
    QStringList indexesHeld;
    const QSqlError listed = engine.listIndexes(db, indexesHeld);
    if (listed.isValid() && engine.isLocked(listed))
        return listed;
    if (!schema::isComplete(db))
        return failure(QStringLiteral("the file is not a store with the register's tables"));
    if (listed.isValid())
        return failure(QStringLiteral("the store is damaged: ") + listed.text());

    // The list of tables can be sound while the pages of a table are not; a sale written into a
    // damaged store could be lost with it, so the register does not open on one. A full check
    // reads the whole store and would make start-up grow with the shop's history, so only the
    // first and last entries of every table and of every index it holds are read: that reaches
    // each tree's root and its edges, where damage to a small store or to the top of a large one
    // shows. Damage deeper inside comes to light, with its reason, on the first action that
    // touches it. An index the store lacks (a store made before the index came) has no tree.
    QStringList probes;
    for (const QStringView table : schema::tables())
        probes << sql::tableProbes(table, engine.storeOrder());
    for (const schema::Index& index : schema::indexes()) {
        if (indexesHeld.contains(index.name, Qt::CaseInsensitive))
            probes << sql::indexProbes(index);
    }
    for (const QString& probe : std::as_const(probes)) {
        QSqlQuery check(db);
        check.setForwardOnly(true);
        const bool ran = check.exec(probe);
        if (ran)
            check.next();
        if (!ran || check.lastError().isValid()) {
            const QSqlError error = check.lastError();
            check.finish();
            if (engine.isLocked(error))
                return error;
            return failure(QStringLiteral("the store is damaged: ") + error.text());
        }
    }
    return {};
}

// The tables a store on a server has held in every version: the register's three, its counter
// and its version. A store of an earlier version lacks the tables that came after it, and is
// told as of another version, not as no store.
bool holdsStore(QSqlDatabase db)
{
    if (!schema::isComplete(db))
        return false;
    for (const QStringView table : {schema::server::tblcounter, schema::server::tblstoreversion}) {
        if (db.record(table.toString()).isEmpty())
            return false;
    }
    return true;
}

// The tables the register reads and writes on a server beside those, as its version has them.
bool holdsLaterTables(QSqlDatabase db)
{
    for (const QStringView table : schema::laterTables()) {
        if (db.record(table.toString()).isEmpty())
            return false;
    }
    return true;
}

QSqlError onServer(const QSqlDatabase& db, const QString& what, const QString& reason)
{
    return QSqlError(what.arg(db.driver()->property("kelServer").toString()), reason,
                     QSqlError::ConnectionError);
}

// A server's store is of this register's version: the tills of a shop are brought up to date
// together, never by the first one that starts.
QSqlError checkServerVersion(QSqlDatabase db, const StoreEngine& engine)
{
    int version = 0;
    if (const QSqlError error = engine.readVersion(db, version); error.isValid())
        return error;
    const int current = StoreUpgrade::currentVersion();
    if (version != current) {
        // An earlier store is brought up with kel-store upgrade, once for all the tills.
        const QString reason =
            version < current
                ? QStringLiteral("it is version %1, this register's is %2; bring it up to date "
                                 "with kel-store upgrade URL")
                : QStringLiteral("it is version %1, this register's is %2");
        return onServer(
            db, QStringLiteral("The store on %1 is of another version than this register's"),
            reason.arg(version).arg(current));
    }
    return {};
}

} // namespace

QSqlError open(QSqlDatabase& db, const StoreLocation& location)
{
    if (location.isFile()) {
        if (location.path().isEmpty())
            return failure(QStringLiteral("no store file is named"));
        // A missing file is no store; saying so here gives a clearer reason than the engine
        // would.
        if (!QFileInfo(location.path()).isFile())
            return failure(QStringLiteral("there is no store file at ") + location.path());
    }
    const StoreEngine& engine = StoreEngine::of(db);
    if (const QSqlError error = engine.connect(db, location, busyTimeout()); error.isValid())
        return error;
    const auto refuse = [&db](const QSqlError& error) {
        db.close();
        return error;
    };

    const auto noStore = [&db] {
        return onServer(db, QStringLiteral("The database %1 does not hold the register's tables"),
                        QStringLiteral("make one there with kel-store init URL"));
    };
    if (location.isServer()) {
        if (!holdsStore(db))
            return refuse(noStore());
        // The version first: a store of an earlier one lacks the later tables.
        if (const QSqlError error = checkServerVersion(db, engine); error.isValid())
            return refuse(error);
        if (!holdsLaterTables(db))
            return refuse(noStore());
    }
    if (location.isFile()) {
        if (const QSqlError error = checkStoreFile(db, engine); error.isValid())
            return refuse(error);
    }
    // The journal and durability every saved action relies on; and a store the register cannot
    // write would lose the first sale, so that is found out now.
    if (const QSqlError error = engine.setUp(db); error.isValid())
        return refuse(error);
    if (const QSqlError error = engine.probeWritable(db); error.isValid()) {
        return refuse(location.isServer()
                          ? onServer(db, QStringLiteral("The store on %1 cannot be written"),
                                     error.databaseText().trimmed())
                          : error);
    }
    return {};
}

QSqlError create(const StoreLocation& location)
{
    const QString name =
        QStringLiteral("kel-new-store-%1").arg(storesCreated.fetchAndAddRelaxed(1));
    QSqlError error;
    {
        QSqlDatabase db = add(location, name);
        const StoreEngine& engine = StoreEngine::of(db);
        error = engine.connect(db, location, busyTimeout());
        if (!error.isValid() && location.isServer()) {
            QSqlQuery held(db);
            if (!held.exec(sql::postgres::tablesHeld()) || !held.next())
                error = held.lastError();
            else if (held.value(0).toInt() > 0)
                error = onServer(db, QStringLiteral("The database %1 holds a store already"),
                                 QStringLiteral("the register's tables are there"));
        }
        // A store file gets the journal every register on it relies on.
        if (!error.isValid() && location.isFile())
            error = engine.setUp(db);
        if (!error.isValid())
            error = schema::create(db);
        // The planner starts from statistics of the new tables rather than from none.
        if (!error.isValid() && location.isServer())
            error = analyzeStore(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QSqlError stopAutomaticCheckpoints(QSqlDatabase db)
{
    QSqlQuery pragma(db);
    if (!pragma.exec(sql::sqlite::noAutomaticCheckpoint))
        return pragma.lastError();
    return {};
}

QSqlError analyzeStore(QSqlDatabase db)
{
    QSqlQuery analyze(db);
    if (!analyze.exec(sql::postgres::analyzeStore()))
        return analyze.lastError();
    return {};
}

QSqlError clockOffset(QSqlDatabase db, qint64& offsetMs)
{
    QDateTime storeTime;
    if (const QSqlError error = StoreEngine::of(db).timeNow(db, storeTime); error.isValid())
        return error;
    offsetMs = Clock::now().toMSecsSinceEpoch() - storeTime.toMSecsSinceEpoch();
    return {};
}

} // namespace StoreConnection
