// The store tool on a store on a PostgreSQL server, run as a shop runs it: kel-store migrate
// moving a store file onto the test server and backup bringing it back into a file, a migration
// killed half-way, the refusals, and check, report and the catalogue commands on a URL giving
// what they give on the file the store came from.

#include "sale/catalogue.h"
#include "sale/money.h"
#include "sale/parking.h"
#include "sale/sale.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/storecopy.h"
#include "store/upgrade.h"
#include "support/pgserver.h"
#include "support/programs.h"
#include "support/storefiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun runTool(const QStringList& arguments)
{
    const ToolOutput tool = runStoreTool(arguments);
    return {tool.finished, tool.exitCode, QString::fromUtf8(tool.out), QString::fromUtf8(tool.err)};
}

// A store file with the register's tables and indexes at the current version, as `kel-store
// init` makes it, then the statements.
bool makeStore(const QString& path, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-servertool"_s);
        db.setDatabaseName(path);
        ok = db.open() && !schema::create(db).isValid();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (ok && !query.exec(statement)) {
                qWarning("could not run %s: %s", qPrintable(statement),
                         qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-servertool"_s);
    return ok;
}

// Every record of every table of the store, in store order, each as its place and its values'
// texts, a missing value as <missing>: what a copy must keep, whatever the form each value is
// kept in. A table the store lacks (an earlier version's) holds nothing.
QStringList records(QSqlDatabase db, const QString& storeOrder)
{
    QStringList rows;
    for (const QStringView table : schema::tables() + schema::laterTables()) {
        if (db.record(table.toString()).isEmpty())
            continue;
        const QStringList columns = schema::columnsOf(table);
        QSqlQuery query(db);
        if (!query.exec(u"SELECT %1, \"%2\" FROM %3 ORDER BY %1"_s.arg(
                storeOrder, columns.join(u"\", \""_s), table.toString()))) {
            rows << u"unreadable %1: %2"_s.arg(table).arg(query.lastError().text());
            continue;
        }
        while (query.next()) {
            QStringList values{table.toString(), query.value(0).toString()};
            for (int i = 1; i <= columns.size(); ++i)
                values << (query.value(i).isNull() ? u"<missing>"_s : query.value(i).toString());
            rows << values.join(u'|');
        }
    }
    return rows;
}

QStringList fileRecords(const QString& path)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-records"_s);
        db.setDatabaseName(path);
        if (db.open())
            rows = records(db, u"rowid"_s);
        else
            rows << u"unreadable: "_s + db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-records"_s);
    return rows;
}

// The first column of each row a statement gives on the test database.
QStringList serverColumn(const PgServer::Database& database, const QString& statement)
{
    QStringList values;
    {
        QSqlDatabase db;
        if (PgServer::connect(db, u"kel-test-server"_s, database.name())) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                values << u"refused: "_s + query.lastError().text();
            while (query.next())
                values << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-server"_s);
    return values;
}

QStringList serverRecords(const PgServer::Database& database)
{
    QStringList rows;
    {
        QSqlDatabase db;
        if (PgServer::connect(db, u"kel-test-server"_s, database.name()))
            rows = records(db, u"kelorder"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-server"_s);
    return rows;
}

// How many records the store's tables hold on the server, all together.
int recordsOnServer(const PgServer::Database& database)
{
    QStringList counts;
    for (const QStringView table : schema::tables() + schema::laterTables())
        counts << u"(SELECT count(*) FROM %1)"_s.arg(table);
    const QStringList total = serverColumn(database, u"SELECT "_s + counts.join(u" + "_s));
    return total.size() == 1 ? total.first().toInt() : -1;
}

// A shop's store as the register leaves it after two days: a closed day with its Z report and a
// day still open, sales numbered as texts and as numbers, lines of two sales interleaved and one
// line deleted (a gap in store order), amounts kept as texts and as numbers, texts with quotes,
// empty and missing values, and an item no longer sold. The lines go in before the days close,
// as the guard of a closed day wants.
const QStringList shopDays = {
    u"INSERT INTO tblitem (itemcode, itemname, price) VALUES ('4001', 'Bread, white loaf', '2.20'),"
    " (4002, 'Milk \"fresh\" 1 l', 1.15), ('O''H-12', 'O''Hara''s oat biscuits', '12.5'),"
    " ('4003', '', '')"_s,
    u"INSERT INTO tbltrans (transid, paid, Change, totalamount) VALUES"
    " ('1', '10', '5.50', '4.50'), (2, 30, 5, 25), ('3', NULL, NULL, NULL)"_s,
    u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total) VALUES"
    " ('1', '4001', 'Bread, white loaf', '1', '2.20', '2.2'),"
    " (2, 'O''H-12', 'O''Hara''s oat biscuits', 2, '12.5', 25),"
    " ('1', 4002, 'Milk \"fresh\" 1 l', 2, 1.15, 2.3),"
    " ('3', '4003', '', '', '', NULL),"
    " ('3', '4001', 'Bread, white loaf', 1, '2.20', '2.2')"_s,
    u"DELETE FROM tbltrans2 WHERE rowid = 4"_s,
    u"INSERT INTO tblsession (session, opened, openingfloat, closed, znumber, cashcounted)"
    " VALUES (2, '2026-12-20T08:00:00.000Z', '50', NULL, NULL, NULL)"_s,
    u"INSERT INTO tbltranstime (transid, session, openedat, paidat) VALUES"
    " ('1', 2, '2026-12-20T09:00:00.000Z', '2026-12-20T09:01:30.000Z'),"
    " (2, 2, '2026-12-20T10:15:00.000Z', '2026-12-20T10:16:00.000Z')"_s,
    u"UPDATE tblsession SET closed = '2026-12-20T18:00:00.000Z', znumber = 1,"
    " cashcounted = '79.50' WHERE session = 2"_s,
    u"INSERT INTO tblsession (session, opened, openingfloat) VALUES"
    " (5, '2026-12-21T08:00:00.000Z', 0)"_s,
    u"INSERT INTO tbltranstime (transid, session, openedat, paidat) VALUES"
    " ('3', 5, '2026-12-21T08:30:00.000Z', NULL)"_s,
    u"INSERT INTO tblitemretired (itemcode) VALUES (4002)"_s,
};

// The same shop's sales in a store the first versions of the register made: the three tables
// alone, version 0.
const QStringList firstVersionStore = {
    u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
    u"CREATE TABLE tbltrans (transid, paid, Change, totalamount)"_s,
    u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, price, total)"_s,
    shopDays[0],
    shopDays[1],
    shopDays[2],
    shopDays[3],
};

// The same shop's open day with money beyond cash: sale 10 paid by voucher, card and cash, refund
// 11 of a cheese of it by card, sale 12 voided, and the drawer opened, paid into and out of.
// The lines of sale 10 are the store's places 6 and 7.
const QStringList moneyDay =
    shopDays +
    QStringList{
        u"INSERT INTO tbltrans (transid, paid, Change, totalamount) VALUES"
        " ('10', '30.00', '2.60', '27.40'), ('11', '-8.70', '0.00', '-8.70'), ('12', NULL, NULL,"
        " NULL)"_s,
        u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total) VALUES"
        " ('10', '501', 'Cheese', '2', '8.70', '17.40'), ('10', '502', 'Coffee', '1', '10.00',"
        " '10.00'), ('11', '501', 'Cheese', '-1', '8.70', '-8.70'),"
        " ('12', '4001', 'Bread, white loaf', '3', '2.20', '6.60')"_s,
        u"INSERT INTO tbltranstime (transid, session, openedat, paidat) VALUES"
        " ('10', 5, '2026-12-21T09:00:00.000Z', '2026-12-21T09:01:00.000Z'),"
        " ('11', 5, '2026-12-21T09:30:00.000Z', '2026-12-21T09:30:30.000Z'),"
        " ('12', 5, '2026-12-21T09:40:00.000Z', NULL)"_s,
        u"INSERT INTO tbltender (transid, tender, amount) VALUES ('10', 'voucher', '10.00'),"
        " ('10', 'card', '10.00'), ('10', 'cash', '10.00'), ('11', 'card', '-8.70')"_s,
        u"INSERT INTO tblrefund (transid, original) VALUES ('11', '10')"_s,
        u"INSERT INTO tblrefundline (transid, line, qty) VALUES ('11', 6, 1)"_s,
        u"INSERT INTO tblvoid (transid, session, voidedat, reason) VALUES"
        " ('12', 5, '2026-12-21T09:45:00.000Z', 'wrong basket')"_s,
        u"INSERT INTO tbldrawer (session, kind, amount, reason, movedat) VALUES"
        " (5, 'nosale', NULL, '', '2026-12-21T10:00:00.000Z'),"
        " (5, 'paidin', '20.00', 'float top-up', '2026-12-21T10:30:00.000Z'),"
        " (5, 'paidout', '7.35', 'window cleaner', '2026-12-21T11:00:00.000Z')"_s,
    };

// More sale lines than a copy reads at a time, each with values of its own, in the open day.
const QStringList manyLines =
    shopDays +
    QStringList{
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
        " INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
        " SELECT '3', '4001', 'Bread, white loaf', i, '2.20', CAST(i AS TEXT) || '.20' FROM n"_s};

// Runs each statement on the test database as it stands; the refusals' texts, none when all ran.
QStringList runOnServer(const PgServer::Database& database, const QStringList& statements)
{
    QStringList refusals;
    {
        QSqlDatabase db;
        if (!PgServer::connect(db, u"kel-test-server"_s, database.name()))
            refusals << u"no connection"_s;
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (refusals.isEmpty() && !query.exec(statement))
                refusals << statement + u": "_s + query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-server"_s);
    return refusals;
}

// What a store on a server made by the register before the money tables came holds beyond
// version 4, taken out of one made now: the reporting views over those tables, the tables, their
// indexes and the voided sale's guard; and the version it says. The tables are taken out while
// still empty, so the store holds what such a register wrote and no more.
// A store as version 5 made it: without the parked sales.
const QStringList backToVersion5 = {
    u"DROP FUNCTION kel_parked_sale() CASCADE"_s,
    u"DROP TABLE tblparked"_s,
    u"UPDATE tblstoreversion SET version = 5"_s,
};

const QStringList backToVersion4 = {
    u"DROP FUNCTION kel_parked_sale() CASCADE"_s,
    u"DROP TABLE tblparked"_s,
    u"DROP VIEW kel_tenders, kel_refunds, kel_voids, kel_drawer"_s,
    u"DROP FUNCTION kel_voided_sale() CASCADE"_s,
    u"DROP TABLE tbltender, tblrefund, tblrefundline, tblvoid, tbldrawer"_s,
    u"UPDATE tblstoreversion SET version = 4"_s,
};

// The shape of the store on the test database: every column with its type, whether it may be
// missing and its default, every index and every trigger, one text each, in order.
QStringList shapeOnServer(const PgServer::Database& database)
{
    return serverColumn(
        database,
        u"SELECT * FROM (SELECT table_name || '.' || column_name || ' ' || data_type || ' ' ||"
        " is_nullable || ' ' || COALESCE(column_default, '') AS shape"
        " FROM information_schema.columns WHERE table_schema = current_schema()"
        " UNION ALL SELECT indexname || ': ' || indexdef FROM pg_indexes"
        " WHERE schemaname = current_schema()"
        " UNION ALL SELECT trigger_name || ' ' || event_manipulation || ' ' ||"
        " event_object_table || ' ' || action_timing || ' ' || action_statement"
        " FROM information_schema.triggers WHERE trigger_schema = current_schema()) AS s"
        " ORDER BY shape"_s);
}

} // namespace

class TestServerTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void migrateRoundTrip_data();
    void migrateRoundTrip();
    void migrateWhileTheRegisterSells();
    void migrateKilledHalfway();
    void migrateRefusals_data();
    void migrateRefusals();
    void copyReadBack_data();
    void copyReadBack();
    void initAndMigrateGatherStatistics();
    void reportingViews();

    void checkAndReportAsOnTheFile_data();
    void checkAndReportAsOnTheFile();
    void checkFindsTheCounterBehind();
    void itemsOnTheServer();
    void copiesThatGoNowhere_data();
    void copiesThatGoNowhere();

    void upgradeFromEarlierVersion_data();
    void upgradeFromEarlierVersion();
    void upgradeRefusals_data();
    void upgradeRefusals();
};

