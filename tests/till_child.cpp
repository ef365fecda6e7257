// A till of its own on a shared store: opens the register on the store in a folder and runs
// the real window as its standard input says, a line per step:
//
//   till_child FOLDER ITEMCODE FLUSH_MS
//
//   go              one whole sale: New Transaction, one item, payment; "sale NUMBER PAID" (the
//                   number the window showed and the amount paid, as saved). test_tills says
//                   "go" to several of these at once.
//   open            New Transaction; "open NUMBER"
//   post            one more of the item into the open sale; "posted NUMBER TOTAL" (the running
//                   total the window shows)
//   pay AMOUNT      the payment; "paid NUMBER CHANGE" (the change the window shows)
//   close COUNTED   Takings > Close the day... with the cash counted; "z NUMBER" once the window
//                   says the day is closed and its backup written
//   refund NUMBER   one of the first line of sale NUMBER (paid at any till) taken back, by the
//                   register's sales on its store as a refund does it; "refunded NUMBER REFUND"
//                   (the refund's own number), or "refused NUMBER above" when the store says
//                   that line may no longer be refunded (another till took it back first).
//                   test_tills says it to two tills at once.
//   park            Sale > Park sale on the open sale; "parked NUMBER"
//   recall NUMBER   the parked sale NUMBER recalled by the register's sales on its store, as the
//                   Recall list does it; "recalled NUMBER TOTAL" (the running total it hands
//                   back), or "refused NUMBER recalled" when the store says another till recalled
//                   it first. test_tills says it to two tills at once.
//
// Every flush to the disk takes FLUSH_MS milliseconds longer, as on a slow disk, so that commits
// take their time and the tills' steps overlap as they would at a shop.
//
// It writes "ready" once its window is up, then a line for each step, and ends at the end of its
// input.
//
// Exit codes: 2 usage, 3 no register window, 4 the register refused an action it should have
// taken or showed an error (the reason is on stdout as "fail ...").

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "support/diskfaults.h"
#include "support/windows.h"
#include "toolkit/messagebox.h"
#include "values/programfolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

[[noreturn]] void refuse(const QString& why)
{
    say(u"fail "_s + why);
    std::_Exit(4);
}

