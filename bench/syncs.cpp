// kel-bench-syncs: counts the flushes to the disk that a paid sale of 5 lines costs in the real
// register window on a store file: on the window's thread, and on every thread of the program
// (the log's move into the store file included), beside the targets, as PASS or MISSED.
//
//   LD_PRELOAD=libkelsynccount.so kel-bench-syncs --work=FOLDER [--sales=N] [--json=FILE]
//
// It makes a new store in FOLDER/kel.mdb with a small catalogue, opens the register on it and
// rings up N sales (40 by default, enough for the log to start over twice), each opened with New
// Transaction, five lines added with Add Item and paid with Compute, driven by key presses and
// clicks on the named controls. After each sale it waits until the register has moved the log into
// the store file, so the figures of a sale include its move and the first commit of the next sale
// pays for any reset of the log. The first sale is left out of the judgement: the log is new then.
// Each target is judged on the worst sale, and the mean and the number of sales over a target are
// printed beside it. The flushes are counted by the preloaded libkelsynccount (bench/synccount.c),
// which also counts the bytes written. With --json the figures are written to FILE as well, for
// kel-bench-report.

#include "benchwindows.h"
#include "synccount.h"

#include "sale/logmove.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/sql.h"
#include "toolkit/messagebox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int linesPerSale = 5;
// The commits of a paid sale of 5 lines: New Transaction, one per line, and Compute.
constexpr long windowTarget = linesPerSale + 2;
// Those commits and one move of the log into the store file, which flushes the log and the file.
constexpr long allThreadsTarget = windowTarget + 2;

[[noreturn]] void die(const QString& message)
{
    std::fprintf(stderr, "kel-bench-syncs: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(3);
}

struct Counts
{
    long syncsWindow = 0;
    long syncsAll = 0;
    long bytesWindow = 0;
    long bytesAll = 0;

    Counts operator-(const Counts& before) const
    {
        return {syncsWindow - before.syncsWindow, syncsAll - before.syncsAll,
                bytesWindow - before.bytesWindow, bytesAll - before.bytesAll};
    }
};

using ReadCounts = void (*)(long*, long*, long*, long*);

Counts counts()
{
    static const auto read =
        reinterpret_cast<ReadCounts>(dlsym(RTLD_DEFAULT, "kel_synccount_read"));
    if (!read)
        die(u"no flush counter: run with LD_PRELOAD=libkelsynccount.so"_s);
    Counts now;
    read(&now.syncsWindow, &now.syncsAll, &now.bytesWindow, &now.bytesAll);
    return now;
}

void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
}

template <typename Control> Control* find(QWidget& window, const QString& name)
{
    auto* control = window.findChild<Control*>(name);
    if (!control)
        die(u"the register has no control "_s + name);
    return control;
}

