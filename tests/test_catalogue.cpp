// The new item dialog, opened from the register's New Item, and what it leaves in the catalogue.

#include "catalogue/frmadd.h"
#include "register/frmmain.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"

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

// The catalogue in store order, each item as "itemcode|itemname|price" with the kind of each
// stored value, so that a text is told from a number.
QStringList catalogue(StoreFixture& store)
{
    QStringList items;
    for (const QVariantList& row :
         store.rows(u"SELECT %1, itemcode, %2, itemname, %3, price FROM tblitem ORDER BY %4"_s.arg(
             StoreFixture::kindOf(u"itemcode"_s), StoreFixture::kindOf(u"itemname"_s),
             StoreFixture::kindOf(u"price"_s), StoreFixture::storeOrder()))) {
        items << u"%1 %2|%3 %4|%5 %6"_s.arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                            row[3].toString(), row[4].toString(),
                                            row[5].toString());
    }
    return items;
}

// Builds what catalogue() gives for an item whose three values are held as text. The kind is part
// of the string, so a price kept as a number fails the comparison even if it reads the same.
QString item(const QString& code, const QString& name, const QString& price)
{
    return u"text %1|text %2|text %3"_s.arg(code, name, price);
}

// Returns copies in the order code, name, price, the order the expected lists use. The tests call
// it inside the action, while the dialog is there, and compare the copies once it has closed.
QStringList boxTexts(const QDialog* dialog)
{
    return {box(dialog, u"txtitemcode"_s)->text(), box(dialog, u"txtitemname"_s)->text(),
            box(dialog, u"txtprice"_s)->text()};
}

// Types key by key, as a cashier would, and clears nothing first: the text joins what a box holds
// already, or replaces what is selected in it. An empty string sends no keys and leaves its box as
// it was.
void fill(QDialog* dialog, const QString& code, const QString& name, const QString& price)
{
    QTest::keyClicks(box(dialog, u"txtitemcode"_s), code);
    QTest::keyClicks(box(dialog, u"txtitemname"_s), name);
    QTest::keyClicks(box(dialog, u"txtprice"_s), price);
}

// Returns after the messages that Add brings up have come and gone, so callers can read the boxes
// or type on in the next line.
void clickAdd(QDialog* dialog)
{
    QTest::mouseClick(button(dialog, u"cmdadd"_s), Qt::LeftButton);
}

// Opens the dialog with New Item and runs the action in it; the dialog is closed afterwards if
// the action left it open. False when no dialog opened.
bool inNewItem(frmmain& window, std::function<void(QDialog*)> action)
{
    // The script has to be in place before the click: by the time the click returns the dialog has
    // been and gone, and ran() can be asked at once.
    const ModalScript dialog(std::move(action));
    QTest::mouseClick(button(&window, u"cmdaddnew"_s), Qt::LeftButton);
    return dialog.ran();
}

} // namespace

class TestCatalogue : public QObject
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
    void addsItem();
    void longNameShowsItsStart();
    void existingCode_data();
    void existingCode();
    void codeHeldAsNumber_data();
    void codeHeldAsNumber();
    void emptyBox_data();
    void emptyBox();
    void storedAsTyped_data();
    void storedAsTyped();
    void priceRefused_data();
    void priceRefused();
    void priceMendedAfterRefusal();
    void leaveWithoutAdding_data();
    void leaveWithoutAdding();
    void duplicateRefusedByStore();
    void otherStoreFailure();
    void newItemSoldInOpenSale();

private:
    // Made anew for every test row. The register, the store and the message recorder that tests
    // hold by reference are reached through it, so no such reference may be kept past cleanup().
    std::unique_ptr<WindowFixture> m_fixture;

    // Gives all the tests that work a live window the same wait. layout() and tabOrder() use
    // makeRegister() instead, since they need the register only as parent of a dialog they
    // construct themselves.
    frmmain& openRegister() { return m_fixture->openRegister(WindowFixture::Wait::Exposed); }
};

