// A till of its own on a shared store: opens the register on the store in a folder and, for
// every "go" line on its standard input, runs one sale through the real window: New Transaction,
// one item, payment. test_tills starts several of these and says "go" to all of them at once.
//
//   till_child FOLDER ITEMCODE FLUSH_MS
//
// Every flush to the disk takes FLUSH_MS milliseconds longer, as on a slow disk, so that commits
// take their time and the tills' steps overlap as they would at a shop.
//
// It writes "ready" once its window is up, then for each sale "sale NUMBER PAID" (the number the
// window showed and the amount paid, as saved), and ends at the end of its input.
//
// Exit codes: 2 usage, 3 no register window, 4 the register refused an action it should have
// taken (the reason is on stdout as "fail ...").

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "support/diskfaults.h"
#include "toolkit/messagebox.h"
#include "core/programfolder.h"

#include <QApplication>
#include <QLineEdit>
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

    int sales = 0;
    for (std::string line; std::getline(std::cin, line);) {
        if (line != "go")
            continue;
        ++sales;
        QTest::mouseClick(find<QPushButton>(*window, u"cmdnew"_s), Qt::LeftButton);
        if (window->controlState() != frmmain::ControlState::TransactionOpen)
            refuse(u"New Transaction opened no sale"_s);
        const QString number = find<QLineEdit>(*window, u"txttransid"_s)->text();

        QTest::keyClicks(itemcodeBox, itemcode);
        QTest::keyClick(itemcodeBox, Qt::Key_Return);
        QTest::keyClicks(qty, u"1"_s);
        QTest::keyClick(qty, Qt::Key_Return);

        // An amount no other sale pays, so that a payment saved into another sale shows.
        paid->clear();
        QTest::keyClicks(paid, u"%1.%2"_s.arg(sales + 1).arg(itemcode.right(2)));
        lastMessage.clear();
        QTest::mouseClick(find<QPushButton>(*window, u"cmdcompute"_s), Qt::LeftButton);
        if (lastMessage != u"Transaction Successfull!"_s)
            refuse(u"payment of sale "_s + number + u": "_s + lastMessage);
        say(u"sale %1 %2"_s.arg(number, paid->text()));
        QCoreApplication::processEvents();
    }
    return 0;
}