void TestServerTool::initTestCase()
{
    for (const QString& program : {u"kel-store"_s, u"storetool_child"_s, u"migrate_child"_s})
        QVERIFY2(QFile::exists(programPath(program)), qPrintable(program));
    QVERIFY2(!PgServer::url().isEmpty(), "no test server: run the test through ctest");
}

void TestServerTool::migrateRoundTrip_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("firstVersion");
    QTest::addColumn<QString>("nextNumber");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("nextPlace"); // of the next sale line the tills add
    QTest::newRow("the current version") << shopDays << false << u"4"_s << 4 << u"6"_s;
    QTest::newRow("a store of the first versions")
        << firstVersionStore << true << u"4"_s << 4 << u"6"_s;
    QTest::newRow("an empty store") << QStringList{} << false << u"1"_s << 0 << QString();
    QTest::newRow("more lines than one read takes")
        << manyLines << false << u"4"_s << 6004 << u"6006"_s;
}

void TestServerTool::migrateRoundTrip()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, firstVersion);
    QFETCH(QString, nextNumber);
    QFETCH(int, lines);
    QFETCH(QString, nextPlace);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(firstVersion ? makeDatabase(store, statements) : makeStore(store, statements));
    const QStringList inFile = fileRecords(store);
    const QByteArray fileBefore = contents(store);
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);

    const ToolRun migrated = runTool({u"migrate"_s, store, database.url()});
    QVERIFY(migrated.finished);
    QVERIFY2(migrated.exitCode == 0, qPrintable(migrated.errors));
    QVERIFY2(migrated.output.contains(u"tbltrans2: %1 records"_s.arg(lines)),
             qPrintable(migrated.output));
    QVERIFY2(migrated.output.contains(u"the next sale number is "_s + nextNumber),
             qPrintable(migrated.output));
    QCOMPARE(migrated.output.contains(u"brought up to date"_s), firstVersion);
    // The shop's file is the register's still: the upgrade was made on the tool's own copy.
    QCOMPARE(contents(store), fileBefore);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{u"kel.mdb"_s});

    // Every record at its place with its values' texts on the server, and back in a file.
    QCOMPARE(serverRecords(database), inFile);
    const QString back = folder.filePath(u"back.mdb"_s);
    const ToolRun backedUp = runTool({u"backup"_s, database.url(), back});
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.errors));
    QCOMPARE(fileRecords(back), inFile);
    const ToolRun checked = runTool({u"check"_s, back});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output + checked.errors));
    // The backup goes onto a server again as the shop's file did.
    PgServer::Database again;
    QVERIFY(again.isValid());
    QCOMPARE(runTool({u"init"_s, again.url()}).exitCode, 0);
    const ToolRun restored = runTool({u"migrate"_s, back, again.url()});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.errors));
    QCOMPARE(serverRecords(again), inFile);

    // What the tills add goes on after the copy: the next number, the next session, the next
    // place in store order.
    QCOMPARE(serverColumn(database, u"SELECT nexttransid FROM tblcounter"_s),
             QStringList{nextNumber});
    if (!statements.isEmpty()) {
        QCOMPARE(serverColumn(database, u"INSERT INTO tblsession (opened, closed) VALUES"
                                        " ('2026-12-22T08:00:00.000Z', '2026-12-22T09:00:00.000Z')"
                                        " RETURNING session"_s),
                 QStringList{firstVersion ? u"1"_s : u"6"_s});
        QCOMPARE(serverColumn(database, u"INSERT INTO tbltrans2 (transid) VALUES ('4')"
                                        " RETURNING kelorder"_s),
                 QStringList{nextPlace});
    }
}