void TestCatalogue::init()
{
    // Cases about the dialog's widgets alone: they build it without showing it, run no command
    // and neither read nor write the store, so the server would only repeat them.
    static const QSet<QString> widgetsAlone{u"layout"_s, u"tabOrder"_s};
    if (widgetsAlone.contains(QString::fromLatin1(QTest::currentTestFunction())))
        KEL_WIDGETS_ALONE("the New Item dialog's controls, built but not shown");
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestCatalogue::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->close();
    m_fixture.reset();
}

void TestCatalogue::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left"); // twips, as the dialog was designed
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width"); // 0: the label takes the size of its caption
    QTest::addColumn<int>("height");
    QTest::newRow("Label1") << u"Label1"_s << u"Item Code"_s << 0 << 120 << 0 << 0;
    // In pixels this box stands at 72, 8 and measures 81 by 33. All twips in the table are
    // multiples of 15, so the whole-number division in layout() drops nothing; a new row should
    // keep to that.
    QTest::newRow("txtitemcode") << u"txtitemcode"_s << QString() << 1080 << 120 << 1215 << 495;
    QTest::newRow("Label2") << u"Label2"_s << u"Item Name"_s << 0 << 720 << 0 << 0;
    QTest::newRow("txtitemname") << u"txtitemname"_s << QString() << 1080 << 720 << 1215 << 495;
    QTest::newRow("Label3") << u"Label3"_s << u"Price"_s << 0 << 1320 << 0 << 0;
    QTest::newRow("txtprice") << u"txtprice"_s << QString() << 1080 << 1320 << 1215 << 495;
    QTest::newRow("cmdadd") << u"cmdadd"_s << u"Add"_s << 2520 << 720 << 1215 << 495;
    // The lowest and rightmost control: it ends at 168 + 81 = 249 and 88 + 33 = 121 pixels, inside
    // the 254 x 130 client area that window() expects.
    QTest::newRow("cmdcancel") << u"cmdcancel"_s << u"Cancel"_s << 2520 << 1320 << 1215 << 495;
}

void TestCatalogue::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    frmmain& window = m_fixture->makeRegister();
    frmadd dialog(m_fixture->items(), &window);

    auto* widget = control<QWidget>(&dialog, name);
    QVERIFY(widget);
    // 15 twips make a pixel.
    QCOMPARE(widget->pos(), QPoint(left / 15, top / 15));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(widget->size(), label->sizeHint());
        QVERIFY(!widget->autoFillBackground());
    } else {
        QCOMPARE(widget->size(), QSize(width / 15, height / 15));
        if (auto* push = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(push->text(), caption);
            QVERIFY(!push->isDefault());
        } else {
            QVERIFY(qobject_cast<QLineEdit*>(widget));
            QVERIFY(box(&dialog, name)->text().isEmpty());
            QVERIFY(!box(&dialog, name)->isReadOnly());
        }
    }
}

void TestCatalogue::tabOrder_data()
{
    // The five rows form a closed ring, each "next" being the "from" of another row. A control
    // added to the dialog has to be fitted in between two of them, which changes one row and adds
    // one.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("next");
    QTest::newRow("item code") << u"txtitemcode"_s << u"txtitemname"_s;
    QTest::newRow("item name") << u"txtitemname"_s << u"txtprice"_s;
    QTest::newRow("price") << u"txtprice"_s << u"cmdadd"_s;
    QTest::newRow("Add") << u"cmdadd"_s << u"cmdcancel"_s;
    QTest::newRow("Cancel") << u"cmdcancel"_s << u"txtitemcode"_s;
}

void TestCatalogue::tabOrder()
{
    QFETCH(QString, from);
    QFETCH(QString, next);
    frmmain& window = m_fixture->makeRegister();
    frmadd dialog(m_fixture->items(), &window);

    // The next control that Tab reaches: labels and the dialog itself take no focus and are
    // passed over; after the last control Tab comes round to the first.
    QWidget* start = control<QWidget>(&dialog, from);
    QVERIFY(start);
    QWidget* widget = start->nextInFocusChain();
    while (widget != start && !(widget->focusPolicy() & Qt::TabFocus))
        widget = widget->nextInFocusChain();
    QCOMPARE(widget->objectName(), next);
}

