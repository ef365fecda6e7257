// The catalogue's windows as the cashier and the shop keeper use them: the search by name at the
// counter (F2), the items window (F3) in the middle of a sale, a retired item scanned, and the
// import preview.

#include "catalogue/itemswindow.h"
#include "register/frmmain.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefiles.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/searchtext.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QTableView* table(const QWidget* window, const QString& name)
{
    return control<QTableView>(window, name);
}

// The codes a table of items shows, in order.
QStringList codesShown(const QTableView* view)
{
    QStringList codes;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        codes << view->model()->index(row, 0).data().toString();
    return codes;
}

// Picks the row of a code in the items window's table with a click, as the user does.
void pick(QTableView* view, const QString& code)
{
    const int row = int(codesShown(view).indexOf(code));
    QVERIFY(row >= 0);
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// A check that fails inside a dialog's event loop returns from the action; the dialog is closed
// then, so the test goes on to report the failure instead of waiting on the dialog.
auto closeOnFailure(QDialog* dialog)
{
    return qScopeGuard([dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestItemsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findByNameWithKeys();
    void findChoosesWithArrows();
    void retiredItemScanned();
    void priceChangeWhileSaleOpen();
    void itemsWindowFiltersAndKeeps();
    void itemsWindowSearchesALargeCatalogue_data();
    void itemsWindowSearchesALargeCatalogue();
    void importPreview();
    void importGoodRows();
    void exportRefusesTheStore();

private:
    frmmain& openRegister() { return m_fixture->openRegister(); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestItemsWindow::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    StoreFixture& store = m_fixture->store();
    QVERIFY(store.addItem(u"101"_s, u"Bread, white"_s, u"2.20"_s));
    QVERIFY(store.addItem(u"102"_s, u"Crème brûlée"_s, u"1.50"_s));
    QVERIFY(store.addItem(u"103"_s, u"Brown bread"_s, u"2.60"_s));
    QVERIFY(store.addItem(u"104"_s, u"Old brûlée"_s, u"1.00"_s));
    QVERIFY(store.exec(u"INSERT INTO tblitemretired VALUES ('104')"_s));
}

void TestItemsWindow::cleanup()
{
    m_fixture->close();
    m_fixture.reset();
}

void TestItemsWindow::findByNameWithKeys()
{
    frmmain& window = openRegister();
    MessageRecorder& messages = m_fixture->messages();
    newTransaction(window);
    QStringList shown;
    whenModalOpens([&](QDialog* dialog) {
        const auto closed = closeOnFailure(dialog);
        QCOMPARE(dialog->objectName(), u"FindItemDialog"_s);
        auto* name = control<QLineEdit>(dialog, u"nameBox"_s);
        QCOMPARE(dialog->focusWidget(), name);
        // Only items still sold; case and accents ignored; part of a word anywhere.
        QTest::keyClicks(name, u"BRUL"_s);
        shown = codesShown(table(dialog, u"itemList"_s));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_F2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(shown, QStringList{u"102"_s});
    QCOMPARE(box(window, u"txtitemcode"_s)->text(), u"102"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Crème brûlée"_s);
    QCOMPARE(box(window, u"txtprice"_s)->text(), u"1.50"_s);
    QCOMPARE(window.focusWidget(), box(window, u"txtqty"_s));
    QVERIFY(messages.messages().isEmpty());

    // The item found posts like a scanned one.
    QTest::keyClicks(box(window, u"txtqty"_s), u"2"_s);
    QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_Return);
    QCOMPARE(runningTotal(window), u"3.00"_s);
}

void TestItemsWindow::findChoosesWithArrows()
{
    frmmain& window = openRegister();
    QStringList narrowing;
    whenModalOpens([&](QDialog* dialog) {
        const auto closed = closeOnFailure(dialog);
        auto* name = control<QLineEdit>(dialog, u"nameBox"_s);
        auto* list = table(dialog, u"itemList"_s);
        narrowing << codesShown(list).join(u' ');
        for (const QChar c : u"bread"_s) {
            QTest::keyClick(name, c.toLatin1());
            narrowing << codesShown(list).join(u' ');
        }
        QTest::keyClick(name, Qt::Key_Down);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::keyClick(&window, Qt::Key_F2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // "" and "b" and "br" find all three (Brown, brûlée), "bre" only the breads.
    QCOMPARE(narrowing, (QStringList{u"101 102 103"_s, u"101 102 103"_s, u"101 102 103"_s,
                                     u"101 103"_s, u"101 103"_s, u"101 103"_s}));
    QCOMPARE(box(window, u"txtitemcode"_s)->text(), u"103"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Brown bread"_s);
}

void TestItemsWindow::retiredItemScanned()
{
    frmmain& window = openRegister();
    MessageRecorder& messages = m_fixture->messages();
    newTransaction(window);
    lookUp(window, u"101"_s);
    box(window, u"txtitemcode"_s)->clear();
    lookUp(window, u"104"_s);
    QCOMPARE(messages.only(), u"Old brûlée (104) is no longer sold."_s);
    QCOMPARE(messages.messages().first().icon, MessageBox::Icon::Critical);
    // The boxes keep the item looked up before, and that item cannot be posted under this code.
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Bread, white"_s);
    QCOMPARE(window.focusWidget(), box(window, u"txtitemcode"_s));
    QCOMPARE(box(window, u"txtitemcode"_s)->selectedText(), u"104"_s);
    messages.clear();
    button(window, u"cmdadd"_s)->click();
    QCOMPARE(messages.only(), u"Please choose a itemcode first"_s);
    QCOMPARE(m_fixture->store().value(u"SELECT count(*) FROM tbltrans2"_s).toInt(), 0);
}

void TestItemsWindow::priceChangeWhileSaleOpen()
{
    frmmain& window = openRegister();
    MessageRecorder& messages = m_fixture->messages();
    newTransaction(window);
    ringUp(window, u"102"_s, u"2"_s);
    QCOMPARE(runningTotal(window), u"3.00"_s);

    whenModalOpens([&](QDialog* items) {
        const auto closed = closeOnFailure(items);
        QCOMPARE(items->objectName(), u"ItemsWindow"_s);
        QTest::keyClicks(control<QLineEdit>(items, u"searchBox"_s), u"creme"_s);
        pick(table(items, u"itemTable"_s), u"102"_s);
        whenModalOpens([&](QDialog* change) {
            const auto closed = closeOnFailure(change);
            auto* price = control<QLineEdit>(change, u"priceBox"_s);
            // A price that is no plain amount is refused and stays to be mended.
            price->setText(u"2,00"_s);
            button(change, u"okButton"_s)->click();
            QCOMPARE(price->text(), u"2,00"_s);
            price->setText(u"2.00"_s);
            button(change, u"okButton"_s)->click();
        });
        button(items, u"changeButton"_s)->click();
        QCOMPARE(table(items, u"itemTable"_s)->model()->index(0, 2).data().toString(), u"2.00"_s);
        button(items, u"closeButton"_s)->click();
    });
    QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_F3);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().startsWith(u"The price must be a plain amount"_s));

    // The posted line keeps its price; the next posting of the item takes the new one, on a line
    // of its own.
    QCOMPARE(receiptTexts(window).mid(receiptHeaderRows), QStringList{u"2|Crème brûlée|1.50|3"_s});
    ringUp(window, u"102"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"5.00"_s);
    QCOMPARE(m_fixture->store().rows(u"SELECT qty, price, total FROM tbltrans2"_s),
             (QList<QVariantList>{{u"2"_s, u"1.50"_s, 3.0}, {u"1"_s, u"2.00"_s, 2.0}}));
}

void TestItemsWindow::itemsWindowFiltersAndKeeps()
{
    MessageRecorder& messages = m_fixture->messages();
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.20', 2.2)"_s));
    ItemsWindow items(m_fixture->items());
    QVERIFY(items.load());
    items.show();
    auto* search = control<QLineEdit>(&items, u"searchBox"_s);
    auto* view = table(&items, u"itemTable"_s);
    QCOMPARE(codesShown(view), (QStringList{u"101"_s, u"102"_s, u"103"_s, u"104"_s}));
    // The items window shows retired items too, and finds codes as well as names.
    QTest::keyClicks(search, u"BRÛL"_s);
    QCOMPARE(codesShown(view), (QStringList{u"102"_s, u"104"_s}));
    search->clear();
    QTest::keyClicks(search, u"03"_s);
    QCOMPARE(codesShown(view), QStringList{u"103"_s});
    search->clear();

    // Take an item out of sale and back.
    pick(view, u"103"_s);
    auto* sold = button(&items, u"soldButton"_s);
    QCOMPARE(sold->text(), u"&Stop selling"_s);
    sold->click();
    QCOMPARE(view->model()->index(2, 3).data().toString(), u"No"_s);
    QCOMPARE(sold->text(), u"&Sell again"_s);
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT count(*) FROM tblitemretired WHERE itemcode = '103'"_s)
                 .toInt(),
             1);
    sold->click();
    QCOMPARE(view->model()->index(2, 3).data().toString(), u"Yes"_s);

    // A sold item cannot be deleted; one never sold can.
    pick(view, u"101"_s);
    button(&items, u"deleteButton"_s)->click();
    QCOMPARE(messages.only(), u"The item 101 has been sold, so it stays in the catalogue; take it "
                              "out of sale instead."_s);
    pick(view, u"103"_s);
    button(&items, u"deleteButton"_s)->click();
    QCOMPARE(codesShown(view), (QStringList{u"101"_s, u"102"_s, u"104"_s}));
    QCOMPARE(m_fixture->store().value(u"SELECT count(*) FROM tblitem"_s).toInt(), 3);
}

void TestItemsWindow::itemsWindowSearchesALargeCatalogue_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("the end of one item and the start of the next") << u"xc"_s;
    QTest::newRow("a code near the start") << u"c00012"_s;
    QTest::newRow("a code near the end") << u"C59991"_s;
    QTest::newRow("a name's number") << u"5999"_s;
    QTest::newRow("a name with an accent, typed without") << u"creme 4200"_s;
    QTest::newRow("a name with an accent, typed with") << u"CRÈME 123"_s;
    QTest::newRow("the end of a code and the start of its name") << u"77CRÈME"_s;
}

// Enough items that the search runs over more than a megabyte of codes and names, each found
// exactly as a search of every code and every name one by one finds it, however the text is
// reached: pasted whole, typed a key at a time, or taken back a key at a time.
void TestItemsWindow::itemsWindowSearchesALargeCatalogue()
{
    QFETCH(QString, search);
    const int count = 60000;
    QVERIFY(m_fixture->store().exec(u"DELETE FROM tblitemretired"_s));
    QVERIFY(m_fixture->store().exec(u"DELETE FROM tblitem"_s));
    // The same items on either engine, each in its own SQL.
    QVERIFY(m_fixture->store().exec(
        StoreFixture::onServer()
            ? u"INSERT INTO tblitem (itemcode, itemname, price) SELECT 'C' || lpad(i::text, 5, "
              u"'0'),"
              " CASE WHEN i % 7 = 0 THEN 'Crème ' ELSE 'Bread ' END || lpad(i::text, 5, '0')"
              " || ' x', '1.00' FROM generate_series(1, ?::integer) AS i"_s
            : u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
              " INSERT INTO tblitem (itemcode, itemname, price) SELECT printf('C%05d', i),"
              " CASE WHEN i % 7 = 0 THEN 'Crème ' ELSE 'Bread ' END || printf('%05d x', i),"
              " '1.00' FROM n"_s,
        {count}));
    const auto expected = [&](const QString& text) {
        const QString folded = searchtext::fold(text);
        QStringList codes;
        for (int i = 1; i <= count; ++i) {
            const QString code = u"C%1"_s.arg(i, 5, 10, QChar(u'0'));
            const QString name =
                (i % 7 == 0 ? u"Crème "_s : u"Bread "_s) + u"%1 x"_s.arg(i, 5, 10, QChar(u'0'));
            if (searchtext::fold(code).contains(folded) || searchtext::fold(name).contains(folded))
                codes << code;
        }
        return codes;
    };
    ItemsWindow items(m_fixture->items());
    QVERIFY(items.load());
    items.show();
    auto* box = control<QLineEdit>(&items, u"searchBox"_s);
    auto* view = table(&items, u"itemTable"_s);
    QCOMPARE(view->model()->rowCount(), count);
    box->setText(search);
    QCOMPARE(codesShown(view), expected(search));
    box->clear();
    QCOMPARE(view->model()->rowCount(), count);
    QTest::keyClicks(box, search);
    QCOMPARE(codesShown(view), expected(search));
    for (int kept = int(search.size()) - 1; kept > 0; kept -= 3) {
        while (box->text().size() > kept)
            QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(codesShown(view), expected(box->text()));
    }
    QCOMPARE(m_fixture->messages().texts(), QStringList());
}

void TestItemsWindow::importPreview()
{
    MessageRecorder& messages = m_fixture->messages();
    ItemsWindow items(m_fixture->items());
    QVERIFY(items.load());
    items.show();
    const QString path = m_fixture->store().folder() + u"/items.csv"_s;

    // Refused lines: the preview says so and offers no import of the whole file.
    QVERIFY(writeFile(path, "itemcode;itemname;price\r\n101;Bread, white;2,30\r\n200;Jam;x\r\n"));
    bool offered = true;
    bool goodRowsOffered = false;
    QString summary;
    whenModalOpens([&](QDialog* preview) {
        const auto closed = closeOnFailure(preview);
        summary = control<QLabel>(preview, u"summaryLabel"_s)->text();
        offered = button(preview, u"importButton"_s)->isEnabled();
        goodRowsOffered = button(preview, u"importGoodButton"_s)->isEnabled();
        button(preview, u"cancelButton"_s)->click();
    });
    items.importFile(path);
    QCOMPARE(summary, u"items.csv (read as UTF-8): 0 added, 1 changed, 0 unchanged, 1 refused. "
                      "Import takes every line or none; Import the good rows leaves the refused "
                      "lines out and writes them to items.refused.csv."_s);
    QVERIFY(!offered);
    QVERIFY(goodRowsOffered);
    QVERIFY(!QFileInfo::exists(m_fixture->store().folder() + u"/items.refused.csv"_s));
    QCOMPARE(
        m_fixture->store().value(u"SELECT price FROM tblitem WHERE itemcode = '101'"_s).toString(),
        u"2.20"_s);

    QVERIFY(writeFile(path, "itemcode;itemname;price\r\n101;Bread, white;2,30\r\n200;Jam;3\r\n"));
    whenModalOpens([&](QDialog* preview) {
        const auto closed = closeOnFailure(preview);
        summary = control<QLabel>(preview, u"summaryLabel"_s)->text();
        button(preview, u"importButton"_s)->click();
    });
    items.importFile(path);
    QCOMPARE(summary, u"items.csv (read as UTF-8): 1 added, 1 changed, 0 unchanged, 0 refused."_s);
    QCOMPARE(messages.only(), u"Imported: 1 added, 1 changed."_s);
    QCOMPARE(codesShown(table(&items, u"itemTable"_s)).last(), u"200"_s);
    QCOMPARE(
        m_fixture->store().value(u"SELECT price FROM tblitem WHERE itemcode = '101'"_s).toString(),
        u"2.30"_s);

    const QString out = m_fixture->store().folder() + u"/out.csv"_s;
    messages.clear();
    items.exportFile(out);
    QCOMPARE(messages.only(), u"Exported 5 items to %1."_s.arg(out));
    QVERIFY(contents(out).startsWith(
        "itemcode,itemname,price,sold\r\n101,\"Bread, white\",2.30,yes\r\n"));
}

// The good rows of a file with refused lines, from the preview: the refused lines go to a file
// beside the imported one first, then the others into the catalogue. The preview says how the
// file was read, and what it warns of.
void TestItemsWindow::importGoodRows()
{
    MessageRecorder& messages = m_fixture->messages();
    ItemsWindow items(m_fixture->items());
    QVERIFY(items.load());
    items.show();
    const QString folder = m_fixture->store().folder();
    const QString path = folder + u"/items.csv"_s;
    const QString refusedPath = folder + u"/items.refused.csv"_s;
    // Windows-1252: the é of Crème, and a code that lost its leading zero.
    QVERIFY(writeFile(path, "itemcode;itemname;price;sold\r\n102;Cr\xE8me br\xFBl\xE9"
                            "e;1,75;no\r\n"
                            "200;Jam;x;\r\n0103;Brown bread;2,60;\r\n"));
    QString summary;
    QString details;
    whenModalOpens([&](QDialog* preview) {
        const auto closed = closeOnFailure(preview);
        summary = control<QLabel>(preview, u"summaryLabel"_s)->text();
        details = control<QPlainTextEdit>(preview, u"detailsBox"_s)->toPlainText();
        button(preview, u"importGoodButton"_s)->click();
    });
    items.importFile(path);
    QCOMPARE(summary, u"items.csv (read as Windows-1252): 1 added, 1 changed, 0 unchanged, "
                      "1 refused. Import takes every line or none; Import the good rows leaves "
                      "the refused lines out and writes them to items.refused.csv."_s);
    QCOMPARE(
        details.split(u'\n'),
        (QStringList{u"refused, line 3: the price \"x\" is not an amount: write digits with "
                     "at most two decimals, such as 12,50 or 1.234,50, with no minus sign"_s,
                     u"warning, line 4: the item code \"0103\" is added as a new item, but "
                     "the catalogue has \"103\": a spreadsheet may have dropped its leading "
                     "zeros; write the code as \"103\" to change that item"_s,
                     u"added: 0103  Brown bread  2.60"_s, u"changed: 102  Crème brûlée  1.75"_s}));
    QCOMPARE(messages.only(),
             u"Imported: 1 added, 1 changed. The 1 refused lines are in %1."_s.arg(refusedPath));
    QCOMPARE(contents(refusedPath),
             QByteArray("refused;itemcode;itemname;price;sold\r\n\"line 3: the price \"\"x\"\" is "
                        "not an amount: write digits with at most two decimals, such as 12,50 or "
                        "1.234,50, with no minus sign\";200;Jam;x;\r\n"));
    QCOMPARE(
        m_fixture->store().value(u"SELECT price FROM tblitem WHERE itemcode = '102'"_s).toString(),
        u"1.75"_s);
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT count(*) FROM tblitemretired WHERE itemcode = '102'"_s)
                 .toInt(),
             1);
    QCOMPARE(codesShown(table(&items, u"itemTable"_s)).last(), u"0103"_s);
}

// The items window never writes its export over the store, whatever the file dialog was told.
void TestItemsWindow::exportRefusesTheStore()
{
    KEL_FILE_ONLY("an export over the store file");
    MessageRecorder& messages = m_fixture->messages();
    ItemsWindow items(m_fixture->items());
    QVERIFY(items.load());
    const QString store = m_fixture->store().storePath();
    const QByteArray before = contents(store);
    items.exportFile(store);
    QCOMPARE(messages.only(), u"%1 was not written: it is %1, a file of the store; export to a "
                              "file of its own"_s.arg(store));
    QCOMPARE(contents(store), before);
    QCOMPARE(m_fixture->store().value(u"SELECT count(*) FROM tblitem"_s).toInt(), 4);

    // A name that ends in .xlsx gets the spreadsheet, whose codes stay text.
    messages.clear();
    const QString sheet = m_fixture->store().folder() + u"/items.xlsx"_s;
    items.exportFile(sheet);
    QCOMPARE(messages.only(), u"Exported 4 items to %1."_s.arg(sheet));
    QVERIFY(contents(sheet).startsWith("PK\x03\x04"));
}

QTEST_MAIN(TestItemsWindow)
#include "test_itemswindow.moc"
