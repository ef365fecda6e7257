// The catalogue's upkeep without a window: changing, retiring and deleting items, the search's
// folding, the import and export against the store (counts, dry runs, refusals, a kill half-way),
// the store tool's catalogue commands, and an earlier store brought up to date at the first start.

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
#include "values/programfolder.h"
#include "values/searchtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;
using sale::Refusal;

Q_DECLARE_METATYPE(sale::Refusal::Reason)

namespace {

// The catalogue as "code|name|price|sold" lines in store order, read with plain SQL.
QStringList catalogue(StoreFixture& store)
{
    QStringList lines;
    // The left join keeps items without a row in tblitemretired. Their r.itemcode is null, so the
    // fourth column is true and the item reads as sold. Ordering by rowid puts 123, the last one
    // inserted, at the end, which tests rely on when they take first() or last().
    const auto rows = store.rows(u"SELECT i.itemcode, i.itemname, i.price, r.itemcode IS NULL "
                                 "FROM tblitem i LEFT JOIN tblitemretired r "
                                 "ON r.itemcode = i.itemcode ORDER BY i.rowid"_s);
    for (const QVariantList& row : rows) {
        // Prices appear in the form the store holds: the text 2.20 keeps its zero, while the
        // number 1.5 reads as 1.5. A price rewritten in another form therefore shows up as a
        // difference.
        lines << u"%1|%2|%3|%4"_s.arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                      row[3].toBool() ? u"sold"_s : u"retired"_s);
    }
    return lines;
}

// Lines are joined as they stand, without any quoting, so a test writes its own quotes and doubled
// quotes. The last line gets a CRLF too, because the result is also compared with an export byte
// by byte.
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
    void importWarnsOfLostLeadingZeros_data();
    void importWarnsOfLostLeadingZeros();
    void goodRowsAndTheirRefusedFile();
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void refusedFileWritesNothing();
    void exportOfImportIsTheSameBytes();
    void exportNeverOverwritesUnasked_data();
    void exportNeverOverwritesUnasked();
    void killDuringImport_data();
    void killDuringImport();
    void storeToolItems();
    void earlierStoreAtFirstStart();

private:
    std::unique_ptr<StoreFixture> m_store;
};

// Qt Test runs this before each test function and again before each data row, so a row never sees
// what an earlier one wrote. Every row starts from three items in the order 101, 102, 123.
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

// This also runs after a failed test. The last test has emptied the pointer itself by then, and a
// second reset does nothing.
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
    // The ligature is a single character that has to become two letters, so folded text can be
    // longer than its source. Canonical decomposition leaves it whole; only compatibility
    // decomposition splits it.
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
    // This is the catalogue as init() leaves it, and what each refused change must leave behind.
    const QStringList before{u"101|Bread|2.20|sold"_s, u"102|Crème brûlée|3.50|sold"_s,
                             u"123|Tea|1.5|sold"_s};
    QTest::newRow("name and price")
        << u"101"_s << u"Rye bread"_s << u"2.40"_s << -1
        << QStringList{u"101|Rye bread|2.40|sold"_s, before[1], before[2]};
    // The code typed finds the item another program kept under the number.
    QTest::newRow("code held as a number")
        << u"123"_s << u"Green tea"_s << u"1.75"_s << -1
        << QStringList{before[0], before[1], u"123|Green tea|1.75|sold"_s};
    // A typed price takes only a point, although the import accepts 1,75 in a file separated by
    // semicolons.
    QTest::newRow("decimal comma")
        << u"101"_s << u"Bread"_s << u"2,40"_s << int(Refusal::Reason::BadPrice) << before;
    // An amount with too many decimals is refused rather than rounded to 2.40 or 2.41.
    QTest::newRow("three decimals")
        << u"101"_s << u"Bread"_s << u"2.405"_s << int(Refusal::Reason::BadPrice) << before;
    QTest::newRow("negative") << u"101"_s << u"Bread"_s << u"-1"_s << int(Refusal::Reason::BadPrice)
                              << before;
    QTest::newRow("no name") << u"101"_s << QString() << u"2.40"_s
                             << int(Refusal::Reason::EmptyField) << before;
    QTest::newRow("unknown code") << u"999"_s << u"Cake"_s << u"2.40"_s
                                  << int(Refusal::Reason::NoSuchItem) << before;
    // 123.0 equals 123 as a number but is not the code as the catalogue shows it. A search by
    // numeric value would change Tea here by mistake.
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
    // The reason is read only after a refusal; a row with -1 expects success and has none to
    // compare.
    if (!changed)
        QCOMPARE(int(changed.refusal().reason), reason);
    // The whole catalogue is compared, so a change that also touched a neighbouring item would
    // fail here.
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
    // The line column is an SQL literal: with quotes it stores text, without them a number. Items
    // 101 and 123 are held as text and as a number, so the rows cover a sale in the same form and
    // in the other one.
    QTest::newRow("sold under its text") << u"'101'"_s << u"101"_s << false;
    QTest::newRow("sold under the number") << u"101"_s << u"101"_s << false;
    QTest::newRow("number item sold under its text") << u"'123'"_s << u"123"_s << false;
    // 1010 begins with 101, so a check by prefix or by part of the code would wrongly keep item
    // 101.
    QTest::newRow("another code sold") << u"'1010'"_s << u"101"_s << true;
}

