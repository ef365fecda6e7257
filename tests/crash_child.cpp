// A cashier that never stops: opens the register on the store in a folder and runs a random
// sale sequence through the real window until it is killed. Between sales it also takes money
// as the register's sales do beyond the window's cash payment, on the register's own store
// connection: a sale paid in part by card and the rest in cash, and refunds of lines of sales
// paid before. Before each action it writes "try ..." to stdout, and once the action is finished
// "ok ..." with the same words (a refund adds its own number); test_crash reads these lines to
// know which actions the register had saved when it died.
//
//   crash_child FOLDER SEED
//
// Exit codes: 2 usage, 3 no register window, 4 the register refused an action it should have
// taken (the message is on stdout as "fail ...").

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "support/registerdriver.h"
#include "support/windows.h"
#include "toolkit/messagebox.h"
#include "values/conversions.h"
#include "values/programfolder.h"
#include "values/tenders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <map>
#include <random>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The catalogue test_crash puts in the store: code, name.
const std::pair<QString, QString> catalogue[] = {
    {u"101"_s, u"Bread"_s}, {u"102"_s, u"Milk"_s},   {u"103"_s, u"Butter"_s},
    {u"104"_s, u"Eggs"_s},  {u"105"_s, u"Apples"_s}, {u"106"_s, u"Coffee"_s},
    {u"107"_s, u"Tea"_s},   {u"108"_s, u"Cocoa"_s},
};

// One line, written whole, so that a kill can never leave half of it in the pipe.
void say(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(STDOUT_FILENO, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0)
            std::_Exit(5);
        done += n;
    }
}

class Cashier
{
public:
    Cashier(frmmain& window, quint32 seed) : m_window(window), m_random(seed)
    {
        // A register killed in the middle of a sale opens it again at its start: the cashier
        // goes on with it, its lines as the receipt shows them.
        if (m_window.controlState() != frmmain::ControlState::TransactionOpen)
            return;
        m_transid = find<QLineEdit>(u"txttransid"_s)->text();
        for (const QString& row : saleLines(m_window)) {
            const QStringList cells = row.split(u'|');
            for (const auto& [itemcode, itemname] : catalogue) {
                if (itemname == cells.value(1))
                    m_lines[itemcode] = cells.value(0).toInt();
            }
        }
        say(u"reopened "_s + m_transid);
    }

