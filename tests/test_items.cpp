// The catalogue's upkeep without a window: changing, retiring and deleting items, the search's
// folding, the import and export against the store (counts, dry runs, refusals, a kill half-way),
// the store tool's catalogue commands, and an earlier store brought up to date at the first start.

#include "core/programfolder.h"
#include "core/searchtext.h"
#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "sale/catalogue.h"
#include "sale/sale.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/upgrade.h"
#include "support/messagerecorder.h"
#include "support/programs.h"
#include "support/storefiles.h"
#include "support/storefixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using sale::Refusal;

Q_DECLARE_METATYPE(sale::Refusal::Reason)

namespace {

// The catalogue as "code|name|price|sold" lines in store order, read with plain SQL.
QStringList catalogue(StoreFixture& store)
{
    QStringList lines;
    const auto rows = store.rows(u"SELECT i.itemcode, i.itemname, i.price, r.itemcode IS NULL "
                                 "FROM tblitem i LEFT JOIN tblitemretired r "
                                 "ON r.itemcode = i.itemcode ORDER BY i.rowid"_s);
    for (const QVariantList& row : rows) {
        lines << u"%1|%2|%3|%4"_s.arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                      row[3].toBool() ? u"sold"_s : u"retired"_s);
    }
    return lines;
}

QByteArray csvOf(const QStringList& lines)
{
    return (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

} // namespace

class TestItems : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fold_data();
    void fold();
    void changeItem_data();
    void changeItem();
    void retiredItemIsRefusedAndKept();
    void deleteOnlyNeverSold_data();
    void deleteOnlyNeverSold();
    void importCounts_data();
    void importCounts();
    void refusedFileWritesNothing();
    void exportOfImportIsTheSameBytes();
    void killDuringImport_data();
    void killDuringImport();
    void storeToolItems();
    void earlierStoreAtFirstStart();

private:
    std::unique_ptr<StoreFixture> m_store;
};

void TestItems::init()
{
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    QVERIFY(m_store->open());
    QVERIFY(m_store->addItem(u"101"_s, u"Bread"_s, u"2.20"_s));
    QVERIFY(m_store->addItem(u"102"_s, u"Crème brûlée"_s, u"3.50"_s));
    // Another program kept this code as a number.
    QVERIFY(m_store->exec(u"INSERT INTO tblitem VALUES (123, 'Tea', 1.5)"_s));
}

void TestItems::cleanup()
{
    m_store.reset();
}

void TestItems::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << u"Bread WHITE"_s << u"bread white"_s;
    QTest::newRow("accents") << u"Crème Brûlée"_s << u"creme brulee"_s;
    QTest::newRow("capital accent") << u"ÉCLAIR"_s << u"eclair"_s;
    QTest::newRow("ligature") << u"ﬁlet"_s << u"filet"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestItems::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(searchtext::fold(text), folded);
}

void TestItems::changeItem_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("reason"); // -1: changed
    QTest::addColumn<QStringList>("after");
    const QStringList before{u"101|Bread|2.20|sold"_s, u"102|Crème brûlée|3.50|sold"_s,
                             u"123|Tea|1.5|sold"_s};
    QTest::newRow("name and price")
        << u"101"_s << u"Rye bread"_s << u"2.40"_s << -1
        << QStringList{u"101|Rye bread|2.40|sold"_s, before[1], before[2]};
    // The code typed finds the item another program kept under the number.
    QTest::newRow("code held as a number")
        << u"123"_s << u"Green tea"_s << u"1.75"_s << -1
        << QStringList{before[0], before[1], u"123|Green tea|1.75|sold"_s};
    QTest::newRow("decimal comma")
        << u"101"_s << u"Bread"_s << u"2,40"_s << int(Refusal::Reason::BadPrice) << before;
    QTest::newRow("three decimals")
        << u"101"_s << u"Bread"_s << u"2.405"_s << int(Refusal::Reason::BadPrice) << before;
    QTest::newRow("negative") << u"101"_s << u"Bread"_s << u"-1"_s << int(Refusal::Reason::BadPrice)
                              << before;
    QTest::newRow("no name") << u"101"_s << QString() << u"2.40"_s
                             << int(Refusal::Reason::EmptyField) << before;
    QTest::newRow("unknown code") << u"999"_s << u"Cake"_s << u"2.40"_s
                                  << int(Refusal::Reason::NoSuchItem) << before;
    QTest::newRow("code in another form")
        << u"123.0"_s << u"Cake"_s << u"2.40"_s << int(Refusal::Reason::NoSuchItem) << before;
}

