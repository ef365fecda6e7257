// A model of the register: long random runs of what a cashier does (lookups of good and bad
// codes, postings and merges, row picks, Delete, the line editor, payments short, exact and over,
// new items, new sales), driven through the real window over a fresh store. After every step the
// window, the receipt and the store are compared with a small model of what they must hold, and
// the running total must be the sum of the open sale's line totals, to the cent.
//
// One run uses a fixed seed, one a new seed each time; the new seed is printed, and
// KEL_MODEL_SEED=<seed> repeats that run.

#include "register/frmmain.h"
#include "support/localetexts.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/conversions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int headerRows = 8;
constexpr int stepsPerRun = 3000;
constexpr quint32 fixedSeed = 20260314;

const QDateTime fixedNow(QDate(2026, 3, 14), QTime(9, 26, 53));

// The register holds ten-thousandths in 64 bits; the model counts whole cents, in 128 bits so
// that it cannot wrap where the register must refuse.
__extension__ typedef __int128 Wide;
constexpr Wide maxCents = std::numeric_limits<qint64>::max() / 100;

QString centsText(qint64 cents)
{
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    return (cents < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

// A line total as the store shows a number: its general number text.
QString generalCents(qint64 cents)
{
    return conversions::generalNumberText(double(cents) / 100.0);
}

qint64 textCents(const QString& amount)
{
    return std::llround(conversions::numberValue(amount) * 100.0);
}

struct Item
{
    QString code;
    QString name;
    QString stored; // the price as the catalogue holds it
    qint64 cents;
};

struct Line
{
    int id;
    QString code;
    QString name;
    QString qty;
    QString price;
    QString total;
    qint64 cents;
};

enum class State { Design, Open, Closed };

// What the register must show and hold.
struct Model
{
    State state = State::Design;
    int transactions = 0;
    QString transid;
    QList<Line> lines;
    int nextLineId = 1;
    QSet<int> deleted;
    qsizetype linesOfEarlierSales = 0;
    qint64 running = 0;
    QString label = u"0"_s;
    QString code, name, price, qty, paid, change;
    // The code of the last lookup that found its item: the name and price shown are its.
    std::optional<QString> lookedUp;
    QString picked;
    std::optional<int> pickedLine;
    bool footer = false;
    QList<Item> catalogue;
    int newItems = 0;
    QList<MessageRecorder::Message> messages;
    std::optional<QString> focus;

    void expect(MessageBox::Icon icon, const QString& text) { messages.append({icon, text}); }
    void expectQuestion(const QString& text)
    {
        messages.append({MessageBox::Icon::Question, text, MessageBox::Button::No});
    }

    // The register writes the running total to its label as a plain number, and the label
    // formats itself only when its text changes: a text it shows already raises nothing and is
    // left as it stands. So a label that reads "0" (New Transaction after a sale paid at 0)
    // still reads "0" when a posting, a delete or the line editor leaves the total at 0.
    void writeTotal(qint64 cents)
    {
        running = cents;
        if (generalCents(cents) != label)
            label = centsText(cents);
    }

    // The line Delete and Edit act on: the line of the picked row while it is in the sale;
    // nothing once that line has been deleted; otherwise (a banner row, a line of an earlier
    // sale) the first line of the picked name.
    qsizetype pickedIndex() const
    {
        if (picked.isEmpty())
            return -1;
        if (pickedLine) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (lines[i].id == *pickedLine && lines[i].name == picked)
                    return i;
            }
            if (deleted.contains(*pickedLine))
                return -1;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].name == picked)
                return i;
        }
        return -1;
    }

    QStringList receipt() const
    {
        QStringList rows{u"|KEL System||"_s,
                         u"|Access and Orvik||"_s,
                         u"|"_s + localeText(u"14 Mar 2026"_s, u"14.03.26"_s) + u"||"_s,
                         u"|09:26:53||"_s,
                         u"|||"_s,
                         u"|||"_s,
                         u"|||"_s,
                         u"QTY|ITEM|PRICE|TOTAL"_s};
        for (const Line& line : lines)
            rows << QStringList{line.qty, line.name, line.price, line.total}.join(u'|');
        if (footer) {
            rows << u"|||"_s
                 << QString(27, u'-') + u'|' + QString(43, u'-') + u'|' + QString(10, u'-') + u'|' +
                        QString(11, u'-')
                 << u"|Total|"_s + label + u'|' << u"|Paid|"_s + paid + u'|'
                 << u"|Change|"_s + change + u'|';
        }
        return rows;
    }
};

const QStringList buttonNames{u"cmdnew"_s,  u"cmdadd"_s,     u"cmddelete"_s,
                              u"cmdedit"_s, u"cmdcompute"_s, u"cmdaddnew"_s};