// Title, size and focus are taken while the dialog is open and compared after it has closed.
void TestCatalogue::window()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QString title;
    QSize size;
    QString focus;
    // New Item opens the dialog in every state of the register, here before any sale.
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        title = dialog->windowTitle();
        size = dialog->size();
        // Activation comes from the window system in its own time, so this polls while events are
        // handled. QApplication::focusWidget() is about the active window, and asked too early it
        // could give null or a control of another window.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        // Without a focus widget the name stays empty, and the comparison below fails with a
        // readable text where a null pointer would crash.
        if (QApplication::focusWidget())
            focus = QApplication::focusWidget()->objectName();
        dialog->reject();
    }));
    QCOMPARE(title, u"Add"_s);
    // A client area of 3810 x 1950 twips.
    QCOMPARE(size, QSize(254, 130));
    QCOMPARE(focus, u"txtitemcode"_s);
    QVERIFY(messages.texts().isEmpty());
}

// Adds two items in one visit to the dialog. The first message is looked into while it is still
// up, to pin the order of saving, telling and emptying.
void TestCatalogue::addsItem()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    // Set only inside the message callback. If the callback never ran, its comparisons would be
    // skipped without a sign, so the flag is verified at the end.
    bool checked = false;
    QStringList afterFirst;
    bool openAfterFirst = false;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        fill(dialog, u"N1"_s, u"Nut"_s, u"0.75"_s);
        // Has to be set before clickAdd(), during which the message appears and goes. The
        // comparisons fit the first item alone: at the second message the catalogue holds two.
        messages.whileOpen([&](const MessageRecorder::Message& message) {
            checked = true;
            // The item is saved before the cashier is told; the boxes empty afterwards.
            QCOMPARE(iconName(message.icon), "information");
            QCOMPARE(catalogue(m_fixture->store()),
                     QStringList{item(u"N1"_s, u"Nut"_s, u"0.75"_s)});
            QCOMPARE(boxTexts(dialog), (QStringList{u"N1"_s, u"Nut"_s, u"0.75"_s}));
        });
        clickAdd(dialog);
        afterFirst = boxTexts(dialog);
        openAfterFirst = dialog->isVisible();
        // The dialog stays for the next item.
        fill(dialog, u"B2"_s, u"Bolt"_s, u"1.10"_s);
        clickAdd(dialog);
        // Leaving by Cancel must not take back what Add has already saved; both items are still
        // expected below.
        QTest::mouseClick(button(dialog, u"cmdcancel"_s), Qt::LeftButton);
    }));
    QVERIFY(checked);
    QCOMPARE(afterFirst, (QStringList{QString(), QString(), QString()}));
    QVERIFY(openAfterFirst);
    QCOMPARE(messages.texts(), (QStringList{u"Successfully added"_s, u"Successfully added"_s}));
    // B2 would come before N1 if sorted by code, so this also shows that the list is in the order
    // of adding.
    QCOMPARE(catalogue(m_fixture->store()), (QStringList{item(u"N1"_s, u"Nut"_s, u"0.75"_s),
                                                         item(u"B2"_s, u"Bolt"_s, u"1.10"_s)}));
}

// A long name typed shows its beginning again once the cashier has gone on to the price.
void TestCatalogue::longNameShowsItsStart()
{
    frmmain& window = openRegister();
    const QString name = u"Ground coffee, dark roast, extra fine grind, 500 g"_s;
    int position = -1;
    bool wider = false;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        auto* nameBox = control<QLineEdit>(dialog, u"txtitemname"_s);
        nameBox->setFocus();
        QTest::keyClicks(nameBox, name);
        QTest::keyClick(nameBox, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"txtprice"_s);
        position = nameBox->cursorPosition();
        wider = nameBox->fontMetrics().horizontalAdvance(name) > nameBox->width();
        dialog->reject();
    }));
    QCOMPARE(position, 0);
    QVERIFY(wider);
}

