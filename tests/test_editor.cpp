// The line editor, opened from the register's Edit Item on a picked line of the open sale.

#include "editor/frmedit.h"
#include "register/frmmain.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/conversions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The stored line of an item code as "qty|price|total", each with its stored kind, so that a
// text "25.00" and a number 25 are told apart.
QString storedLine(StoreFixture& store, const QString& itemcode)
{
    const auto rows =
        store.rows(u"SELECT %1, qty, %2, price, %3, total FROM tbltrans2 WHERE itemcode = ?"_s.arg(
                       StoreFixture::kindOf(u"qty"_s), StoreFixture::kindOf(u"price"_s),
                       StoreFixture::kindOf(u"total"_s)),
                   {itemcode});
    if (rows.size() != 1)
        return u"%1 lines"_s.arg(rows.size());
    const QVariantList& row = rows.first();
    return u"%1 %2|%3 %4|%5 %6"_s.arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                      row[3].toString(), row[4].toString(), row[5].toString());
}

// Picks the line and opens the editor on it with Edit Item; the action runs in the open editor,
// which is closed afterwards if the action left it open. False when no editor opened.
bool editLine(frmmain& window, const QString& itemname, std::function<void(QDialog*)> action)
{
    // The line is picked first, since Edit Item works on the picked line.
    clickLine(window, itemname);
    // The script has to exist before the click. The editor opens and closes within the click, so a
    // statement after it would come too late to reach the open editor.
    const ModalScript editor(std::move(action));
    QTest::mouseClick(button(&window, u"cmdedit"_s), Qt::LeftButton);
    return editor.ran();
}

// Hidden top-level widgets are allowed, because Qt lists them too; one visible widget other than
// the register makes the result false.
bool onlyRegisterShown(const frmmain& window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [&window](const QWidget* shown) {
        return shown != &window && shown->isVisible();
    });
}

} // namespace

// Qt Test runs the private slots in order and pairs a test with the slot of the same name plus
// "_data". init() and cleanup() run around each test and around each data row, so no row sees the
// store or windows of the one before.
class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void tabOrder_data();
    void tabOrder();
    void window();
    void load();
    void newTotalFollowsQuantity_data();
    void newTotalFollowsQuantity();
    void newTotalTyped_data();
    void newTotalTyped();
    void change();
    void sameQuantityAgain();
    void editedPrice();
    void leaveWithoutSaving_data();
    void leaveWithoutSaving();
    void saveRefusedByStore();
    void totalStaysSumOfLines_data();
    void totalStaysSumOfLines();

private:
    // Holds a fixture only between init() and cleanup(). The _data slots run before init() and
    // find it null, so they must not use it.
    std::unique_ptr<WindowFixture> m_fixture;

    // A register with an open sale of Widget 3 x 12.50 and Pen 1 x 12.50: 50.00.
    frmmain& openSale();
};

void TestEditor::init()
{
    // Cases about the dialog's widgets alone: they build it without showing it, run no command
    // and neither read nor write the store, so the server would only repeat them.
    static const QSet<QString> widgetsAlone{u"layout"_s, u"tabOrder"_s, u"window"_s};
    if (widgetsAlone.contains(QString::fromLatin1(QTest::currentTestFunction())))
        KEL_WIDGETS_ALONE("the line editor's controls, built but not shown");
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestEditor::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->close();
    m_fixture.reset();
}

// The two items are stored with different kinds of price, the number 12.5 and the text "12.50",
// and both must ring up alike: 3 x 12.50 = 37.50, plus 12.50, is 50.00. The items have to be in
// the store before they are rung up.
frmmain& TestEditor::openSale()
{
    m_fixture->store().addItem(u"W1"_s, u"Widget"_s, 12.5);
    m_fixture->store().addItem(u"P1"_s, u"Pen"_s, u"12.50"_s);
    frmmain& window = m_fixture->openSale(WindowFixture::Wait::Exposed);
    ringUp(window, u"W1"_s, u"3"_s);
    ringUp(window, u"P1"_s, u"1"_s);
    // Only a warning, because QVERIFY and QCOMPARE return without a value on failure and cannot
    // stand in a function that returns a reference. The calling test goes on and fails at its own
    // comparisons.
    if (runningTotal(window) != u"50.00"_s)
        qWarning("the sale did not open as expected: %s", qPrintable(runningTotal(window)));
    return window;
}

