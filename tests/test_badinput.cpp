// Hostile input in every box the cashier can type in: on the register (item code, quantity,
// amount paid), in the line editor (new quantity, new total, price) and in the new item dialog
// (all three boxes). Nothing may crash, the store must stay sound and change only where the
// action says, and a compared text must select exactly the records that hold it: no trimming,
// no folding of case or of composed characters, no wildcards.
//
// Most inputs are typed key by key, as the cashier would. A few are put into the box as a whole
// with setText: the 10,000-character text (typing it key by key takes too long under the
// sanitizers) and the characters a keyboard cannot type into a line box (control characters,
// line breaks, NUL, direction marks, a lone surrogate), which reach a box only by pasting.

#include "register/frmmain.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/testparts.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/conversions.h"
#include "values/plainamount.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int headerRows = 8;

struct Input
{
    const char* name;
    QString text;
    bool typed;
};

QString tenThousand()
{
    // Letters, digits, quotes, wildcards, a backslash, accents, CJK and an emoji, over and over.
    const QString piece = u"Ab3'%_\\ \u00e9\u6f22\U0001F600\""_s;
    QString text;
    while (text.size() < 10'000)
        text += piece;
    text.truncate(10'000);
    if (text.back().isHighSurrogate())
        text.back() = u'x';
    return text;
}

const QList<Input>& inputs()
{
    static const QList<Input> all{
        {"10,000 characters", tenThousand(), false},
        {"emoji", u"\U0001F600\U0001F6D2 \u20ac5 \U0001F4B6"_s, true},
        {"non-Latin",
         u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u041a\u0438\u0440 \u4e2d\u6587 \ud55c\uad6d\uc5b4"_s,
         true},
        {"right-to-left", u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 123"_s, true},
        {"direction override", u"\u202eabc\u202c\u200f"_s, false},
        {"combining marks", u"Cafe\u0301 A\u030a"_s, true},
        {"precomposed", u"Caf\u00e9 \u00c5"_s, true},
        {"apostrophe", u"O'Brien"_s, true},
        {"quotes", u"'\"''\"\""_s, true},
        {"injection", u"' OR '1'='1"_s, true},
        {"statement", u"x'); DROP TABLE tblitem; --"_s, true},
        {"percent", u"50%"_s, true},
        {"underscore", u"W_1"_s, true},
        {"backslash", u"C:\\new\\table"_s, true},
        {"control characters", u"a\tb\u0001c\u007f\u001b"_s, false},
        {"line breaks", u"a\nb\r\nc"_s, false},
        {"NUL inside", u"ab"_s + QChar(u'\0') + u"cd"_s, false},
        {"lone surrogate", QString(QChar(0xd800)) + u"z"_s, false},
        {"blanks only", u"   "_s, true},
        {"huge number", u"1e308"_s, true},
        {"beyond a double", u"1e309"_s, true},
        {"not a number", u"NaN"_s, true},
        {"comma decimal", u"1,50"_s, true},
        {"Arabic-Indic digits", u"\u0661\u0662\u0663"_s, true},
        {"hexadecimal", u"0x1A"_s, true},
    };
    return all;
}

void addRows(const QStringList& boxes)
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    for (const QString& box : boxes) {
        for (const Input& input : inputs())
            QTest::addRow("%s: %s", qPrintable(box), input.name)
                << box << input.text << input.typed;
    }
}

// Types a text key by key, one key per character as a keyboard or an input method delivers it
// (QTest::keyClicks knows Latin-1 only). A character with no key of its own comes as a key
// event that carries just its text.
void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString character = text.mid(i, length);
        const char16_t code = character[0].unicode();
        const Qt::Key key = length == 1 && code > 0x20 && code < 0x7f
                                ? QTest::asciiToKey(char(code))
                                : (code == u' ' ? Qt::Key_Space : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, widget, key, character, Qt::NoModifier);
        i += length - 1;
    }
}

void enter(QLineEdit* box, const QString& text, bool typed)
{
    box->clear();
    if (typed)
        typeText(box, text);
    else
        box->setText(text);
}

