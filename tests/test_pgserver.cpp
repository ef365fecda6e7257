// The throwaway server that the tests against PostgreSQL run on: it is there whenever the suite
// runs, it keeps the durability a shop's server has, and each test's database is its own.

#include "support/pgserver.h"
#include "support/storefixture.h"

#include "store/upgrade.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QVariant valueOf(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0);
}

QVariant valueOn(const QString& database, const QString& statement)
{
    const QString name = u"read-"_s + database;
    QVariant value;
    {
        QSqlDatabase db;
        if (PgServer::connect(db, name, database))
            value = valueOf(db, statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

bool runOn(const QString& database, const QString& statement)
{
    const QString name = u"write-"_s + database;
    bool done = false;
    {
        QSqlDatabase db;
        if (PgServer::connect(db, name, database))
            done = QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// A template of this process's own, so that no other test's run meets it; dropped again.
QString templateName(const char* what)
{
    return u"kel_test_template_%1_%2"_s.arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(what));
}

bool dropTemplate(const QString& name)
{
    return runOn(QString(), u"ALTER DATABASE %1 WITH IS_TEMPLATE false"_s.arg(name)) &&
           runOn(QString(), u"DROP DATABASE %1"_s.arg(name));
}

// Fills a new template with one table of one row, and counts how often it is asked to.
struct Filler
{
    int calls = 0;
    bool fails = false;

    bool operator()(const QString& url)
    {
        ++calls;
        if (fails)
            return false;
        const QString database = QUrl(url).path().mid(1);
        return runOn(database, u"CREATE TABLE t (a text)"_s) &&
               runOn(database, u"INSERT INTO t VALUES ('made')"_s);
    }
};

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

    // A template is filled once; every database copied from it starts with what it holds and
    // goes its own way; nobody can connect to the template to change it.
    void templateIsFilledOnceAndCopiedFresh()
    {
        const QString name = templateName("fresh");
        Filler filler;
        const auto fill = [&filler](const QString& url) { return filler(url); };
        QVERIFY(PgServer::makeTemplate(name, fill));
        QVERIFY(PgServer::makeTemplate(name, fill));
        QCOMPARE(filler.calls, 1);
        {
            PgServer::Database first(name);
            PgServer::Database second(name);
            QVERIFY(first.isValid() && second.isValid());
            QCOMPARE(valueOn(first.name(), u"SELECT string_agg(a, ',') FROM t"_s).toString(),
                     u"made"_s);
            QVERIFY(runOn(first.name(), u"INSERT INTO t VALUES ('first')"_s));
            QVERIFY(runOn(second.name(), u"DELETE FROM t"_s));
            QCOMPARE(
                valueOn(first.name(), u"SELECT string_agg(a, ',' ORDER BY a) FROM t"_s).toString(),
                u"first,made"_s);
            QCOMPARE(valueOn(second.name(), u"SELECT count(*) FROM t"_s).toInt(), 0);
            PgServer::Database third(name);
            QCOMPARE(valueOn(third.name(), u"SELECT string_agg(a, ',') FROM t"_s).toString(),
                     u"made"_s);
        }
        QSqlDatabase db;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not connect"_s));
        QVERIFY(!PgServer::connect(db, u"into the template"_s, name));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"into the template"_s);
        QVERIFY(dropTemplate(name));
    }

    // A template another process made already is taken as it is; one whose filling failed is
    // not there, and the next ask fills it anew.
    void templateMadeOnlyWhole()
    {
        const QString name = templateName("whole");
        Filler failing;
        failing.fails = true;
        QVERIFY(
            !PgServer::makeTemplate(name, [&failing](const QString& url) { return failing(url); }));
        QCOMPARE(failing.calls, 1);
        // Neither the template nor the database it was being made in is left.
        QCOMPARE(valueOn(QString(),
                         u"SELECT count(*) FROM pg_database WHERE datname LIKE '%1%'"_s.arg(name))
                     .toInt(),
                 0);
        Filler filler;
        QVERIFY(
            PgServer::makeTemplate(name, [&filler](const QString& url) { return filler(url); }));
        QCOMPARE(filler.calls, 1);
        QVERIFY(dropTemplate(name));

        const QString other = templateName("other");
        QVERIFY(runOn(QString(), u"CREATE DATABASE %1"_s.arg(other)));
        QVERIFY(runOn(other, u"CREATE TABLE t (a text)"_s));
        QVERIFY(runOn(other, u"INSERT INTO t VALUES ('by another')"_s));
        Filler unused;
        QVERIFY(
            PgServer::makeTemplate(other, [&unused](const QString& url) { return unused(url); }));
        QCOMPARE(unused.calls, 0);
        {
            PgServer::Database copy(other);
            QCOMPARE(valueOn(copy.name(), u"SELECT a FROM t"_s).toString(), u"by another"_s);
        }
        QVERIFY(runOn(QString(), u"DROP DATABASE %1"_s.arg(other)));
    }

    // Each store a test makes on the server is the register's new store, whatever the one made
    // before it went through.
    void storeOnServerStartsFresh()
    {
        qputenv("KEL_TEST_STORE", "server");
        const auto back = qScopeGuard([] { qunsetenv("KEL_TEST_STORE"); });
        for (int i = 0; i < 2; ++i) {
            StoreFixture store;
            QVERIFY(store.isValid());
            QVERIFY(store.open());
            QCOMPARE(store.value(u"SELECT count(*) FROM tblitem"_s).toInt(), 0);
            QCOMPARE(store.value(u"SELECT count(*) FROM tbltrans"_s).toInt(), 0);
            QCOMPARE(store.value(u"SELECT max(version) FROM tblstoreversion"_s).toInt(),
                     StoreUpgrade::currentVersion());
            QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, u"1.50"_s));
            QVERIFY(store.define(u"DROP TABLE tbltrans2 CASCADE"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestPgServer)
#include "test_pgserver.moc"