// The copy is the store in one state while a register goes on selling on it: every sale in it
// whole, and the server's counter after the last of them.
void TestServerTool::migrateWhileTheRegisterSells()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, {}));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);

    QProcess cashier;
    cashier.start(programPath(u"storetool_child"_s), {store, u"sell"_s, u"2"_s});
    QVERIFY(cashier.waitForStarted());
    int paid = 0;
    QDeadlineTimer deadline(60000);
    while (paid < 20 && !deadline.hasExpired()) {
        if (!cashier.canReadLine() && !cashier.waitForReadyRead(1000))
            continue;
        const QString line = QString::fromUtf8(cashier.readLine()).trimmed();
        if (line.startsWith(u"paid "_s))
            paid = line.section(u' ', 1, 1).toInt();
        QVERIFY2(!line.startsWith(u"fail"_s), qPrintable(line));
    }
    QVERIFY(paid >= 20);
    const ToolRun migrated = runTool({u"migrate"_s, store, database.url()});
    cashier.closeWriteChannel();
    cashier.kill();
    cashier.waitForFinished();
    QVERIFY2(migrated.exitCode == 0, qPrintable(migrated.errors));

    const ToolRun checked = runTool({u"check"_s, database.url()});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output + checked.errors));
    const QStringList highest =
        serverColumn(database, u"SELECT max(CAST(transid AS bigint)) FROM tbltrans"_s);
    QCOMPARE(highest.size(), 1);
    QVERIFY(highest.first().toInt() >= paid);
    QCOMPARE(serverColumn(database, u"SELECT nexttransid FROM tblcounter"_s),
             QStringList{QString::number(highest.first().toInt() + 1)});
    QVERIFY2(
        migrated.output.contains(u"the next sale number is %1"_s.arg(highest.first().toInt() + 1)),
        qPrintable(migrated.output));
}

// Killed with the records written and not committed, the migration leaves the database as init
// made it, and a migration run again afterwards gives every record its place as the first would
// have.
void TestServerTool::migrateKilledHalfway()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QStringList statements = shopDays;
    statements << u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                  " INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
                  " SELECT '3', '4001', 'Bread, white loaf', 1, '2.20', '2.2' FROM n"_s;
    QVERIFY(makeStore(store, statements));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);

    QProcess child;
    child.start(programPath(u"migrate_child"_s), {store, database.url(), u"500"_s});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    while (!said.contains("written") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    QVERIFY2(said.contains("written"), said.constData());
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());

    // The server ends the dead connection's transaction; until it has, it still holds the locks.
    QTRY_COMPARE_WITH_TIMEOUT(
        serverColumn(database,
                     u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                     " AND pid <> pg_backend_pid()"_s),
        QStringList{u"0"_s}, 30000);
    QCOMPARE(recordsOnServer(database), 0);
    QCOMPARE(serverColumn(database, u"SELECT nexttransid FROM tblcounter"_s), QStringList{u"1"_s});

    const ToolRun again = runTool({u"migrate"_s, store, database.url()});
    QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
    QCOMPARE(serverRecords(database), fileRecords(store));
    QCOMPARE(serverColumn(database, u"INSERT INTO tblsession (opened, closed) VALUES"
                                    " ('2026-12-22T08:00:00.000Z', '2026-12-22T09:00:00.000Z')"
                                    " RETURNING session"_s),
             QStringList{u"6"_s});
}