QString expectedFlags(State state)
{
    return state == State::Open ? u"011111"_s : u"100001"_s;
}

struct RunFigures
{
    int steps = 0;
    int sales = 0;
    int postings = 0;
    int merges = 0;
    int deletes = 0;
    int edits = 0;
    int refusals = 0;
};

// The cashier: picks the next thing to do, does it through the window, tells the model what
// must follow, and compares.
class Cashier
{
public:
    Cashier(frmmain& window, StoreFixture& store, MessageRecorder& messages, quint32 seed)
        : m_window(window), m_store(store), m_messages(messages), m_random(seed), m_seed(seed)
    {
        m_model.catalogue = {
            {u"W1"_s, u"Widget"_s, u"12.50"_s, 1250},
            // A second item of the same name: lines are found again by name.
            {u"W2"_s, u"Widget"_s, u"5.25"_s, 525},
            {u"G1"_s, u"Gadget"_s, u"35"_s, 3500},
            {u"P1"_s, u"Pen"_s, u"1.2"_s, 120},
            {u"C1"_s, u"Candle"_s, u"0.99"_s, 99},
            {u"O'1"_s, u"Owl's mug"_s, u"7.5"_s, 750},
            {u"S1"_s, u"Stamp"_s, u"0.05"_s, 5},
            {u"B1"_s, u"Bag"_s, u"3.10"_s, 310},
        };
        for (const Item& item : std::as_const(m_model.catalogue))
            m_store.addItem(item.code, item.name, item.stored);
    }

    bool failed() const { return m_failed; }
    const RunFigures& figures() const { return m_figures; }

    bool step()
    {
        ++m_figures.steps;
        // The offscreen platform does not give the activation back to the register when a
        // modal window closes, as a desktop does.
        if (QApplication::activeWindow() != &m_window)
            QApplication::setActiveWindow(&m_window);
        m_model.focus.reset();
        m_messages.clear();
        const bool open = m_model.state == State::Open;
        // What a cashier does most in an open sale is ring items up; between sales, start one.
        const int weights[] = {
            open ? 20 : 8, // look up a good code
            4,             // look up a bad code
            open ? 14 : 2, // quantity and Enter
            open ? 5 : 1,  // quantity and Add Item
            8,             // pick a receipt row
            open ? 6 : 1,  // Delete Selected Item
            open ? 7 : 1,  // Edit Item
            open ? 6 : 1,  // Compute
            2,             // New Item
            open ? 1 : 12, // New Transaction
        };
        int total = 0;
        for (int weight : weights)
            total += weight;
        int pick = int(m_random.bounded(total));
        int action = 0;
        while (pick >= weights[action])
            pick -= weights[action++];
        switch (action) {
        case 0:
            lookup(true);
            break;
        case 1:
            lookup(false);
            break;
        case 2:
            post(true);
            break;
        case 3:
            post(false);
            break;
        case 4:
            pickRow();
            break;
        case 5:
            deleteLine();
            break;
        case 6:
            edit();
            break;
        case 7:
            compute();
            break;
        case 8:
            newItem();
            break;
        default:
            newTransaction();
            break;
        }
        if (!m_failed)
            verify();
        return !m_failed;
    }

private:
    frmmain& m_window;
    StoreFixture& m_store;
    MessageRecorder& m_messages;
    QRandomGenerator m_random;
    quint32 m_seed;
    Model m_model;
    RunFigures m_figures;
    std::deque<QString> m_log;
    bool m_failed = false;

    template <typename Control> Control* find(const QString& name) const
    {
        return control<Control>(&m_window, name);
    }
    QLineEdit* box(const QString& name) const { return find<QLineEdit>(name); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }

    template <typename T> T oneOf(std::initializer_list<T> choices)
    {
        return *(choices.begin() + m_random.bounded(int(choices.size())));
    }
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    void log(const QString& what)
    {
        m_log.push_back(u"step %1: %2"_s.arg(m_figures.steps).arg(what));
        if (m_log.size() > 8)
            m_log.pop_front();
    }

    bool expect(bool holds, const QString& what, const QString& actual, const QString& expected)
    {
        if (holds || m_failed)
            return holds;
        m_failed = true;
        QStringList history(m_log.begin(), m_log.end());
        QStringList lines;
        for (const Line& line : std::as_const(m_model.lines))
            lines << u"#%1 %2|%3|%4|%5"_s.arg(line.id).arg(line.code, line.name, line.qty,
                                                           line.total);
        history << u"sale %1 lines: %2; picked \"%3\" line #%4"_s.arg(
            m_model.transid, lines.join(u", "_s), m_model.picked,
            m_model.pickedLine ? QString::number(*m_model.pickedLine) : u"-"_s);
        const QString report =
            u"seed %1, %2\n   actual:   %3\n   expected: %4\n   last steps:\n     %5"_s.arg(m_seed)
                .arg(what, actual, expected, history.join(u"\n     "_s));
        QTest::qFail(qPrintable(report), __FILE__, __LINE__);
        return false;
    }
    bool same(const QString& actual, const QString& expected, const QString& what)
    {
        return expect(actual == expected, what, actual, expected);
    }
    bool same(const QStringList& actual, const QStringList& expected, const QString& what)
    {
        return expect(actual == expected, what, actual.join(u" / "_s), expected.join(u" / "_s));
    }

