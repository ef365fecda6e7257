#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The throwaway PostgreSQL server that scripts/pgcluster starts for the tests (the CTest
// fixture `pgserver`), and databases of their own on it, one per test that asks.
namespace PgServer {

// The server's address, postgresql://kel@127.0.0.1:PORT/postgres: KEL_TEST_PG_URL when it is
// set, otherwise what the fixture wrote into KEL_TEST_PG_STATE/url; empty when there is none.
// A test that needs the server fails when it is empty: a run of the suite without the server
// does not pass quietly.
QString url();

// Opens a connection of the given name on a database of the server (the url's own when
// database is empty), through the register's driver. False, with a test warning, if it fails.
bool connect(QSqlDatabase& db, const QString& connectionName, const QString& database = {});

// Makes sure the server holds a database of the given name to copy others from: the first test
// process that asks makes it, under a lock on the server that the others wait for, by letting
// fill fill a new database (given its address) and naming it so only once fill is done; every
// later asker finds it made. Nobody may connect to it afterwards (a copy needs its source to
// have no connections), so the server refuses connections to it. False, with a test warning, if
// it could not be made. The name is the test's own, never outside text.
bool makeTemplate(const QString& name, const std::function<bool(const QString& url)>& fill);

// A new database on the server, dropped again (with every connection still on it) when the
// object goes: empty, or a copy of the template copyOf (makeTemplate). Its name is made of the
// process id and a count, never of outside text.
class Database
{
public:
    explicit Database(const QString& copyOf = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    // The server's address with this database in place of the url's.
    QString url() const;

private:
    QString m_name;
};

} // namespace PgServer