// One row for each of the editor's 16 controls: 7 labels, 7 boxes and 2 buttons, the counts that
// window() checks as well. The positions are multiples of 15, so the division into pixels loses
// nothing. A box has no caption, and layout() does not read that column for it.
void TestEditor::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left"); // twips, as the window was designed
    QTest::addColumn<int>("top");
    QTest::newRow("Label1") << u"Label1"_s << u"label"_s << u"Itemcode"_s << 0 << 120;
    QTest::newRow("txtitemcode") << u"txtitemcode"_s << u"box"_s << QString() << 1200 << 120;
    QTest::newRow("Label2") << u"Label2"_s << u"label"_s << u"Item Name"_s << 0 << 720;
    QTest::newRow("txtitemname") << u"txtitemname"_s << u"box"_s << QString() << 1200 << 720;
    // The price pair is expected at 600 twips, which is pixel 40, while the item name pair beside
    // it is at 720, pixel 48.
    QTest::newRow("Label7") << u"Label7"_s << u"label"_s << u"Price"_s << 2760 << 600;
    QTest::newRow("txtprice") << u"txtprice"_s << u"box"_s << QString() << 4200 << 600;
    QTest::newRow("Label3") << u"Label3"_s << u"label"_s << u"Current QTY"_s << 0 << 1320;
    QTest::newRow("txtoqty") << u"txtoqty"_s << u"box"_s << QString() << 1200 << 1320;
    QTest::newRow("Label4") << u"Label4"_s << u"label"_s << u"New QTY"_s << 2760 << 1320;
    QTest::newRow("txtnqty") << u"txtnqty"_s << u"box"_s << QString() << 4200 << 1320;
    QTest::newRow("Label5") << u"Label5"_s << u"label"_s << u"Current Total"_s << 0 << 1920;
    QTest::newRow("txtototal") << u"txtototal"_s << u"box"_s << QString() << 1200 << 1920;
    QTest::newRow("Label6") << u"Label6"_s << u"label"_s << u"New Total"_s << 2760 << 1920;
    QTest::newRow("txtntotal") << u"txtntotal"_s << u"box"_s << QString() << 4200 << 1920;
    QTest::newRow("cmdchange") << u"cmdchange"_s << u"button"_s << u"Change"_s << 2400 << 2640;
    QTest::newRow("cmdcancel") << u"cmdcancel"_s << u"button"_s << u"Cancel"_s << 3840 << 2640;
}

void TestEditor::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(int, top);
    frmmain& window = m_fixture->makeRegister();
    frmedit editor(window.saleRegister(), window, &window);

    auto* widget = control<QWidget>(&editor, name);
    QVERIFY(widget);
    // Every control is 1215 x 495 twips; 15 twips make a pixel.
    QCOMPARE(widget->geometry(), QRect(left / 15, top / 15, 81, 33));
    QVERIFY(widget->isEnabled());
    if (kind == u"label") {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
    } else if (kind == u"button") {
        auto* push = qobject_cast<QPushButton*>(widget);
        QVERIFY(push);
        QCOMPARE(push->text(), caption);
        // Neither button is the window's default: Enter in a box must not save or leave.
        QVERIFY(!push->isDefault());
        QVERIFY(!push->autoDefault());
    } else {
        auto* text = qobject_cast<QLineEdit*>(widget);
        QVERIFY(text);
        QVERIFY(text->text().isEmpty());
    }
}

// Each row checks one step of the Tab order. The modulo closes the ring: for the last control, i =
// 8, the next index is 9 % 9 = 0, which is txtitemcode again. The price box comes last, although
// it stands near the top of the window.
void TestEditor::tabOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("next");
    const QStringList order{u"txtitemcode"_s, u"txtitemname"_s, u"txtoqty"_s,
                            u"txtnqty"_s,     u"txtototal"_s,   u"txtntotal"_s,
                            u"cmdchange"_s,   u"cmdcancel"_s,   u"txtprice"_s};
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString next = order[(i + 1) % order.size()];
        QTest::addRow("%s", qPrintable(order[i])) << order[i] << next;
    }
}