void TestItems::changeItem()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(int, reason);
    QFETCH(QStringList, after);
    const auto changed = sale::changeItem(m_store->db(), code, name, price);
    QCOMPARE(changed.ok(), reason < 0);
    if (!changed)
        QCOMPARE(int(changed.refusal().reason), reason);
    QCOMPARE(catalogue(*m_store), after);
}

void TestItems::retiredItemIsRefusedAndKept()
{
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 VALUES ('1', '123', 'Tea', '2', '1.50', 3)"_s));
    QVERIFY(sale::setItemSold(m_store->db(), u"123"_s, false).ok());
    QCOMPARE(catalogue(*m_store).last(), u"123|Tea|1.5|retired"_s);

    const auto refused = sale::lookUp(m_store->db(), u"123"_s);
    QVERIFY(!refused);
    QCOMPARE(refused.refusal().reason, Refusal::Reason::NoLongerSold);
    QCOMPARE(refused.refusal().message, u"Tea (123) is no longer sold."_s);
    // The other items and the past sale are as they were.
    QVERIFY(sale::lookUp(m_store->db(), u"101"_s).ok());
    QCOMPARE(m_store->rows(u"SELECT itemcode, itemname, price FROM tbltrans2"_s),
             (QList<QVariantList>{{u"123"_s, u"Tea"_s, u"1.50"_s}}));
    // Deleting it is refused too: it was sold.
    const auto notDeleted = sale::deleteItem(m_store->db(), u"123"_s);
    QVERIFY(!notDeleted.ok());
    QCOMPARE(notDeleted.refusal().reason, Refusal::Reason::ItemWasSold);

    QVERIFY(sale::setItemSold(m_store->db(), u"123"_s, true).ok());
    const auto sold = sale::lookUp(m_store->db(), u"123"_s);
    QVERIFY(sold.ok());
    QCOMPARE(sold->name, u"Tea"_s);
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tblitemretired"_s).toInt(), 0);
}

void TestItems::deleteOnlyNeverSold_data()
{
    QTest::addColumn<QString>("line"); // a sale line another sale holds, or none
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("never sold") << QString() << u"101"_s << true;
    QTest::newRow("sold under its text") << u"'101'"_s << u"101"_s << false;
    QTest::newRow("sold under the number") << u"101"_s << u"101"_s << false;
    QTest::newRow("number item sold under its text") << u"'123'"_s << u"123"_s << false;
    QTest::newRow("another code sold") << u"'1010'"_s << u"101"_s << true;
}

void TestItems::deleteOnlyNeverSold()
{
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(bool, deleted);
    if (!line.isEmpty()) {
        QVERIFY(m_store->exec(
            u"INSERT INTO tbltrans2 VALUES ('7', %1, 'Bread', '1', '2.20', 2.2)"_s.arg(line)));
    }
    // A mark of a retired item goes with it.
    QVERIFY(sale::setItemSold(m_store->db(), code, false).ok());
    const int before = catalogue(*m_store).size();
    const auto outcome = sale::deleteItem(m_store->db(), code);
    QCOMPARE(outcome.ok(), deleted);
    QCOMPARE(catalogue(*m_store).size(), before - (deleted ? 1 : 0));
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tblitemretired"_s).toInt(), deleted ? 0 : 1);
    QVERIFY(!sale::lookUp(m_store->db(), code).ok());
}

void TestItems::importCounts_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QList<int>>("counts"); // added, changed, unchanged, refused
    QTest::addColumn<QStringList>("after");
    const QStringList before{u"101|Bread|2.20|sold"_s, u"102|Crème brûlée|3.50|sold"_s,
                             u"123|Tea|1.5|sold"_s};
    const QStringList file{u"itemcode;itemname;price"_s, u"101;Bread;2.20"_s, u"123;Tea;1,75"_s,
                           u"200;\"Jam; plum\";4"_s};
    QTest::newRow("added, changed, unchanged")
        << file << false << QList<int>{1, 1, 1, 0}
        << QStringList{before[0], before[1], u"123|Tea|1.75|sold"_s, u"200|Jam; plum|4|sold"_s};
    QTest::newRow("dry run writes nothing") << file << true << QList<int>{1, 1, 1, 0} << before;
    QTest::newRow("refused rows write nothing")
        << QStringList{u"itemcode,itemname,price"_s, u"300,Cake,1"_s, u",No code,1"_s,
                       u"301,Pie,1.999"_s, u"300,Cake again,2"_s}
        << false << QList<int>{1, 0, 0, 3} << before;
    // A price the register cannot hold is refused like one that is no amount.
    QTest::newRow("price too large")
        << QStringList{u"itemcode,itemname,price"_s, u"300,Cake,99999999999999999"_s} << false
        << QList<int>{0, 0, 0, 1} << before;
}