void TestItems::deleteOnlyNeverSold()
{
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(bool, deleted);
    if (!line.isEmpty()) {
        // The literal is pasted into the statement because its quotes decide the stored type; a
        // bound string would arrive as text in every row.
        QVERIFY(m_store->exec(
            u"INSERT INTO tbltrans2 VALUES ('7', %1, 'Bread', '1', '2.20', 2.2)"_s.arg(line)));
    }
    // A mark of a retired item goes with it.
    QVERIFY(sale::setItemSold(m_store->db(), code, false).ok());
    const int before = catalogue(*m_store).size();
    const auto outcome = sale::deleteItem(m_store->db(), code);
    QCOMPARE(outcome.ok(), deleted);
    QCOMPARE(catalogue(*m_store).size(), before - (deleted ? 1 : 0));
    // A deletion takes the mark along, leaving 0; a refused one leaves item and mark in place, so
    // 1 remains.
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tblitemretired"_s).toInt(), deleted ? 0 : 1);
    // The lookup fails either way: a deleted item is gone and a kept one is still retired.
    QVERIFY(!sale::lookUp(m_store->db(), code).ok());
}

void TestItems::importCounts_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("goodRowsOnly");
    QTest::addColumn<QList<int>>("counts"); // added, changed, unchanged, refused
    QTest::addColumn<QStringList>("after");
    const QStringList before{u"101|Bread|2.20|sold"_s, u"102|Crème brûlée|3.50|sold"_s,
                             u"123|Tea|1.5|sold"_s};
    const QStringList file{u"itemcode;itemname;price"_s, u"101;Bread;2.20"_s, u"123;Tea;1,75"_s,
                           u"200;\"Jam; plum\";4"_s};
    QTest::newRow("added, changed, unchanged")
        << file << false << false << QList<int>{1, 1, 1, 0}
        << QStringList{before[0], before[1], u"123|Tea|1.75|sold"_s, u"200|Jam; plum|4|sold"_s};
    QTest::newRow("dry run writes nothing")
        << file << true << false << QList<int>{1, 1, 1, 0} << before;
    const QStringList refusedRows{u"itemcode,itemname,price"_s, u"300,Cake,1"_s, u",No code,1"_s,
                                  u"301,Pie,1.999"_s, u"300,Cake again,2"_s};
    QTest::newRow("refused rows write nothing")
        << refusedRows << false << false << QList<int>{1, 0, 0, 3} << before;
    QTest::newRow("good rows only") << refusedRows << false << true << QList<int>{1, 0, 0, 3}
                                    << before + QStringList{u"300|Cake|1|sold"_s};
    QTest::newRow("good rows only, none of them")
        << QStringList{u"itemcode,itemname,price"_s, u"300,,1"_s} << false << true
        << QList<int>{0, 0, 0, 1} << before;
    // "2.2" is the price "2.20" and "1.50" the 1.5 another program stored as a number.
    QTest::newRow("prices compare by value")
        << QStringList{u"itemcode,itemname,price"_s, u"101,Bread,2.2"_s, u"123,Tea,1.50"_s,
                       u"102,Crème brûlée,3.5"_s}
        << false << false << QList<int>{0, 0, 3, 0} << before;
    QTest::newRow("a price of another value")
        << QStringList{u"itemcode,itemname,price"_s, u"101,Bread,2.21"_s} << false << false
        << QList<int>{0, 1, 0, 0} << QStringList{u"101|Bread|2.21|sold"_s, before[1], before[2]};
    QTest::newRow("sold column") << QStringList{u"itemcode;itemname;price;sold"_s,
                                                u"101;Bread;2,20;no"_s,
                                                u"102;Crème brûlée;3,50;"_s,
                                                u"123;Tea;1,5;yes"_s,
                                                u"300;Cake;1;no"_s,
                                                u"301;Pie;2;yes"_s}
                                 << false << false << QList<int>{2, 1, 2, 0}
                                 << QStringList{u"101|Bread|2.20|retired"_s, before[1], before[2],
                                                u"300|Cake|1|retired"_s, u"301|Pie|2|sold"_s};
    QTest::newRow("the items window's column names")
        << QStringList{u"Code;Name;Price;On sale"_s, u"101;Bread;2,20;yes"_s,
                       u"400;Oats;1.234,50 \u20AC;yes"_s}
        << false << false << QList<int>{1, 0, 1, 0}
        << before + QStringList{u"400|Oats|1234.50|sold"_s};
    // A price the register cannot hold is refused like one that is no amount.
    QTest::newRow("price too large")
        << QStringList{u"itemcode,itemname,price"_s, u"300,Cake,99999999999999999"_s} << false
        << false << QList<int>{0, 0, 0, 1} << before;
}