// Texts a careless comparison would take for the text: another case, blanks around it, the
// other normal form, one character less, a match of its wildcards, its quotes escaped.
QStringList nearMisses(const QString& text)
{
    const QStringList candidates{
        text.toUpper(), text.toLower(), text + u' ', u' ' + text,
        text.normalized(QString::NormalizationForm_C),
        text.normalized(QString::NormalizationForm_D), text.left(text.size() - 1),
        // what a wildcard in the text would match, or a quote escaped twice
        QString(text).replace(u'%', u"x%x"_s).replace(u'_', u'y'),
        QString(text).replace(u"'"_s, u"''"_s)};
    QStringList misses;
    // Half of a surrogate pair, and the whole character it could be joined into.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && !text[i + 1].isLowSurrogate()) {
            QString joined = text;
            joined[i + 1] = QChar(char16_t(0xdc00 | (text[i + 1].unicode() & 0x3ff)));
            misses << joined;
        }
    }
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && candidate != text && !misses.contains(candidate))
            misses << candidate;
    }
    return misses;
}

// The text as the store holds it: half of a surrogate pair, which has no form in the store's
// UTF-8, is kept as the replacement character.
QString stored(QString text)
{
    // The server's text holds no NUL: one goes there as the replacement character.
    if (StoreFixture::onServer())
        text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Every record of the store, byte for byte: "table|place|type:hex|...".
QStringList snapshot(StoreFixture& store)
{
    const std::pair<const char*, QStringList> tables[] = {
        {"tblitem", {u"itemcode"_s, u"itemname"_s, u"price"_s}},
        {"tbltrans", {u"transid"_s, u"paid"_s, u"\"Change\""_s, u"totalamount"_s}},
        {"tbltrans2",
         {u"transid"_s, u"itemcode"_s, u"itemname"_s, u"qty"_s, u"price"_s, u"total"_s}},
    };
    QStringList records;
    for (const auto& [table, columns] : tables) {
        QStringList cells;
        for (const QString& column : columns)
            cells << StoreFixture::bytesOf(column);
        const QString sql = u"SELECT %1, %2 FROM %3 ORDER BY %1"_s.arg(
            StoreFixture::storeOrder(), cells.join(u", "_s), QString::fromLatin1(table));
        for (const QVariantList& row : store.rows(sql)) {
            QStringList texts{QString::fromLatin1(table)};
            for (const QVariant& value : row)
                texts << value.toString();
            records << texts.join(u'|');
        }
    }
    return records;
}

// What an action changed: the records it removed or altered (as they were) and the records it
// added or altered (as they are now).
struct Changes
{
    QStringList gone;
    QStringList added;
};

Changes changes(const QStringList& before, const QStringList& after)
{
    const QSet<QString> was(before.cbegin(), before.cend());
    const QSet<QString> now(after.cbegin(), after.cend());
    Changes result;
    for (const QString& record : before) {
        if (!now.contains(record))
            result.gone << record;
    }
    for (const QString& record : after) {
        if (!was.contains(record))
            result.added << record;
    }
    return result;
}

QStringList tables(const QStringList& records)
{
    QStringList names;
    for (const QString& record : records)
        names << record.section(u'|', 0, 0);
    return names;
}

qint64 cents(double value)
{
    return std::llround(value * 100.0);
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemCode_data();
    void itemCode();
    void quantity_data();
    void quantity();
    void amountPaid_data();
    void amountPaid();
    void lineEditor_data();
    void lineEditor();
    void newItem_data();
    void newItem();

private:
    std::unique_ptr<WindowFixture> m_fixture;

    frmmain& openRegister() { return m_fixture->openRegister(); }
    QLineEdit* box(const QString& name) const
    {
        return control<QLineEdit>(&m_fixture->form(), name);
    }
    QPushButton* button(const QString& name) const
    {
        return control<QPushButton>(&m_fixture->form(), name);
    }
    QString runningTotal() const
    {
        return control<QLabel>(&m_fixture->form(), u"lbltotal"_s)->text();
    }
    void lookUp(const QString& code);
    void ringUp(const QString& code, const QString& quantity);
    void clickRow(int index);
    // The running total is the sum of the open sale's line totals, to the cent.
    void checkRunningTotal();
    void checkIntegrity();
    void addItem(const QString& code, const QString& name, const QString& price);
};

void TestBadInput::init()
{
    KEL_IN_THIS_PART();
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->store().addItem(u"W1"_s, u"Widget"_s, u"12.50"_s));
    QVERIFY(m_fixture->store().addItem(u"G1"_s, u"Gadget"_s, u"35.00"_s));
}

void TestBadInput::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->close();
    m_fixture.reset();
}