void TestServerTool::migrateRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a database with sales") << u"sales"_s << u"holds sales already"_s << 1;
    QTest::newRow("a database with items only")
        << u"items"_s << u"the database is not empty: tblitem holds 1 record;"_s << 1;
    QTest::newRow("a database without the store")
        << u"no store"_s << u"does not hold the register's tables"_s << 1;
    QTest::newRow("a server that does not answer")
        << u"unreachable"_s << u"The store's server 127.0.0.1:1/kel cannot be reached"_s << 1;
    QTest::newRow("a URL with a password") << u"password"_s << u"carries a password"_s << 1;
    QTest::newRow("a file that is no store") << u"no store file"_s << u"is not a database"_s << 1;
    QTest::newRow("a database without the tables")
        << u"no tables"_s << u"the file is not a store"_s << 1;
    QTest::newRow("no file") << u"no file"_s << u"there is no store at"_s << 1;
    QTest::newRow("a store of a later version")
        << u"later version"_s << u"made by a later version of the register"_s << 1;
    QTest::newRow("the URL first") << u"swapped"_s << u"kel-store migrate PATH URL"_s << 1;
    QTest::newRow("one argument") << u"usage"_s << u"usage: kel-store"_s << 2;
}

void TestServerTool::migrateRefusals()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QString url = database.url();
    if (what != u"no store"_s)
        QCOMPARE(runTool({u"init"_s, url}).exitCode, 0);

    const QString secret = u"s3cret-word"_s;
    QStringList arguments{u"migrate"_s, store, url};
    if (what == u"sales"_s) {
        QCOMPARE(runTool(arguments).exitCode, 0);
    } else if (what == u"items"_s) {
        QCOMPARE(
            serverColumn(database, u"INSERT INTO tblitem (itemcode) VALUES ('1') RETURNING 1"_s),
            QStringList{u"1"_s});
    } else if (what == u"unreachable"_s) {
        arguments[2] = u"postgresql://kel@127.0.0.1:1/kel"_s;
    } else if (what == u"password"_s) {
        QUrl withPassword(url);
        withPassword.setPassword(secret);
        arguments[2] = withPassword.toString();
    } else if (what == u"no store file"_s) {
        QVERIFY(writeFile(store, "itemcode,itemname,price\n4001,Bread,2.20\n"));
    } else if (what == u"no tables"_s) {
        store = folder.filePath(u"other.db"_s);
        QVERIFY(makeDatabase(store, {u"CREATE TABLE notes (text)"_s}));
        arguments[1] = store;
    } else if (what == u"no file"_s) {
        arguments[1] = folder.filePath(u"missing.mdb"_s);
    } else if (what == u"later version"_s) {
        QVERIFY(makeDatabase(store, {u"PRAGMA user_version = 99"_s}));
    } else if (what == u"swapped"_s) {
        arguments = QStringList{u"migrate"_s, url, store};
    } else if (what == u"usage"_s) {
        arguments.removeLast();
    }
    const int before = recordsOnServer(database);
    const QByteArray fileBefore = contents(store);

    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY2(!run.errors.contains(secret) && !run.output.contains(secret), qPrintable(run.errors));
    QCOMPARE(run.output, QString());
    QCOMPARE(recordsOnServer(database), before);
    QCOMPARE(contents(store), fileBefore);
}

void TestServerTool::copyReadBack_data()
{
    QTest::addColumn<QStringList>("changes"); // made to the copy
    QTest::addColumn<QStringList>("differences");
    QTest::newRow("the same") << QStringList{} << QStringList{};
    QTest::newRow("one value differs")
        << QStringList{u"UPDATE tbltrans2 SET qty = '3' WHERE rowid = 5"_s}
        << QStringList{
               u"tbltrans2, record 5: qty is \"3\" in the copy, \"1\" in the store copied"_s};
    QTest::newRow("one value missing")
        << QStringList{u"UPDATE tblitem SET price = NULL WHERE rowid = 1"_s}
        << QStringList{
               u"tblitem, record 1: price is missing in the copy, \"2.20\" in the store copied"_s};
}

// What migrate and backup read back after a copy: every value compared, and each difference
// named by its table, record and column.
void TestServerTool::copyReadBack()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, differences);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString original = folder.filePath(u"kel.mdb"_s);
    const QString copy = folder.filePath(u"copy.mdb"_s);
    QVERIFY(makeStore(original, shopDays));
    QVERIFY(makeStore(copy, shopDays + changes));
    QStringList found;
    {
        QSqlDatabase from = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-from"_s);
        QSqlDatabase to = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-to"_s);
        from.setDatabaseName(original);
        to.setDatabaseName(copy);
        QVERIFY(from.open() && to.open());
        const QSqlError error = StoreCopy::differences(from, to, found);
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        from.close();
        to.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-from"_s);
    QSqlDatabase::removeDatabase(u"kel-test-to"_s);
    QCOMPARE(found, differences);
}

namespace {

// The store's tables, and the server's statistics of them as a statement gives them, one table
// a row: NAME|VALUE.
QStringList statisticsOf(const PgServer::Database& database, const QString& value)
{
    QStringList names;
    for (const QStringView table : schema::tables() + schema::laterTables())
        names << u"'"_s + table.toString() + u"'"_s;
    QStringList rows =
        serverColumn(database, u"SELECT s.relname || '|' || (%1)::text FROM pg_stat_user_tables s"
                               " JOIN pg_class c ON c.oid = s.relid WHERE s.relname IN (%2)"
                               " ORDER BY s.relname"_s.arg(value, names.join(u", "_s)));
    rows.sort();
    return rows;
}

} // namespace