void TestItems::importCounts()
{
    QFETCH(QStringList, file);
    QFETCH(bool, dryRun);
    QFETCH(bool, goodRowsOnly);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, after);
    const auto plan = dryRun ? sale::planImport(m_store->db(), csvOf(file))
                             : sale::importItems(m_store->db(), csvOf(file),
                                                 goodRowsOnly ? sale::ImportRows::GoodOnly
                                                              : sale::ImportRows::All);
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

void TestItems::importWarnsOfLostLeadingZeros_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warning"); // empty for none
    const QString lost = u"the item code \"%1\" is added as a new item, but the catalogue has "
                         "\"%2\": a spreadsheet may have dropped its leading zeros; write the code "
                         "as \"%2\" to change that item"_s;
    QTest::newRow("zeros dropped") << u"777"_s << lost.arg(u"777"_s, u"00777"_s);
    QTest::newRow("one zero dropped") << u"0777"_s << lost.arg(u"0777"_s, u"00777"_s);
    QTest::newRow("more zeros than it has") << u"000777"_s << lost.arg(u"000777"_s, u"00777"_s);
    QTest::newRow("a zero put before a code") << u"0101"_s << lost.arg(u"0101"_s, u"101"_s);
    QTest::newRow("the code itself") << u"00777"_s << QString();
    QTest::newRow("another number") << u"7770"_s << QString();
    QTest::newRow("not all digits") << u"777A"_s << QString();
    QTest::newRow("zero and zeros") << u"0"_s << QString();
}

void TestItems::importWarnsOfLostLeadingZeros()
{
    QFETCH(QString, code);
    QFETCH(QString, warning);
    QVERIFY(m_store->addItem(u"00777"_s, u"Soap"_s, u"1.00"_s));
    const auto plan = sale::planImport(
        m_store->db(), csvOf({u"itemcode,itemname,price"_s, code + u",Soap bar,1.00"_s}));
    QVERIFY(plan.ok());
    QStringList warnings;
    for (const sale::ImportWarning& found : plan->warnings)
        warnings << u"%1 %2"_s.arg(found.line).arg(found.text);
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{u"2 "_s + warning});
    // A warning only: the row is taken as the file has it.
    QCOMPARE(plan->refused.size(), 0);
}