    void step()
    {
        if (m_window.controlState() != frmmain::ControlState::TransactionOpen) {
            const int roll = pick(100);
            if (roll < 35 && refund())
                return;
            if (roll >= 35 && roll < 70) {
                splitSale();
                return;
            }
            newTransaction();
            return;
        }
        const int roll = pick(100);
        if (m_lines.empty() || roll < 50)
            addItem();
        else if (roll < 62)
            deleteLine();
        else if (roll < 74)
            editLine();
        else if (roll < 88)
            addItem();
        else
            pay();
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    template <typename Control> Control* find(const QString& name) const
    {
        return m_window.findChild<Control*>(name);
    }

    void expectState(frmmain::ControlState state, const QString& what)
    {
        if (m_window.controlState() != state)
            refuse(what + u": the window is in the wrong state"_s);
    }

    [[noreturn]] static void refuse(const QString& why)
    {
        say(u"fail "_s + why);
        std::_Exit(4);
    }

    void newTransaction()
    {
        say(u"try new"_s);
        QTest::mouseClick(find<QPushButton>(u"cmdnew"_s), Qt::LeftButton);
        expectState(frmmain::ControlState::TransactionOpen, u"new"_s);
        m_transid = find<QLineEdit>(u"txttransid"_s)->text();
        m_lines.clear();
        say(u"ok new "_s + m_transid);
    }

    void addItem()
    {
        const auto& [code, name] = catalogue[pick(int(std::size(catalogue)))];
        const QString quantity = QString::number(1 + pick(9));
        const QString words = u"add %1 %2 %3"_s.arg(m_transid, code, quantity);
        auto* itemcode = find<QLineEdit>(u"txtitemcode"_s);
        auto* qty = find<QLineEdit>(u"txtqty"_s);
        QTest::keyClicks(itemcode, code);
        QTest::keyClick(itemcode, Qt::Key_Return);
        if (find<QLineEdit>(u"txtitemname"_s)->text() != name)
            refuse(u"lookup of "_s + code);
        say(u"try "_s + words);
        QTest::keyClicks(qty, quantity);
        QTest::keyClick(qty, Qt::Key_Return);
        if (!qty->text().isEmpty() || !itemcode->text().isEmpty())
            refuse(words + u": the boxes were not cleared"_s);
        m_lines[code] += quantity.toInt();
        say(u"ok "_s + words);
    }

    // Clicks the receipt row of a random line of the sale; gives back its code.
    QString clickLine()
    {
        auto it = m_lines.begin();
        std::advance(it, pick(int(m_lines.size())));
        const QString code = it->first;
        QString name;
        for (const auto& [itemcode, itemname] : catalogue) {
            if (itemcode == code)
                name = itemname;
        }
        const QList<sale::ReceiptRow>& rows = receiptRows(m_window);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].cells[1] != name)
                continue;
            clickRow(m_window, i);
            return code;
        }
        refuse(u"no receipt row for "_s + code);
    }

    void deleteLine()
    {
        const QString code = clickLine();
        const QString words = u"del %1 %2"_s.arg(m_transid, code);
        say(u"try "_s + words);
        QTest::mouseClick(find<QPushButton>(u"cmddelete"_s), Qt::LeftButton);
        if (m_lastMessage != u"Successfully deleted"_s)
            refuse(words + u": "_s + m_lastMessage);
        m_lines.erase(code);
        say(u"ok "_s + words);
    }

    void editLine()
    {
        const QString code = clickLine();
        const QString quantity = QString::number(1 + pick(9));
        const QString words = u"edit %1 %2 %3"_s.arg(m_transid, code, quantity);
        bool opened = false;
        whenModalOpens([&opened, quantity](QDialog* editor) {
            opened = true;
            QTest::keyClicks(editor->findChild<QLineEdit*>(u"txtnqty"_s), quantity);
            QTest::mouseClick(editor->findChild<QPushButton*>(u"cmdchange"_s), Qt::LeftButton);
            if (editor->isVisible())
                editor->reject();
        });
        say(u"try "_s + words);
        QTest::mouseClick(find<QPushButton>(u"cmdedit"_s), Qt::LeftButton);
        if (!opened || m_lastMessage != u"Successfully changed"_s)
            refuse(words + u": "_s + m_lastMessage);
        m_lines[code] = quantity.toInt();
        say(u"ok "_s + words);
    }

    void pay()
    {
        const QString total = find<QLabel>(u"lbltotal"_s)->text();
        // Exact payment or a little over, as the cashier types it.
        const int overCents = pick(3) == 0 ? 0 : pick(2000);
        const qint64 cents = qRound64(total.toDouble() * 100) + overCents;
        const QString paid = u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
        const QString words = u"pay %1 %2"_s.arg(m_transid, paid);
        auto* box = find<QLineEdit>(u"txtpaid"_s);
        box->clear();
        QTest::keyClicks(box, paid);
        say(u"try "_s + words);
        QTest::mouseClick(find<QPushButton>(u"cmdcompute"_s), Qt::LeftButton);
        if (m_lastMessage != u"Transaction Successfull!"_s)
            refuse(words + u": "_s + m_lastMessage);
        expectState(frmmain::ControlState::TransactionClosed, words);
        say(u"ok "_s + words);
    }

    [[nodiscard]] static QString amountOf(qint64 cents)
    {
        return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
    }

    // A sale rung up and paid between the window's sales, by the register's sales on its store:
    // opened, one or two items posted, then paid in part by card and the rest (if any) in cash,
    // the card and the cash in one payment. Each step is an action of its own: a kill between
    // them leaves the sale open, which the window opens again at the next start.
    void splitSale()
    {
        const sale::Register& shop = m_window.saleRegister();
        say(u"try new"_s);
        const auto opened = shop.openSale();
        if (!opened)
            refuse(u"new beside the window: "_s + opened.refusal().message);
        const QString transid = opened.value();
        say(u"ok new "_s + transid);
        QString running = u"0"_s;
        std::map<QString, int> posted;
        for (int line = 0, lines = 1 + pick(2); line < lines; ++line) {
            const auto& [code, name] = catalogue[pick(int(std::size(catalogue)))];
            if (posted.count(code))
                continue;
            const QString quantity = QString::number(1 + pick(9));
            const auto item = shop.lookUp(code);
            if (!item || item->name != name)
                refuse(u"lookup of "_s + code + u" beside the window"_s);
            const QString words = u"add %1 %2 %3"_s.arg(transid, code, quantity);
            say(u"try "_s + words);
            // At the price as the window shows it, so that the window's own posting of the
            // item, should it go on with the sale, joins this line.
            const auto total = shop.post({transid, code, code, item->name, quantity,
                                          conversions::amountFormat(item->price), running});
            if (!total)
                refuse(words + u": "_s + total.refusal().message);
            running = total.value();
            posted[code] = quantity.toInt();
            say(u"ok "_s + words);
        }
        const qint64 due = qRound64(running.toDouble() * 100);
        // By card a part of it, or all of it; the rest in cash, exactly or a little over.
        const qint64 card = pick(4) == 0 ? due : 1 + pick(int(std::max<qint64>(1, due - 1)));
        const qint64 cash = card >= due ? 0 : due - card + (pick(2) == 0 ? 0 : pick(1000));
        const QString words = u"split %1 %2 %3"_s.arg(transid, amountOf(card), amountOf(cash));
        say(u"try "_s + words);
        const auto paid = shop.pay({transid,
                                    cash > 0 ? amountOf(cash) : QString(),
                                    running,
                                    {{Tenders::cardId.toString(), amountOf(card)}}});
        if (!paid)
            refuse(words + u": "_s + paid.refusal().message);
        say(u"ok "_s + words);
    }

    // Takes back a part of a sale paid before (at a random number up to the last the window
    // opened): one or two of its lines, each some of what may still be refunded. False when that
    // number is no sale to refund or nothing of it is left to take back.
    bool refund()
    {
        const qint64 last = m_transid.toLongLong();
        if (last < 1)
            return false;
        const QString original = QString::number(1 + pick(int(std::min<qint64>(last, 1000))));
        const sale::Register& shop = m_window.saleRegister();
        const auto refundable = shop.refundableSale(original);
        if (!refundable)
            return false;
        sale::RefundRequest request{original, {}};
        QStringList picks;
        for (const sale::RefundableLine& line : refundable->lines) {
            if (line.refundable() < 1 || request.lines.size() == 2 || pick(2) == 0)
                continue;
            const QString quantity = QString::number(1 + pick(int(line.refundable())));
            request.lines.append({line.place, quantity});
            picks << line.itemcode + u':' + quantity;
        }
        if (request.lines.isEmpty())
            return false;
        const QString words = u"refund %1 %2"_s.arg(original, picks.join(u','));
        say(u"try "_s + words);
        const auto refunded = shop.refund(Tenders::Rules{}, request);
        if (!refunded)
            refuse(words + u": "_s + refunded.refusal().message);
        say(u"ok "_s + words + u' ' + refunded->transid);
        return true;
    }

public:
    QString m_lastMessage;

private:
    frmmain& m_window;
    std::mt19937 m_random;
    QString m_transid;
    std::map<QString, int> m_lines;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return 2;
    ProgramFolder::setPathForTesting(args.at(1));
    const quint32 seed = args.at(2).toUInt();

    QString lastMessage;
    Cashier* cashier = nullptr;
    MessageBox::setPresenter([&](QWidget*, MessageBox::Icon icon, const QString& text) {
        // On a sound store every action of the script is one the register takes.
        if (icon == MessageBox::Icon::Critical) {
            say(u"fail message: "_s + text);
            std::_Exit(4);
        }
        if (cashier)
            cashier->m_lastMessage = text;
        lastMessage = text;
    });

    const auto window = modmain::Main();
    if (!window) {
        say(u"fail no window: "_s + lastMessage);
        return 3;
    }
    Cashier sales(window->form(), seed);
    cashier = &sales;
    say(u"ready"_s);
    for (;;) {
        sales.m_lastMessage.clear();
        sales.step();
        QCoreApplication::processEvents();
    }
}