    void type(QLineEdit* into, const QString& text)
    {
        into->clear();
        QTest::keyClicks(into, text);
    }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    void clickRow(int index)
    {
        if (!expect(index < receiptRowCount(m_window), u"a receipt row to click"_s, u"none"_s,
                    QString::number(index)))
            return;
        ::clickRow(m_window, index);
    }

    // --- The cashier's actions ---

    void lookup(bool good)
    {
        const Item* item = nullptr;
        QString code;
        if (good) {
            item = &m_model.catalogue[m_random.bounded(int(m_model.catalogue.size()))];
            // Often an item the sale holds already, so that its line grows.
            if (!m_model.lines.isEmpty() && chance(35)) {
                const QString held =
                    m_model.lines[m_random.bounded(int(m_model.lines.size()))].code;
                for (const Item& candidate : std::as_const(m_model.catalogue)) {
                    if (candidate.code == held)
                        item = &candidate;
                }
            }
            code = item->code;
        } else {
            // Near misses: another case, a blank, a wildcard, a quote more, nothing at all.
            code = oneOf({u"X9"_s, u"w1"_s, u"W1 "_s, u" W1"_s, u"W%"_s, u"W_"_s, u"O'1'"_s,
                          u"O''1"_s, QString(), u"G1\\"_s});
        }
        log(u"look up \"%1\""_s.arg(code));
        type(box(u"txtitemcode"_s), code);
        QTest::keyClick(box(u"txtitemcode"_s), Qt::Key_Return);
        m_model.code = code;
        if (item) {
            m_model.name = item->name;
            m_model.price = centsText(item->cents);
            m_model.lookedUp = code;
            m_model.focus = u"txtqty"_s;
        } else {
            m_model.expect(MessageBox::Icon::Critical, u"Invalid item code"_s);
        }
    }

    void post(bool byEnter)
    {
        // Mostly plain quantities; now and then keys the box refuses, a zero, leading zeros,
        // nothing at all, or a quantity far beyond what the register can hold.
        QString typed;
        switch (m_random.bounded(12)) {
        case 0:
            typed = oneOf({u"1.5"_s, u"-2"_s, u"a3"_s, u"2 "_s, u"+4"_s});
            break;
        case 1:
            typed = oneOf({u"0"_s, u"007"_s, u"10"_s, u"25"_s});
            break;
        case 2:
            typed = chance(50) ? QString() : u"99999999999999999"_s;
            break;
        default:
            typed = QString::number(1 + m_random.bounded(9));
            break;
        }
        const bool retype = chance(85);
        log(u"%1quantity \"%2\", %3"_s.arg(retype ? QString() : u"keep the "_s, typed,
                                           byEnter ? u"Enter"_s : u"Add Item"_s));
        QLineEdit* qtyBox = box(u"txtqty"_s);
        // A quantity above the register's limit (999) is asked about; the cashier says Yes or No.
        const bool sayYes = chance(50);
        m_messages.answer(sayYes ? MessageBox::Button::Yes : MessageBox::Button::No);
        if (retype) {
            type(qtyBox, typed);
            QString digits;
            for (const QChar c : typed) {
                if (c.isDigit())
                    digits += c;
            }
            m_model.qty = digits;
        }
        if (byEnter)
            QTest::keyClick(qtyBox, Qt::Key_Return);
        else
            click(button(u"cmdadd"_s));

        // Outside an open sale the button is disabled and Enter is only discarded.
        if (m_model.state != State::Open)
            return;
        if (byEnter)
            m_model.focus = u"txtitemcode"_s;
        // A name and price are posted only under the code they were looked up by, not under a
        // code whose lookup failed after theirs.
        if (m_model.name.isEmpty() || m_model.code != m_model.lookedUp) {
            m_model.expect(MessageBox::Icon::Critical, u"Please choose a itemcode first"_s);
            m_model.focus = u"txtitemcode"_s;
            return;
        }
        if (m_model.qty.isEmpty()) {
            m_model.expect(MessageBox::Icon::Critical, u"Please enter quantity"_s);
            return;
        }
        const Wide quantity = m_model.qty.toLongLong();
        if (quantity > 999) {
            m_model.expectQuestion(u"Post %1 x %2?"_s.arg(m_model.qty, m_model.name));
            if (!sayYes) {
                // Said No: nothing posted, the quantity left selected in its box.
                m_model.focus = u"txtqty"_s;
                return;
            }
        }
        const Wide posted = quantity * textCents(m_model.price);
        const Wide running = m_model.running + posted;
        qsizetype merge = -1;
        for (qsizetype i = 0; i < m_model.lines.size(); ++i) {
            if (m_model.lines[i].code == m_model.code) {
                merge = i;
                break;
            }
        }
        const Wide lineTotal = posted + (merge >= 0 ? m_model.lines[merge].cents : 0);
        if (posted > maxCents || running > maxCents || lineTotal > maxCents) {
            m_model.expect(MessageBox::Icon::Critical,
                           u"The amount is too large for the register."_s);
            ++m_figures.refusals;
            return;
        }
        if (merge >= 0) {
            Line& line = m_model.lines[merge];
            line.qty = QString::number(line.qty.toLongLong() + qint64(quantity));
            line.cents = qint64(lineTotal);
            line.total = generalCents(line.cents);
            ++m_figures.merges;
        } else {
            m_model.lines.append({m_model.nextLineId++, m_model.code, m_model.name, m_model.qty,
                                  m_model.price, generalCents(qint64(posted)), qint64(posted)});
        }
        ++m_figures.postings;
        m_model.writeTotal(qint64(running));
        m_model.code.clear();
        m_model.name.clear();
        m_model.price.clear();
        m_model.qty.clear();
    }