void TestBadInput::lookUp(const QString& code)
{
    box(u"txtitemcode"_s)->setText(code);
    QTest::keyClick(box(u"txtitemcode"_s), Qt::Key_Return);
}

void TestBadInput::ringUp(const QString& code, const QString& quantity)
{
    lookUp(code);
    enter(box(u"txtqty"_s), quantity, true);
    QTest::keyClick(box(u"txtqty"_s), Qt::Key_Return);
}

void TestBadInput::clickRow(int index)
{
    ::clickRow(m_fixture->form(), index);
}

void TestBadInput::checkRunningTotal()
{
    qint64 sum = 0;
    for (const QVariantList& row : m_fixture->store().rows(
             u"SELECT total FROM tbltrans2 WHERE transid = ?"_s, {box(u"txttransid"_s)->text()}))
        sum += cents(conversions::numberOfValue(row[0]));
    QCOMPARE(cents(conversions::numberValue(runningTotal())), sum);
}

void TestBadInput::addItem(const QString& code, const QString& name, const QString& price)
{
    // Through the register's own store layer, as the new item dialog saves an item.
    RecordSet items(m_fixture->db());
    QVERIFY(!items.open(selections::newRecords(schema::table::tblitem)).isValid());
    items.addNew();
    items.setField(schema::column::itemcode, code);
    items.setField(schema::column::itemname, name);
    items.setField(schema::column::price, price);
    QVERIFY(!items.update().isValid());
}

void TestBadInput::checkIntegrity()
{
    // The store file's own check of its pages and indexes.
    if (!StoreFixture::onServer())
        QCOMPARE(m_fixture->store().value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

void TestBadInput::itemCode_data()
{
    addRows({u"txtitemcode"_s});
}

void TestBadInput::itemCode()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    // The catalogue holds the text itself and every near miss of it, each under its own name.
    addItem(text, u"Exact item"_s, u"2.5"_s);
    const QStringList misses = nearMisses(text);
    for (qsizetype i = 0; i < misses.size(); ++i)
        addItem(misses[i], u"Near miss %1"_s.arg(i), u"1.00"_s);
    openRegister();
    QTest::mouseClick(button(u"cmdnew"_s), Qt::LeftButton);
    const QStringList before = snapshot(m_fixture->store());

    enter(box(u"txtitemcode"_s), text, typed);
    QCOMPARE(box(u"txtitemcode"_s)->text(), text);
    QTest::keyClick(box(u"txtitemcode"_s), Qt::Key_Return);
    QCOMPARE(m_fixture->messages().texts(), QStringList());
    QCOMPARE(box(u"txtitemname"_s)->text(), u"Exact item"_s);
    QCOMPARE(box(u"txtprice"_s)->text(), u"2.50"_s);
    for (qsizetype i = 0; i < misses.size(); ++i) {
        lookUp(misses[i]);
        QCOMPARE(box(u"txtitemname"_s)->text(), u"Near miss %1"_s.arg(i));
    }
    lookUp(u"x"_s + text);
    QCOMPARE(m_fixture->messages().only(), u"Invalid item code"_s);
    QCOMPARE(snapshot(m_fixture->store()), before);

    // Posted, the line carries the code exactly as typed.
    m_fixture->messages().clear();
    enter(box(u"txtitemcode"_s), text, typed);
    QTest::keyClick(box(u"txtitemcode"_s), Qt::Key_Return);
    enter(box(u"txtqty"_s), u"2"_s, true);
    QTest::keyClick(box(u"txtqty"_s), Qt::Key_Return);
    QCOMPARE(m_fixture->messages().texts(), QStringList());
    const Changes changed = changes(before, snapshot(m_fixture->store()));
    QCOMPARE(changed.gone, QStringList());
    QCOMPARE(tables(changed.added), QStringList{u"tbltrans2"_s});
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT COUNT(*) FROM tbltrans2 WHERE itemcode = ? AND itemname = ?"
                        u" AND qty = '2' AND total = ?"_s,
                        {stored(text), u"Exact item"_s, 5})
                 .toInt(),
             1);
    QCOMPARE(runningTotal(), u"5.00"_s);
    checkRunningTotal();
    checkIntegrity();
}

void TestBadInput::quantity_data()
{
    addRows({u"txtqty"_s});
}

