// Picking a receipt row and correcting the open sale from the register: Delete Selected Item and
// the way Edit Item finds its line, driven through the real window over a fresh store.

#include "register/frmmain.h"
#include "support/localetexts.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "toolkit/reportlist.h"
#include "values/conversions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every row runs at this moment. The receipt header shows it, so the "date" and "time" rows of
// clickPicksItemColumn expect 14 March 2026 and 09:26:53, and changing it here means changing
// those rows too.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(9, 26, 53));

// Types the amount and presses the button without checking the outcome. The callers hand over more
// than is due: 50 for 47.50, 5 for 1.20 and 20 for 12.50. A paid sale leaves its success message
// in the recorder, so a test that later calls messages.only() has to clear the recorder first.
void pay(frmmain& window, const QString& amount)
{
    QTest::keyClicks(box(window, u"txtpaid"_s), amount);
    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
}

// Meant to be called from a ModalScript, while Edit Item has its dialog open. The number typed
// replaces the line's quantity and is not added to it: typing 2 on a line of 4 leaves 2.
void changeQuantity(QDialog* editor, const QString& quantity)
{
    auto* newQuantity = control<QLineEdit>(editor, u"txtnqty"_s);
    QTest::keyClicks(newQuantity, quantity);
    QTest::mouseClick(control<QPushButton>(editor, u"cmdchange"_s), Qt::LeftButton);
}

} // namespace

class TestCorrections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickPicksItemColumn_data();
    void clickPicksItemColumn();
    void keyboardPicksLine();
    void nothingPicked();
    void pickWithoutLine_data();
    void pickWithoutLine();
    void deleteLine();
    void deleteKey_data();
    void deleteKey();
    void deleteSubtractsStoredTotal();
    void sameNameUnderTwoCodes_data();
    void sameNameUnderTwoCodes();
    void deletedLineSharingItsName_data();
    void deletedLineSharingItsName();
    void nameFromEarlierSale_data();
    void nameFromEarlierSale();
    void apostrophes();
    void deleteRefusedByStore();

private:
    // Made anew by init() and dropped by cleanup(), so no sale, message or pick carries over from
    // one data row to the next. The window reference from openRegister() is for use within one row
    // only.
    std::unique_ptr<WindowFixture> m_fixture;

    // A register over a catalogue of four items, shown and exposed.
    frmmain& openRegister();
};

// The two Widgets differ in code and price, 12.50 against 5.25, so a total or a stored line shows
// which of them a correction touched even though the receipt names them alike. The catalogue is
// filled before the window opens.
frmmain& TestCorrections::openRegister()
{
    StoreFixture& store = m_fixture->store();
    store.addItem(u"W1"_s, u"Widget"_s, u"12.50"_s);
    store.addItem(u"G1"_s, u"Gadget"_s, u"35.00"_s);
    // A second item of the same name, as two makers' products may be called alike.
    store.addItem(u"W2"_s, u"Widget"_s, u"5.25"_s);
    store.addItem(u"P1"_s, u"Pen"_s, u"1.20"_s);
    return m_fixture->openRegister(WindowFixture::Wait::Exposed);
}

// The clock is set here, before any test opens its window, so the receipt header takes its date
// and time from fixedNow.
void TestCorrections::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->setNow(fixedNow);
}

// A failed QCOMPARE or QVERIFY returns from the test function at once, so the window is closed
// here and not at the end of each test. The close comes first, while the fixture still exists.
void TestCorrections::cleanup()
{
    m_fixture->close();
    m_fixture.reset();
}

// The expected text is what the item column of the clicked row holds, whatever kind of row it is.
// For the blank rows that is an empty string, the same value the window reports when nothing has
// been picked.
void TestCorrections::clickPicksItemColumn_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    // After a paid sale of Widget and Gadget the receipt holds the header block (rows 0 to 7),
    // two sale lines (8, 9) and the footer block (10 to 14).
    QTest::newRow("banner") << 0 << u"KEL System"_s;
    QTest::newRow("makers") << 1 << u"Access and Orvik"_s;
    QTest::newRow("date") << 2 << localeText(u"14 Mar 2026"_s, u"14.03.26"_s);
    QTest::newRow("time") << 3 << u"09:26:53"_s;
    QTest::newRow("empty header row") << 5 << QString();
    QTest::newRow("column titles") << 7 << u"ITEM"_s;
    QTest::newRow("first line") << 8 << u"Widget"_s;
    QTest::newRow("second line") << 9 << u"Gadget"_s;
    QTest::newRow("footer gap") << 10 << QString();
    QTest::newRow("footer dashes") << 11 << QString(43, u'-');
    QTest::newRow("footer total") << 12 << u"Total"_s;
    QTest::newRow("footer change") << 14 << u"Change"_s;
}