void TestEditor::tabOrder()
{
    QFETCH(QString, from);
    QFETCH(QString, next);
    frmmain& window = m_fixture->makeRegister();
    frmedit editor(window.saleRegister(), window, &window);

    // The next control that Tab reaches: labels and the window itself take no focus and are
    // passed over; after the last control Tab comes round to the first.
    QWidget* start = control<QWidget>(&editor, from);
    QVERIFY(start);
    QWidget* widget = start->nextInFocusChain();
    while (widget != start && !(widget->focusPolicy() & Qt::TabFocus))
        widget = widget->nextInFocusChain();
    QCOMPARE(widget->objectName(), next);
}

void TestEditor::window()
{
    frmmain& form = m_fixture->makeRegister();
    frmedit editor(form.saleRegister(), form, &form);
    QCOMPARE(editor.windowTitle(), u"Edit"_s);
    // A client area of 5610 x 3165 twips.
    QCOMPARE(editor.size(), QSize(374, 211));
    QCOMPARE(editor.findChildren<QLineEdit*>().size(), 7);
    QCOMPARE(editor.findChildren<QPushButton*>().size(), 2);
    QCOMPARE(editor.findChildren<QLabel*>().size(), 7);
}

void TestEditor::load()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    // The stored texts are shown as they are: a price that the editor does not format, and a
    // total stored as the number 37.5.
    QVERIFY(
        m_fixture->store().exec(u"UPDATE tbltrans2 SET price = '12.5' WHERE itemcode = 'W1'"_s));
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s),
             u"text 3|text 12.5|%1 37.5"_s.arg(StoreFixture::keptAs(u"real"_s)));
    // Taken after the UPDATE, so the comparison at the end shows that opening, typing and leaving
    // wrote nothing to the line.
    const QString before = storedLine(m_fixture->store(), u"W1"_s);

    // The results are collected in the editor and mostly compared after it has closed. A failing
    // QCOMPARE inside the action returns from the action alone, not from the test.
    QStringList shown;
    QStringList readOnly;
    QString focus;
    QString afterTyping;
    bool stillOpenAfterEnter = false;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        for (const QString& name : {u"txtitemcode"_s, u"txtitemname"_s, u"txtoqty"_s, u"txtnqty"_s,
                                    u"txtototal"_s, u"txtntotal"_s, u"txtprice"_s}) {
            shown << box(editor, name)->text();
            if (box(editor, name)->isReadOnly())
                readOnly << name;
        }
        // Activation may arrive later than the opening, and until then the application has no
        // focus widget to ask. If there is still none, focus stays empty and fails its comparison
        // below.
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        if (QApplication::focusWidget())
            focus = QApplication::focusWidget()->objectName();
        // What only shows the line takes no typing.
        QTest::keyClicks(box(editor, u"txtototal"_s), u"9"_s);
        QTest::keyClicks(box(editor, u"txtoqty"_s), u"9"_s);
        // Had a read-only box taken the "9", it would show here as "39" or "37.509".
        afterTyping =
            box(editor, u"txtoqty"_s)->text() + u'|' + box(editor, u"txtototal"_s)->text();
        // Enter in a box presses no button.
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"1"_s);
        // The box has content before Enter is pressed, so a save or a close set off by the key
        // would be noticed.
        QTest::keyClick(box(editor, u"txtnqty"_s), Qt::Key_Return);
        stillOpenAfterEnter = editor->isVisible();
        editor->reject();
    }));
    // In the order of the name list above. The total stored as the number 37.5 gets two decimals,
    // while the price text stays "12.5"; both New boxes start empty.
    QCOMPARE(shown, (QStringList{u"W1"_s, u"Widget"_s, u"3"_s, QString(), u"37.50"_s, QString(),
                                 u"12.5"_s}));
    // New QTY, New Total and Price are the boxes left open to typing.
    QCOMPARE(readOnly,
             (QStringList{u"txtitemcode"_s, u"txtitemname"_s, u"txtoqty"_s, u"txtototal"_s}));
    // The focus starts at the head of the Tab order, even though that box is read-only.
    QCOMPARE(focus, u"txtitemcode"_s);
    QCOMPARE(afterTyping, u"3|37.50"_s);
    QVERIFY(stillOpenAfterEnter);
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), before);
}