// init and migrate leave the server's planner statistics of every table of the store: the first
// takings report after a large migration must not plan from none.
void TestServerTool::initAndMigrateGatherStatistics()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    QStringList analysed;
    for (const QStringView table : schema::tables() + schema::laterTables())
        analysed << table.toString() + u"|true"_s;
    analysed.sort();
    QCOMPARE(statisticsOf(database, u"last_analyze IS NOT NULL"_s), analysed);

    const ToolRun migrated = runTool({u"migrate"_s, store, database.url()});
    QVERIFY2(migrated.exitCode == 0, qPrintable(migrated.errors));
    // The statistics count what the copy brought: three sales, four lines.
    const QStringList counted = statisticsOf(database, u"reltuples::bigint"_s);
    QVERIFY2(counted.contains(u"tbltrans|3"_s) && counted.contains(u"tbltrans2|4"_s),
             qPrintable(counted.join(u' ')));
    QCOMPARE(statisticsOf(database, u"last_analyze >= now() - interval '1 hour'"_s), analysed);
}

// The views for reporting tools give the texts the register keeps as typed values: numbers,
// whole numbers, times; a text that is none of them reads as NULL and breaks nothing; and they
// are for reading only.
void TestServerTool::reportingViews()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    const ToolRun migrated = runTool({u"migrate"_s, store, database.url()});
    QVERIFY2(migrated.exitCode == 0, qPrintable(migrated.errors));
    // Values another program wrote: a quantity that is no number, a total beyond any number
    // the register writes, a sale number that is no number, a time that is no time.
    QCOMPARE(serverColumn(database, u"INSERT INTO tbltrans2 (transid, itemcode, qty, price, total)"
                                    " VALUES ('x1', '4001', 'abc', '2,20', '1e999999'),"
                                    " ('3', '4001', ' 2 ', '-1.5E2', '')"
                                    " RETURNING 1"_s)
                 .size(),
             2);
    QCOMPARE(serverColumn(database, u"INSERT INTO tbltrans (transid, paid) VALUES ('x1', '12')"
                                    " RETURNING 1"_s)
                 .size(),
             1);
    QCOMPARE(serverColumn(database, u"INSERT INTO tbltranstime (transid, session, openedat)"
                                    " VALUES ('x1', 5, '2026-02-30T08:00:00.000Z') RETURNING 1"_s)
                 .size(),
             1);

    const auto typesOf = [&](const QString& view) {
        return serverColumn(database,
                            u"SELECT string_agg(attname || ' ' || format_type(atttypid,"
                            " atttypmod), ', ' ORDER BY attnum) FROM pg_attribute"
                            " WHERE attrelid = '%1'::regclass AND attnum > 0"_s.arg(view));
    };
    QCOMPARE(typesOf(u"kel_items"_s),
             QStringList{u"itemcode text, itemname text, price numeric, sold boolean, "
                         "kelorder bigint"_s});
    QCOMPARE(typesOf(u"kel_sales"_s),
             QStringList{u"transid text, number bigint, session bigint, opened_at timestamp "
                         "with time zone, paid_at timestamp with time zone, total numeric, "
                         "paid numeric, change numeric, kelorder bigint"_s});
    QCOMPARE(typesOf(u"kel_sale_lines"_s),
             QStringList{u"transid text, number bigint, itemcode text, itemname text, "
                         "qty numeric, price numeric, total numeric, kelorder bigint"_s});
    QCOMPARE(typesOf(u"kel_sessions"_s),
             QStringList{u"session bigint, opened_at timestamp with time zone, closed_at "
                         "timestamp with time zone, z_number bigint, opening_float numeric, "
                         "cash_counted numeric"_s});
    QCOMPARE(typesOf(u"kel_tenders"_s),
             QStringList{u"transid text, number bigint, tender text, amount numeric, "
                         "kelorder bigint"_s});
    QCOMPARE(typesOf(u"kel_refunds"_s),
             QStringList{u"transid text, number bigint, original text, original_number bigint, "
                         "line bigint, qty bigint"_s});
    QCOMPARE(typesOf(u"kel_voids"_s),
             QStringList{u"transid text, number bigint, session bigint, voided_at timestamp "
                         "with time zone, reason text"_s});
    QCOMPARE(typesOf(u"kel_drawer"_s),
             QStringList{u"session bigint, kind text, amount numeric, reason text, moved_at "
                         "timestamp with time zone, kelorder bigint"_s});
    QCOMPARE(serverColumn(database, u"INSERT INTO tbltender (transid, tender, amount)"
                                    " VALUES ('2', 'card', '25.00'), ('x1', 'cash', '12abc')"
                                    " RETURNING 1"_s)
                 .size(),
             2);
    QCOMPARE(serverColumn(database, u"SELECT coalesce(number::text, '-') || ':' || tender || ':'"
                                    " || coalesce(amount::text, '-') FROM kel_tenders"
                                    " ORDER BY kelorder"_s),
             (QStringList{u"2:card:25.00"_s, u"-:cash:-"_s}));

    // Summed as they are, in one statement each.
    QCOMPARE(
        serverColumn(database,
                     u"SELECT coalesce(number::text, '-') || ':' || coalesce(sum(total)::text, '-')"
                     " || ':' || coalesce(sum(qty)::text, '-') FROM kel_sale_lines"
                     " GROUP BY number ORDER BY number NULLS LAST"_s),
        (QStringList{u"1:4.5:3"_s, u"2:25:2"_s, u"3:2.2:3"_s, u"-:-:-"_s}));
    QCOMPARE(serverColumn(database, u"SELECT coalesce(price::text, '-') FROM kel_sale_lines"
                                    " WHERE transid = 'x1'"_s),
             QStringList{u"2.20"_s});
    QCOMPARE(serverColumn(database, u"SELECT itemcode || ':' || coalesce(price::text, '-') || ':'"
                                    " || sold FROM kel_items ORDER BY kelorder"_s),
             (QStringList{u"4001:2.20:true"_s, u"4002:1.15:false"_s, u"O'H-12:12.5:true"_s,
                          u"4003:-:true"_s}));
    QCOMPARE(serverColumn(database, u"SELECT transid || ':' || coalesce(number::text, '-') || ':'"
                                    " || coalesce(to_char(paid_at AT TIME ZONE 'UTC',"
                                    " 'YYYY-MM-DD HH24:MI:SS'), '-') || ':'"
                                    " || coalesce(to_char(opened_at AT TIME ZONE 'UTC',"
                                    " 'YYYY-MM-DD HH24:MI:SS'), '-') || ':'"
                                    " || coalesce((paid - total)::text, '-')"
                                    " FROM kel_sales ORDER BY kelorder"_s),
             (QStringList{u"1:1:2026-12-20 09:01:30:2026-12-20 09:00:00:5.50"_s,
                          u"2:2:2026-12-20 10:16:00:2026-12-20 10:15:00:5"_s,
                          u"3:3:-:2026-12-21 08:30:00:-"_s, u"x1:-:-:-:-"_s}));
    QCOMPARE(serverColumn(database, u"SELECT session || ':' || coalesce(z_number::text, '-')"
                                    " || ':' || coalesce(cash_counted::text, '-') || ':'"
                                    " || opening_float FROM kel_sessions ORDER BY session"_s),
             (QStringList{u"2:1:79.50:50"_s, u"5:-:-:0"_s}));

    // Nothing is written through a view.
    const QStringList refused = serverColumn(
        database, u"INSERT INTO kel_sale_lines (transid, itemcode) VALUES ('9', '4001')"_s);
    QVERIFY2(refused.size() == 1 && refused.first().contains(u"is for reading"_s),
             qPrintable(refused.join(u' ')));
    QCOMPARE(serverColumn(database, u"SELECT count(*) FROM tbltrans2 WHERE transid = '9'"_s),
             QStringList{u"0"_s});
}