void TestCorrections::clickPicksItemColumn()
{
    QFETCH(int, row);
    QFETCH(QString, expected);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    pay(window, u"50"_s);
    QCOMPARE(messages.texts(), QStringList{u"Transaction Successfull!"_s});
    // Eight header rows, two sale lines and five footer rows make 15, so the last valid row is 14,
    // the "footer change" row. If the receipt layout changes, this fails before the row numbers in
    // the data table mislead anyone.
    QCOMPARE(receiptRowCount(window), receiptHeaderRows + 2 + 5);

    // A pick replaces the one before it, whatever the earlier row was.
    clickRow(window, row == 9 ? 8 : 9);
    // Without a first pick that is known to hold a name, the rows expecting an empty string would
    // pass even if the second click did nothing.
    QVERIFY(!window.pickedItemName().isEmpty());
    clickRow(window, row);
    QCOMPARE(window.pickedItemName(), expected);
    // The sale is paid: a pick changes nothing until the next sale opens.
    QVERIFY(!button(window, u"cmddelete"_s)->isEnabled());
    QVERIFY(!button(window, u"cmdedit"_s)->isEnabled());
}

// The cashier can pick with the keyboard alone: the arrows move between the rows, Enter picks
// the row as a click does, and the line it shows is the one Delete takes away.
void TestCorrections::keyboardPicksLine()
{
    // Nothing here touches the receipt with the mouse; only the Delete button is clicked, at the
    // end.
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    QCOMPARE(receiptRowCount(window), receiptHeaderRows + 2);

    ReportList* list = receipt(window);
    // Key events go to the list, which needs the focus to have a current row. The loop runs from 0
    // to 9, ten presses: the first lands on row 0 and the tenth on row 9, the Gadget line below
    // the eight header rows and Widget.
    list->setFocus();
    // The first arrow goes to the first row, the next ones down to the second line.
    for (int row = 0; row <= receiptHeaderRows + 1; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    // Moving between rows is not picking: the name stays empty until Enter is pressed.
    QCOMPARE(window.pickedItemName(), QString());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(window.pickedItemName(), u"Gadget"_s);
    // One step up from row 9 is row 8, Widget. Return was used for the first pick and the keypad's
    // Enter is used for this one, so both keys are covered.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(window.pickedItemName(), u"Widget"_s);

    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.only(), u"Successfully deleted"_s);
    QCOMPARE(storedLines(m_fixture->store()), QStringList{u"1|G1|Gadget|1|35.00|35"_s});
    QCOMPARE(saleLines(window), QStringList{u"1|Gadget|35.00|35"_s});
}

// With no pick at all, both buttons must refuse with their own message and leave the store, the
// receipt and the total as they were.
void TestCorrections::nothingPicked()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    const QStringList list = receiptTexts(window);
    const QStringList lines = storedLines(m_fixture->store());
    QCOMPARE(runningTotal(window), u"12.50"_s);

    // The script is there for the failing case. Should the editor open after all, it is rejected
    // at once and the test fails at editor.ran() below, where an unattended modal dialog would
    // hold up the run.
    ModalScript editor([](QDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QTest::mouseClick(button(window, u"cmdedit"_s), Qt::LeftButton);
    QCOMPARE(messages.texts(),
             (QStringList{u"Please choose a item first"_s, u"Please choose an item to edit"_s}));
    for (const MessageRecorder::Message& message : messages.messages())
        QCOMPARE(iconName(message.icon), "critical");
    QVERIFY(!editor.ran());
    QCOMPARE(storedLines(m_fixture->store()), lines);
    QCOMPARE(receiptTexts(window), list);
    QCOMPARE(runningTotal(window), u"12.50"_s);
}

// Seven picks times two buttons give 14 rows. The names are not just labels: pickWithoutLine()
// compares them to choose its setup, and a name it does not know falls through to the "line
// deleted already" setup.
void TestCorrections::pickWithoutLine_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<bool>("edit");
    for (const char* pick : {"banner", "date", "empty header row", "column titles", "footer",
                             "line deleted already", "name from an earlier sale"}) {
        QTest::addRow("%s, delete", pick) << QString::fromLatin1(pick) << false;
        QTest::addRow("%s, edit", pick) << QString::fromLatin1(pick) << true;
    }
}