// keys and totals must be equally long, because the test reads New Total once after each key.
void TestEditor::newTotalFollowsQuantity_data()
{
    QTest::addColumn<QString>("price");      // the stored price of the line
    QTest::addColumn<QStringList>("keys");   // typed into New QTY one by one; "\b" is Backspace
    QTest::addColumn<QStringList>("totals"); // New Total after each key
    QTest::newRow("two, then cleared")
        << u"12.5"_s << QStringList{u"2"_s, u"\b"_s} << QStringList{u"25.00"_s, u"0.00"_s};
    // The total follows the whole text of the box and not just the last key: 1 gives 12.50, 10
    // gives 125.00, and Backspace returns to 1 and 12.50.
    QTest::newRow("digit by digit") << u"12.5"_s << QStringList{u"1"_s, u"0"_s, u"\b"_s}
                                    << QStringList{u"12.50"_s, u"125.00"_s, u"12.50"_s};
    // 0.1 x 3 is slightly more than 0.3 in binary floating point; the amount format must hide
    // that.
    QTest::newRow("tenths of a unit") << u"0.1"_s << QStringList{u"3"_s} << QStringList{u"0.30"_s};
    // 0.125 is exact in binary, so this is a true half: rounding up gives 0.13, where rounding
    // half to even would give 0.12.
    QTest::newRow("half up") << u"0.125"_s << QStringList{u"1"_s} << QStringList{u"0.13"_s};
    // A quantity or price that is no number counts as zero, so the total is 0.00 and no error is
    // raised.
    QTest::newRow("not a number") << u"12.5"_s << QStringList{u"x"_s} << QStringList{u"0.00"_s};
    QTest::newRow("price not a number")
        << u"abc"_s << QStringList{u"4"_s} << QStringList{u"0.00"_s};
}

void TestEditor::newTotalFollowsQuantity()
{
    QFETCH(QString, price);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, totals);
    frmmain& window = openSale();
    // The price is changed after the sale is rung up and before the editor opens, so the editor
    // has to take it from the stored line.
    QVERIFY(m_fixture->store().exec(u"UPDATE tbltrans2 SET price = ? WHERE itemcode = 'W1'"_s,
                                    {price}));

    QStringList seen;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QLineEdit* quantity = box(editor, u"txtnqty"_s);
        for (const QString& key : keys) {
            // Backspace is sent as a key of its own, so that the box deletes its last character.
            if (key == u"\b")
                QTest::keyClick(quantity, Qt::Key_Backspace);
            else
                QTest::keyClicks(quantity, key);
            // Read directly after the key, with no waiting: the new total has to be set while the
            // key is handled.
            seen << box(editor, u"txtntotal"_s)->text();
        }
        editor->reject();
    }));
    QCOMPARE(seen, totals);
}

void TestEditor::newTotalTyped_data()
{
    QTest::addColumn<QString>("typed");   // into New Total, key by key, after New QTY 2
    QTest::addColumn<bool>("byTab");      // the focus leaves by Tab, else by a click on Change
    QTest::addColumn<QString>("shown");   // once the focus has left
    QTest::addColumn<QString>("running"); // the running total after Change (50.00 before)
    QTest::addColumn<QString>("message"); // empty: "Successfully changed"
    const QString refused = u"The new total must be a plain amount such as 25.00 or 25: digits, "
                            u"with a point and one or two decimals if it has any."_s;
    QTest::newRow("whole, Tab") << u"25"_s << true << u"25.00"_s << u"37.50"_s << QString();
    QTest::newRow("whole, Change") << u"25"_s << false << u"25.00"_s << u"37.50"_s << QString();
    QTest::newRow("one decimal") << u"3.5"_s << false << u"3.50"_s << u"16.00"_s << QString();
    QTest::newRow("two decimals") << u"30.25"_s << true << u"30.25"_s << u"42.75"_s << QString();
    QTest::newRow("zero") << u"0"_s << false << u"0.00"_s << u"12.50"_s << QString();
    // Refused as typed and left selected; nothing is written.
    QTest::newRow("three decimals") << u"7.125"_s << false << u"7.125"_s << u"50.00"_s << refused;
    QTest::newRow("not a number") << u"abc"_s << false << u"abc"_s << u"50.00"_s << refused;
    QTest::newRow("negative") << u"-10"_s << false << u"-10"_s << u"50.00"_s << refused;
    QTest::newRow("decimal comma, Tab")
        << u"20,50"_s << true << u"20,50"_s << u"50.00"_s << refused;
    QTest::newRow("exponent") << u"1e1"_s << false << u"1e1"_s << u"50.00"_s << refused;
}