void TestItems::importCounts()
{
    QFETCH(QStringList, file);
    QFETCH(bool, dryRun);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, after);
    const auto plan = dryRun ? sale::planImport(m_store->db(), csvOf(file))
                             : sale::importItems(m_store->db(), csvOf(file));
    QVERIFY(plan.ok());
    QCOMPARE((QList<int>{int(plan->added.size()), int(plan->changed.size()), plan->unchanged,
                         int(plan->refused.size())}),
             counts);
    QCOMPARE(catalogue(*m_store), after);
    // A code the store holds as a number is that item, never a second one.
    QCOMPARE(
        m_store->value(u"SELECT count(*) FROM tblitem WHERE itemcode IN (123, '123')"_s).toInt(),
        1);
}

void TestItems::refusedFileWritesNothing()
{
    const auto plan = sale::importItems(m_store->db(), QByteArray());
    QVERIFY(plan.ok());
    QVERIFY(!plan->problem.isEmpty());
    QVERIFY(!plan->canImport());
    QCOMPARE(catalogue(*m_store).size(), 3);
}

void TestItems::exportOfImportIsTheSameBytes()
{
    const QByteArray file = csvOf({QChar(0xFEFF) + u"itemname,itemcode,price"_s,
                                   u"\"Soup, \"\"hot\"\"\nbowl\",300,3.5"_s, u"Pâté,301,2"_s});
    const auto imported = sale::importItems(m_store->db(), file);
    QVERIFY(imported.ok());
    QVERIFY(imported->canImport());
    const auto first = sale::exportItems(m_store->db());
    QVERIFY(first.ok());
    QCOMPARE(first.value(),
             csvOf({u"itemcode,itemname,price"_s, u"101,Bread,2.20"_s, u"102,Crème brûlée,3.50"_s,
                    u"123,Tea,1.5"_s, u"300,\"Soup, \"\"hot\"\"\nbowl\",3.5"_s, u"301,Pâté,2"_s}));
    const auto again = sale::importItems(m_store->db(), first.value());
    QVERIFY(again.ok());
    QCOMPARE(again->unchanged, 5);
    const auto second = sale::exportItems(m_store->db());
    QVERIFY(second.ok());
    QCOMPARE(second.value(), first.value());
}

void TestItems::killDuringImport_data()
{
    QTest::addColumn<int>("killAfter");
    // Among the changed rows, between the changed and the added ones, and at the last row.
    QTest::newRow("while changing") << 2;
    QTest::newRow("while adding") << 150;
    QTest::newRow("last row") << 203;
}

void TestItems::killDuringImport()
{
    QFETCH(int, killAfter);
    // Three changed items and two hundred new ones.
    QStringList lines{u"itemcode,itemname,price"_s, u"101,Bread,9.99"_s, u"102,Brûlée,9.99"_s,
                      u"123,Tea,9.99"_s};
    for (int i = 0; i < 200; ++i)
        lines << u"%1,Item %1,1.00"_s.arg(1000 + i);
    const QString path = m_store->folder() + u"/items.csv"_s;
    QVERIFY(writeFile(path, csvOf(lines)));
    const QStringList before = catalogue(*m_store);

    QProcess child;
    child.start(programPath(u"itemimport_child"_s),
                {m_store->storePath(), path, QString::number(killAfter)});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    while (!said.contains("written") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    QCOMPARE(said, QByteArray("written\n"));
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());

    // The register's connection sees the old catalogue, whole, and can write at once.
    QCOMPARE(catalogue(*m_store), before);
    const auto imported = sale::importItems(m_store->db(), csvOf(lines));
    QVERIFY(imported.ok());
    QVERIFY(imported->canImport());
    QCOMPARE(catalogue(*m_store).size(), 203);
    QCOMPARE(catalogue(*m_store).first(), u"101|Bread|9.99|sold"_s);
}