// Each pick here names something that the open sale has no line for, or no longer has. Both
// buttons must then answer exactly as they do when nothing was picked.
void TestCorrections::pickWithoutLine()
{
    QFETCH(QString, pick);
    QFETCH(bool, edit);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();

    if (pick == u"footer" || pick == u"name from an earlier sale") {
        // The pick is made in a paid sale; the next sale holds other items only.
        newTransaction(window);
        ringUp(window, u"P1"_s, u"1"_s);
        pay(window, u"5"_s);
        // The paid receipt has 8 header rows, 1 line and 5 footer rows, 14 in all. Three from the
        // end is row 11, the third footer row, which holds "Total".
        clickRow(window,
                 pick == u"footer" ? receiptRowCount(window) - 3 : lineRow(window, u"Pen"_s));
        QCOMPARE(window.pickedItemName(), pick == u"footer" ? u"Total"_s : u"Pen"_s);
        newTransaction(window);
        ringUp(window, u"W1"_s, u"1"_s);
        ringUp(window, u"G1"_s, u"1"_s);
    } else {
        newTransaction(window);
        ringUp(window, u"W1"_s, u"1"_s);
        ringUp(window, u"G1"_s, u"1"_s);
        // The two lists are matched by position, so they must be kept in step: "date" is at index
        // 1 and is clicked at row 2.
        const int rows[] = {0, 2, 6, 7};
        const QStringList headerPicks{u"banner"_s, u"date"_s, u"empty header row"_s,
                                      u"column titles"_s};
        if (const qsizetype i = headerPicks.indexOf(pick); i >= 0) {
            clickRow(window, rows[i]);
        } else {
            clickRow(window, lineRow(window, u"Widget"_s));
            QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
            QCOMPARE(messages.texts(), QStringList{u"Successfully deleted"_s});
        }
    }
    // The setup may have left messages about a payment or a deletion, and messages.only() below
    // has to see just the refusal.
    messages.clear();
    const QString total = runningTotal(window);
    // Widget and Gadget come to 12.50 + 35.00 = 47.50. Where Widget was deleted during setup,
    // 35.00 is left.
    QCOMPARE(total, pick == u"line deleted already" ? u"35.00"_s : u"47.50"_s);
    const QStringList list = receiptTexts(window);
    const QStringList lines = storedLines(m_fixture->store());

    ModalScript editor([](QDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(button(window, edit ? u"cmdedit"_s : u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.only(),
             edit ? u"Please choose an item to edit"_s : u"Please choose a item first"_s);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QVERIFY(!editor.ran());
    QCOMPARE(storedLines(m_fixture->store()), lines);
    QCOMPARE(receiptTexts(window), list);
    QCOMPARE(runningTotal(window), total);
}

// The whole course of one deletion, including the state of things while the success message is
// still on screen.
void TestCorrections::deleteLine()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"47.50"_s);
    const QStringList before = saleLines(window);
    QCOMPARE(before, (QStringList{u"1|Widget|12.50|12.5"_s, u"1|Gadget|35.00|35"_s}));

    clickRow(window, lineRow(window, u"Widget"_s));
    bool checked = false;
    // Registered before the click, because the message comes up while the click is being handled.
    // A failed QCOMPARE in here leaves only the lambda, and none of them would run if no message
    // came, hence the checked flag.
    messages.whileOpen([&](const MessageRecorder::Message& message) {
        checked = true;
        // The line is gone from the store before the cashier is told, and only then do the
        // total and the receipt move.
        QCOMPARE(iconName(message.icon), "information");
        QCOMPARE(m_fixture->store()
                     .value(u"SELECT COUNT(*) FROM tbltrans2 WHERE itemcode = 'W1'"_s)
                     .toInt(),
                 0);
        QCOMPARE(runningTotal(window), u"47.50"_s);
        QCOMPARE(saleLines(window), before);
    });
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QVERIFY(checked);
    QCOMPARE(messages.only(), u"Successfully deleted"_s);
    QCOMPARE(runningTotal(window), u"35.00"_s);
    QCOMPARE(saleLines(window), QStringList{u"1|Gadget|35.00|35"_s});
    // The header must survive the update of the receipt, and the highlight must go, although the
    // window still remembers the picked name.
    QCOMPARE(receiptText(window, 0, 1), u"KEL System"_s);
    QVERIFY(!receipt(window)->selectionModel()->hasSelection());
    QCOMPARE(storedLines(m_fixture->store()), QStringList{u"1|G1|Gadget|1|35.00|35"_s});
    // The pick still names the deleted line.
    QCOMPARE(window.pickedItemName(), u"Widget"_s);
}

void TestCorrections::deleteKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("stored");
    const QStringList both{u"1|W1|Widget|1|12.50|12.5"_s, u"1|G1|Gadget|1|35.00|35"_s};
    // Delete on the list deletes the row the cashier picked, by a click or by the arrows, with
    // the checks of Delete Selected Item; a row that shows no line is refused as the button
    // refuses it.
    QTest::newRow("clicked") << u"click"_s << QStringList{u"Successfully deleted"_s}
                             << QStringList{both.at(1)};
    QTest::newRow("arrows") << u"arrows"_s << QStringList{u"Successfully deleted"_s}
                            << QStringList{both.at(0)};
    QTest::newRow("nothing picked")
        << u"none"_s << QStringList{u"Please choose a item first"_s} << both;
    QTest::newRow("after payment") << u"paid"_s << QStringList{} << both;
}