void TestCatalogue::existingCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("plain") << u"W1"_s;
    // Pasted into a statement unescaped, the apostrophe would end the SQL text early; the code has
    // to be found all the same.
    QTest::newRow("apostrophe") << u"O'1"_s;
    // A code that a pasted-in selection would read as "every item".
    QTest::newRow("quote trick") << u"x' OR '1'='1"_s;
}

// All three items are in the store for every row, and the row picks which of their codes is typed
// again.
void TestCatalogue::existingCode()
{
    QFETCH(QString, code);
    m_fixture->store().addItem(u"W1"_s, u"Widget"_s, u"12.50"_s);
    m_fixture->store().addItem(u"O'1"_s, u"O'Brien's Tea"_s, u"3.10"_s);
    m_fixture->store().addItem(u"x' OR '1'='1"_s, u"Sly"_s, u"1"_s);
    const QStringList before = catalogue(m_fixture->store());
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QStringList after;
    bool open = false;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        // Every box is filled and the price is a plain amount, so the known code is the only
        // reason left for a refusal.
        fill(dialog, code, u"Other"_s, u"9.99"_s);
        clickAdd(dialog);
        after = boxTexts(dialog);
        open = dialog->isVisible();
        dialog->reject();
    }));
    QCOMPARE(messages.only(), u"Itemcode already exists"_s);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QCOMPARE(catalogue(m_fixture->store()), before);
    // A known code empties all three boxes, name and price included, and leaves the dialog open; a
    // refused price or an empty box keeps the texts.
    QCOMPARE(after, (QStringList{QString(), QString(), QString()}));
    QVERIFY(open);
}

void TestCatalogue::codeHeldAsNumber_data()
{
    QTest::addColumn<QVariant>("held"); // the code as another program wrote it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("integer") << QVariant(qlonglong(777)) << u"777"_s << true;
    QTest::newRow("whole real") << QVariant(777.0) << u"777"_s << true;
    QTest::newRow("real with decimals") << QVariant(77.5) << u"77.5"_s << true;
    QTest::newRow("text") << QVariant(u"777"_s) << u"777"_s << true;
    // Other codes, which the catalogue may hold beside the number.
    QTest::newRow("leading zero") << QVariant(qlonglong(777)) << u"0777"_s << false;
    QTest::newRow("point zero") << QVariant(qlonglong(777)) << u"777.0"_s << false;
    QTest::newRow("plus sign") << QVariant(qlonglong(777)) << u"+777"_s << false;
    // Equal in value to 77.5 but different in text, so it is a new code.
    QTest::newRow("trailing zero") << QVariant(77.5) << u"77.50"_s << false;
    // The typed code is only the beginning of the held one; a match by prefix would refuse it
    // wrongly.
    QTest::newRow("longer number") << QVariant(qlonglong(7770)) << u"777"_s << false;
}

void TestCatalogue::codeHeldAsNumber()
{
    QFETCH(QVariant, held);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, 'Held', '1')"_s, {held}));
    const QStringList before = catalogue(m_fixture->store());
    QVERIFY(before.first().startsWith(
        StoreFixture::keptAs(held.typeId() == QMetaType::QString    ? u"text"_s
                             : held.typeId() == QMetaType::LongLong ? u"integer"_s
                                                                    : u"real"_s) +
        u' '));
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        fill(dialog, typed, u"Other"_s, u"9.99"_s);
        clickAdd(dialog);
        dialog->reject();
    }));
    if (refused) {
        QCOMPARE(messages.only(), u"Itemcode already exists"_s);
        QCOMPARE(iconName(messages.messages().first().icon), "critical");
        QCOMPARE(catalogue(m_fixture->store()), before);
    } else {
        QCOMPARE(messages.only(), u"Successfully added"_s);
        QCOMPARE(catalogue(m_fixture->store()),
                 before + QStringList{item(typed, u"Other"_s, u"9.99"_s)});
    }
}