    void pickRow()
    {
        const QStringList rows = m_model.receipt();
        // Mostly the lines of the sale, as a cashier correcting it does; now and then any row.
        const int lines = int(m_model.lines.size());
        const int index = lines > 0 && chance(75) ? headerRows + int(m_random.bounded(lines))
                                                  : int(m_random.bounded(int(rows.size())));
        log(u"pick receipt row %1"_s.arg(index));
        clickRow(index);
        m_model.picked = rows[index].section(u'|', 1, 1);
        const int line = index - headerRows;
        if (line >= 0 && line < m_model.lines.size())
            m_model.pickedLine = m_model.lines[line].id;
        else
            m_model.pickedLine.reset();
    }

    void deleteLine()
    {
        log(u"Delete Selected Item (picked \"%1\")"_s.arg(m_model.picked));
        click(button(u"cmddelete"_s));
        if (m_model.state != State::Open)
            return;
        const qsizetype index = m_model.pickedIndex();
        if (index < 0) {
            m_model.expect(MessageBox::Icon::Critical, u"Please choose a item first"_s);
            return;
        }
        m_model.expect(MessageBox::Icon::Information, u"Successfully deleted"_s);
        m_model.writeTotal(m_model.running - m_model.lines[index].cents);
        m_model.deleted.insert(m_model.lines[index].id);
        m_model.lines.removeAt(index);
        ++m_figures.deletes;
    }

    void edit()
    {
        // What the cashier does in the editor: a new quantity and Change, Cancel, the window's
        // close control after typing, Change with nothing typed, or a quantity far too large.
        const int plan = int(m_random.bounded(10));
        log(u"Edit Item (picked \"%1\"), plan %2"_s.arg(m_model.picked).arg(plan));
        const bool open = m_model.state == State::Open;
        const qsizetype index = open ? m_model.pickedIndex() : -1;
        const bool editorExpected = open && index >= 0;
        ModalScript script([&](QDialog* editor) {
            if (!expect(editorExpected, u"the line editor opened"_s, u"open"_s, u"not open"_s))
                return;
            inEditor(editor, m_model.lines[index], plan);
        });
        click(button(u"cmdedit"_s));
        if (!editorExpected) {
            if (open)
                m_model.expect(MessageBox::Icon::Critical, u"Please choose an item to edit"_s);
            return;
        }
        expect(script.ran(), u"the line editor did not open"_s, u"not open"_s, u"open"_s);
        expect(!script.leftOpen(), u"the line editor stayed open"_s, u"open"_s, u"closed"_s);
    }

