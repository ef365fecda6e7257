#include "store/connection.h"

#include "values/clock.h"
#include "store/engine.h"
#include "store/preparedstatement.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/upgrade.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QUrl>

#include <atomic>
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

// The driver of the register's connection, and so its engine: a store file's, or a server's.
const QString driverName = QStringLiteral("QSQLITE");
const QString serverDriverName = QStringLiteral("QPSQL");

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

namespace {

// The engine of the register's connection: that of a store file until the register opens one
// on a server. Kept apart from the connection, which only its own thread may ask for.
std::atomic<const StoreEngine*> chosenEngine = nullptr;

const StoreEngine& registerEngine()
{
    const StoreEngine* engine = chosenEngine.load();
    return engine ? *engine : StoreEngine::forDriver(driverName);
}

} // namespace

bool isLocked(const QSqlError& error)
{
    return registerEngine().isLocked(error);
}

bool isIoError(const QSqlError& error)
{
    return registerEngine().isIoError(error);
}

bool isConnectionLost(const QSqlError& error)
{
    return registerEngine().isConnectionLost(error);
}

int secondsWithoutAnswer()
{
    return (registerEngine().answerWaitGivenUp() + 999) / 1000;
}

bool isOutcomeUnknown(const QSqlError& error)
{
    return registerEngine().isOutcomeUnknown(error);
}

bool isSavedAfterAll(const QSqlError& error)
{
    return registerEngine().isSavedAfterAll(error);
}

QSqlDatabase get()
{
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName, false);
    // The register runs the same few statements for every action: it prepares each once.
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName, connectionName);
    PreparedStatement::keepFor(db);
    return db;
}

QSqlDatabase getServer()
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.driverName() == serverDriverName)
            return db;
    }
    release();
    chosenEngine = &StoreEngine::forDriver(serverDriverName);
    // Every statement the register prepares is a round trip to the server: it prepares each
    // once for the whole run.
    QSqlDatabase db = QSqlDatabase::addDatabase(serverDriverName, connectionName);
    PreparedStatement::keepFor(db);
    // The register's window waits on this connection: it waits for no server without end.
    chosenEngine.load()->limitAnswerWait(db, answerLimit());
    return db;
}

void release()
{
    chosenEngine = nullptr;
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString urlOf(const QSqlDatabase& db)
{
    if (db.driverName() != serverDriverName)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(db.userName());
    url.setHost(db.hostName());
    url.setPort(db.port());
    url.setPath(QLatin1Char('/') + db.databaseName());
    return url.toString();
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

QSqlError open(QSqlDatabase& db, const QString& connectionText)
{
    return openPath(db, pathFromConnectionText(connectionText));
}

QString storeFile(QSqlDatabase db)
{
    return StoreEngine::of(db).storeFile(db);
}

QSqlError openPath(QSqlDatabase& db, const QString& path)
{
    if (path.isEmpty())
        return failure(QStringLiteral("no store file is named"));
    // A missing file is no store; saying so here gives a clearer reason than the engine would.
    if (!QFileInfo(path).isFile())
        return failure(QStringLiteral("there is no store file at ") + path);

    const StoreEngine& engine = StoreEngine::of(db);
    if (const QSqlError error = engine.openFile(db, path, busyTimeout()); error.isValid())
        return error;
    const auto refuse = [&db](const QSqlError& error) {
        db.close();
        return error;
    };

    // Any file opens; only reading it tells whether it is a store. A store that another program
    // holds locked cannot be read either, and must not pass for a file that is no store.
    QStringList indexesHeld;
    const QSqlError listed = engine.listIndexes(db, indexesHeld);
    if (listed.isValid() && engine.isLocked(listed))
        return refuse(listed);
    if (!schema::isComplete(db))
        return refuse(
            failure(QStringLiteral("the file is not a store with the register's tables")));
    if (listed.isValid())
        return refuse(failure(QStringLiteral("the store is damaged: ") + listed.text()));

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
                return refuse(error);
            return refuse(failure(QStringLiteral("the store is damaged: ") + error.text()));
        }
    }
    // The journal and durability every saved action relies on; and a store the register cannot
    // write would lose the first sale, so that is found out now.
    if (const QSqlError error = engine.setUp(db); error.isValid())
        return refuse(error);
    if (const QSqlError error = engine.probeWritable(db); error.isValid())
        return refuse(error);
    return {};
}