void TestServerTool::checkAndReportAsOnTheFile_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("check, sound") << shopDays << QStringList{u"check"_s};
    // The server's own check of its indexes runs where the database has it; a statement of it
    // that the server refused would be a fault.
    QTest::newRow("check, sound, the server's index check too")
        << shopDays << QStringList{u"check"_s, u"amcheck"_s};
    // A line whose sale is gone, and a paid sale whose total is not the sum of its lines: the
    // faults name the records by the places the copy kept.
    QTest::newRow("check, faults")
        << shopDays +
               QStringList{u"INSERT INTO tbltrans2 (transid, total) VALUES ('9', '1.00')"_s,
                           u"INSERT INTO tbltrans (transid, paid, Change, totalamount) VALUES"
                           " ('7', '5', '0', '5')"_s,
                           u"INSERT INTO tbltrans2 (transid, total) VALUES ('7', '4.99')"_s}
        << QStringList{u"check"_s};
    // Tenders, refunds, voids and the drawer's moves, on either engine the same.
    QTest::newRow("check, sound, money beyond cash") << moneyDay << QStringList{u"check"_s};
    QTest::newRow("check, faults of money beyond cash")
        << moneyDay +
               QStringList{u"INSERT INTO tblrefundline (transid, line, qty) VALUES ('11', 6, 2)"_s,
                           u"UPDATE tbltender SET amount = '9.00' WHERE transid = '10'"
                           " AND tender = 'cash'"_s,
                           u"INSERT INTO tbltrans (transid, paid, Change, totalamount) VALUES"
                           " ('13', '1.00', '0', '1.00')"_s,
                           u"INSERT INTO tblvoid (transid, session, voidedat, reason) VALUES"
                           " ('13', 5, '2026-12-21T09:50:00.000Z', 'paid by mistake')"_s}
        << QStringList{u"check"_s};
    QTest::newRow("report, money beyond cash, as text") << moneyDay << QStringList{u"report"_s};
    QTest::newRow("report, money beyond cash, as JSON")
        << moneyDay << QStringList{u"report"_s, u"--format"_s, u"json"_s};
    QTest::newRow("report, money beyond cash, days as CSV")
        << moneyDay << QStringList{u"report"_s,     u"--from"_s,   u"2026-12-20"_s, u"--to"_s,
                                   u"2026-12-21"_s, u"--format"_s, u"csv"_s};
    QTest::newRow("report, the open session") << shopDays << QStringList{u"report"_s};
    QTest::newRow("report, Z 1 as JSON")
        << shopDays << QStringList{u"report"_s, u"--z"_s, u"1"_s, u"--format"_s, u"json"_s};
    QTest::newRow("report, session 2 as CSV")
        << shopDays << QStringList{u"report"_s, u"--session"_s, u"2"_s, u"--format"_s, u"csv"_s};
    QTest::newRow("report, days") << shopDays
                                  << QStringList{u"report"_s, u"--from"_s, u"2026-12-20"_s,
                                                 u"--to"_s, u"2026-12-21"_s};
    QTest::newRow("report, no such Z") << shopDays << QStringList{u"report"_s, u"--z"_s, u"7"_s};
    QTest::newRow("report, session 0")
        << firstVersionStore << QStringList{u"report"_s, u"--session"_s, u"0"_s};
}

void TestServerTool::checkAndReportAsOnTheFile()
{
    QFETCH(QStringList, statements);
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(statements.first().startsWith(u"CREATE"_s) ? makeDatabase(store, statements)
                                                       : makeStore(store, statements));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    const ToolRun migrated = runTool({u"migrate"_s, store, database.url()});
    QVERIFY2(migrated.exitCode == 0, qPrintable(migrated.errors));
    if (arguments.removeAll(u"amcheck"_s) > 0) {
        QCOMPARE(serverColumn(database, u"CREATE EXTENSION amcheck"_s), QStringList{});
        QCOMPARE(serverColumn(database, u"SELECT count(*) > 0 FROM pg_proc"
                                        " WHERE proname = 'bt_index_check'"_s),
                 QStringList{u"true"_s});
    }
    // The file of the first versions is brought up to date as the register would, so that the
    // two stores compared are the same version.
    if (statements.first().startsWith(u"CREATE"_s))
        QCOMPARE(runTool({u"items"_s, u"export"_s, store, folder.filePath(u"up.csv"_s)}).exitCode,
                 0);

    QStringList onFile = arguments;
    onFile.insert(1, store);
    QStringList onServer = arguments;
    onServer.insert(1, database.url());
    const ToolRun fromFile = runTool(onFile);
    const ToolRun fromServer = runTool(onServer);
    QVERIFY(fromFile.finished && fromServer.finished);
    if (arguments.first() == u"report"_s)
        QVERIFY2(!fromFile.output.isEmpty() || !fromFile.errors.isEmpty(), "the file gave nothing");
    QCOMPARE(fromServer.output, fromFile.output);
    QCOMPARE(fromServer.exitCode, fromFile.exitCode);
    // The messages name the store: a file by its path, a server by its address.
    const QUrl server(database.url());
    const QString shownServer =
        u"%1:%2/%3"_s.arg(server.host()).arg(server.port()).arg(database.name());
    QCOMPARE(QString(fromServer.errors).replace(shownServer, u"STORE"_s),
             QString(fromFile.errors).replace(store, u"STORE"_s));
}