void TestBadInput::quantity()
{
    QFETCH(QString, text);
    // The quantity box takes typed digits only, so every input is typed here, the long one too.
    openRegister();
    QTest::mouseClick(button(u"cmdnew"_s), Qt::LeftButton);
    lookUp(u"W1"_s);
    const QStringList before = snapshot(m_fixture->store());

    // A carriage return typed is the Enter key itself (Ctrl+M), so it is left out.
    enter(box(u"txtqty"_s), QString(text).remove(u'\r'), true);
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    QCOMPARE(box(u"txtqty"_s)->text(), digits);
    // A quantity above the limit is asked about; said Yes to, it is posted if it can be.
    m_fixture->messages().answer(MessageBox::Button::Yes);
    QTest::keyClick(box(u"txtqty"_s), Qt::Key_Return);
    const QStringList asked = conversions::numberValue(digits) > 999
                                  ? QStringList{u"Post %1 x Widget?"_s.arg(digits)}
                                  : QStringList();
    QCOMPARE(m_fixture->messages().questions(), asked);
    const QStringList told = m_fixture->messages().texts().mid(asked.size());

    const Changes changed = changes(before, snapshot(m_fixture->store()));
    const double posted = conversions::numberValue(digits) * 12.5;
    if (digits.isEmpty()) {
        QCOMPARE(told, QStringList{u"Please enter quantity"_s});
        QCOMPARE(changed.added, QStringList());
    } else if (!conversions::Currency::fromDouble(posted)) {
        QCOMPARE(told, QStringList{u"The amount is too large for the register."_s});
        QCOMPARE(changed.added, QStringList());
        QCOMPARE(runningTotal(), u"0"_s);
    } else {
        QCOMPARE(told, QStringList());
        QCOMPARE(tables(changed.added), QStringList{u"tbltrans2"_s});
        QCOMPARE(m_fixture->store().value(u"SELECT qty FROM tbltrans2"_s).toString(), digits);
    }
    QCOMPARE(changed.gone, QStringList());
    checkRunningTotal();
    checkIntegrity();
}

void TestBadInput::amountPaid_data()
{
    addRows({u"txtpaid"_s});
}

void TestBadInput::amountPaid()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    // A sale without lines: its total is zero, so any amount of 0 or more closes it.
    openRegister();
    QTest::mouseClick(button(u"cmdnew"_s), Qt::LeftButton);
    const QString transid = box(u"txttransid"_s)->text();
    const QStringList before = snapshot(m_fixture->store());

    QTest::mouseClick(box(u"txtpaid"_s), Qt::LeftButton);
    enter(box(u"txtpaid"_s), text, typed);
    QCOMPARE(box(u"txtpaid"_s)->text(), text);
    QTest::mouseClick(button(u"cmdcompute"_s), Qt::LeftButton);

    // The box is put into the amount format when the focus leaves it; a text that is no plain
    // amount stays as it was, and is refused with the text selected.
    const bool plain = isPlainAmount(text);
    const QString shown = box(u"txtpaid"_s)->text();
    QCOMPARE(shown, plain ? conversions::amountFormat(text) : text);
    const Changes changed = changes(before, snapshot(m_fixture->store()));
    if (!plain) {
        QVERIFY(m_fixture->messages().only().startsWith(u"The amount paid "_s));
        QCOMPARE(changed.added, QStringList());
        QCOMPARE(changed.gone, QStringList());
        QCOMPARE(QApplication::focusWidget(), box(u"txtpaid"_s));
        QCOMPARE(box(u"txtpaid"_s)->selectedText(), text);
    } else {
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        // Only the sale's own record changed, and it holds the amount paid exactly as shown.
        QCOMPARE(tables(changed.gone), QStringList{u"tbltrans"_s});
        QCOMPARE(tables(changed.added), QStringList{u"tbltrans"_s});
        QCOMPARE(m_fixture->store()
                     .value(u"SELECT COUNT(*) FROM tbltrans WHERE transid = ? AND paid = ?"
                            u" AND totalamount = '0'"_s,
                            {transid, stored(shown)})
                     .toInt(),
                 1);
        QCOMPARE(box(u"txtchange"_s)->text(), shown);
    }
    checkIntegrity();
}

void TestBadInput::lineEditor_data()
{
    addRows({u"txtnqty"_s, u"txtntotal"_s, u"txtprice"_s});
}