QSqlError createStore(const QString& path)
{
    const QString name =
        QStringLiteral("kel-new-store-%1").arg(storesCreated.fetchAndAddRelaxed(1));
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName, name);
        const StoreEngine& engine = StoreEngine::of(db);
        error = engine.openFile(db, path, busyTimeout());
        if (!error.isValid())
            error = engine.setUp(db);
        if (!error.isValid())
            error = schema::create(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace StoreConnection

namespace StoreConnection {
namespace {

// The tables the register reads and writes on a server, its counter and its version.
bool holdsStore(QSqlDatabase db)
{
    if (!schema::isComplete(db))
        return false;
    for (const QStringView table :
         schema::laterTables() +
             QList<QStringView>{schema::server::tblcounter, schema::server::tblstoreversion}) {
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

} // namespace

QSqlError analyzeStore(QSqlDatabase db)
{
    QSqlQuery analyze(db);
    if (!analyze.exec(sql::postgres::analyzeStore()))
        return analyze.lastError();
    return {};
}

QSqlError openServer(QSqlDatabase& db, const QString& url)
{
    const StoreEngine& engine = StoreEngine::of(db);
    if (const QSqlError error = engine.openFile(db, url, busyTimeout()); error.isValid())
        return error;
    const auto refuse = [&db](const QSqlError& error) {
        db.close();
        return error;
    };
    if (!holdsStore(db)) {
        return refuse(
            onServer(db, QStringLiteral("The database %1 does not hold the register's tables"),
                     QStringLiteral("make one there with kel-store init URL")));
    }
    if (const QSqlError error = engine.setUp(db); error.isValid())
        return refuse(error);
    if (const QSqlError error = engine.probeWritable(db); error.isValid())
        return refuse(onServer(db, QStringLiteral("The store on %1 cannot be written"),
                               error.databaseText().trimmed()));
    int version = 0;
    if (const QSqlError error = engine.readVersion(db, version); error.isValid())
        return refuse(error);
    if (version != StoreUpgrade::currentVersion()) {
        return refuse(onServer(
            db, QStringLiteral("The store on %1 is of another version than this register's"),
            QStringLiteral("it is version %1, this register's is %2")
                .arg(version)
                .arg(StoreUpgrade::currentVersion())));
    }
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

QSqlError createServerStore(const QString& url)
{
    const QString name =
        QStringLiteral("kel-new-store-%1").arg(storesCreated.fetchAndAddRelaxed(1));
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(serverDriverName, name);
        const StoreEngine& engine = StoreEngine::of(db);
        error = engine.openFile(db, url, busyTimeout());
        if (!error.isValid()) {
            QSqlQuery held(db);
            if (!held.exec(sql::postgres::tablesHeld()) || !held.next())
                error = held.lastError();
            else if (held.value(0).toInt() > 0)
                error = onServer(db, QStringLiteral("The database %1 holds a store already"),
                                 QStringLiteral("the register's tables are there"));
        }
        if (!error.isValid())
            error = engine.beginWriting(db);
        if (!error.isValid()) {
            // The server prepares no statement that makes a table, and none of these has a value.
            QSqlQuery create(db);
            for (const QString& statement :
                 sql::postgres::createStore() + sql::postgres::createReportingViews()) {
                if (!create.exec(statement)) {
                    error = create.lastError();
                    break;
                }
            }
            if (!error.isValid())
                error = engine.writeVersion(db, StoreUpgrade::currentVersion());
            error = error.isValid() ? error : engine.commit(db);
            if (error.isValid())
                engine.rollback(db);
        }
        // The planner starts from statistics of the new tables rather than from none.
        if (!error.isValid())
            error = analyzeStore(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace StoreConnection