void makeStore(const QString& path)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    if (QFile empty(path); !empty.open(QIODevice::WriteOnly))
        die(u"cannot make the file "_s + path);
    if (const QSqlError error = StoreConnection::create(StoreLocation::file(path)); error.isValid())
        die(u"cannot make the store %1: %2"_s.arg(path, error.text()));
    const QString name = u"kel-bench-syncs-fill"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (!db.open())
            die(u"cannot open the new store: "_s + db.lastError().text());
        QSqlQuery insert(db);
        insert.prepare(
            sql::insertRecord(schema::table::tblitem, schema::columnsOf(schema::table::tblitem)));
        for (int i = 1; i <= linesPerSale; ++i) {
            insert.addBindValue(u"I%1"_s.arg(i));
            insert.addBindValue(u"Item %1"_s.arg(i));
            insert.addBindValue(u"%1.25"_s.arg(i));
            if (!insert.exec())
                die(u"cannot fill the new store: "_s + insert.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString work;
    QString json;
    int sales = 40;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--work="_s))
            work = arg.mid(7);
        else if (arg.startsWith(u"--sales="_s))
            sales = std::max(2, arg.mid(8).toInt());
        else if (arg.startsWith(u"--json="_s))
            json = arg.mid(7);
        else
            die(u"usage: kel-bench-syncs --work=FOLDER [--sales=N] [--json=FILE]"_s);
    }
    if (work.isEmpty())
        die(u"usage: kel-bench-syncs --work=FOLDER [--sales=N] [--json=FILE]"_s);
    counts();
    QDir().mkpath(work);
    const QString path = QDir(work).absoluteFilePath(u"kel.mdb"_s);
    makeStore(path);

    bool allPass = false;
    {
        QSqlDatabase store = StoreConnection::get();
        if (const QSqlError error = StoreConnection::open(store, StoreLocation::file(path));
            error.isValid())
            die(u"the register cannot open %1: %2"_s.arg(path, error.text()));
        MessageBox::setPresenter([](QWidget*, MessageBox::Icon icon, const QString& text) {
            if (icon == MessageBox::Icon::Critical)
                die(u"the register reported an error: "_s + text);
        });
        {
            const auto registerWindow = benchwindows::registerWindow(store);
            frmmain& window = *registerWindow;
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                die(u"the register window was never shown"_s);
            auto* code = find<QLineEdit>(window, u"txtitemcode"_s);
            auto* qty = find<QLineEdit>(window, u"txtqty"_s);
            auto* paid = find<QLineEdit>(window, u"txtpaid"_s);
            auto* name = find<QLineEdit>(window, u"txtitemname"_s);
            const sale::LogMove* logMove = &window.saleRegister().logMove();

            std::printf("%-6s %14s %12s %14s %12s\n", "sale", "syncs window", "syncs all",
                        "bytes window", "bytes all");
            long worstWindow = 0;
            long worstAll = 0;
            long sumAll = 0;
            long sumWindow = 0;
            long sumBytesAll = 0;
            int missedSales = 0;
            for (int sale = 1; sale <= sales; ++sale) {
                const Counts before = counts();
                QTest::mouseClick(find<QPushButton>(window, u"cmdnew"_s), Qt::LeftButton);
                settle();
                if (window.controlState() != frmmain::ControlState::TransactionOpen)
                    die(u"New Transaction did not open a sale"_s);
                for (int line = 1; line <= linesPerSale; ++line) {
                    code->clear();
                    QTest::keyClicks(code, u"I%1"_s.arg(line));
                    QTest::keyClick(code, Qt::Key_Return);
                    if (name->text().isEmpty())
                        die(u"the lookup of I%1 found no item"_s.arg(line));
                    qty->clear();
                    QTest::keyClicks(qty, u"1"_s);
                    QTest::mouseClick(find<QPushButton>(window, u"cmdadd"_s), Qt::LeftButton);
                    settle();
                }
                paid->clear();
                QTest::keyClicks(paid, u"1000"_s);
                QTest::mouseClick(find<QPushButton>(window, u"cmdcompute"_s), Qt::LeftButton);
                settle();
                if (window.controlState() != frmmain::ControlState::TransactionClosed)
                    die(u"Compute did not close the sale"_s);
                // The log's move belongs to the sale: it is waited for before the next one.
                const QDeadlineTimer deadline(10000);
                while (logMove->pending() && !deadline.hasExpired())
                    QTest::qWait(5);
                if (logMove->pending())
                    die(u"the log was not moved into the store file within 10 s"_s);
                const Counts sale_ = counts() - before;
                std::printf("%-6d %14ld %12ld %14ld %12ld\n", sale, sale_.syncsWindow,
                            sale_.syncsAll, sale_.bytesWindow, sale_.bytesAll);
                if (sale == 1)
                    continue;
                worstWindow = std::max(worstWindow, sale_.syncsWindow);
                worstAll = std::max(worstAll, sale_.syncsAll);
                sumAll += sale_.syncsAll;
                sumWindow += sale_.syncsWindow;
                sumBytesAll += sale_.bytesAll;
                if (sale_.syncsWindow > windowTarget || sale_.syncsAll > allThreadsTarget)
                    ++missedSales;
            }
            // Judged on the worst sale: a flush that only some sales pay is paid all the same.
            const bool windowPass = worstWindow <= windowTarget;
            const bool allThreadsPass = worstAll <= allThreadsTarget;
            allPass = windowPass && allThreadsPass;
            std::printf(
                "syncs of a paid 5-line sale on the window's thread: worst %ld, target %ld: "
                "%s\n",
                worstWindow, windowTarget, windowPass ? "PASS" : "MISSED");
            std::printf("syncs of a paid 5-line sale on all threads: worst %ld, mean %.2f, target "
                        "at most %ld: %s\n",
                        worstAll, double(sumAll) / (sales - 1), allThreadsTarget,
                        allThreadsPass ? "PASS" : "MISSED");
            std::printf("sales over a target: %d of %d (the first sale, on a new log, left out)\n",
                        missedSales, sales - 1);
            if (!json.isEmpty()) {
                const double judged = sales - 1;
                const QJsonObject figures{{u"platform"_s, QGuiApplication::platformName()},
                                          {u"sales"_s, sales - 1},
                                          {u"lines_per_sale"_s, linesPerSale},
                                          {u"worst_window"_s, double(worstWindow)},
                                          {u"mean_window"_s, double(sumWindow) / judged},
                                          {u"worst_all"_s, double(worstAll)},
                                          {u"mean_all"_s, double(sumAll) / judged},
                                          {u"mean_bytes_all"_s, double(sumBytesAll) / judged},
                                          {u"sales_over_a_target"_s, missedSales}};
                QFile file(json);
                if (!file.open(QIODevice::WriteOnly) ||
                    file.write(QJsonDocument(figures).toJson()) < 0)
                    die(u"cannot write "_s + json);
            }
        }
        MessageBox::setPresenter({});
    }
    StoreConnection::release();
    return allPass ? 0 : 1;
}