void TestCatalogue::emptyBox_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::newRow("no code") << QString() << u"Nut"_s << u"0.75"_s;
    QTest::newRow("no name") << u"N1"_s << QString() << u"0.75"_s;
    QTest::newRow("no price") << u"N1"_s << u"Nut"_s << QString();
    // Three empty boxes at once lead to the same message as one.
    QTest::newRow("nothing") << QString() << QString() << QString();
    // An empty box is named before a price that is no amount.
    QTest::newRow("no name, price no amount") << u"N1"_s << QString() << u"1,50"_s;
}

void TestCatalogue::emptyBox()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QStringList after;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        // A part that is empty in the row types nothing, so its box stays as the dialog opened it.
        fill(dialog, code, name, price);
        clickAdd(dialog);
        after = boxTexts(dialog);
        dialog->reject();
    }));
    QCOMPARE(messages.only(), u"Fill up all fields"_s);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QVERIFY(catalogue(m_fixture->store()).isEmpty());
    // The texts typed so far are kept, so that the cashier fills in only what is missing.
    QCOMPARE(after, (QStringList{code, name, price}));
}

void TestCatalogue::storedAsTyped_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    // Blanks count as content: such a code and name are neither refused as empty nor trimmed.
    QTest::newRow("spaces only") << u" "_s << u"   "_s << u"1"_s;
    QTest::newRow("spaces around") << u" N1 "_s << u"  Nut "_s << u"0.75"_s;
    QTest::newRow("apostrophes") << u"O'2"_s << u"O'Brien's Coffee"_s << u"4.20"_s;
    // The leading zeros survive only if the code is kept as text; read as a number it would come
    // back as 42.
    QTest::newRow("code a number") << u"0042"_s << u"Nut"_s << u"1"_s;
    // Every form of a plain amount, kept as typed.
    QTest::newRow("price with cents") << u"N1"_s << u"Nut"_s << u"12.50"_s;
    QTest::newRow("price one decimal") << u"N1"_s << u"Nut"_s << u"0.7"_s;
    QTest::newRow("price whole") << u"N1"_s << u"Nut"_s << u"12"_s;
    QTest::newRow("price zero") << u"N1"_s << u"Nut"_s << u"0"_s;
    QTest::newRow("price zero with cents") << u"N1"_s << u"Nut"_s << u"0.00"_s;
    QTest::newRow("price leading zeros") << u"N1"_s << u"Nut"_s << u"007.5"_s;
    // The largest amount in test_conversions.cpp is 922337203685477.5807. With two decimals .58 is
    // the last that fits under it, and .59, over it, is refused in priceRefused_data().
    QTest::newRow("price largest") << u"N1"_s << u"Nut"_s << u"922337203685477.58"_s;
}

void TestCatalogue::storedAsTyped()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    // An item whose code the new one only resembles.
    m_fixture->store().addItem(u"O'1"_s, u"O'Brien's Tea"_s, u"3.10"_s);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        fill(dialog, code, name, price);
        clickAdd(dialog);
        dialog->reject();
    }));
    QCOMPARE(messages.only(), u"Successfully added"_s);
    // Code, name and price come back character for character and as text, after the item that was
    // there before.
    QCOMPARE(catalogue(m_fixture->store()),
             (QStringList{item(u"O'1"_s, u"O'Brien's Tea"_s, u"3.10"_s), item(code, name, price)}));
}