// A counter set back (by hand, or by another program) would give a second sale a number in use:
// the server's check says so, though the sales themselves are sound.
void TestServerTool::checkFindsTheCounterBehind()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    QCOMPARE(runTool({u"migrate"_s, store, database.url()}).exitCode, 0);
    QCOMPARE(runTool({u"check"_s, database.url()}).exitCode, 0);

    QCOMPARE(
        serverColumn(database, u"UPDATE tblcounter SET nexttransid = 3 RETURNING nexttransid"_s),
        QStringList{u"3"_s});
    const ToolRun checked = runTool({u"check"_s, database.url()});
    QCOMPARE(checked.exitCode, 1);
    QCOMPARE(checked.output,
             u"the sale-number counter hands out 3 next, but sale 3 is in the store\n"_s);
    QVERIFY2(checked.errors.contains(u"1 fault found"_s), qPrintable(checked.errors));
}

// The catalogue commands on a URL: an export gives the file's catalogue, an import changes the
// server's in one transaction.
void TestServerTool::itemsOnTheServer()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    QCOMPARE(runTool({u"migrate"_s, store, database.url()}).exitCode, 0);

    const QString fromFile = folder.filePath(u"file.csv"_s);
    const QString fromServer = folder.filePath(u"server.csv"_s);
    QCOMPARE(runTool({u"items"_s, u"export"_s, store, fromFile}).exitCode, 0);
    const ToolRun exported = runTool({u"items"_s, u"export"_s, database.url(), fromServer});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.errors));
    QCOMPARE(contents(fromServer), contents(fromFile));

    const QString changes = folder.filePath(u"changes.csv"_s);
    QVERIFY(writeFile(changes, "itemcode,itemname,price\n4001,Bread brown,2.40\n5000,Jam,3.10\n"));
    const ToolRun imported = runTool({u"items"_s, u"import"_s, database.url(), changes});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.errors));
    QVERIFY2(imported.output.contains(u"imported: 1 added, 1 changed"_s),
             qPrintable(imported.output));
    QCOMPARE(serverColumn(database, u"SELECT itemname || ' ' || price FROM tblitem"
                                    " WHERE itemcode IN ('4001', '5000') ORDER BY kelorder"_s),
             (QStringList{u"Bread brown 2.40"_s, u"Jam 3.10"_s}));
}

// A server's store is never a destination of backup or restore, nor restore's source: each is
// refused with the command that does it, and nothing is written.
void TestServerTool::copiesThatGoNowhere_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("urlFirst");
    QTest::addColumn<QString>("message");
    QTest::newRow("restore onto a server")
        << u"restore"_s << false << u"kel-store migrate BACKUP URL"_s;
    QTest::newRow("restore from a server")
        << u"restore"_s << true << u"kel-store backup URL DEST"_s;
    QTest::newRow("backup onto a server")
        << u"backup"_s << false << u"kel-store migrate PATH URL"_s;
}

void TestServerTool::copiesThatGoNowhere()
{
    QFETCH(QString, command);
    QFETCH(bool, urlFirst);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, shopDays));
    PgServer::Database database;
    QVERIFY(database.isValid());
    QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    const QByteArray before = contents(store);

    const ToolRun run = runTool(urlFirst ? QStringList{command, database.url(), store}
                                         : QStringList{command, store, database.url()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QCOMPARE(recordsOnServer(database), 0);
    QCOMPARE(contents(store), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{u"kel.mdb"_s});
}

void TestServerTool::upgradeFromEarlierVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("back");
    QTest::newRow("version 4, before the money tables") << 4 << backToVersion4;
    QTest::newRow("version 5, before the parked sales") << 5 << backToVersion5;
}