// A new total typed into "New Total" stays as typed while it is typed, and shows in the amount
// format once the focus leaves the box, before Change reads it.
void TestEditor::newTotalTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, byTab);
    QFETCH(QString, shown);
    QFETCH(QString, running);
    QFETCH(QString, message);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    const QString lineBefore = storedLine(m_fixture->store(), u"W1"_s);

    QStringList whileTyping;
    QString afterLeaving;
    QString selectedAfter;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"2"_s);
        QLineEdit* total = box(editor, u"txtntotal"_s);
        QCOMPARE(total->text(), u"25.00"_s);
        total->setFocus();
        total->selectAll();
        for (const QChar key : typed) {
            QTest::keyClicks(total, QString(key));
            whileTyping << total->text();
        }
        if (byTab) {
            QTest::keyClick(total, Qt::Key_Tab);
            afterLeaving = total->text();
        }
        messages.whileOpen([&](const MessageRecorder::Message&) {
            if (!byTab)
                afterLeaving = total->text();
        });
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
        if (editor->isVisible()) {
            if (editor->focusWidget() == total)
                selectedAfter = total->selectedText();
            editor->reject();
        }
    }));
    QStringList prefixes;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        prefixes << typed.left(i);
    QCOMPARE(whileTyping, prefixes);
    QCOMPARE(afterLeaving, shown);
    if (!message.isEmpty()) {
        QCOMPARE(messages.only(), message);
        QCOMPARE(selectedAfter, shown);
        QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), lineBefore);
        QCOMPARE(runningTotal(window), running);
        return;
    }
    QCOMPARE(messages.only(), u"Successfully changed"_s);
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), u"text 2|text 12.50|text "_s + shown);
    QCOMPARE(runningTotal(window), running);
}

void TestEditor::change()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    // The list shows a total as it is stored: the number reads "37.5" before the change, the text
    // "25.00" after it.
    const QStringList before = saleLines(window);
    QCOMPARE(before, (QStringList{u"3|Widget|12.50|37.5"_s, u"1|Pen|12.50|12.5"_s}));

    // Set by the callback, so that the test fails if no message opened and the comparisons inside
    // never ran.
    bool checked = false;
    bool visibleAtMessage = false;
    QString newTotal;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"2"_s);
        newTotal = box(editor, u"txtntotal"_s)->text();
        messages.whileOpen([&](const MessageRecorder::Message& message) {
            checked = true;
            // Saved and the total moved before the cashier is told; the receipt follows after.
            QCOMPARE(iconName(message.icon), "information");
            QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), u"text 2|text 12.50|text 25.00"_s);
            QCOMPARE(runningTotal(window), u"37.50"_s);
            QCOMPARE(saleLines(window), before);
            // The editor must still be open behind the message, and closes after it.
            visibleAtMessage = editor->isVisible();
        });
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
    }));
    QCOMPARE(newTotal, u"25.00"_s);
    QVERIFY(checked);
    QVERIFY(visibleAtMessage);
    QCOMPARE(messages.only(), u"Successfully changed"_s);
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), u"text 2|text 12.50|text 25.00"_s);
    // The other line of the sale keeps its quantity and its total stored as a number, so the save
    // reached only the picked line.
    QCOMPARE(storedLine(m_fixture->store(), u"P1"_s),
             u"text 1|text 12.50|%1 12.5"_s.arg(StoreFixture::keptAs(u"real"_s)));
    QCOMPARE(runningTotal(window), u"37.50"_s);
    QCOMPARE(saleLines(window), (QStringList{u"2|Widget|12.50|25.00"_s, u"1|Pen|12.50|12.5"_s}));
    QCOMPARE(receiptText(window, 7, 1), u"ITEM"_s);
    QVERIFY(onlyRegisterShown(window));
}