// The rows that can be taken go in; the refused ones come out as a file to correct and import
// again, in the file's own separator and decimal mark, their cells as the file held them.
void TestItems::goodRowsAndTheirRefusedFile()
{
    const QByteArray file = "Price;ItemName;ItemCode;Note\r\n"
                            "1,50;Milk;200;fresh\r\n"
                            "x;=HYPERLINK(\"http://x\");201;\r\n"
                            "2,5;;202;no name\r\n"
                            "3;Jam;203;a;b\r\n";
    const auto plan = sale::importItems(m_store->db(), file, sale::ImportRows::GoodOnly);
    QVERIFY(plan.ok());
    QCOMPARE(plan->added.size(), 1);
    QCOMPARE(plan->refused.size(), 3);
    QCOMPARE(catalogue(*m_store).last(), u"200|Milk|1.50|sold"_s);
    const QByteArray refused = plan->refusedFile();
    QCOMPARE(refused,
             QByteArray("refused;Price;ItemName;ItemCode;Note\r\n"
                        "\"line 3: the price \"\"x\"\" is not an amount: write digits with at most "
                        "two decimals, such as 12,50 or 1.234,50, with no minus sign\";x;"
                        "\"'=HYPERLINK(\"\"http://x\"\")\";201;\r\n"
                        "line 4: no item name;2,5;;202;no name\r\n"
                        "line 5: the line has 5 fields, the header line 4;3;Jam;203;a;b\r\n"));
    QCOMPARE(sale::refusedFilePath(u"/shop/items.csv"_s), u"/shop/items.refused.csv"_s);
    QCOMPARE(sale::refusedFilePath(u"/shop/items.2026.csv"_s), u"/shop/items.2026.refused.csv"_s);
    QCOMPARE(sale::refusedFilePath(u"/shop/items"_s), u"/shop/items.refused.csv"_s);

    // Corrected, the refused file is a file to import: its reason column is passed over.
    QByteArray corrected = refused;
    corrected.replace(";x;", ";4;").replace(";;202;", ";Tea;202;").replace("203;a;b", "203;a");
    const auto again = sale::importItems(m_store->db(), corrected);
    QVERIFY(again.ok());
    QCOMPARE(again->refused.size(), 0);
    QCOMPARE(catalogue(*m_store).mid(4), (QStringList{u"201|=HYPERLINK(\"http://x\")|4|sold"_s,
                                                      u"202|Tea|2.5|sold"_s, u"203|Jam|3|sold"_s}));
}

// Files that LibreOffice Calc wrote (tests/data/spreadsheet, made by make.sh there): the export
// opened and saved again, and a sheet whose code column shows its numbers in the scientific
// format, in an English and a German number format.
void TestItems::spreadsheetFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("counts"); // added, changed, unchanged, refused
    QTest::addColumn<QStringList>("notes"); // "line refused|warning: text"
    const QString lost = u"the item code \"%1\" is added as a new item, but the catalogue has "
                         "\"%2\": a spreadsheet may have dropped its leading zeros; write the code "
                         "as \"%2\" to change that item"_s;
    const QString number = u"the item code \"%1\" is a number as a spreadsheet shows it: the "
                           "spreadsheet took the code for a number and lost its last digits; give "
                           "the code column the text format and type the codes again, or start "
                           "from an export in xlsx"_s;
    QTest::newRow("the export itself")
        << u"export.csv"_s << QList<int>{0, 0, 4, 0} << QStringList{};
    // The zeros are gone and 2.50 is 2.5; the cells marked against formulas kept their mark.
    QTest::newRow("the export saved again")
        << u"export-resaved.csv"_s << QList<int>{2, 0, 2, 0}
        << QStringList{u"3 warning: "_s + lost.arg(u"123"_s, u"00123"_s),
                       u"4 warning: "_s + lost.arg(u"42"_s, u"0042"_s)};
    QTest::newRow("scientific, English")
        << u"scientific-en.csv"_s << QList<int>{1, 0, 0, 1}
        << QStringList{u"2 refused: "_s + number.arg(u"4.00638E+12"_s),
                       u"3 warning: "_s + lost.arg(u"123"_s, u"00123"_s)};
    QTest::newRow("scientific, German")
        << u"scientific-de.csv"_s << QList<int>{1, 0, 0, 1}
        << QStringList{u"2 refused: "_s + number.arg(u"4,00638E+12"_s),
                       u"3 warning: "_s + lost.arg(u"123"_s, u"00123"_s)};
}

