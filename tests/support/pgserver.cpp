/*
 * Finds the test server's address, opens connections to it, and creates and drops databases on it.
 * Database does both through administer(), which opens a short-lived connection with connect() on
 * the database named in the server's url, since a database cannot be dropped over a connection to
 * itself.
 */
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QFile>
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

// Runs one statement on the server's own database, through a connection used only for that.
bool administer(const QString& statement)
{
    const QString name = u"kel-test-admin"_s;
    bool done = false;
    {
        QSqlDatabase db;
        if (connect(db, name)) {
            QSqlQuery query(db);
            done = query.exec(statement);
            if (!done)
                qWarning("the test server refused %s: %s", qPrintable(statement),
                         qPrintable(query.lastError().text()));
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection being removed, hence the block
    // above.
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace

Database::Database()
{
    static int count = 0;
    const QString name = u"kel_test_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
    // The name is kept only on success, so isValid() tells the outcome and the destructor has
    // nothing to drop after a failure.
    if (administer(u"CREATE DATABASE %1"_s.arg(name)))
        m_name = name;
}

Database::~Database()
{
    if (!m_name.isEmpty())
        administer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_name));
}

QString Database::url() const
{
    // Qualified, as a plain url() would call this method again without end.
    QUrl server(PgServer::url());
    server.setPath(u"/"_s + m_name);
    return server.toString();
}

} // namespace PgServer