void TestItems::storeToolItems()
{
    const QString path = m_store->folder() + u"/items.csv"_s;
    const QString out = m_store->folder() + u"/out.csv"_s;
    const auto run = [](const QStringList& arguments, QString& printed) {
        const ToolOutput tool = runStoreTool(arguments, 60000);
        if (!tool.finished)
            return -1;
        printed = QString::fromUtf8(tool.out);
        return tool.exitCode;
    };
    QString printed;
    QVERIFY(writeFile(path,
                      csvOf({u"itemcode,itemname,price"_s, u"101,Bread,2.30"_s, u"400,Oats,x"_s})));
    QCOMPARE(run({u"items"_s, u"import"_s, m_store->storePath(), path}, printed), 1);
    QCOMPARE(printed, path + u":3: the price \"x\" is not an amount: write digits with at most two "
                             "decimals, such as 12.50, with no sign and no thousands separator\n"
                             "nothing imported: 0 added, 1 changed, 0 unchanged, 1 refused\n"_s);
    QCOMPARE(catalogue(*m_store).first(), u"101|Bread|2.20|sold"_s);

    QVERIFY(writeFile(path,
                      csvOf({u"itemcode,itemname,price"_s, u"101,Bread,2.30"_s, u"400,Oats,1"_s})));
    QCOMPARE(run({u"items"_s, u"import"_s, m_store->storePath(), path, u"--dry-run"_s}, printed),
             0);
    QCOMPARE(printed, u"would import: 1 added, 1 changed, 0 unchanged, 0 refused\n"_s);
    QCOMPARE(catalogue(*m_store).size(), 3);
    QCOMPARE(run({u"items"_s, u"import"_s, m_store->storePath(), path}, printed), 0);
    QCOMPARE(printed, u"imported: 1 added, 1 changed, 0 unchanged, 0 refused\n"_s);
    QCOMPARE(catalogue(*m_store).size(), 4);

    QCOMPARE(run({u"items"_s, u"export"_s, m_store->storePath(), out}, printed), 0);
    const auto exported = sale::exportItems(m_store->db());
    QVERIFY(exported.ok());
    QCOMPARE(contents(out), exported.value());
}

void TestItems::earlierStoreAtFirstStart()
{
    // A store as the register made it before it kept items out of sale: the three tables alone,
    // version 0, with a catalogue and a paid sale.
    m_store.reset();
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeDatabase(path, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
                                u"CREATE UNIQUE INDEX tblitem_by_itemcode ON tblitem (itemcode)"_s,
                                u"CREATE TABLE tbltrans (transid, paid, \"Change\", totalamount)"_s,
                                u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, price, "
                                "total)"_s,
                                u"INSERT INTO tblitem VALUES ('101', 'Bread', '2.20')"_s,
                                u"INSERT INTO tbltrans VALUES ('1', '5', '2.8', '2.20')"_s,
                                u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', "
                                "'2.20', 2.2)"_s}));
    ProgramFolder::setPathForTesting(folder.path());
    {
        MessageRecorder messages;
        const auto window = modmain::Main();
        QVERIFY(window);
        QCOMPARE(messages.texts(), QStringList());
        QSqlDatabase db = StoreConnection::get();
        QSqlQuery version(db);
        QVERIFY(version.exec(u"PRAGMA user_version"_s) && version.next());
        QCOMPARE(version.value(0).toInt(), StoreUpgrade::currentVersion());
        QVERIFY(sale::setItemSold(db, u"101"_s, false).ok());
        const auto notSold = sale::lookUp(db, u"101"_s);
        QVERIFY(!notSold.ok());
        QCOMPARE(notSold.refusal().reason, Refusal::Reason::NoLongerSold);
        const auto items = sale::readCatalogue(db);
        QVERIFY(items.ok());
        QCOMPARE(items->size(), 1);
    }
    StoreConnection::release();
    ProgramFolder::setPathForTesting(QString());
    const QStringList copies =
        QDir(folder.path()).entryList({u"kel.mdb.before-upgrade-0-*"_s}, QDir::Files);
    QCOMPARE(copies.size(), 1);
}

QTEST_MAIN(TestItems)
#include "test_items.moc"