void TestBadInput::lineEditor()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    openRegister();
    QTest::mouseClick(button(u"cmdnew"_s), Qt::LeftButton);
    ringUp(u"W1"_s, u"2"_s);
    ringUp(u"G1"_s, u"1"_s);
    QCOMPARE(runningTotal(), u"60.00"_s);
    clickRow(headerRows);
    QCOMPARE(m_fixture->form().pickedItemName(), u"Widget"_s);
    const QStringList before = snapshot(m_fixture->store());
    m_fixture->messages().clear();

    QString newQuantity;
    QString newTotal;
    bool stayedOpen = false;
    ModalScript script([&](QDialog* editor) {
        auto* target = control<QLineEdit>(editor, box);
        // A new total is typed over the one a good quantity works out.
        if (box == u"txtntotal"_s)
            QTest::keyClicks(control<QLineEdit>(editor, u"txtnqty"_s), u"2"_s);
        enter(target, text, typed);
        if (box == u"txtprice"_s) {
            // The price only counts through the new total that a typed quantity works out.
            QCOMPARE(target->text(), text);
            QTest::keyClicks(control<QLineEdit>(editor, u"txtnqty"_s), u"3"_s);
        } else if (box == u"txtnqty"_s) {
            QCOMPARE(target->text(), text);
        }
        newQuantity = control<QLineEdit>(editor, u"txtnqty"_s)->text();
        newTotal = control<QLineEdit>(editor, u"txtntotal"_s)->text();
        QTest::mouseClick(control<QPushButton>(editor, u"cmdchange"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible();
        if (stayedOpen)
            editor->reject();
    });
    QTest::mouseClick(button(u"cmdedit"_s), Qt::LeftButton);
    QVERIFY(script.ran());

    const Changes changed = changes(before, snapshot(m_fixture->store()));
    // No hostile text is a quantity or a plain amount: the quantity and the total typed are
    // refused; a price only makes a total, which is saved when the line can take it.
    const bool refusedExpected = box != u"txtprice"_s || !isPlainAmount(newTotal);
    if (refusedExpected) {
        const QStringList refusals{
            u"The new quantity must be a whole number greater than 0, such as 2."_s,
            u"The new total must be a plain amount such as 25.00 or 25: digits, with a point and "
            u"one or two decimals if it has any."_s,
            u"The new total is too large for the register."_s,
            u"The amount is too large for the register."_s};
        QVERIFY2(refusals.contains(m_fixture->messages().only()),
                 qPrintable(m_fixture->messages().only()));
        if (box == u"txtnqty"_s)
            QCOMPARE(m_fixture->messages().only(), refusals.first());
        QVERIFY(stayedOpen);
        QCOMPARE(changed.added, QStringList());
        QCOMPARE(changed.gone, QStringList());
        QCOMPARE(runningTotal(), u"60.00"_s);
    } else {
        QCOMPARE(m_fixture->messages().only(), u"Successfully changed"_s);
        QVERIFY(!stayedOpen);
        // Only the Widget line changed, and only its quantity and total, to the texts shown.
        QCOMPARE(tables(changed.gone), QStringList{u"tbltrans2"_s});
        QCOMPARE(tables(changed.added), QStringList{u"tbltrans2"_s});
        const QList<QVariantList> line = m_fixture->store().rows(
            u"SELECT itemcode, itemname, price, qty, total FROM tbltrans2 WHERE itemcode = 'W1'"_s);
        QCOMPARE(line.size(), 1);
        QCOMPARE(line[0][0].toString(), u"W1"_s);
        QCOMPARE(line[0][1].toString(), u"Widget"_s);
        QCOMPARE(line[0][2].toString(), u"12.50"_s);
        QCOMPARE(line[0][3].toString(), u"3"_s);
        QCOMPARE(line[0][4].toString(), newTotal);
    }
    checkRunningTotal();
    checkIntegrity();
}

void TestBadInput::newItem_data()
{
    addRows({u"txtitemcode"_s, u"txtitemname"_s, u"txtprice"_s});
}

void TestBadInput::newItem()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    const bool inCode = box == u"txtitemcode"_s;
    const bool inName = box == u"txtitemname"_s;
    const QString code = inCode ? text : u"NEW1"_s;
    const QString name = inName ? text : u"New thing"_s;
    const bool inPrice = box == u"txtprice"_s;
    const QString price = inPrice ? text : u"4.20"_s;
    // Near misses of the text as codes, or as the name of another item.
    const QStringList misses = nearMisses(text);
    for (qsizetype i = 0; i < misses.size(); ++i) {
        addItem(inCode ? misses[i] : u"M%1"_s.arg(i), inName ? misses[i] : u"Near miss %1"_s.arg(i),
                u"1.00"_s);
    }
    openRegister();
    const QStringList before = snapshot(m_fixture->store());

    ModalScript script([&](QDialog* dialog) {
        for (const auto& [boxName, value] :
             {std::pair{u"txtitemcode"_s, code}, std::pair{u"txtitemname"_s, name},
              std::pair{u"txtprice"_s, price}}) {
            enter(control<QLineEdit>(dialog, boxName), value, boxName == box ? typed : false);
            QCOMPARE(control<QLineEdit>(dialog, boxName)->text(), value);
        }
        QTest::mouseClick(control<QPushButton>(dialog, u"cmdadd"_s), Qt::LeftButton);
        // A refused price keeps every box; an added item empties them.
        for (const auto& [boxName, value] :
             {std::pair{u"txtitemcode"_s, code}, std::pair{u"txtitemname"_s, name},
              std::pair{u"txtprice"_s, price}})
            QCOMPARE(control<QLineEdit>(dialog, boxName)->text(), inPrice ? value : QString());
        QTest::mouseClick(control<QPushButton>(dialog, u"cmdcancel"_s), Qt::LeftButton);
    });
    QTest::mouseClick(button(u"cmdaddnew"_s), Qt::LeftButton);
    QVERIFY(script.ran());
    // Not one of the hostile texts is a plain amount: as a price each is refused, and nothing
    // reaches the store.
    if (inPrice) {
        QCOMPARE(m_fixture->messages().only(),
                 u"The price must be a plain amount such as 12.50 or 12: digits, with a point and "
                 u"one or two decimals if it has any."_s);
        QCOMPARE(snapshot(m_fixture->store()), before);
        checkIntegrity();
        return;
    }
    QCOMPARE(m_fixture->messages().only(), u"Successfully added"_s);
    const Changes changed = changes(before, snapshot(m_fixture->store()));
    QCOMPARE(changed.gone, QStringList());
    QCOMPARE(tables(changed.added), QStringList{u"tblitem"_s});
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT COUNT(*) FROM tblitem WHERE itemcode = ? AND itemname = ?"
                        u" AND price = ?"_s,
                        {stored(code), stored(name), stored(price)})
                 .toInt(),
             1);

    // The new item is found by exactly its code, and every near miss finds its own record.
    QTest::mouseClick(button(u"cmdnew"_s), Qt::LeftButton);
    m_fixture->messages().clear();
    lookUp(code);
    QCOMPARE(m_fixture->messages().texts(), QStringList());
    QCOMPARE(this->box(u"txtitemname"_s)->text(), stored(name));
    QCOMPARE(this->box(u"txtprice"_s)->text(), conversions::amountFormat(stored(price)));
    if (inCode) {
        for (qsizetype i = 0; i < misses.size(); ++i) {
            lookUp(misses[i]);
            QCOMPARE(this->box(u"txtitemname"_s)->text(), u"Near miss %1"_s.arg(i));
        }
        lookUp(code + u'x');
        QCOMPARE(m_fixture->messages().only(), u"Invalid item code"_s);
        m_fixture->messages().clear();
    }

    // Sold beside an item whose name is a near miss, and deleted by its row: only its own line
    // goes.
    ringUp(code, u"1"_s);
    if (!misses.isEmpty())
        ringUp(inCode ? misses[0] : u"M0"_s, u"1"_s);
    QCOMPARE(m_fixture->messages().texts(), QStringList());
    checkRunningTotal();
    clickRow(headerRows);
    QCOMPARE(m_fixture->form().pickedItemName(), stored(name));
    QTest::mouseClick(button(u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().only(), u"Successfully deleted"_s);
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT COUNT(*) FROM tbltrans2 WHERE itemcode = ?"_s, {stored(code)})
                 .toInt(),
             0);
    QCOMPARE(receiptRowCount(m_fixture->form()), headerRows + (misses.isEmpty() ? 0 : 1));
    QCOMPARE(m_fixture->store().value(u"SELECT COUNT(*) FROM tbltrans2"_s).toInt(),
             misses.isEmpty() ? 0 : 1);
    checkRunningTotal();
    checkIntegrity();
}

QTEST_MAIN(TestBadInput)
#include "test_badinput.moc"