void TestEditor::sameQuantityAgain()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    // A running total with more digits than a number text keeps (15): were it read and written
    // back, its last cents would change, so an untouched total shows as untouched.
    m_fixture->store().addItem(u"B1"_s, u"Boat"_s, u"12345678901234.56"_s);
    ringUp(window, u"B1"_s, u"1"_s);
    // This total has 16 digits. Cut to 15 it would become 12345678901284.6, and the cents would
    // turn from .56 into .60.
    QCOMPARE(runningTotal(window), u"12345678901284.56"_s);

    QVERIFY(editLine(window, u"Widget"_s, [](QDialog* editor) {
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"3"_s);
        // 3 x 12.50 equals the current total of 37.50, so the running total has no difference to
        // take up.
        QCOMPARE(box(editor, u"txtntotal"_s)->text(), box(editor, u"txtototal"_s)->text());
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
    }));
    QCOMPARE(messages.only(), u"Successfully changed"_s);
    // Saved again, now as the boxes' texts.
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), u"text 3|text 12.50|text 37.50"_s);
    QCOMPARE(runningTotal(window), u"12345678901284.56"_s);
}

void TestEditor::editedPrice()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    QVERIFY(editLine(window, u"Widget"_s, [](QDialog* editor) {
        // The price is replaced before the quantity is typed, so the quantity key already
        // multiplies by 10: 2 x 10 = 20.00.
        QLineEdit* price = box(editor, u"txtprice"_s);
        price->selectAll();
        QTest::keyClicks(price, u"10"_s);
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"2"_s);
        QCOMPARE(box(editor, u"txtntotal"_s)->text(), u"20.00"_s);
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
    }));
    QCOMPARE(messages.only(), u"Successfully changed"_s);
    // The typed price goes into the new total alone; the line keeps its stored price of 12.50. The
    // running total follows the new total: 20.00 + 12.50 = 32.50.
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), u"text 2|text 12.50|text 20.00"_s);
    QCOMPARE(runningTotal(window), u"32.50"_s);
}

void TestEditor::leaveWithoutSaving_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("close control") << u"close"_s;
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("Escape") << u"escape"_s;
}

void TestEditor::leaveWithoutSaving()
{
    QFETCH(QString, way);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    const QStringList list = saleLines(window);
    const QString line = storedLine(m_fixture->store(), u"W1"_s);

    bool closed = false;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"2"_s);
        // The last branch takes every other value of the column, which in the table is only
        // "escape".
        if (way == u"close")
            editor->close();
        else if (way == u"cancel")
            QTest::mouseClick(button(editor, u"cmdcancel"_s), Qt::LeftButton);
        else
            QTest::keyClick(box(editor, u"txtnqty"_s), Qt::Key_Escape);
        // Read inside the action, because editLine() closes an editor that is left open, and
        // afterwards the two cases would look alike.
        closed = !editor->isVisible();
    }));
    QVERIFY(closed);
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), line);
    QCOMPARE(runningTotal(window), u"50.00"_s);
    QCOMPARE(saleLines(window), list);
    QVERIFY(onlyRegisterShown(window));

    // The next Edit Item loads a fresh editor.
    QStringList shown;
    // The 2 and the 25.00 from the abandoned edit must not come back, so both New boxes have to be
    // empty.
    QVERIFY(editLine(window, u"Widget"_s, [&shown](QDialog* editor) {
        shown << box(editor, u"txtnqty"_s)->text() << box(editor, u"txtntotal"_s)->text();
        editor->reject();
    }));
    QCOMPARE(shown, (QStringList{QString(), QString()}));
}