    void inEditor(QDialog* editor, Line& line, int plan)
    {
        auto editorBox = [editor](const QString& name) { return control<QLineEdit>(editor, name); };
        same(editorBox(u"txtitemcode"_s)->text(), line.code, u"editor item code"_s);
        same(editorBox(u"txtitemname"_s)->text(), line.name, u"editor item name"_s);
        same(editorBox(u"txtoqty"_s)->text(), line.qty, u"editor current quantity"_s);
        same(editorBox(u"txtototal"_s)->text(),
             line.total.isEmpty() ? QString() : centsText(line.cents), u"editor current total"_s);
        same(editorBox(u"txtprice"_s)->text(), line.price, u"editor price"_s);
        same(editorBox(u"txtnqty"_s)->text(), QString(), u"editor new quantity"_s);
        same(editorBox(u"txtntotal"_s)->text(), QString(), u"editor new total"_s);
        auto change = [editor] {
            QTest::mouseClick(control<QPushButton>(editor, u"cmdchange"_s), Qt::LeftButton);
        };
        auto cancel = [editor] {
            QTest::mouseClick(control<QPushButton>(editor, u"cmdcancel"_s), Qt::LeftButton);
        };

        const QString quantityRefused =
            u"The new quantity must be a whole number greater than 0, such as 2."_s;
        // A refused change keeps the editor open; the cashier then gives up with Cancel.
        auto refused = [&](const QString& message) {
            m_model.expect(MessageBox::Icon::Critical, message);
            expect(editor->isVisible(), u"the editor stays open after a refused change"_s,
                   u"closed"_s, u"open"_s);
            ++m_figures.refusals;
            cancel();
        };
        if (plan <= 5) {
            const QString quantity = chance(10) ? u"0"_s + QString::number(m_random.bounded(10))
                                                : QString::number(m_random.bounded(30));
            QTest::keyClicks(editorBox(u"txtnqty"_s), quantity);
            const qint64 cents = quantity.toLongLong() * textCents(line.price);
            same(editorBox(u"txtntotal"_s)->text(), centsText(cents), u"editor new total"_s);
            change();
            if (quantity.toLongLong() == 0) {
                // A line of none is no line: refused, and the editor stays open.
                refused(quantityRefused);
            } else {
                m_model.expect(MessageBox::Icon::Information, u"Successfully changed"_s);
                m_model.writeTotal(m_model.running + cents - line.cents);
                line.qty = quantity;
                line.total = centsText(cents);
                line.cents = cents;
                ++m_figures.edits;
            }
        } else if (plan == 6) {
            cancel();
        } else if (plan == 7) {
            QTest::keyClicks(editorBox(u"txtnqty"_s), QString::number(1 + m_random.bounded(9)));
            editor->close();
        } else if (plan == 8) {
            // Nothing typed: no quantity, refused, and the editor stays open.
            change();
            refused(quantityRefused);
        } else {
            QTest::keyClicks(editorBox(u"txtnqty"_s), u"99999999999999999"_s);
            change();
            refused(u"The new total is too large for the register."_s);
        }
        expect(!editor->isVisible(), u"the editor closed"_s, u"open"_s, u"closed"_s);
    }