void TestCatalogue::priceRefused_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    // The same text is expected for every fault of form; only amounts of the right form that are
    // too big get the other message.
    const QString plain = u"The price must be a plain amount such as 12.50 or 12: digits, with a "
                          u"point and one or two decimals if it has any."_s;
    QTest::newRow("decimal comma") << u"1,50"_s << plain;
    QTest::newRow("thousands separator") << u"1,000.00"_s << plain;
    QTest::newRow("negative") << u"-1"_s << plain;
    QTest::newRow("negative zero") << u"-0"_s << plain;
    QTest::newRow("plus sign") << u"+1"_s << plain;
    QTest::newRow("exponent") << u"1e2"_s << plain;
    QTest::newRow("hexadecimal") << u"0x1A"_s << plain;
    QTest::newRow("words") << u"cheap"_s << plain;
    QTest::newRow("not a number") << u"NaN"_s << plain;
    QTest::newRow("currency sign") << u"$12"_s << plain;
    QTest::newRow("three decimals") << u"12.345"_s << plain;
    // Equal to 1 in value, yet refused: the rule is about how the price is written, and at most
    // two decimals may be written.
    QTest::newRow("four decimals") << u"1.0000"_s << plain;
    QTest::newRow("no digit before the point") << u".5"_s << plain;
    QTest::newRow("no digit after the point") << u"12."_s << plain;
    QTest::newRow("two points") << u"1.2.3"_s << plain;
    QTest::newRow("blank before") << u" 12.50"_s << plain;
    QTest::newRow("blank after") << u"12.50 "_s << plain;
    QTest::newRow("blank inside") << u"12 50"_s << plain;
    // Blanks are not an empty box, so this price gets the message about the amount and not "Fill
    // up all fields".
    QTest::newRow("blanks only") << u"   "_s << plain;
    QTest::newRow("beyond the register's amounts")
        << u"922337203685477.59"_s << u"The price is too large for the register."_s;
    // Forty nines are digits only and so a plain amount in form; they must be refused for size,
    // however long the number is.
    QTest::newRow("far beyond") << QString(40, u'9')
                                << u"The price is too large for the register."_s;
}

void TestCatalogue::priceRefused()
{
    QFETCH(QString, price);
    QFETCH(QString, message);
    // The code is in the catalogue already: the price is looked at first, and its refusal
    // keeps the boxes where a known code would empty them.
    m_fixture->store().addItem(u"W1"_s, u"Widget"_s, u"12.50"_s);
    const QStringList before = catalogue(m_fixture->store());
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QStringList after;
    bool open = false;
    QString focus;
    QString selected;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        // The focus is the active window's: wait until the dialog is it.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        fill(dialog, u"W1"_s, u"Other"_s, price);
        clickAdd(dialog);
        after = boxTexts(dialog);
        open = dialog->isVisible();
        if (QApplication::focusWidget())
            focus = QApplication::focusWidget()->objectName();
        // Read before the dialog closes, along with the focus: the selection is what lets the next
        // keystroke replace the price.
        selected = box(dialog, u"txtprice"_s)->selectedText();
        dialog->reject();
    }));
    QCOMPARE(messages.only(), message);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QCOMPARE(catalogue(m_fixture->store()), before);
    QCOMPARE(after, (QStringList{u"W1"_s, u"Other"_s, price}));
    QVERIFY(open);
    // The cursor waits in the price, which the next keystroke replaces.
    QCOMPARE(focus, u"txtprice"_s);
    QCOMPARE(selected, price);
}

// Follows a refused price through to a sale: the amount is typed over, the item is added and then
// rung up.
void TestCatalogue::priceMendedAfterRefusal()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        fill(dialog, u"N1"_s, u"Nut"_s, u"1,50"_s);
        clickAdd(dialog);
        QCOMPARE(QApplication::focusWidget(), box(dialog, u"txtprice"_s));
        // Typed straight into the focused box without clearing it. Only the selection left by the
        // refusal makes this "1.50"; without it the box would read "1,501.50" and be refused
        // again. fill() would not do here, as it would type into the code and name boxes once
        // more.
        QTest::keyClicks(QApplication::focusWidget(), u"1.50"_s);
        clickAdd(dialog);
    }));
    // One refusal and one success. The count is taken again after the sale to show that ringing up
    // the item brought no further message.
    QCOMPARE(messages.texts().size(), 2);
    QCOMPARE(messages.texts().last(), u"Successfully added"_s);
    QCOMPARE(catalogue(m_fixture->store()), QStringList{item(u"N1"_s, u"Nut"_s, u"1.50"_s)});
    // The item sells at the price meant.
    newTransaction(window);
    ringUp(window, u"N1"_s, u"2"_s);
    QCOMPARE(messages.texts().size(), 2);
    // 2 x 1.50 = 3.00. Had "1,50" been stored and read only up to its comma, as numberValue()
    // reads "1,5" in test_conversions.cpp, the total would be 2.00.
    QCOMPARE(runningTotal(window), u"3.00"_s);
}