// A store on the server of an earlier version, with a sale paid in cash: the tills of this
// version refuse it until kel-store upgrade brings it up, in the shape a store made now has; then
// a till opens it, refunds the sale and parks another, and a second upgrade finds it up to date.
void TestServerTool::upgradeFromEarlierVersion()
{
    QFETCH(int, version);
    QFETCH(QStringList, back);
    PgServer::Database database;
    QVERIFY(database.isValid());
    const QString url = database.url();
    QCOMPARE(runTool({u"init"_s, url}).exitCode, 0);
    const QString tillName = u"kel-test-upgraded-till"_s;
    const StoreLocation location = StoreLocation::server(url);
    const auto sellOne = [&] {
        QSqlDatabase till = StoreConnection::add(location, tillName);
        const QSqlError opened = StoreConnection::open(till, location);
        QVERIFY2(!opened.isValid(), qPrintable(opened.text()));
        QVERIFY(sale::addItem(till, u"100"_s, u"Bread"_s, u"2.20"_s).ok());
        const auto transid = sale::openSale(till);
        QVERIFY(transid.ok());
        QCOMPARE(transid.value(), u"1"_s);
        const auto posted =
            sale::post(till, {u"1"_s, u"100"_s, u"100"_s, u"Bread"_s, u"2"_s, u"2.20"_s, u"0"_s});
        QVERIFY2(posted.ok(), posted.ok() ? "" : qPrintable(posted.refusal().message));
        QVERIFY(sale::pay(till, {u"1"_s, u"5.00"_s, posted.value()}).ok());
        till.close();
    };
    sellOne();
    QSqlDatabase::removeDatabase(tillName);
    QCOMPARE(runOnServer(database, back), QStringList());

    {
        QSqlDatabase till = StoreConnection::add(location, tillName);
        const QSqlError refused = StoreConnection::open(till, location);
        QVERIFY(refused.isValid());
        QVERIFY2(
            refused.driverText().startsWith(u"The store on "_s) &&
                refused.driverText().endsWith(u" is of another version than this register's"_s),
            qPrintable(refused.text()));
        QVERIFY2(refused.databaseText().contains(u"it is version %1"_s.arg(version)) &&
                     refused.databaseText().contains(u"kel-store upgrade URL"_s),
                 qPrintable(refused.text()));
    }
    QSqlDatabase::removeDatabase(tillName);

    const ToolRun upgraded = runTool({u"upgrade"_s, url});
    QCOMPARE(upgraded.errors, QString());
    QCOMPARE(upgraded.exitCode, 0);
    QVERIFY2(upgraded.output.contains(
                 u"from store version %1 to %2"_s.arg(version).arg(StoreUpgrade::currentVersion())),
             qPrintable(upgraded.output));
    QCOMPARE(serverColumn(database, u"SELECT version FROM tblstoreversion"_s),
             QStringList{QString::number(StoreUpgrade::currentVersion())});
    // The same tables, columns, indexes and guards as a store made now.
    PgServer::Database fresh;
    QVERIFY(fresh.isValid());
    QCOMPARE(runTool({u"init"_s, fresh.url()}).exitCode, 0);
    QCOMPARE(shapeOnServer(database), shapeOnServer(fresh));

    {
        QSqlDatabase till = StoreConnection::add(location, tillName);
        const QSqlError opened = StoreConnection::open(till, location);
        QVERIFY2(!opened.isValid(), qPrintable(opened.text()));
        const auto refundable = sale::refundableSale(till, u"1"_s);
        QVERIFY2(refundable.ok(), refundable.ok() ? "" : qPrintable(refundable.refusal().message));
        QCOMPARE(refundable->lines.size(), 1);
        const auto refunded = sale::refund(till, Tenders::Rules{},
                                           {u"1"_s, {{refundable->lines.first().place, u"1"_s}}});
        QVERIFY2(refunded.ok(), refunded.ok() ? "" : qPrintable(refunded.refusal().message));
        QCOMPARE(refunded->total, u"-2.20"_s);
        QCOMPARE(refunded->tenders,
                 (QList<sale::TenderAmount>{{Tenders::cashId.toString(), u"-2.20"_s}}));
        // A sale parked is kept as it was parked, by the guard the upgrade made.
        const auto second = sale::openSale(till);
        QVERIFY(second.ok());
        QVERIFY(
            sale::post(till, {*second, u"100"_s, u"100"_s, u"Bread"_s, u"1"_s, u"2.20"_s, u"0"_s})
                .ok());
        const auto parked = sale::parkSale(till, *second);
        QVERIFY2(parked.ok(), parked.ok() ? "" : qPrintable(parked.refusal().message));
        const auto posted = sale::post(
            till, {*second, u"100"_s, u"100"_s, u"Bread"_s, u"1"_s, u"2.20"_s, u"2.2"_s});
        QVERIFY(!posted.ok());
        QVERIFY2(posted.refusal().message.contains(u"the sale is parked"_s),
                 qPrintable(posted.refusal().message));
        till.close();
    }
    QSqlDatabase::removeDatabase(tillName);
    QCOMPARE(serverColumn(database, u"SELECT original FROM tblrefund WHERE transid = '2'"_s),
             QStringList{u"1"_s});

    const ToolRun again = runTool({u"upgrade"_s, url});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.output.contains(u"is up to date"_s), qPrintable(again.output));
    QCOMPARE(serverColumn(database, u"SELECT count(*) FROM tblrefund"_s), QStringList{u"1"_s});
}

void TestServerTool::upgradeRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a store file")
        << u"file"_s << u"the register brings a store file up to date itself when it starts on it"_s
        << 1;
    QTest::newRow("a store of version 3")
        << u"version 3"_s
        << u"it is version 3; kel-store upgrade takes a server's store of "
           "version 4 or later to version"_s
        << 1;
    QTest::newRow("a store of a later version")
        << u"later version"_s << u"was made by a later version of the register"_s << 1;
    // Whatever statement of the upgrade fails, the store stays as it was: a table of the money
    // already there (made by hand) stops it half-way, and takes nothing else with it.
    QTest::newRow("an upgrade that fails half-way")
        << u"half-way"_s << u"\"tblrefundline\" already exists"_s << 1;
    QTest::newRow("a database without the store")
        << u"no store"_s << u"does not hold the register's tables"_s << 1;
    QTest::newRow("no URL") << u"usage"_s << u"usage: kel-store"_s << 2;
}

void TestServerTool::upgradeRefusals()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    PgServer::Database database;
    QVERIFY(database.isValid());
    QStringList arguments{u"upgrade"_s, database.url()};
    if (what != u"no store"_s)
        QCOMPARE(runTool({u"init"_s, database.url()}).exitCode, 0);
    if (what != u"no store"_s && what != u"file"_s)
        QCOMPARE(runOnServer(database, backToVersion4), QStringList());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (what == u"file"_s) {
        arguments[1] = folder.filePath(u"kel.mdb"_s);
        QVERIFY(makeStore(arguments[1], shopDays));
        QVERIFY(makeDatabase(arguments[1], {u"PRAGMA user_version = 4"_s}));
    } else if (what == u"version 3"_s) {
        QCOMPARE(runOnServer(database, {u"UPDATE tblstoreversion SET version = 3"_s}),
                 QStringList());
    } else if (what == u"later version"_s) {
        QCOMPARE(runOnServer(database, {u"UPDATE tblstoreversion SET version = 99"_s}),
                 QStringList());
    } else if (what == u"half-way"_s) {
        QCOMPARE(runOnServer(database, {u"CREATE TABLE tblrefundline (transid text)"_s}),
                 QStringList());
    } else if (what == u"usage"_s) {
        arguments.removeLast();
    }
    const QStringList shapeBefore = shapeOnServer(database);
    const QStringList versionBefore =
        serverColumn(database, u"SELECT version FROM tblstoreversion"_s);

    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    if (exitCode == 1 && what != u"file"_s)
        QVERIFY2(run.errors.startsWith(u"kel-store: nothing changed on "_s),
                 qPrintable(run.errors));
    QCOMPARE(run.output, QString());
    // Nothing changed.
    QCOMPARE(shapeOnServer(database), shapeBefore);
    QCOMPARE(serverColumn(database, u"SELECT version FROM tblstoreversion"_s), versionBefore);
    if (what == u"file"_s) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-upgrade-file"_s);
        db.setDatabaseName(arguments[1]);
        QVERIFY(db.open());
        int version = -1;
        QVERIFY(!StoreUpgrade::versionOf(db, version).isValid());
        QCOMPARE(version, 4);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"kel-test-upgrade-file"_s);
    }
}

QTEST_GUILESS_MAIN(TestServerTool)
#include "test_servertool.moc"
