// The throwaway server that the tests against PostgreSQL run on: it is there whenever the suite
// runs, it keeps the durability a shop's server has, and each test's database is its own.

#include "support/pgserver.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QVariant valueOf(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0);
}

} // namespace

class TestPgServer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (const QString& name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

    // A suite run without the server fails here instead of passing with the server's tests
    // left out.
    void serverKeepsWhatItCommits()
    {
        QVERIFY2(!PgServer::url().isEmpty(), "the pgserver fixture gave no server");
        QSqlDatabase db;
        QVERIFY(PgServer::connect(db, u"server"_s));
        QCOMPARE(valueOf(db, u"SHOW fsync"_s).toString(), u"on"_s);
        QCOMPARE(valueOf(db, u"SHOW synchronous_commit"_s).toString(), u"on"_s);
        QCOMPARE(valueOf(db, u"SELECT current_user"_s).toString(), u"kel"_s);
    }

    void eachDatabaseIsItsOwnAndGoesAway()
    {
        QString firstName;
        {
            PgServer::Database first;
            PgServer::Database second;
            QVERIFY(first.isValid() && second.isValid());
            QVERIFY(first.name() != second.name());
            firstName = first.name();
            QVERIFY(first.url().endsWith(u"/"_s + first.name()));

            QSqlDatabase one;
            QSqlDatabase two;
            QVERIFY(PgServer::connect(one, u"one"_s, first.name()));
            QVERIFY(PgServer::connect(two, u"two"_s, second.name()));
            QSqlQuery create(one);
            QVERIFY(create.exec(u"CREATE TABLE t (a integer)"_s));
            QCOMPARE(
                valueOf(one, u"SELECT count(*) FROM pg_tables WHERE tablename = 't'"_s).toInt(), 1);
            QCOMPARE(
                valueOf(two, u"SELECT count(*) FROM pg_tables WHERE tablename = 't'"_s).toInt(), 0);
            // The databases go with connections still open on them.
        }
        QSqlDatabase server;
        QVERIFY(PgServer::connect(server, u"after"_s));
        QSqlQuery left(server);
        QVERIFY(left.prepare(u"SELECT count(*) FROM pg_database WHERE datname = ?"_s));
        left.addBindValue(firstName);
        QVERIFY(left.exec() && left.next());
        QCOMPARE(left.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPgServer)
#include "test_pgserver.moc"