void TestCatalogue::leaveWithoutAdding_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("close control") << u"close"_s;
}

// Both ways out are tried in the middle of a sale, and neither the catalogue nor the sale may
// change.
void TestCatalogue::leaveWithoutAdding()
{
    QFETCH(QString, way);
    m_fixture->store().addItem(u"W1"_s, u"Widget"_s, u"12.50"_s);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QTest::mouseClick(button(&window, u"cmdnew"_s), Qt::LeftButton);
    ringUp(window, u"W1"_s, u"2"_s);
    // The receipt, the catalogue and the transaction number are noted with the sale already open,
    // to be compared after the dialog.
    const QStringList list = receiptTexts(window);
    const QStringList before = catalogue(m_fixture->store());
    const QString transid = box(&window, u"txttransid"_s)->text();

    bool closed = false;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        // The boxes hold an item that Add would accept, so nothing but the way of leaving keeps it
        // out of the catalogue.
        fill(dialog, u"N1"_s, u"Nut"_s, u"0.75"_s);
        if (way == u"cancel")
            QTest::mouseClick(button(dialog, u"cmdcancel"_s), Qt::LeftButton);
        else
            dialog->close();
        // Asked inside the action, because inNewItem() closes a dialog that was left open and a
        // later look could not tell the difference.
        closed = !dialog->isVisible();
    }));
    QVERIFY(closed);
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(catalogue(m_fixture->store()), before);
    QCOMPARE(receiptTexts(window), list);
    // Still 2 x 12.50 from before the dialog was opened.
    QCOMPARE(runningTotal(window), u"25.00"_s);
    QCOMPARE(box(&window, u"txttransid"_s)->text(), transid);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
}

// The look-up finds no N1 and lets the insert go ahead; the trigger then puts in N1 "Other" first,
// and the dialog's own row meets the unique index. The cashier is to see the same message and the
// same emptied boxes as when the look-up finds the code.
void TestCatalogue::duplicateRefusedByStore()
{
    // Another program puts the same code into the catalogue in the instant between the
    // dialog's look-up and its insert: the trigger stands for that writer, so the insert itself
    // breaks the catalogue's unique index on item codes.
    if (StoreFixture::onServer()) {
        // The other writer's own insert does not call it again.
        QVERIFY(m_fixture->store().define(
            u"CREATE FUNCTION other_writer() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN"
            " IF pg_trigger_depth() = 1"
            " AND NOT EXISTS (SELECT 1 FROM tblitem WHERE itemcode = NEW.itemcode) THEN"
            " INSERT INTO tblitem (itemcode, itemname, price) VALUES (NEW.itemcode, 'Other', '1');"
            " END IF; RETURN NEW; END$$"_s));
        // PostgreSQL keeps the body of a trigger in a function, hence two definitions. The
        // dialog's insert fires it at depth 1; the insert made inside it fires it at depth 2,
        // where the function only passes the row on.
        QVERIFY(m_fixture->store().define(u"CREATE TRIGGER other_writer BEFORE INSERT ON tblitem"
                                          " FOR EACH ROW EXECUTE FUNCTION other_writer()"_s));
    } else {
        // SQLite does not let a trigger set itself off again unless recursive triggers are
        // switched on, so this form has no test of depth.
        QVERIFY(m_fixture->store().define(
            u"CREATE TRIGGER other_writer BEFORE INSERT ON tblitem"
            " WHEN NOT EXISTS (SELECT 1 FROM tblitem WHERE itemcode = NEW.itemcode)"
            " BEGIN INSERT INTO tblitem (itemcode, itemname, price)"
            " VALUES (NEW.itemcode, 'Other', '1'); END"_s));
    }
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QStringList after;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        fill(dialog, u"N1"_s, u"Nut"_s, u"0.75"_s);
        clickAdd(dialog);
        after = boxTexts(dialog);
        dialog->reject();
    }));
    QCOMPARE(messages.only(), u"Itemcode already exists"_s);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    QCOMPARE(after, (QStringList{QString(), QString(), QString()}));
    // The refused statement takes the other writer's row back with it: the dialog wrote nothing.
    QVERIFY(catalogue(m_fixture->store()).isEmpty());
}