template <typename Control> Control* find(const frmmain& window, const QString& name)
{
    auto* found = window.findChild<Control*>(name);
    if (!found)
        refuse(u"no control "_s + name);
    return found;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4)
        return 2;
    ProgramFolder::setPathForTesting(args.at(1));
    const QString itemcode = args.at(2);
    DiskFaults::install();
    DiskFaults::setFlushDelay(std::chrono::milliseconds(args.at(3).toInt()));

    QString lastMessage;
    MessageBox::setPresenter([&lastMessage](QWidget*, MessageBox::Icon icon, const QString& text) {
        if (icon == MessageBox::Icon::Critical)
            refuse(u"message: "_s + QString(text).replace(u'\n', u' '));
        lastMessage = text;
    });

    // The cashier of this script means what it does: asked to confirm, it says Yes.
    MessageBox::setQuestioner([](QWidget*, const QString&, MessageBox::Button) { return true; });

    const auto shown = modmain::Main();
    if (!shown) {
        say(u"fail no window: "_s + lastMessage);
        return 3;
    }
    const frmmain* window = &shown->form();
    auto* itemcodeBox = find<QLineEdit>(*window, u"txtitemcode"_s);
    auto* qty = find<QLineEdit>(*window, u"txtqty"_s);
    auto* paid = find<QLineEdit>(*window, u"txtpaid"_s);
    say(u"ready"_s);

    auto* transid = find<QLineEdit>(*window, u"txttransid"_s);
    auto enterItem = [&] {
        QTest::keyClicks(itemcodeBox, itemcode);
        QTest::keyClick(itemcodeBox, Qt::Key_Return);
        QTest::keyClicks(qty, u"1"_s);
        QTest::keyClick(qty, Qt::Key_Return);
    };
    auto pay = [&](const QString& amount) {
        paid->clear();
        QTest::keyClicks(paid, amount);
        lastMessage.clear();
        QTest::mouseClick(find<QPushButton>(*window, u"cmdcompute"_s), Qt::LeftButton);
        if (lastMessage != u"Transaction Successfull!"_s)
            refuse(u"payment of sale "_s + transid->text() + u": "_s + lastMessage);
    };

    int sales = 0;
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        const QString step = words.value(0);
        if (step == u"go"_s) {
            ++sales;
            QTest::mouseClick(find<QPushButton>(*window, u"cmdnew"_s), Qt::LeftButton);
            if (window->controlState() != frmmain::ControlState::TransactionOpen)
                refuse(u"New Transaction opened no sale"_s);
            const QString number = transid->text();
            enterItem();
            // An amount no other sale pays, so that a payment saved into another sale shows.
            pay(u"%1.%2"_s.arg(sales + 1).arg(itemcode.right(2)));
            say(u"sale %1 %2"_s.arg(number, paid->text()));
        } else if (step == u"open"_s) {
            QTest::mouseClick(find<QPushButton>(*window, u"cmdnew"_s), Qt::LeftButton);
            if (window->controlState() != frmmain::ControlState::TransactionOpen)
                refuse(u"New Transaction opened no sale"_s);
            say(u"open "_s + transid->text());
        } else if (step == u"post"_s) {
            enterItem();
            say(u"posted %1 %2"_s.arg(transid->text(),
                                      find<QLabel>(*window, u"lbltotal"_s)->text()));
        } else if (step == u"pay"_s) {
            const QString number = transid->text();
            pay(words.value(1));
            say(u"paid %1 %2"_s.arg(number, find<QLineEdit>(*window, u"txtchange"_s)->text()));
        } else if (step == u"refund"_s) {
            const QString original = words.value(1);
            const sale::Register& shop = window->saleRegister();
            // What the cashier sees before picking: read outside the write lock, so two tills
            // may both see the line as still to refund; the refund reads it again under the lock.
            const auto refundable = shop.refundableSale(original);
            if (!refundable)
                refuse(u"refund of sale "_s + original + u": "_s + refundable.refusal().message);
            if (refundable->lines.isEmpty())
                refuse(u"sale "_s + original + u" has no line to refund"_s);
            const auto refunded = shop.refund(
                Tenders::Rules{}, {original, {{refundable->lines.first().place, u"1"_s}}});
            if (refunded)
                say(u"refunded %1 %2"_s.arg(original, refunded->transid));
            else if (refunded.refusal().reason == sale::Refusal::Reason::AboveRefundable)
                say(u"refused %1 above"_s.arg(original));
            else
                refuse(u"refund of sale "_s + original + u": "_s + refunded.refusal().message);
        } else if (step == u"park"_s) {
            const QString number = transid->text();
            find<QAction>(*window, u"parkAction"_s)->trigger();
            if (window->controlState() == frmmain::ControlState::TransactionOpen)
                refuse(u"park of sale "_s + number + u": "_s + lastMessage);
            say(u"parked "_s + number);
        } else if (step == u"recall"_s) {
            const QString number = words.value(1);
            const auto recalled = window->saleRegister().recallSale(number);
            if (recalled)
                say(u"recalled %1 %2"_s.arg(number, recalled->total));
            else if (recalled.refusal().message.endsWith(u"was recalled at another till."_s))
                say(u"refused %1 recalled"_s.arg(number));
            else
                refuse(u"recall of sale "_s + number + u": "_s + recalled.refusal().message);
        } else if (step == u"close"_s) {
            QString report;
            whenModalOpens([&](QDialog* dialog) {
                auto* counted = dialog->findChild<QLineEdit*>(u"countedBox"_s);
                auto* close = dialog->findChild<QPushButton*>(u"closeDayButton"_s);
                if (!counted || !close)
                    refuse(u"the Z report window has no cash counted or close"_s);
                QTest::keyClicks(counted, words.value(1));
                lastMessage.clear();
                QTest::mouseClick(close, Qt::LeftButton);
                report = dialog->findChild<QPlainTextEdit*>(u"reportText"_s)->toPlainText();
                dialog->accept();
            });
            find<QAction>(*window, u"closeDayAction"_s)->trigger();
            if (!lastMessage.startsWith(u"The day is closed with Z report "_s) ||
                !report.startsWith(u"Z report "_s))
                refuse(u"close: "_s + lastMessage);
            say(u"z "_s + report.section(u'\n', 0, 0).mid(9));
        }
        QCoreApplication::processEvents();
    }
    return 0;
}