    void compute()
    {
        if (m_model.state != State::Open) {
            log(u"Compute (disabled)"_s);
            click(button(u"cmdcompute"_s));
            return;
        }
        // What is typed, what the box shows once the focus has left it, and what it is worth.
        QString typed;
        QString shown;
        qint64 worth = 0;
        const qint64 total = m_model.running;
        switch (m_random.bounded(8)) {
        case 0:
            break; // nothing typed
        case 1:
            worth = std::max<qint64>(0, total - 1 - m_random.bounded(500));
            typed = centsText(worth);
            break;
        case 2:
            // A whole number of the currency where the total is one, otherwise the total as shown.
            worth = total;
            typed = total % 100 == 0 ? QString::number(total / 100) : centsText(total);
            break;
        case 3:
            worth = total;
            typed = centsText(total);
            break;
        case 4:
            typed = u"abc"_s;
            shown = typed;
            break;
        case 5:
            worth = 500;
            typed = u"5 cash"_s;
            shown = typed;
            break;
        default:
            worth = total + m_random.bounded(10000);
            typed =
                worth % 100 == 0 && chance(50) ? QString::number(worth / 100) : centsText(worth);
            break;
        }
        if (shown.isEmpty() && !typed.isEmpty())
            shown = centsText(worth);
        log(u"Compute paying \"%1\" against %2"_s.arg(typed, m_model.label));
        QLineEdit* paid = box(u"txtpaid"_s);
        click(paid);
        type(paid, typed);
        click(button(u"cmdcompute"_s));
        m_model.paid = shown;
        if (typed.isEmpty()) {
            m_model.expect(MessageBox::Icon::Critical, u"Please entere a amount paid"_s);
            return;
        }
        if (shown == typed && (typed == u"abc"_s || typed == u"5 cash"_s)) {
            m_model.expect(MessageBox::Icon::Critical,
                           u"The amount paid must be a plain amount such as 20.00 or 20: digits, "
                           u"with a point and one or two decimals if it has any."_s);
            ++m_figures.refusals;
            return;
        }
        if (worth < total) {
            m_model.expect(MessageBox::Icon::Critical, u"Insufficient funds"_s);
            return;
        }
        // The change is the difference to the cent, in the amount format.
        m_model.change = centsText(worth - total);
        m_model.expect(MessageBox::Icon::Information, u"Transaction Successfull!"_s);
        m_model.footer = true;
        m_model.state = State::Closed;
        ++m_figures.sales;

        const QList<QVariantList> record =
            m_store.rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
                         {m_model.transid});
        const QString saved = record.size() == 1
                                  ? QStringList{record[0][0].toString(), record[0][1].toString(),
                                                record[0][2].toString()}
                                        .join(u'|')
                                  : u"%1 records"_s.arg(record.size());
        same(saved, QStringList{m_model.paid, m_model.change, m_model.label}.join(u'|'),
             u"the paid transaction record"_s);
    }

    void newItem()
    {
        const int plan = int(m_random.bounded(4));
        log(u"New Item, plan %1"_s.arg(plan));
        ModalScript script([&](QDialog* dialog) { inNewItemDialog(dialog, plan); });
        click(button(u"cmdaddnew"_s));
        expect(script.ran(), u"the new item dialog did not open"_s, u"not open"_s, u"open"_s);
        expect(!script.leftOpen(), u"the new item dialog stayed open"_s, u"open"_s, u"closed"_s);
    }

    void inNewItemDialog(QDialog* dialog, int plan)
    {
        auto dialogBox = [dialog](const QString& name) { return control<QLineEdit>(dialog, name); };
        auto add = [dialog] {
            QTest::mouseClick(control<QPushButton>(dialog, u"cmdadd"_s), Qt::LeftButton);
        };
        const qint64 cents = 1 + m_random.bounded(5000);
        Item item{u"N%1"_s.arg(++m_model.newItems),
                  oneOf({u"Widget"_s, u"Tea"_s, u"Soap"_s, u"Pen"_s}),
                  cents % 100 == 0 ? QString::number(cents / 100) : centsText(cents), cents};
        if (chance(30))
            item.code += oneOf({u"'s"_s, u"%"_s, u"_x"_s, u" "_s});
        if (plan == 1)
            item.code = m_model.catalogue[m_random.bounded(int(m_model.catalogue.size()))].code;
        QStringList texts{item.code, item.name, item.stored};
        if (plan == 2)
            texts[m_random.bounded(3)].clear();
        if (plan != 3) {
            QTest::keyClicks(dialogBox(u"txtitemcode"_s), texts[0]);
            QTest::keyClicks(dialogBox(u"txtitemname"_s), texts[1]);
            QTest::keyClicks(dialogBox(u"txtprice"_s), texts[2]);
            add();
            if (plan == 0) {
                m_model.expect(MessageBox::Icon::Information, u"Successfully added"_s);
                m_model.catalogue.append(item);
            } else if (plan == 1) {
                m_model.expect(MessageBox::Icon::Critical, u"Itemcode already exists"_s);
            } else {
                m_model.expect(MessageBox::Icon::Critical, u"Fill up all fields"_s);
            }
            const QStringList left{dialogBox(u"txtitemcode"_s)->text(),
                                   dialogBox(u"txtitemname"_s)->text(),
                                   dialogBox(u"txtprice"_s)->text()};
            same(left, plan == 2 ? texts : QStringList{QString(), QString(), QString()},
                 u"the new item dialog's boxes"_s);
        }
        QTest::mouseClick(control<QPushButton>(dialog, u"cmdcancel"_s), Qt::LeftButton);
        expect(!dialog->isVisible(), u"Cancel closes the new item dialog"_s, u"open"_s,
               u"closed"_s);
    }

    void newTransaction()
    {
        log(u"New Transaction"_s);
        click(button(u"cmdnew"_s));
        if (m_model.state == State::Open)
            return;
        m_model.transid = QString::number(++m_model.transactions);
        m_model.linesOfEarlierSales += m_model.lines.size();
        m_model.lines.clear();
        m_model.writeTotal(0);
        m_model.paid.clear();
        m_model.change.clear();
        m_model.code.clear();
        m_model.name.clear();
        m_model.price.clear();
        m_model.qty.clear();
        m_model.footer = false;
        m_model.state = State::Open;
        m_model.focus = u"txtitemcode"_s;
    }

    // --- Comparing ---

    void verify()
    {
        QStringList messages;
        for (const MessageRecorder::Message& message : m_messages.messages())
            messages << QString::fromLatin1(iconName(message.icon)) + u": "_s + message.text;
        QStringList expected;
        for (const MessageRecorder::Message& message : std::as_const(m_model.messages))
            expected << QString::fromLatin1(iconName(message.icon)) + u": "_s + message.text;
        same(messages, expected, u"the messages shown"_s);
        m_model.messages.clear();

        const QString label = find<QLabel>(u"lbltotal"_s)->text();
        same(label, m_model.label, u"the running total"_s);

        // The running total is the sum of the open sale's stored line totals, to the cent, and
        // every stored total is a whole number of cents.
        qint64 sum = 0;
        QStringList stored;
        for (const QVariantList& row :
             m_store.rows(u"SELECT itemcode, itemname, qty, price, total FROM tbltrans2"
                          u" WHERE transid = ? ORDER BY %1"_s.arg(StoreFixture::storeOrder()),
                          {m_model.transid})) {
            const double total = conversions::numberOfValue(row[4]);
            const qint64 cents = std::llround(total * 100.0);
            expect(std::abs(total * 100.0 - double(cents)) < 1e-6, u"a line total in whole cents"_s,
                   conversions::textOfValue(row[4]).value_or(u"(none)"_s), centsText(cents));
            sum += cents;
            QStringList cells;
            for (const QVariant& cell : row)
                cells << conversions::textOfValue(cell).value_or(u"(none)"_s);
            stored << cells.join(u'|');
        }
        expect(textCents(label) == sum, u"the running total is the sum of the sale's lines"_s,
               label, centsText(sum));
        QStringList modelLines;
        for (const Line& line : std::as_const(m_model.lines))
            modelLines << QStringList{line.code, line.name, line.qty, line.price, line.total}.join(
                u'|');
        same(stored, modelLines, u"the sale's lines in the store"_s);
        same(QString::number(m_store.value(u"SELECT COUNT(*) FROM tbltrans2"_s).toLongLong()),
             QString::number(m_model.linesOfEarlierSales + m_model.lines.size()),
             u"sale lines in the store"_s);
        same(QString::number(m_store.value(u"SELECT COUNT(*) FROM tbltrans"_s).toLongLong()),
             QString::number(m_model.transactions), u"transaction records in the store"_s);
        same(QString::number(m_store.value(u"SELECT COUNT(*) FROM tblitem"_s).toLongLong()),
             QString::number(m_model.catalogue.size()), u"items in the catalogue"_s);

        same(receiptTexts(m_window), m_model.receipt(), u"the receipt"_s);

        const QStringList boxes{u"txttransid"_s, u"txtitemcode"_s, u"txtitemname"_s, u"txtprice"_s,
                                u"txtqty"_s,     u"txtpaid"_s,     u"txtchange"_s};
        QStringList shown;
        for (const QString& name : boxes)
            shown << box(name)->text();
        same(shown,
             QStringList{m_model.transid, m_model.code, m_model.name, m_model.price, m_model.qty,
                         m_model.paid, m_model.change},
             u"the register's boxes"_s);

        QString flags;
        for (const QString& name : buttonNames)
            flags += button(name)->isEnabled() ? u'1' : u'0';
        same(flags, expectedFlags(m_model.state), u"the enabled buttons"_s);
        same(m_window.pickedItemName(), m_model.picked, u"the picked item name"_s);

        if (m_model.focus) {
            const QWidget* focused = QApplication::focusWidget();
            same(focused ? focused->objectName() : u"(none)"_s, *m_model.focus, u"the focus"_s);
        }
    }
};