void TestItems::spreadsheetFiles()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, notes);
    // The catalogue export.csv was exported from.
    QVERIFY(m_store->exec(u"DELETE FROM tblitem"_s));
    QVERIFY(m_store->addItem(u"4006381333931"_s, u"Pencil HB"_s, u"0.85"_s));
    QVERIFY(m_store->addItem(u"00123"_s, u"Crème brûlée"_s, u"2.50"_s));
    QVERIFY(m_store->addItem(u"0042"_s, u"Oat biscuits"_s, u"1.20"_s));
    QVERIFY(m_store->addItem(u"=1+1"_s, u"=HYPERLINK(\"http://example.invalid\")"_s, u"1.00"_s));
    QVERIFY(sale::setItemSold(m_store->db(), u"0042"_s, false).ok());
    const QString data = QStringLiteral(KEL_TEST_DATA) + u"/spreadsheet/"_s;
    QCOMPARE(sale::exportItems(m_store->db())->bytes, contents(data + u"export.csv"_s));

    const QByteArray bytes = contents(data + file);
    QVERIFY(!bytes.isEmpty());
    const auto plan = sale::planImport(m_store->db(), bytes);
    QVERIFY(plan.ok());
    QCOMPARE(plan->problem, QString());
    QCOMPARE((QList<int>{int(plan->added.size()), int(plan->changed.size()), plan->unchanged,
                         int(plan->refused.size())}),
             counts);
    QStringList found;
    for (const itemfile::RefusedLine& refusal : plan->refused)
        found << u"%1 refused: %2"_s.arg(refusal.line).arg(refusal.reason);
    for (const sale::ImportWarning& warning : plan->warnings)
        found << u"%1 warning: %2"_s.arg(warning.line).arg(warning.text);
    QCOMPARE(found, notes);
}

void TestItems::refusedFileWritesNothing()
{
    // An empty file also yields a plan rather than a failure. Callers have to ask canImport() or
    // read problem to learn that nothing was written.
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
    QCOMPARE(first->bytes,
             csvOf({u"itemcode,itemname,price,sold"_s, u"101,Bread,2.20,yes"_s,
                    u"102,Crème brûlée,3.50,yes"_s, u"123,Tea,1.5,yes"_s,
                    u"300,\"Soup, \"\"hot\"\"\nbowl\",3.5,yes"_s, u"301,Pâté,2,yes"_s}));
    const auto again = sale::importItems(m_store->db(), first->bytes);
    QVERIFY(again.ok());
    QCOMPARE(again->unchanged, 5);
    const auto second = sale::exportItems(m_store->db());
    QVERIFY(second.ok());
    QCOMPARE(second->bytes, first->bytes);
}

void TestItems::exportNeverOverwritesUnasked_data()
{
    QTest::addColumn<QString>("target"); // STORE stands for the store's path
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("refusal"); // empty where the export is written
    const QString exists = u"TARGET was not written: the file exists already"_s;
    const QString store = u"TARGET was not written: it is FILE, a file of the store; export to a "
                          "file of its own"_s;
    QTest::newRow("a new file") << u"new.csv"_s << false << QString();
    QTest::newRow("an existing file") << u"old.csv"_s << false << exists;
    QTest::newRow("an existing file, overwrite") << u"old.csv"_s << true << QString();
    QTest::newRow("a link to an existing file") << u"link-to-old.csv"_s << false << exists;
    QTest::newRow("the store") << u"STORE"_s << false << store;
    QTest::newRow("the store, overwrite") << u"STORE"_s << true << store;
    QTest::newRow("a link to the store, overwrite") << u"link-to-store"_s << true << store;
    QTest::newRow("a second name of the store, overwrite")
        << u"hard-link-to-store"_s << true << store;
    QTest::newRow("the store's log, overwrite") << u"STORE-wal"_s << true << store;
    QTest::newRow("the store's shared index, overwrite") << u"STORE-shm"_s << true << store;
    QTest::newRow("the store's journal, not there") << u"STORE-journal"_s << true << store;
}