// The counterpart to duplicateRefusedByStore(): a failure that is not about the code must not be
// reported as an existing item. It shows the store's own reason and keeps the boxes.
void TestCatalogue::otherStoreFailure()
{
    QVERIFY(m_fixture->store().refuseWrites(u"catalogue_closed"_s, u"tblitem"_s, u"INSERT"_s,
                                            u"the catalogue is closed"_s));
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QStringList after;
    QVERIFY(inNewItem(window, [&](QDialog* dialog) {
        fill(dialog, u"N1"_s, u"Nut"_s, u"0.75"_s);
        clickAdd(dialog);
        after = boxTexts(dialog);
        dialog->reject();
    }));
    // The count is checked first because first() needs an entry in the list.
    QCOMPARE(messages.messages().size(), 1);
    QCOMPARE(iconName(messages.messages().first().icon), "critical");
    // Looks for the reason inside the message, since other words may stand around it.
    QVERIFY2(messages.only().contains(u"the catalogue is closed"_s), qPrintable(messages.only()));
    // The cashier's texts stay, to try again.
    QCOMPARE(after, (QStringList{u"N1"_s, u"Nut"_s, u"0.75"_s}));
    QVERIFY(catalogue(m_fixture->store()).isEmpty());
}

// Adds an item while a sale is open and sells it in that same sale, so the register has to find it
// without starting a new transaction. The apostrophe in the code goes through the dialog, the
// register's look-up and the saved line.
void TestCatalogue::newItemSoldInOpenSale()
{
    m_fixture->store().addItem(u"W1"_s, u"Widget"_s, u"12.50"_s);
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = openRegister();
    QTest::mouseClick(button(&window, u"cmdnew"_s), Qt::LeftButton);
    ringUp(window, u"W1"_s, u"1"_s);

    QVERIFY(inNewItem(window, [](QDialog* dialog) {
        fill(dialog, u"N'1"_s, u"Nut"_s, u"0.75"_s);
        clickAdd(dialog);
        QTest::mouseClick(button(dialog, u"cmdcancel"_s), Qt::LeftButton);
    }));
    QCOMPARE(messages.only(), u"Successfully added"_s);
    // Drops the success message, so that the check for no messages further down is about the sale
    // alone.
    messages.clear();

    // Done key by key and not with ringUp(), so that the name and price can be checked between the
    // Return in the code box and the Return in the quantity box.
    QTest::keyClicks(box(&window, u"txtitemcode"_s), u"N'1"_s);
    QTest::keyClick(box(&window, u"txtitemcode"_s), Qt::Key_Return);
    QCOMPARE(box(&window, u"txtitemname"_s)->text(), u"Nut"_s);
    QCOMPARE(box(&window, u"txtprice"_s)->text(), u"0.75"_s);
    QTest::keyClicks(box(&window, u"txtqty"_s), u"4"_s);
    QTest::keyClick(box(&window, u"txtqty"_s), Qt::Key_Return);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    // 12.50 for the widget and 4 x 0.75 = 3.00 for the nuts.
    QCOMPARE(runningTotal(window), u"15.50"_s);
    // The heading rows are skipped. A line reads quantity, name, price and amount; the price keeps
    // its stored form, 12.50, while the amount drops trailing zeros, 12.5 and 3.
    QCOMPARE(receiptTexts(window).mid(receiptHeaderRows),
             (QStringList{u"1|Widget|12.50|12.5"_s, u"4|Nut|0.75|3"_s}));
    // Counts lines and not pieces, so four nuts make one row. The code is bound as a value, since
    // its apostrophe would break a statement it was pasted into.
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT COUNT(*) FROM tbltrans2 WHERE itemcode = ? AND transid = '1'"_s,
                        {u"N'1"_s})
                 .toInt(),
             1);
}

// Provides the QApplication that widgets need. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