void TestCorrections::deleteKey()
{
    QFETCH(QString, how);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    MessageRecorder& recorder = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    ReportList* list = receipt(window);
    if (how == u"click"_s) {
        clickRow(window, lineRow(window, u"Widget"_s));
    } else if (how == u"arrows"_s) {
        QCOMPARE(receiptRowCount(window), receiptHeaderRows + 2);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
    } else if (how == u"paid"_s) {
        clickRow(window, lineRow(window, u"Widget"_s));
        QLineEdit* paid = box(window, u"txtpaid"_s);
        QTest::mouseClick(paid, Qt::LeftButton);
        QTest::keyClicks(paid, u"50"_s);
        QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
        recorder.clear();
    }
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(recorder.texts(), messages);
    QCOMPARE(storedLines(m_fixture->store()), stored);
}

// The amount taken off is the total stored with the line. The sale starts at 2 x 12.50 + 35.00 =
// 60.00; with the stored total set to 20.00, deleting leaves 40.00. Taking off quantity times
// price, or adding up the remaining lines, would give 35.00.
void TestCorrections::deleteSubtractsStoredTotal()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"2"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"60.00"_s);
    // A line total that is not quantity times price (a discount given at the till, say).
    QVERIFY(
        m_fixture->store().exec(u"UPDATE tbltrans2 SET total = '20.00' WHERE itemcode = 'W1'"_s));

    clickRow(window, lineRow(window, u"Widget"_s));
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.only(), u"Successfully deleted"_s);
    QCOMPARE(runningTotal(window), u"40.00"_s);
}

// The nth column counts the Widget lines from 0. The edit rows set the quantity to 3: for the
// first Widget 37.50 + 35.00 + 10.50 = 83.00, for the second 12.50 + 35.00 + 15.75 = 63.25. An
// edited line stores its total with two decimals ("37.50"), while a line just rung up stores
// "12.5".
void TestCorrections::sameNameUnderTwoCodes_data()
{
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("total");
    // Widget W1 (1 x 12.50), Gadget (1 x 35.00), Widget W2 (2 x 5.25): 58.00 in all.
    QTest::newRow("first, delete")
        << 0 << false << QStringList{u"1|G1|Gadget|1|35.00|35"_s, u"1|W2|Widget|2|5.25|10.5"_s}
        << u"45.50"_s;
    QTest::newRow("second, delete")
        << 1 << false << QStringList{u"1|W1|Widget|1|12.50|12.5"_s, u"1|G1|Gadget|1|35.00|35"_s}
        << u"47.50"_s;
    QTest::newRow("first, edit") << 0 << true
                                 << QStringList{u"1|W1|Widget|3|12.50|37.50"_s,
                                                u"1|G1|Gadget|1|35.00|35"_s,
                                                u"1|W2|Widget|2|5.25|10.5"_s}
                                 << u"83.00"_s;
    QTest::newRow("second, edit") << 1 << true
                                  << QStringList{u"1|W1|Widget|1|12.50|12.5"_s,
                                                 u"1|G1|Gadget|1|35.00|35"_s,
                                                 u"1|W2|Widget|3|5.25|15.75"_s}
                                  << u"63.25"_s;
}