void clickLastRow(frmmain& window)
{
    clickRow(window, receiptRowCount(window) - 1);
}

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void randomSales_data();
    void randomSales();
    void deletedPickStaysDeleted_data();
    void deletedPickStaysDeleted();

private:
    quint32 m_randomSeed = 0;
    RunFigures m_total;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestModel::initTestCase()
{
    bool given = false;
    m_randomSeed = qEnvironmentVariable("KEL_MODEL_SEED").toUInt(&given);
    if (!given)
        m_randomSeed = QRandomGenerator::global()->generate();
    qInfo("random seed: %u (KEL_MODEL_SEED=%u repeats this run)", m_randomSeed, m_randomSeed);
}

void TestModel::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->setNow(fixedNow);
}

void TestModel::cleanup()
{
    m_fixture->close();
    m_fixture.reset();
}

void TestModel::cleanupTestCase()
{
    const QString folder = qEnvironmentVariable("KEL_SUMMARY_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(u"test_model.txt"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    const QString figures =
        u"model steps: %1\nmodel sales paid: %2\nmodel postings: %3 (%4 merges)\n"
        u"model deletes: %5\nmodel editor changes: %6\nmodel refused amounts: %7\n"
        u"model seeds: %8 and %9\n"_s.arg(m_total.steps)
            .arg(m_total.sales)
            .arg(m_total.postings)
            .arg(m_total.merges)
            .arg(m_total.deletes)
            .arg(m_total.edits)
            .arg(m_total.refusals)
            .arg(fixedSeed)
            .arg(m_randomSeed);
    file.write(figures.toUtf8());
}

void TestModel::randomSales_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("fixed seed") << fixedSeed;
    QTest::newRow("random seed") << m_randomSeed;
}