void TestItems::exportNeverOverwritesUnasked()
{
    QFETCH(QString, target);
    QFETCH(bool, overwrite);
    QFETCH(QString, refusal);
    const QString folder = m_store->folder();
    const QString storePath = m_store->storePath();
    QVERIFY(writeFile(folder + u"/old.csv"_s, "what was there"));
    QVERIFY(QFile::link(folder + u"/old.csv"_s, folder + u"/link-to-old.csv"_s));
    QVERIFY(QFile::link(storePath, folder + u"/link-to-store"_s));
    QCOMPARE(::link(QFile::encodeName(storePath).constData(),
                    QFile::encodeName(folder + u"/hard-link-to-store"_s).constData()),
             0);
    // The register's connection keeps the log and the shared index beside the store.
    QVERIFY(QFileInfo::exists(storePath + u"-wal"_s));
    const QString path =
        target.startsWith(u"STORE"_s) ? storePath + target.sliced(5) : folder + u'/' + target;
    const QByteArray before = contents(path);
    const QStringList catalogueBefore = catalogue(*m_store);

    const auto written =
        sale::exportItemsTo(m_store->db(), path, sale::ExportFormat::Csv, overwrite);
    if (refusal.isEmpty()) {
        QVERIFY2(written.ok(), qPrintable(written ? QString() : written.refusal().message));
        QCOMPARE(written.value(), 3);
        QCOMPARE(contents(path), sale::exportItems(m_store->db())->bytes);
    } else {
        QVERIFY(!written.ok());
        const QString file = target.startsWith(u"STORE-"_s) ? path : storePath;
        QCOMPARE(written.refusal().message,
                 QString(refusal).replace(u"TARGET"_s, path).replace(u"FILE"_s, file));
        // The shared index is the engine's memory, which changes as the connection reads.
        if (!target.endsWith(u"-shm"_s))
            QCOMPARE(contents(path), before);
    }
    QCOMPARE(catalogue(*m_store), catalogueBefore);
    // No half-written file is left behind.
    QCOMPARE(QDir(folder).entryList({u".*.csv.*"_s}, QDir::Files | QDir::Hidden), QStringList());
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
    // One arg() call fills both places, giving lines from 1000,Item 1000,1.00 to 1199,Item
    // 1199,1.00. With the three changes that makes 203 rows, the highest killAfter.
    for (int i = 0; i < 200; ++i)
        lines << u"%1,Item %1,1.00"_s.arg(1000 + i);
    const QString path = m_store->folder() + u"/items.csv"_s;
    QVERIFY(writeFile(path, csvOf(lines)));
    const QStringList before = catalogue(*m_store);

    // The import runs in a process of its own so that it can be killed outright, with no
    // destructor or rollback of its own running.
    QProcess child;
    child.start(programPath(u"itemimport_child"_s),
                {m_store->storePath(), path, QString::number(killAfter)});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    // Output may arrive in pieces, so reading goes on until the word is there or 60 seconds pass
    // without any output.
    while (!said.contains("written") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    QCOMPARE(said, QByteArray("written\n"));
    // A child that had already ended by itself would make the kill meaningless.
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    // Waiting until the process is gone means its hold on the store's files has ended before this
    // connection reads and writes.
    QVERIFY(child.waitForFinished());

    // The register's connection sees the old catalogue, whole, and can write at once.
    QCOMPARE(catalogue(*m_store), before);
    const auto imported = sale::importItems(m_store->db(), csvOf(lines));
    QVERIFY(imported.ok());
    QVERIFY(imported->canImport());
    // Codes 101, 102 and 123 were changed in place and 200 were added, so 203 items remain.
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
    QCOMPARE(printed, path + u": read as UTF-8\n"_s + path +
                          u":3: the price \"x\" is not an amount: write digits with at most two "
                          "decimals, such as 12.50 or 1,234.50, with no minus sign\n"
                          "nothing imported: 0 added, 1 changed, 0 unchanged, 1 refused\n"_s);
    QCOMPARE(catalogue(*m_store).first(), u"101|Bread|2.20|sold"_s);

    QVERIFY(writeFile(path,
                      csvOf({u"itemcode,itemname,price"_s, u"101,Bread,2.30"_s, u"400,Oats,1"_s})));
    QCOMPARE(run({u"items"_s, u"import"_s, m_store->storePath(), path, u"--dry-run"_s}, printed),
             0);
    QCOMPARE(printed, path + u": read as UTF-8\nwould import: 1 added, 1 changed, 0 unchanged, "
                             "0 refused\n"_s);
    QCOMPARE(catalogue(*m_store).size(), 3);
    QCOMPARE(run({u"items"_s, u"import"_s, m_store->storePath(), path}, printed), 0);
    QCOMPARE(printed, path + u": read as UTF-8\nimported: 1 added, 1 changed, 0 unchanged, "
                             "0 refused\n"_s);
    QCOMPARE(catalogue(*m_store).size(), 4);

    QCOMPARE(run({u"items"_s, u"export"_s, m_store->storePath(), out}, printed), 0);
    const auto exported = sale::exportItems(m_store->db());
    QVERIFY(exported.ok());
    QCOMPARE(contents(out), exported->bytes);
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

// The test class is declared in this source file, so the moc output has to be included below it;
// otherwise its Q_OBJECT parts would be undefined at link time.
QTEST_MAIN(TestItems)
#include "test_items.moc"