// The picked name is "Widget" for both lines, so the window has to go by the row that was clicked
// and not by the name alone.
void TestCorrections::sameNameUnderTwoCodes()
{
    QFETCH(int, nth);
    QFETCH(bool, edit);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    ringUp(window, u"W2"_s, u"2"_s);
    QCOMPARE(runningTotal(window), u"58.00"_s);

    clickRow(window, lineRow(window, u"Widget"_s, nth));
    QCOMPARE(window.pickedItemName(), u"Widget"_s);
    if (edit) {
        QString shownCode;
        // The script must be in place before Edit is clicked, since the click does not return
        // until the dialog closes. The code is read before the change, as the dialog may be gone
        // afterwards.
        ModalScript inEditor([&shownCode](QDialog* editor) {
            shownCode = control<QLineEdit>(editor, u"txtitemcode"_s)->text();
            changeQuantity(editor, u"3"_s);
        });
        QTest::mouseClick(button(window, u"cmdedit"_s), Qt::LeftButton);
        QVERIFY(inEditor.ran());
        QCOMPARE(shownCode, nth == 0 ? u"W1"_s : u"W2"_s);
        QCOMPARE(messages.only(), u"Successfully changed"_s);
    } else {
        QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
        QCOMPARE(messages.only(), u"Successfully deleted"_s);
    }
    QCOMPARE(storedLines(m_fixture->store()), lines);
    QCOMPARE(runningTotal(window), total);
}

void TestCorrections::deletedLineSharingItsName_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("delete again") << false;
    QTest::newRow("edit") << true;
}