void TestEditor::saveRefusedByStore()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    // Set up after the sale is open, so that ringing up is not affected and the editor's save is
    // the write that meets the refusal.
    QVERIFY(m_fixture->store().refuseWrites(u"lines_locked"_s, u"tbltrans2"_s, u"UPDATE"_s,
                                            u"lines are locked"_s));
    const QStringList list = saleLines(window);
    const QString line = storedLine(m_fixture->store(), u"W1"_s);

    bool openAfterError = false;
    QString totalAfterError;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QTest::keyClicks(box(editor, u"txtnqty"_s), u"2"_s);
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
        // The click returns once the error message is gone, so this shows that the editor outlives
        // a failed save.
        openAfterError = editor->isVisible();
        totalAfterError = box(editor, u"txtntotal"_s)->text();
        editor->reject();
    }));
    QVERIFY(openAfterError);
    // The cashier's new total is still there to try again.
    QCOMPARE(totalAfterError, u"25.00"_s);
    // One message only: the success text must not follow the error.
    QCOMPARE(messages.messages().size(), 1);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QVERIFY2(messages.only().contains(u"lines are locked"_s), qPrintable(messages.only()));
    // Neither the stored line, the running total nor the list may move when the save fails.
    QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), line);
    QCOMPARE(runningTotal(window), u"50.00"_s);
    QCOMPARE(saleLines(window), list);
}

void TestEditor::totalStaysSumOfLines_data()
{
    QTest::addColumn<QStringList>("keys"); // typed into New QTY; "\b" is Backspace
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");
    const QString saved = u"Successfully changed"_s;
    const QString refused = u"The new quantity must be a whole number greater than 0, such as 2."_s;
    QTest::newRow("fewer") << QStringList{u"1"_s} << u"25.00"_s << saved;
    QTest::newRow("more") << QStringList{u"7"_s} << u"100.00"_s << saved;
    QTest::newRow("many") << QStringList{u"1"_s, u"2"_s, u"3"_s} << u"1550.00"_s << saved;
    // A line of none is deleted, not kept at 0; an empty box is no quantity.
    QTest::newRow("none") << QStringList{u"0"_s} << u"50.00"_s << refused;
    QTest::newRow("typed and cleared") << QStringList{u"5"_s, u"\b"_s} << u"50.00"_s << refused;
    QTest::newRow("letters") << QStringList{u"abc"_s} << u"50.00"_s << refused;
    QTest::newRow("a sign") << QStringList{u"-"_s, u"2"_s} << u"50.00"_s << refused;
}

void TestEditor::totalStaysSumOfLines()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, total);
    QFETCH(QString, message);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openSale();
    const QString lineBefore = storedLine(m_fixture->store(), u"W1"_s);
    bool stayedOpen = false;
    QString focusAfter;
    QString selectedAfter;
    QString typed;
    QVERIFY(editLine(window, u"Widget"_s, [&](QDialog* editor) {
        QLineEdit* quantity = box(editor, u"txtnqty"_s);
        for (const QString& key : keys) {
            if (key == u"\b")
                QTest::keyClick(quantity, Qt::Key_Backspace);
            else
                QTest::keyClicks(quantity, key);
        }
        typed = quantity->text();
        QTest::mouseClick(button(editor, u"cmdchange"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible();
        if (stayedOpen) {
            focusAfter = editor->focusWidget() ? editor->focusWidget()->objectName() : QString();
            selectedAfter = quantity->selectedText();
            editor->reject();
        }
    }));
    QCOMPARE(messages.only(), message);
    QCOMPARE(runningTotal(window), total);
    if (message != u"Successfully changed"_s) {
        // Refused: nothing written, the editor still open with the quantity selected.
        QVERIFY(stayedOpen);
        QCOMPARE(focusAfter, u"txtnqty"_s);
        QCOMPARE(selectedAfter, typed);
        QCOMPARE(storedLine(m_fixture->store(), u"W1"_s), lineBefore);
    }
    double sum = 0;
    for (const QVariantList& row :
         m_fixture->store().rows(u"SELECT total FROM tbltrans2 WHERE transid = '1'"_s))
        sum += conversions::numberOfValue(row.first());
    QCOMPARE(conversions::amountFormat(conversions::generalNumberText(sum)), total);
}

// Supplies main() with the QApplication that widgets need. The class is declared in a source file,
// so its moc output has to be included after it.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