void TestModel::randomSales()
{
    QFETCH(quint32, seed);
    StoreFixture& store = m_fixture->store();
    frmmain& window = m_fixture->openRegister();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    {
        Cashier cashier(window, store, m_fixture->messages(), seed);
        // The runs must reach every part of a sale, or the figures prove little. A random seed
        // may reach one part rarely in the usual number of steps: such a run goes on, up to
        // twice as long, until it has.
        const auto reachedEveryPart = [](const RunFigures& figures) {
            return figures.sales > 50 && figures.merges > 20 && figures.deletes > 20 &&
                   figures.edits > 20;
        };
        for (int i = 0; i < 2 * stepsPerRun; ++i) {
            if (i >= stepsPerRun && reachedEveryPart(cashier.figures()))
                break;
            if (!cashier.step())
                break;
        }
        const RunFigures& figures = cashier.figures();
        m_total.steps += figures.steps;
        m_total.sales += figures.sales;
        m_total.postings += figures.postings;
        m_total.merges += figures.merges;
        m_total.deletes += figures.deletes;
        m_total.edits += figures.edits;
        m_total.refusals += figures.refusals;
        if (cashier.failed())
            return;
        qInfo("seed %u: %d steps, %d sales paid, %d postings (%d merges), %d deletes, %d editor"
              " changes",
              seed, figures.steps, figures.sales, figures.postings, figures.merges, figures.deletes,
              figures.edits);
        QVERIFY(figures.sales > 50);
        QVERIFY(figures.merges > 20);
        QVERIFY(figures.deletes > 20);
        QVERIFY(figures.edits > 20);
    }
    // The store file's own check of its pages and indexes.
    if (!StoreFixture::onServer()) {
        const QVariant integrity = store.value(u"PRAGMA integrity_check"_s);
        QCOMPARE(integrity.toString(), u"ok"_s);
    }
}

void TestModel::deletedPickStaysDeleted_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("delete") << u"cmddelete"_s << u"Please choose a item first"_s;
    QTest::newRow("edit") << u"cmdedit"_s << u"Please choose an item to edit"_s;
}

// Found by the random runs: the store gives the place of its last line to the next line it adds,
// and the pick of a deleted line followed it there, so Delete removed a line nobody had picked.
void TestModel::deletedPickStaysDeleted()
{
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    StoreFixture& store = m_fixture->store();
    QVERIFY(store.addItem(u"W1"_s, u"Widget"_s, u"12.50"_s));
    QVERIFY(store.addItem(u"W2"_s, u"Widget"_s, u"5.25"_s));
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = m_fixture->openRegister(WindowFixture::Wait::Exposed);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(control<QPushButton>(&window, u"cmdnew"_s), Qt::LeftButton);
    ringUp(window, u"W2"_s, u"1"_s);
    ringUp(window, u"W1"_s, u"1"_s);
    const QString placeOfW1 =
        u"SELECT %1 FROM tbltrans2 WHERE itemcode = 'W1'"_s.arg(StoreFixture::storeOrder());
    const QVariant place = store.value(placeOfW1);
    clickLastRow(window);
    QTest::mouseClick(control<QPushButton>(&window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{u"Successfully deleted"_s});
    ringUp(window, u"W1"_s, u"2"_s);
    // In a store file the new line of the same name has taken the deleted line's place; the
    // server never gives a place twice, and the pick must stay deleted all the same.
    if (!StoreFixture::onServer())
        QCOMPARE(store.value(placeOfW1), place);
    messages.clear();

    bool editorOpened = false;
    ModalScript editor([&editorOpened](QDialog* dialog) {
        editorOpened = true;
        dialog->reject();
    });
    QTest::mouseClick(control<QPushButton>(&window, button), Qt::LeftButton);
    QVERIFY(!editorOpened);
    QCOMPARE(messages.only(), refusal);
    QCOMPARE(control<QLabel>(&window, u"lbltotal"_s)->text(), u"30.25"_s);
    QStringList lines;
    for (const QVariantList& row : store.rows(
             u"SELECT itemcode, qty FROM tbltrans2 ORDER BY %1"_s.arg(StoreFixture::storeOrder())))
        lines << row.value(0).toString() + u' ' + row.value(1).toString();
    QCOMPARE(lines, (QStringList{u"W2 1"_s, u"W1 2"_s}));
}

QTEST_MAIN(TestModel)
#include "test_model.moc"