// Once the clicked line is deleted the pick stands for nothing, even though another line of
// the sale carries the same name: a second press must not take that other line away.
void TestCorrections::deletedLineSharingItsName()
{
    QFETCH(bool, edit);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    ringUp(window, u"W2"_s, u"2"_s);
    clickRow(window, lineRow(window, u"Widget"_s, 1));
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.only(), u"Successfully deleted"_s);
    // W1 stays behind under the same name as the deleted W2. A lookup by name alone would find it,
    // and the second press would then take 12.50 off the total or open the editor on the wrong
    // line.
    const QStringList remaining{u"1|W1|Widget|1|12.50|12.5"_s, u"1|G1|Gadget|1|35.00|35"_s};
    QCOMPARE(storedLines(m_fixture->store()), remaining);
    QCOMPARE(runningTotal(window), u"47.50"_s);

    messages.clear();
    ModalScript editor([](QDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(button(window, edit ? u"cmdedit"_s : u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.only(),
             edit ? u"Please choose an item to edit"_s : u"Please choose a item first"_s);
    QVERIFY(!editor.ran());
    QCOMPARE(storedLines(m_fixture->store()), remaining);
    QCOMPARE(runningTotal(window), u"47.50"_s);
}

void TestCorrections::nameFromEarlierSale_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("delete") << false;
    QTest::newRow("edit") << true;
}

// A pick from a paid sale does find a line in the open sale when the name occurs there, unlike the
// pick of a line deleted from the open sale itself. The sale that gets changed must be the open
// one.
void TestCorrections::nameFromEarlierSale()
{
    QFETCH(bool, edit);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    pay(window, u"20"_s);
    clickRow(window, lineRow(window, u"Widget"_s));

    newTransaction(window);
    ringUp(window, u"G1"_s, u"1"_s);
    ringUp(window, u"W1"_s, u"4"_s);
    // 35.00 + 4 x 12.50 = 85.00. The quantity of 4 differs from the 1 in the paid sale, so the
    // editor's old quantity shows which of the two lines it opened.
    QCOMPARE(runningTotal(window), u"85.00"_s);
    messages.clear();

    // Holds what both cases leave behind: the paid line of sale 1 and Gadget in sale 2. The edit
    // case adds the changed Widget line; the delete case adds nothing.
    QStringList expected{u"1|W1|Widget|1|12.50|12.5"_s, u"2|G1|Gadget|1|35.00|35"_s};
    if (edit) {
        QString shownQuantity;
        ModalScript inEditor([&shownQuantity](QDialog* editor) {
            shownQuantity = control<QLineEdit>(editor, u"txtoqty"_s)->text();
            changeQuantity(editor, u"2"_s);
        });
        QTest::mouseClick(button(window, u"cmdedit"_s), Qt::LeftButton);
        QVERIFY(inEditor.ran());
        QCOMPARE(shownQuantity, u"4"_s);
        QCOMPARE(messages.only(), u"Successfully changed"_s);
        expected << u"2|W1|Widget|2|12.50|25.00"_s;
        QCOMPARE(runningTotal(window), u"60.00"_s);
    } else {
        QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
        QCOMPARE(messages.only(), u"Successfully deleted"_s);
        QCOMPARE(runningTotal(window), u"35.00"_s);
    }
    // The paid sale keeps its line; only the open sale's line of that name was touched.
    QCOMPARE(storedLines(m_fixture->store()), expected);
}

// Takes awkward codes and names through lookup, ringing up, editing and deleting, each of which
// has to find exactly one item or line.
void TestCorrections::apostrophes()
{
    // Quote marks in codes and names are data: a selection that pasted them into its text would
    // fail, or, with the second name, select every line of the sale.
    const QString code = u"O'1"_s;
    const QString name = u"O'Brien's Tea"_s;
    const QString sly = u"x' OR '1'='1"_s;
    m_fixture->store().addItem(code, name, u"3.10"_s);
    m_fixture->store().addItem(u"Q'2"_s, sly, u"2.00"_s);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);

    // Typed step by step here, where the other entries use ringUp(), so that the name and price
    // filled in after Enter can be checked before the quantity is given.
    QTest::keyClicks(box(window, u"txtitemcode"_s), code);
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_Return);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), name);
    QCOMPARE(box(window, u"txtprice"_s)->text(), u"3.10"_s);
    QTest::keyClicks(box(window, u"txtqty"_s), u"2"_s);
    QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_Return);
    ringUp(window, u"G1"_s, u"1"_s);
    ringUp(window, code, u"1"_s);
    ringUp(window, u"Q'2"_s, u"1"_s);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    // Ringing up the same code again adds to its line and keeps its place: 2 and then 1 give a
    // single first line of 3 x 3.10 = 9.30. With 35.00 and 2.00 the sale comes to 46.30.
    QCOMPARE(saleLines(window), (QStringList{u"3|O'Brien's Tea|3.10|9.3"_s, u"1|Gadget|35.00|35"_s,
                                             u"1|x' OR '1'='1|2.00|2"_s}));
    QCOMPARE(runningTotal(window), u"46.30"_s);

    clickRow(window, lineRow(window, name));
    QStringList shown;
    ModalScript inEditor([&shown](QDialog* editor) {
        shown << control<QLineEdit>(editor, u"txtitemcode"_s)->text()
              << control<QLineEdit>(editor, u"txtitemname"_s)->text();
        changeQuantity(editor, u"1"_s);
    });
    QTest::mouseClick(button(window, u"cmdedit"_s), Qt::LeftButton);
    QVERIFY(inEditor.ran());
    QCOMPARE(shown, (QStringList{code, name}));
    // The edit lowers the first line from 9.30 to 3.10, so 46.30 becomes 40.10. The two deletions
    // below take off 2.00 and 3.10 and leave Gadget's 35.00.
    QCOMPARE(runningTotal(window), u"40.10"_s);
    QCOMPARE(saleLines(window).first(), u"1|O'Brien's Tea|3.10|3.10"_s);

    clickRow(window, lineRow(window, sly));
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    clickRow(window, lineRow(window, name));
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.texts(), (QStringList{u"Successfully changed"_s, u"Successfully deleted"_s,
                                            u"Successfully deleted"_s}));
    QCOMPARE(storedLines(m_fixture->store()), QStringList{u"1|G1|Gadget|1|35.00|35"_s});
    QCOMPARE(saleLines(window), QStringList{u"1|Gadget|35.00|35"_s});
    QCOMPARE(runningTotal(window), u"35.00"_s);
}

// When the store turns the deletion down, the cashier must see the store's own reason in one
// critical message, and nothing on screen may move ahead of the store.
void TestCorrections::deleteRefusedByStore()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    newTransaction(window);
    ringUp(window, u"W1"_s, u"1"_s);
    ringUp(window, u"G1"_s, u"1"_s);
    // Set up after the items are rung up and limited to DELETE on the sale lines, so only the
    // press under test meets the refusal.
    QVERIFY(m_fixture->store().refuseWrites(u"lines_locked"_s, u"tbltrans2"_s, u"DELETE"_s,
                                            u"lines are locked"_s));
    const QStringList list = receiptTexts(window);
    const QStringList lines = storedLines(m_fixture->store());

    clickRow(window, lineRow(window, u"Widget"_s));
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.messages().size(), 1);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QVERIFY2(messages.only().contains(u"lines are locked"_s), qPrintable(messages.only()));
    QCOMPARE(storedLines(m_fixture->store()), lines);
    QCOMPARE(receiptTexts(window), list);
    QCOMPARE(runningTotal(window), u"47.50"_s);
}

QTEST_MAIN(TestCorrections)
#include "test_corrections.moc"
