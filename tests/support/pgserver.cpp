#include "support/pgserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace PgServer {

QString url()
{
    if (const QString given = qEnvironmentVariable("KEL_TEST_PG_URL"); !given.isEmpty())
        return given;
    const QString state = qEnvironmentVariable("KEL_TEST_PG_STATE");
    if (state.isEmpty())
        return {};
    QFile file(state + u"/url"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool connect(QSqlDatabase& db, const QString& connectionName, const QString& database)
{
    const QUrl server(url());
    if (!server.isValid() || server.scheme() != u"postgresql") {
        qWarning("no test server: run the test through ctest, whose fixture starts one");
        return false;
    }
    // Once added, the connection stays registered under its name even when the open fails.
    db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setHostName(server.host());
    db.setPort(server.port(5432));
    db.setUserName(server.userName());
    // The path /postgres gives the database name postgres.
    db.setDatabaseName(database.isEmpty() ? server.path().mid(1) : database);
    if (!db.open()) {
        qWarning("could not connect to the test server %s: %s", qPrintable(url()),
                 qPrintable(db.lastError().text()));
        return false;
    }
    return true;
}

namespace {

// Runs one statement on a connection, with a test warning if the server refuses it.
bool run(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    qWarning("the test server refused %s: %s", qPrintable(statement),
             qPrintable(query.lastError().text()));
    return false;
}

// Runs one statement on the server's own database, through a connection used only for that.
bool administer(const QString& statement)
{
    const QString name = u"kel-test-admin"_s;
    bool done = false;
    {
        QSqlDatabase db;
        if (connect(db, name))
            done = run(db, statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

QString urlOf(const QString& database)
{
    QUrl server(url());
    server.setPath(u"/"_s + database);
    return server.toString();
}

bool exists(QSqlDatabase db, const QString& database)
{
    QSqlQuery query(db);
    if (!query.prepare(u"SELECT count(*) FROM pg_database WHERE datname = ?"_s))
        return false;
    query.addBindValue(database);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

// Fills a database under a name of its own and gives it the template's name only when it is
// whole, so that a process that stopped half-way leaves nothing another takes for the template.
bool buildTemplate(QSqlDatabase db, const QString& name,
                   const std::function<bool(const QString& url)>& fill)
{
    const QString making = name + u"_making"_s;
    const QString drop = u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(making);
    if (!run(db, drop) || !run(db, u"CREATE DATABASE %1"_s.arg(making)))
        return false;
    if (!fill(urlOf(making)) || !run(db, u"ALTER DATABASE %1 RENAME TO %2"_s.arg(making, name))) {
        run(db, drop);
        return false;
    }
    return run(db, u"ALTER DATABASE %1 WITH IS_TEMPLATE true ALLOW_CONNECTIONS false"_s.arg(name));
}

} // namespace

bool makeTemplate(const QString& name, const std::function<bool(const QString& url)>& fill)
{
    static QMutex mutex;
    static QSet<QString> made;
    const QMutexLocker locker(&mutex);
    if (made.contains(name))
        return true;
    // A key the tests lock nothing else with on their server; the lock goes with the connection.
    const QString key = u"7038840521"_s;
    const QString connectionName = u"kel-test-template"_s;
    bool done = false;
    {
        QSqlDatabase db;
        if (connect(db, connectionName) && run(db, u"SELECT pg_advisory_lock(%1)"_s.arg(key)))
            done = exists(db, name) || buildTemplate(db, name, fill);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (done)
        made.insert(name);
    return done;
}

Database::Database(const QString& copyOf)
{
    static int count = 0;
    const QString name = u"kel_test_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
    const QString from = copyOf.isEmpty() ? QString() : u" TEMPLATE "_s + copyOf;
    if (administer(u"CREATE DATABASE %1%2"_s.arg(name, from)))
        m_name = name;
}

Database::~Database()
{
    if (!m_name.isEmpty())
        administer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_name));
}

QString Database::url() const
{
    return urlOf(m_name);
}

} // namespace PgServer
