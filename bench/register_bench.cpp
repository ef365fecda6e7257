// kel-bench: times each action of the register end to end, on the real window, over a copy of a
// store, and beside them what the disk and the engine allow for one lookup and one saved record.
//
//   kel-bench --store=STORE --work=FOLDER [--keys] [--samples=N] [benchmark options]
//   kel-bench --server=URL [--tills=N] [--samples=N] [benchmark options]
//
// STORE is copied to FOLDER/kel.mdb and the register works on the copy, so a cached store is
// never changed. With --server the register works on the store on a PostgreSQL server that URL
// names (postgresql://USER@HOST:PORT/DATABASE), which the run changes as a till's day would;
// with --tills=N, N-1 other tills ring up sales on the same store meanwhile, each as fast as the
// store lets it (OtherTills), and the bare figures are taken under the same load. Each action is
// driven as the cashier drives it, with key presses and mouse clicks on the named controls; the
// time runs from the event that starts the action until the window has handled everything the
// action posted, its repaint included. A window or message box the action opens counts once the
// display has it exposed and it has been painted; a message is answered by a click on its OK, and
// the time from the box drawn to that click (the cashier reading it) is left out. Every sample of
// an action that writes must commit a change to the store, so each one pays for a durable write.
// Everything a sample needs before it (typing the code, picking the row, filling the sale back to
// 50 lines) is done outside the timed part. Each sample is one repetition, so the medians and the
// 99th percentiles are over single actions.
//
// Paying by card, a split payment and a refund of a 20-line sale are timed as the sale layer's
// calls the window makes for them, on the window's thread and its own connection, until the
// payment or the refund is saved; so is a variable-measure scan, until its line is saved.
//
// Compute is timed twice: without a printer, as every other action, and with the receipt going
// to an ESC/POS receipt printer on 127.0.0.1 (a listener on a thread of its own, as a printer is
// a machine of its own), to show what printing adds to what the cashier waits for.
//
// It runs on whatever display QT_QPA_PLATFORM names (offscreen when unset); scripts/bench runs
// it offscreen and under an X server.
//
// With --keys (on an X server with a window manager: scripts/desktop) each action is timed from
// its first keystroke or click instead, typing included, the keys and clicks sent through the X
// server as a keyboard's and a mouse's are (XTest), beside the floor of drawing the register and
// a message box on the same desktop.
//
// With libkelsynccount preloaded (synccount.c), every sample also records the syncs, the bytes
// written and the round trips to the server of its action, on the window's thread and on all.

#include "benchwindows.h"
#include "othertills.h"
#include "synccount.h"

#include "customer/customerdisplays.h"
#include "customer/customerwindow.h"
#include "editor/frmedit.h"
#include "printers/poledisplay.h"
#include "register/frmmain.h"
#include "register/paidreceipts.h"
#include "sale/items.h"
#include "sale/logmove.h"
#include "sale/money.h"
#include "sale/receiptmodel.h"
#include "sale/register.h"
#include "store/connection.h"
#include "store/engine.h"
#include "toolkit/messagebox.h"
#include "toolkit/reportlist.h"
#include "values/barcode.h"
#include "values/conversions.h"
#include "values/settings.h"
#include "values/tenders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int saleLines = 50;
// The sale a payment by card or in parts, or a refund, is timed on.
constexpr int moneySaleLines = 20;

[[noreturn]] void die(const QString& message)
{
    std::fprintf(stderr, "kel-bench: %s\n", qPrintable(message));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(3);
}

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Lets the window finish what the action posted: the list's delayed layout, then the repaint of
// the changed controls, each of which may post the next step. Four passes were enough in every
// case measured; a pass with nothing to do costs a microsecond or two.
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
}

QVariant scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        die(u"%1: %2"_s.arg(sql, query.lastError().text()));
    return query.value(0);
}

// The time the register's statements run in SQLite, from the first step of each to its end,
// summed; a sample reads how much it grew during its action. (SQLite's own profile figure counts
// in whole milliseconds, too coarse for one statement.)
std::int64_t g_storeNs = 0;
std::unordered_map<void*, Clock::time_point> g_running;

void traceStoreTime(QSqlDatabase store)
{
    const QVariant handle = store.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        die(u"the store connection is not SQLite"_s);
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
        [](unsigned event, void*, void* statement, void*) {
            const auto now = Clock::now();
            if (event == SQLITE_TRACE_STMT) {
                g_running.try_emplace(statement, now);
            } else if (const auto it = g_running.find(statement); it != g_running.end()) {
                g_storeNs +=
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - it->second).count();
                g_running.erase(it);
            }
            return 0;
        },
        nullptr);
}

// One timed action: from the event that starts it, through the return of the handler, to the
// window having handled what the action posted. Beside the whole time it records how much of
// it the handler took and how much the store. When the action shows a message, it records when
// the box was drawn and when it was answered: the time between the two is the cashier's, and is
// taken out of the figures.
class Sample
{
public:
    void start()
    {
        // What the preparation posted (a picked row, typed text) is drawn first, outside the
        // time: the first synchronous repaint of the action would otherwise draw it too.
        settle();
        m_storeAtStart = g_storeNs;
        m_counted = readSyncFigures(m_countsAtStart);
        m_start = Clock::now();
    }
    void messageShown() { m_shown = Clock::now(); }
    void answered() { m_answered = Clock::now(); }
    void handled()
    {
        m_handled = Clock::now();
        m_storeAtHandled = g_storeNs;
    }
    bool started() const { return m_start != Clock::time_point(); }
    Clock::time_point startedAt() const { return m_start; }
    bool messageWasShown() const { return m_shown != Clock::time_point(); }
    // The sample's time end to end, for a sample that is compared with another rather than
    // reported on its own.
    double stop() const
    {
        const double reading = messageWasShown() ? seconds(m_shown, m_answered) : 0;
        return seconds(m_start, Clock::now()) - reading;
    }
    void finish(benchmark::State& state)
    {
        const auto end = Clock::now();
        if (m_handled == Clock::time_point())
            handled();
        const double reading = messageWasShown() ? seconds(m_shown, m_answered) : 0;
        state.SetIterationTime(seconds(m_start, end) - reading);
        state.counters["handler_us"] = (seconds(m_start, m_handled) - reading) * 1e6;
        state.counters["store_us"] = double(m_storeAtHandled - m_storeAtStart) / 1e3;
        if (messageWasShown()) {
            state.counters["message_us"] = seconds(m_start, m_shown) * 1e6;
            state.counters["after_ok_us"] = seconds(m_answered, end) * 1e6;
        }
        // What the action cost the disk and the server, when the counter is preloaded: from the
        // event to the end, on the window's thread and on all threads (another thread's work
        // that happens to run meanwhile included).
        SyncFigures now;
        if (m_counted && readSyncFigures(now)) {
            static const char* const names[KEL_SYNCCOUNT_FIGURES] = {
                "syncs_window",       "syncs_all",       "bytes_window",      "bytes_all",
                "round_trips_window", "round_trips_all", "statements_window", "statements_all"};
            for (int i = 0; i < KEL_SYNCCOUNT_FIGURES; ++i)
                state.counters[names[i]] = double(now[i] - m_countsAtStart[i]);
        }
    }

private:
    Clock::time_point m_start;
    Clock::time_point m_shown;
    Clock::time_point m_answered;
    Clock::time_point m_handled;
    std::int64_t m_storeAtStart = 0;
    std::int64_t m_storeAtHandled = 0;
    bool m_counted = false;
    SyncFigures m_countsAtStart{};
};

// Runs an action once a window is on the screen: exposed by the display and painted. A window
// is painted whole and handed to the display in one go, so when a zero timer started from its
// own paint event runs, it is drawn. Meanwhile the event loop waits for the display as the
// register's own does, rather than asking again and again. Every top-level window drawn while
// the watch exists is handed to the action, which picks the one it waits for.
class DrawnWatch : public QObject
{
public:
    explicit DrawnWatch(std::function<void(QWidget*)> action) : m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~DrawnWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || m_pending.contains(window))
            return false;
        m_pending.insert(window);
        QTimer::singleShot(0, this, [this, raw = window, window = QPointer<QWidget>(window)] {
            m_pending.remove(raw);
            if (window && window->isVisible() && window->windowHandle() &&
                window->windowHandle()->isExposed())
                m_action(window);
        });
        return false;
    }

private:
    std::function<void(QWidget*)> m_action;
    QSet<QWidget*> m_pending;
};

// Runs action from inside the exec() of the first window of type Window drawn while the
// returned watch exists. The action must close the window.
template <typename Window>
std::unique_ptr<DrawnWatch> whenDrawn(std::function<void(Window*)> action)
{
    return std::make_unique<DrawnWatch>(
        [done = false, action = std::move(action)](QWidget* drawn) mutable {
            auto* window = qobject_cast<Window*>(drawn);
            if (!window || done)
                return;
            done = true;
            action(window);
        });
}

// The register's window over the program's store connection, and what the samples need to
// drive it.
class Register
{
public:
    // codes: the catalogue's codes, in store order.
    Register(QSqlDatabase store, QSqlDatabase floor, QStringList codes)
        : m_store(store), m_floor(floor), m_codes(std::move(codes))
    {
        recordMessages();
        m_window = benchwindows::registerWindow(m_store);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            die(u"the register window was never shown"_s);
        // Without a window manager nothing gives the window the focus; the cashier's desktop
        // would, so it is asked for.
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            die(u"the register window never became the active window"_s);

        txtitemcode = find<QLineEdit>(u"txtitemcode"_s);
        txtitemname = find<QLineEdit>(u"txtitemname"_s);
        txtqty = find<QLineEdit>(u"txtqty"_s);
        txtpaid = find<QLineEdit>(u"txtpaid"_s);
        txttransid = find<QLineEdit>(u"txttransid"_s);
        cmdnew = find<QPushButton>(u"cmdnew"_s);
        cmdadd = find<QPushButton>(u"cmdadd"_s);
        cmddelete = find<QPushButton>(u"cmddelete"_s);
        cmdedit = find<QPushButton>(u"cmdedit"_s);
        cmdcompute = find<QPushButton>(u"cmdcompute"_s);
        ListView1 = find<ReportList>(u"ListView1"_s);

        // Codes in a scrambled but fixed order: the first fifty make up every sale, the rest
        // come in as new lines, so lookups land all over the catalogue.
        if (m_codes.size() < 2 * saleLines)
            die(u"the store's catalogue has fewer than %1 items"_s.arg(2 * saleLines));
        std::shuffle(m_codes.begin(), m_codes.end(), std::mt19937(5));
    }

    ~Register() { MessageBox::setPresenter({}); }

    // Outside the timed part, every message is answered at once; a timed message gets the
    // real box (MessageAnswer).
    static void recordMessages()
    {
        MessageBox::setPresenter([](QWidget*, MessageBox::Icon icon, const QString& text) {
            // A store failure or a refused entry means the sample did not time the action.
            if (icon == MessageBox::Icon::Critical)
                die(u"the register reported an error: "_s + text);
        });
    }

    frmmain& window() { return *m_window; }
    // The catalogue's codes, in the scrambled order of the sales.
    const QStringList& codes() const { return m_codes; }

    // The next receipt line to pick for the line editor: each sample takes the next one.
    std::size_t nextPick() { return m_pick++ % saleLines; }

    // Gives the register window the focus back once a box or the editor over it has closed, and
    // lets the window handle that and draw what it changed. Without a window manager nothing
    // gives it back, so it is asked for, as a desktop's window manager would give it; on a
    // desktop with one (waitForDesktop), the window manager is waited for, and only asked after
    // a second without it (each time counted: askedForFocus).
    void regainFocus()
    {
        if (QApplication::activeWindow() != m_window.get()) {
            // The loop waits for the display's answer; the timer only lets it look at the
            // clock now and then.
            QTimer wake;
            wake.start(20);
            bool asked = false;
            const auto start = Clock::now();
            if (!m_waitForDesktop) {
                m_window->activateWindow();
                asked = true;
            }
            while (QApplication::activeWindow() != m_window.get()) {
                if (!asked && Clock::now() > start + std::chrono::seconds(1)) {
                    m_window->activateWindow();
                    asked = true;
                    ++m_askedForFocus;
                }
                if (Clock::now() > start + std::chrono::seconds(5))
                    die(u"the register window did not get the focus back"_s);
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        settle();
    }

    void waitForDesktop() { m_waitForDesktop = true; }
    int askedForFocus() const { return m_askedForFocus; }

    // The controls, for a sample that drives them through the display.
    QLineEdit* codeBox() const { return txtitemcode; }
    QLineEdit* quantityBox() const { return txtqty; }
    QLineEdit* paidBox() const { return txtpaid; }
    QPushButton* newButton() const { return cmdnew; }
    QPushButton* deleteButton() const { return cmddelete; }
    QPushButton* editButton() const { return cmdedit; }
    ReportList* receiptList() const { return ListView1; }

    // --- What a sample does before and after its timed part ---

    // A code of the catalogue that has no line in the open sale.
    QString newCode()
    {
        const std::set<QString> inSale = saleCodes();
        for (;;) {
            m_next = m_next + 1 < m_codes.size() ? m_next + 1 : saleLines;
            if (!inSale.count(m_codes[m_next]))
                return m_codes[m_next];
        }
    }

    // A code that has a line in the open sale, a different one each time.
    QString codeInSale()
    {
        const std::set<QString> inSale = saleCodes();
        if (inSale.empty())
            die(u"the open sale has no lines"_s);
        auto it = inSale.begin();
        std::advance(it, m_merge++ % inSale.size());
        return *it;
    }

    void typeCode(const QString& code)
    {
        txtitemcode->clear();
        QTest::keyClicks(txtitemcode, code);
    }

    void pressEnterInCode() { QTest::keyClick(txtitemcode, Qt::Key_Return); }

    void typeQuantity(const QString& quantity)
    {
        txtqty->clear();
        QTest::keyClicks(txtqty, quantity);
    }

    void clickAdd() { QTest::mouseClick(cmdadd, Qt::LeftButton); }
    void clickDelete() { QTest::mouseClick(cmddelete, Qt::LeftButton); }
    void clickEdit() { QTest::mouseClick(cmdedit, Qt::LeftButton); }
    void clickCompute() { QTest::mouseClick(cmdcompute, Qt::LeftButton); }
    void clickNew() { QTest::mouseClick(cmdnew, Qt::LeftButton); }

    void lookUp(const QString& code)
    {
        typeCode(code);
        pressEnterInCode();
        if (txtitemname->text().isEmpty())
            die(u"the lookup of %1 found no item"_s.arg(code));
    }

    void ringUp(const QString& code, const QString& quantity)
    {
        lookUp(code);
        typeQuantity(quantity);
        clickAdd();
        settle();
    }

    // The receipt rows that show lines of the sale, in receipt order.
    std::vector<int> lineRows() const
    {
        auto* receipt = qobject_cast<sale::ReceiptModel*>(ListView1->model());
        if (!receipt)
            die(u"the receipt list shows no receipt"_s);
        std::vector<int> rows;
        const QList<sale::ReceiptRow>& shown = receipt->rows();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].line)
                rows.push_back(i);
        }
        return rows;
    }

    int lineCount() const { return int(lineRows().size()); }

    // Where a receipt row is in the list's viewport, once the list has scrolled to it.
    QRect rowRect(int row)
    {
        const QModelIndex index = ListView1->model()->index(row, 0);
        ListView1->scrollTo(index);
        const QRect rect =
            ListView1->visualRect(index) | ListView1->visualRect(index.siblingAtColumn(3));
        if (!rect.isValid())
            die(u"a receipt row cannot be clicked"_s);
        return rect;
    }

    void clickRow(int row)
    {
        QTest::mouseClick(ListView1->viewport(), Qt::LeftButton, {}, rowRect(row).center());
    }

    void deleteLastLine()
    {
        clickRow(lineRows().back());
        clickDelete();
        settle();
    }

    // An open sale of exactly 50 lines, the starting point of every sample.
    void openSaleOf50()
    {
        if (m_window->controlState() != frmmain::ControlState::TransactionOpen) {
            clickNew();
            settle();
            if (m_window->controlState() != frmmain::ControlState::TransactionOpen)
                die(u"New Transaction did not open a sale"_s);
        }
        while (lineCount() > saleLines)
            deleteLastLine();
        for (int i = 0; lineCount() < saleLines; ++i) {
            const std::set<QString> inSale = saleCodes();
            const QString& code = m_codes[i];
            if (!inSale.count(code))
                ringUp(code, u"1"_s);
        }
    }

    void typePaid(const QString& amount)
    {
        txtpaid->clear();
        QTest::keyClicks(txtpaid, amount);
    }

    // A transaction record whose number is no number, written after all the others, as
    // another program might leave one. Returns its place, for removeTransaction.
    qint64 writeUnnumberedTransaction()
    {
        // Through the register's own connection: a write through another one would make the
        // register drop its page cache, which a till does not do between two sales.
        const StoreEngine& engine = StoreEngine::of(m_store);
        QSqlQuery insert(m_store);
        if (!insert.prepare(
                engine.insertReturningId(u"INSERT INTO tbltrans (transid) VALUES (?)"_s)))
            die(insert.lastError().text());
        insert.addBindValue(u"A-1"_s);
        if (!insert.exec())
            die(u"cannot write a transaction without a number: "_s + insert.lastError().text());
        return engine.lastInsertId(insert);
    }

    void removeTransaction(qint64 place)
    {
        QSqlQuery remove(m_store);
        if (!remove.prepare(
                u"DELETE FROM tbltrans WHERE %1 = ?"_s.arg(StoreEngine::of(m_store).storeOrder())))
            die(remove.lastError().text());
        remove.addBindValue(place);
        if (!remove.exec() || remove.numRowsAffected() != 1)
            die(u"cannot remove the transaction without a number: "_s + remove.lastError().text());
    }

    void closeSale()
    {
        typePaid(u"100000000"_s);
        clickCompute();
        settle();
        if (m_window->controlState() != frmmain::ControlState::TransactionClosed)
            die(u"Compute did not close the sale"_s);
    }

private:
    template <typename Control> Control* find(const QString& name)
    {
        auto* control = m_window->findChild<Control*>(name);
        if (!control)
            die(u"the register has no control "_s + name);
        return control;
    }

    std::set<QString> saleCodes() const
    {
        QSqlQuery query(m_floor);
        query.prepare(u"SELECT itemcode FROM tbltrans2 WHERE transid = ?"_s);
        query.addBindValue(txttransid->text());
        if (!query.exec())
            die(u"cannot read the open sale: "_s + query.lastError().text());
        std::set<QString> codes;
        while (query.next())
            codes.insert(query.value(0).toString());
        return codes;
    }

    QSqlDatabase m_store;
    QSqlDatabase m_floor;
    QStringList m_codes;
    std::unique_ptr<frmmain> m_window;
    qsizetype m_next = saleLines - 1;
    std::size_t m_merge = 0;
    std::size_t m_pick = 0;
    bool m_waitForDesktop = false;
    int m_askedForFocus = 0;

    QLineEdit* txtitemcode = nullptr;
    QLineEdit* txtitemname = nullptr;
    QLineEdit* txtqty = nullptr;
    QLineEdit* txtpaid = nullptr;
    QLineEdit* txttransid = nullptr;
    QPushButton* cmdnew = nullptr;
    QPushButton* cmdadd = nullptr;
    QPushButton* cmddelete = nullptr;
    QPushButton* cmdedit = nullptr;
    QPushButton* cmdcompute = nullptr;
    ReportList* ListView1 = nullptr;
};

Register* g_register = nullptr;
int g_samples = 200;

// The bare figures' connection, opened as the register opens its own, with every statement
// prepared once for the whole run.
class Floor
{
public:
    // codes: the catalogue's codes, the lookups draw from them at random.
    Floor(QSqlDatabase db, QStringList codes)
        : m_engine(StoreEngine::of(db)), m_codes(std::move(codes)), m_lookup(db), m_insert(db),
          m_remove(db), m_dataVersion(db)
    {
        m_lookup.setForwardOnly(true);
        m_dataVersion.setForwardOnly(true);
        if (!m_lookup.prepare(
                u"SELECT itemcode, itemname, price FROM tblitem WHERE itemcode = ?"_s))
            die(u"cannot prepare the bare lookup: "_s + m_lookup.lastError().text());
        // The same insert as the register's, in the form its engine runs it (on a server, with
        // the place of the added record handed back), and a delete by that place.
        if (!m_insert.prepare(m_engine.insertReturningId(
                u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, "
                "total) VALUES (?, ?, ?, ?, ?, ?)"_s)))
            die(u"cannot prepare the bare insert: "_s + m_insert.lastError().text());
        if (!m_remove.prepare(u"DELETE FROM tbltrans2 WHERE %1 = ?"_s.arg(m_engine.storeOrder())))
            die(u"cannot prepare the bare delete: "_s + m_remove.lastError().text());
        // SQLite counts the commits of other connections that wrote a page; a server's log
        // position moves with every write that is committed.
        const bool server = StoreLocation::of(db).isServer();
        if (!m_dataVersion.prepare(server ? u"SELECT pg_current_wal_insert_lsn()::text"_s
                                          : u"PRAGMA data_version"_s))
            die(u"cannot prepare the store's change count: "_s + m_dataVersion.lastError().text());
        if (m_codes.isEmpty())
            die(u"the store's catalogue is empty"_s);
    }

    // A code drawn at random from the whole catalogue, a new draw for every sample.
    const QString& randomCode()
    {
        return m_codes[qsizetype(m_random() % std::uint32_t(m_codes.size()))];
    }

    const StoreEngine& engine() const { return m_engine; }
    QSqlQuery& lookup() { return m_lookup; }
    QSqlQuery& insert() { return m_insert; }
    QSqlQuery& remove() { return m_remove; }

    // What tells that another connection committed a write to the store: SQLite's count of
    // the changes other connections committed to the file, which moves only for a transaction
    // that wrote at least one page, or the server's log position.
    QString dataVersion()
    {
        if (!m_dataVersion.exec() || !m_dataVersion.next())
            die(u"cannot read the store's change count: "_s + m_dataVersion.lastError().text());
        const QString version = m_dataVersion.value(0).toString();
        m_dataVersion.finish();
        return version;
    }

private:
    const StoreEngine& m_engine;
    QStringList m_codes;
    std::mt19937 m_random{11};
    QSqlQuery m_lookup;
    QSqlQuery m_insert;
    QSqlQuery m_remove;
    QSqlQuery m_dataVersion;
};

Floor* g_floor = nullptr;

// A sample of an action that writes must have committed a change to the store. One that finds
// nothing to change (a line set to the quantity it already has) writes no page and syncs
// nothing, and would time a durable write that never happened.
class CommitCheck
{
public:
    CommitCheck() : m_before(g_floor->dataVersion()) {}
    void expect(const QString& action) const
    {
        if (g_floor->dataVersion() == m_before)
            die(action + u" committed no change to the store; the sample wrote nothing"_s);
    }

private:
    QString m_before;
};

template <typename Control> Control* inDialog(QWidget* dialog, const QString& name)
{
    auto* control = dialog->findChild<Control*>(name);
    if (!control)
        die(u"the dialog has no control "_s + name);
    return control;
}

// The message a timed action shows, in the real box the register shows the cashier: the sample
// runs until the box is drawn, then its OK is clicked and the sample runs on through what the
// action does after the answer. The recording presenter comes back when it goes.
class MessageAnswer
{
public:
    MessageAnswer(Sample& sample, QString expected)
        : m_expected(std::move(expected)),
          m_watch([this, &sample](QWidget* window) { answer(sample, window); })
    {
        MessageBox::setPresenter({});
    }
    MessageAnswer(const MessageAnswer&) = delete;
    MessageAnswer& operator=(const MessageAnswer&) = delete;
    ~MessageAnswer() { Register::recordMessages(); }

    bool answered() const { return m_seen; }

    void expectAnswered() const
    {
        if (!m_seen)
            die(u"the message \"%1\" was never drawn"_s.arg(m_expected));
        if (m_text != m_expected)
            die(u"expected the message \"%1\", saw \"%2\""_s.arg(m_expected, m_text));
    }

private:
    void answer(Sample& sample, QWidget* window)
    {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || m_seen)
            return;
        sample.messageShown();
        m_seen = true;
        m_text = box->text();
        if (box->icon() == QMessageBox::Critical)
            die(u"the register reported an error: "_s + m_text);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok)
            die(u"the message \"%1\" has no OK button"_s.arg(m_text));
        sample.answered();
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    QString m_expected;
    QString m_text;
    bool m_seen = false;
    DrawnWatch m_watch;
};

// A receipt printer on 127.0.0.1, on a thread of its own: it answers every status request at
// once, as an ESC/POS printer does, and notes each cut and drawer pulse it is sent, and when the
// last cut came. The receipts come in the printer's text mode, where no byte of a text or of a
// command's parameter is 0x10, 0x1B or 0x1D, so the commands are found by their first bytes.
class BenchPrinter
{
public:
    BenchPrinter()
    {
        m_listener.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_listener, [this] { m_listener.listen(); }, Qt::BlockingQueuedConnection);
        if (m_listener.port == 0)
            die(u"the receipt printer on 127.0.0.1 cannot listen"_s);
    }
    ~BenchPrinter()
    {
        QMetaObject::invokeMethod(
            &m_listener, [this] { m_listener.stop(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString setting() const { return u"escpos:tcp://127.0.0.1:%1"_s.arg(m_listener.port.load()); }
    int cuts() const { return m_listener.cuts; }
    int pulses() const { return m_listener.pulses; }
    Clock::time_point lastCut() const
    {
        return Clock::time_point(Clock::duration(m_listener.lastCut));
    }

private:
    class Listener : public QObject
    {
    public:
        void listen()
        {
            m_server = new QTcpServer(this);
            if (!m_server->listen(QHostAddress::LocalHost))
                return;
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                    auto bytes = std::make_shared<QByteArray>();
                    auto scanned = std::make_shared<qsizetype>(0);
                    connect(socket, &QTcpSocket::readyRead, this, [this, socket, bytes, scanned] {
                        *bytes += socket->readAll();
                        *scanned = scan(*socket, *bytes, *scanned);
                    });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            port = m_server->serverPort();
        }
        void stop() { delete m_server; }

        std::atomic<quint16> port = 0;
        std::atomic<int> cuts = 0;
        std::atomic<int> pulses = 0;
        std::atomic<Clock::rep> lastCut = 0;

    private:
        qsizetype scan(QTcpSocket& socket, const QByteArray& bytes, qsizetype from)
        {
            qsizetype i = from;
            const qsizetype size = bytes.size();
            while (i < size) {
                const char c = bytes[i];
                if (c == 0x10) { // DLE EOT n: online, paper in, cover shut
                    if (i + 3 > size)
                        break;
                    if (bytes[i + 1] == 0x04) {
                        socket.putChar(0x12);
                        socket.flush();
                        i += 3;
                        continue;
                    }
                } else if (c == 0x1D) { // GS V 66 0
                    if (i + 4 > size)
                        break;
                    if (bytes[i + 1] == 'V' && bytes[i + 2] == 66) {
                        lastCut = Clock::now().time_since_epoch().count();
                        ++cuts;
                    }
                } else if (c == 0x1B) { // ESC p
                    if (i + 2 > size)
                        break;
                    if (bytes[i + 1] == 'p')
                        ++pulses;
                }
                ++i;
            }
            return i;
        }

        QTcpServer* m_server = nullptr;
    };

    QThread m_thread;
    Listener m_listener;
};

BenchPrinter* g_printer = nullptr;

// --- The register's actions ---

void itemLookup(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.typeCode(r.newCode());
        Sample sample;
        sample.start();
        r.pressEnterInCode();
        sample.handled();
        settle();
        sample.finish(state);
        if (r.window().findChild<QLineEdit*>(u"txtitemname"_s)->text().isEmpty())
            die(u"the lookup found no item"_s);
    }
}

void addNewLine(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.lookUp(r.newCode());
        r.typeQuantity(u"2"_s);
        const CommitCheck commit;
        Sample sample;
        sample.start();
        r.clickAdd();
        sample.handled();
        settle();
        sample.finish(state);
        commit.expect(u"Add Item"_s);
        if (r.lineCount() != saleLines + 1)
            die(u"Add Item did not add a line"_s);
        r.deleteLastLine();
    }
}

// The pole display's other end: a pseudo-terminal whose terminal end the register opens as the
// display's serial port; a thread of its own takes what the register sends, as a display is a
// device of its own, so the register never meets a full line.
class BenchPole
{
public:
    BenchPole()
    {
        char name[256] = {};
        int terminal = -1;
        if (openpty(&m_master, &terminal, name, nullptr, nullptr) != 0)
            die(u"no pseudo-terminal for the pole display: "_s +
                QString::fromLocal8Bit(strerror(errno)));
        ::close(terminal);
        m_path = QString::fromLocal8Bit(name);
        m_reader = QThread::create([this] {
            char buffer[4096];
            while (!m_stop) {
                pollfd wait{m_master, POLLIN, 0};
                if (::poll(&wait, 1, 50) > 0 && ::read(m_master, buffer, sizeof buffer) < 0)
                    break;
            }
        });
        m_reader->start();
    }
    ~BenchPole()
    {
        m_stop = true;
        m_reader->wait();
        delete m_reader;
        ::close(m_master);
    }
    BenchPole(const BenchPole&) = delete;
    BenchPole& operator=(const BenchPole&) = delete;

    const QString& path() const { return m_path; }

private:
    int m_master = -1;
    QString m_path;
    QThread* m_reader = nullptr;
    std::atomic<bool> m_stop = false;
};

// Add Item of a new line with the customer display on: its window shown (on the one screen a
// benchmark has) and a pole display on a pseudo-terminal, against the same action with neither,
// the two taking turns in every repetition (and at going first). The window and the pole are
// made once for the whole run, as they live all day at the counter, and follow the register's
// display as CustomerDisplays makes them follow it; for the turns without them the window is
// hidden and the pole is given nothing. The window repaints within the sample; the pole is
// written on its own thread meanwhile, and each line must have reached it before the next
// sample starts.
void addNewLineCustomerDisplay(benchmark::State& state)
{
    Register& r = *g_register;
    CustomerDisplays& displays = r.window().customerDisplays();
    const CustomerDisplay& display = displays.display();
    displays.setSettings({u"Bench Shop"_s}, {u"Thank you"_s}, {});
    BenchPole end;
    PoleDisplay pole(end.path(), 9600);
    CustomerWindow customer(display);
    customer.resize(1024, 768);
    bool on = false;
    int shown = 0;
    QString failure;
    QObject::connect(&pole, &PoleDisplay::shown, [&] { ++shown; });
    QObject::connect(&pole, &PoleDisplay::failed, [&](const QString& why) { failure = why; });
    const QMetaObject::Connection follows =
        QObject::connect(&display, &CustomerDisplay::changed, [&] {
            if (!on)
                return;
            const std::array<QString, 2> lines = display.poleLines();
            pole.show(lines[0], lines[1]);
        });
    customer.show();
    if (!QTest::qWaitForWindowExposed(&customer))
        die(u"the customer's window was never shown"_s);
    r.regainFocus();
    // The window stays on the screen; for the turns without the display it paints nothing.
    const auto turnOn = [&](bool now) {
        on = now;
        customer.setUpdatesEnabled(on);
    };
    // Until what the pole display was given has reached it.
    const auto waitForPole = [&] {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pole.writing()) {
            if (Clock::now() > deadline)
                die(u"the pole display never got the line"_s);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        if (!failure.isEmpty())
            die(u"the pole display failed: "_s + failure);
    };
    int repetition = 0;
    for (auto _ : state) {
        const bool displayFirst = repetition++ % 2 == 0;
        double without = 0;
        for (int turn = 0; turn < 2; ++turn) {
            turnOn((turn == 0) == displayFirst);
            r.openSaleOf50();
            r.lookUp(r.newCode());
            r.typeQuantity(u"2"_s);
            waitForPole();
            const int before = shown;
            const CommitCheck commit;
            Sample sample;
            sample.start();
            r.clickAdd();
            sample.handled();
            settle();
            if (on)
                sample.finish(state);
            else
                without = sample.stop();
            commit.expect(u"Add Item"_s);
            if (r.lineCount() != saleLines + 1)
                die(u"Add Item did not add a line"_s);
            if (on) {
                waitForPole();
                if (shown == before || !display.itemQuantity().startsWith(u"2 x "_s))
                    die(u"the customer display does not show the line just added"_s);
            }
            r.deleteLastLine();
        }
        state.counters["without_display_us"] = without * 1e6;
    }
    QObject::disconnect(follows);
}

void addMerge(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.lookUp(r.codeInSale());
        r.typeQuantity(u"1"_s);
        const CommitCheck commit;
        Sample sample;
        sample.start();
        r.clickAdd();
        sample.handled();
        settle();
        sample.finish(state);
        commit.expect(u"Add Item of an item in the sale"_s);
        if (r.lineCount() != saleLines)
            die(u"Add Item of an item in the sale did not merge it into its line"_s);
    }
}

void deleteLine(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.ringUp(r.newCode(), u"1"_s);
        r.clickRow(r.lineRows().back());
        const CommitCheck commit;
        Sample sample;
        MessageAnswer message(sample, u"Successfully deleted"_s);
        sample.start();
        r.clickDelete();
        sample.handled();
        r.regainFocus();
        sample.finish(state);
        message.expectAnswered();
        commit.expect(u"Delete Selected Item"_s);
        if (r.lineCount() != saleLines)
            die(u"Delete Selected Item did not delete the line"_s);
    }
}

void openEditor(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.clickRow(r.lineRows()[r.nextPick()]);
        Sample sample;
        bool shown = false;
        // The editor is open once it is drawn over the register; the sample ends there.
        const auto watch = whenDrawn<frmedit>([&sample, &shown, &state](frmedit* editor) {
            sample.finish(state);
            shown = true;
            QTest::mouseClick(inDialog<QPushButton>(editor, u"cmdcancel"_s), Qt::LeftButton);
        });
        sample.start();
        r.clickEdit();
        settle();
        if (!shown)
            die(u"Edit Item did not open the line editor"_s);
        r.regainFocus();
    }
}

void changeLine(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.clickRow(r.lineRows()[r.nextPick()]);
        const CommitCheck commit;
        Sample sample;
        std::optional<MessageAnswer> message;
        const auto watch = whenDrawn<frmedit>([&sample, &message](frmedit* editor) {
            // The quantity alternates, so that every sample changes the line it saves.
            const QString stored = inDialog<QLineEdit>(editor, u"txtoqty"_s)->text();
            const QString quantity = stored == u"3"_s ? u"4"_s : u"3"_s;
            auto* txtnqty = inDialog<QLineEdit>(editor, u"txtnqty"_s);
            txtnqty->clear();
            QTest::keyClicks(txtnqty, quantity);
            message.emplace(sample, u"Successfully changed"_s);
            sample.start();
            QTest::mouseClick(inDialog<QPushButton>(editor, u"cmdchange"_s), Qt::LeftButton);
            sample.handled();
        });
        r.clickEdit();
        if (!sample.started())
            die(u"Edit Item did not open the line editor"_s);
        r.regainFocus();
        sample.finish(state);
        message->expectAnswered();
        commit.expect(u"Line editor Change"_s);
    }
}

void compute(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.typePaid(u"100000000"_s);
        const CommitCheck commit;
        Sample sample;
        MessageAnswer message(sample, u"Transaction Successfull!"_s);
        sample.start();
        r.clickCompute();
        sample.handled();
        r.regainFocus();
        sample.finish(state);
        message.expectAnswered();
        commit.expect(u"Compute"_s);
    }
}

// Compute with the receipt printed on the receipt printer on 127.0.0.1, its drawer opened,
// against Compute without a printer, the two taking turns in every repetition (and at going
// first), so that a busy moment of the machine falls on both alike. Both samples are Compute's:
// the printing runs on its own thread meanwhile, and whatever it asks of the window's thread
// (the sale read for the receipt, its outcome told) falls inside the time. Each receipt must
// have reached the printer, with one cut and one drawer pulse, before the next sample starts;
// how long that took from the click is recorded as well.
void computePrinting(benchmark::State& state)
{
    Register& r = *g_register;
    PaidReceipts& receipts = r.window().receipts();
    Settings::Texts texts = Settings::defaults();
    texts.printer = g_printer->setting();
    texts.kick = u"pin2"_s;
    const Settings::Checked withPrinter = Settings::check(texts, QString());
    const Settings::Checked withoutPrinter = Settings::check(Settings::defaults(), QString());
    if (!withPrinter.ok())
        die(u"the printer's settings cannot be used: "_s + withPrinter.problems.join(u' '));
    int done = 0;
    QString failure;
    const QMetaObject::Connection outcome =
        QObject::connect(&receipts, &PaidReceipts::receiptDone, [&](const QString& why) {
            ++done;
            failure = why;
        });
    int repetition = 0;
    for (auto _ : state) {
        const bool printingFirst = repetition++ % 2 == 0;
        double without = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool printing = (turn == 0) == printingFirst;
            receipts.setSettings(printing ? withPrinter : withoutPrinter);
            r.openSaleOf50();
            r.typePaid(u"100000000"_s);
            const CommitCheck commit;
            const int cuts = g_printer->cuts();
            const int pulses = g_printer->pulses();
            const int before = done;
            Sample sample;
            {
                MessageAnswer message(sample, u"Transaction Successfull!"_s);
                sample.start();
                r.clickCompute();
                sample.handled();
                r.regainFocus();
                if (printing)
                    sample.finish(state);
                else
                    without = sample.stop();
                message.expectAnswered();
            }
            commit.expect(u"Compute"_s);
            if (!printing) {
                if (done != before)
                    die(u"a receipt was printed without a printer"_s);
                continue;
            }
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (done == before) {
                if (Clock::now() > deadline)
                    die(u"the receipt never reached the printer"_s);
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
            if (!failure.isEmpty())
                die(u"the receipt was not printed: "_s + failure);
            if (g_printer->cuts() != cuts + 1 || g_printer->pulses() != pulses + 1)
                die(u"the printer did not get one cut and one drawer pulse for the sale"_s);
            state.counters["receipt_us"] = seconds(sample.startedAt(), g_printer->lastCut()) * 1e6;
        }
        state.counters["without_printer_us"] = without * 1e6;
    }
    QObject::disconnect(outcome);
    receipts.setSettings(withoutPrinter);
}

void newTransaction(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.closeSale();
        const CommitCheck commit;
        Sample sample;
        sample.start();
        r.clickNew();
        sample.handled();
        settle();
        sample.finish(state);
        commit.expect(u"New Transaction"_s);
        if (r.window().controlState() != frmmain::ControlState::TransactionOpen)
            die(u"New Transaction did not open a sale"_s);
    }
}

// New Transaction when the last transaction record gives no number (one another program wrote,
// say): the number then comes from the highest whole number among all the records.
void newTransactionFallback(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.closeSale();
        const qint64 unnumbered = r.writeUnnumberedTransaction();
        const CommitCheck commit;
        Sample sample;
        sample.start();
        r.clickNew();
        sample.handled();
        settle();
        sample.finish(state);
        commit.expect(u"New Transaction"_s);
        if (r.window().controlState() != frmmain::ControlState::TransactionOpen)
            die(u"New Transaction did not open a sale"_s);
        r.removeTransaction(unnumbered);
    }
}

// --- Money beyond cash: a payment by card, a split payment, a refund ---
//
// The sale layer's calls the register window makes for them, on the window's thread and on the
// register's own connection (its sale::Register, log move and all), timed from the call until
// it returns with the payment or the refund saved durably. Each sample has a sale of 20 lines
// of its own, rung up through the same calls outside the time; a refund's sale is paid in cash
// first. Before the timed call, the move of the log after the previous sample's payment has
// finished, as it has long before the next customer's sale is paid.

// The tenders a shop that takes cards and vouchers sets in kel.ini.
Tenders::Rules cardAndVoucher()
{
    Tenders::Rules rules;
    rules.tenders << Tenders::Tender{Tenders::cardId.toString(), u"Card"_s, false}
                  << Tenders::Tender{Tenders::voucherId.toString(), u"Voucher"_s, true};
    return rules;
}

struct MoneySale
{
    QString transid;
    QString runningTotal;
};

// A new sale of 20 lines, one of each of 20 items that follow each other in the catalogue, a
// different run of them for every sample.
MoneySale ringUpMoneySale(const sale::Register& sales, const QStringList& codes)
{
    static qsizetype next = 0;
    const sale::Outcome<QString> opened = sales.openSale();
    if (!opened)
        die(u"cannot open a sale: "_s + opened.message());
    MoneySale result{*opened, u"0"_s};
    for (int i = 0; i < moneySaleLines; ++i) {
        const QString& code = codes[next++ % codes.size()];
        const sale::Outcome<sale::Item> item = sales.lookUp(code);
        if (!item)
            die(u"the lookup of %1 failed: %2"_s.arg(code, item.message()));
        sale::Posting posting;
        posting.transid = result.transid;
        posting.itemcode = code;
        posting.lookedUpCode = code;
        posting.itemname = item->name;
        posting.qty = u"2"_s;
        posting.price = item->price;
        posting.runningTotal = result.runningTotal;
        const sale::Outcome<QString> total = sales.post(posting);
        if (!total)
            die(u"cannot post %1: %2"_s.arg(code, total.message()));
        result.runningTotal = *total;
    }
    return result;
}

void waitForLogMove(const sale::Register& sales)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (sales.logMove().pending()) {
        if (Clock::now() > deadline)
            die(u"the store's log was not moved into the store file within 30 s"_s);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    settle();
}

sale::Paid expectPaid(const sale::Outcome<sale::Paid>& paid, const QString& action)
{
    if (!paid)
        die(action + u" was refused: "_s + paid.message());
    return *paid;
}

void timePayment(benchmark::State& state, const QString& action,
                 const std::function<sale::Paid(const sale::Register&, const MoneySale&)>& pay)
{
    const sale::Register& sales = g_register->window().saleRegister();
    for (auto _ : state) {
        const MoneySale open = ringUpMoneySale(sales, g_register->codes());
        waitForLogMove(sales);
        const CommitCheck commit;
        Sample sample;
        sample.start();
        const sale::Paid paid = pay(sales, open);
        sample.handled();
        sample.finish(state);
        commit.expect(action);
        benchmark::DoNotOptimize(paid.change);
    }
    waitForLogMove(sales);
}

// F5 "Card": the rest of the sale by card, no cash, no change.
void payByCard(benchmark::State& state)
{
    const Tenders::Rules rules = cardAndVoucher();
    timePayment(
        state, u"Paying by card"_s, [&](const sale::Register& sales, const MoneySale& open) {
            const auto step = sale::takeTender(rules, open.runningTotal, {},
                                               Tenders::cardId.toString(), QString());
            if (!step || !step->covered)
                die(u"the card did not cover the sale: "_s + step.message());
            const sale::Paid paid =
                expectPaid(sales.pay({open.transid, QString(), open.runningTotal, step->tendered}),
                           u"Paying by card"_s);
            if (paid.tenders.size() != 1)
                die(u"a sale paid by card was saved with %1 tenders"_s.arg(paid.tenders.size()));
            return paid;
        });
}

// A voucher for half the sale, then the rest and more in cash, with change.
void paySplit(benchmark::State& state)
{
    const Tenders::Rules rules = cardAndVoucher();
    timePayment(state, u"Split payment"_s, [&](const sale::Register& sales, const MoneySale& open) {
        using conversions::Currency;
        const std::optional<Currency> total = Currency::fromText(open.runningTotal);
        if (!total)
            die(u"the running total %1 is no amount"_s.arg(open.runningTotal));
        // Half of it, in whole cents, as a voucher's amount reads.
        const qint64 cent = Currency::unitsPerWhole / 100;
        const QString half = Currency::fromUnits(total->units() / 2 / cent * cent)->toText();
        const auto step =
            sale::takeTender(rules, open.runningTotal, {}, Tenders::voucherId.toString(), half);
        if (!step || step->covered)
            die(u"the voucher was refused or covered the sale: "_s + step.message());
        const sale::Paid paid =
            expectPaid(sales.pay({open.transid, u"100000000"_s, open.runningTotal, step->tendered}),
                       u"Split payment"_s);
        if (paid.tenders.size() != 2)
            die(u"a split payment was saved with %1 tenders"_s.arg(paid.tenders.size()));
        return paid;
    });
}

// Every line of a paid sale of 20 lines taken back, by the tenders it was paid with.
void refundSale(benchmark::State& state)
{
    const Tenders::Rules rules = cardAndVoucher();
    const sale::Register& sales = g_register->window().saleRegister();
    for (auto _ : state) {
        const MoneySale open = ringUpMoneySale(sales, g_register->codes());
        expectPaid(sales.pay({open.transid, u"100000000"_s, open.runningTotal}),
                   u"The payment of the sale to refund"_s);
        const sale::Outcome<sale::RefundableSale> original = sales.refundableSale(open.transid);
        if (!original || original->lines.size() != moneySaleLines)
            die(u"the paid sale cannot be refunded: "_s + original.message());
        sale::RefundRequest request{open.transid, {}};
        for (const sale::RefundableLine& line : original->lines)
            request.lines.append({line.place, QString::number(line.refundable())});
        waitForLogMove(sales);
        const CommitCheck commit;
        Sample sample;
        sample.start();
        const sale::Outcome<sale::Refunded> refunded = sales.refund(rules, request);
        sample.handled();
        sample.finish(state);
        if (!refunded)
            die(u"the refund was refused: "_s + refunded.message());
        commit.expect(u"Refund"_s);
        if (refunded->lines.size() != moneySaleLines)
            die(u"the refund took back %1 lines, not %2"_s.arg(refunded->lines.size())
                    .arg(moneySaleLines));
    }
    waitForLogMove(sales);
}

// --- A variable-measure scan ---
//
// The label of a weighed item scanned into the code box: the sale layer's call the register
// window makes for it, on the window's thread and its own connection, timed from the call until
// the line is saved durably. The barcode names one of a hundred weighed items added to the
// catalogue before the first sample (the catalogue's own codes are not ones a scale prints), a
// different weight each sample, so the lookup goes through the 10^6-item catalogue's index and
// every label makes a line of its own. Each sale takes twenty labels and then a new one is
// opened, outside the time.

constexpr int weighedItems = 100;
constexpr int labelsPerSale = 20;

void scanWeighed(benchmark::State& state)
{
    const sale::Register& sales = g_register->window().saleRegister();
    Barcodes::Rules rules;
    rules.setLayout(28, Barcodes::layoutNamed(u"weight-5-5"_s));
    for (int i = 0; i < weighedItems; ++i) {
        const QString code = QString::number(i).rightJustified(5, u'0');
        // Added once a run: an item already added by an earlier repetition is in the catalogue.
        if (const auto added = sales.items().add(code, u"Weighed cheese %1"_s.arg(i), u"14.90"_s);
            !added && added.refusal().reason != sale::Refusal::Reason::DuplicateCode)
            die(u"cannot add the weighed item %1: %2"_s.arg(code, added.message()));
    }
    sale::Scan scan{{}, {}, u"0"_s, 999};
    int sample = 0;
    for (auto _ : state) {
        if (sample % labelsPerSale == 0) {
            const sale::Outcome<QString> opened = sales.openSale();
            if (!opened)
                die(u"cannot open a sale: "_s + opened.message());
            scan.transid = *opened;
            scan.runningTotal = u"0"_s;
        }
        Barcodes::Reading label;
        label.prefix = 28;
        label.layout = *rules.layoutOf(28);
        label.itemcode = QString::number(sample % weighedItems).rightJustified(5, u'0');
        label.value = 100 + (qint64(sample) * 37) % 9000;
        scan.typed = Barcodes::encode(label);
        ++sample;
        const CommitCheck commit;
        Sample timed;
        timed.start();
        const auto total = sales.postScan(rules, scan);
        timed.handled();
        timed.finish(state);
        if (!total || !total.value())
            die(u"the label %1 was not posted: %2"_s.arg(scan.typed, total ? u"read as a code"_s
                                                                           : total.message()));
        commit.expect(u"Variable-measure scan"_s);
        scan.runningTotal = *total.value();
    }
    waitForLogMove(sales);
}

// --- What the disk and the engine allow ---

void floorLookup(benchmark::State& state)
{
    QSqlQuery& query = g_floor->lookup();
    for (auto _ : state) {
        const QString& code = g_floor->randomCode();
        const auto start = Clock::now();
        query.bindValue(0, code);
        if (!query.exec() || !query.next())
            die(u"the bare lookup failed: "_s + query.lastError().text());
        benchmark::DoNotOptimize(query.value(1).toString());
        benchmark::DoNotOptimize(query.value(2).toString());
        query.finish();
        state.SetIterationTime(seconds(start, Clock::now()));
    }
}

void floorInsert(benchmark::State& state)
{
    QSqlQuery& insert = g_floor->insert();
    QSqlQuery& remove = g_floor->remove();
    for (auto _ : state) {
        const auto start = Clock::now();
        insert.bindValue(0, u"floor"_s);
        insert.bindValue(1, u"2000000000017"_s);
        insert.bindValue(2, u"Farmer's whole milk 1 l"_s);
        insert.bindValue(3, u"2"_s);
        insert.bindValue(4, u"1.15"_s);
        insert.bindValue(5, g_floor->engine().storedForm(2.3));
        if (!insert.exec())
            die(u"the bare insert failed: "_s + insert.lastError().text());
        const qint64 place = g_floor->engine().lastInsertId(insert);
        state.SetIterationTime(seconds(start, Clock::now()));
        // The store keeps its size: the row goes again, outside the timed part.
        remove.bindValue(0, place);
        if (!remove.exec())
            die(remove.lastError().text());
    }
}

// --- The actions from the first keystroke, through the X server ---

// Runs the event loop until done holds: the keys and clicks sent come in through the display,
// and the loop waits for them as the register's own does.
void waitUntil(const std::function<bool()>& done, const QString& what)
{
    QTimer wake;
    wake.start(20);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline)
            die(what + u" did not happen within 5 s of the keys sent"_s);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Keys and clicks sent through the X server as a keyboard and a mouse send them (the XTest
// extension), so that each one goes the way a cashier's does: the server hands it to the window
// that has the focus, or to the one under the pointer, and the toolkit reads it from its
// connection. libX11 and libXtst are loaded when the run starts, so that the build needs neither.
class XInput
{
public:
    XInput()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11 || !xtst)
            die(u"cannot load libX11 and libXtst (apt-get install libxtst6) to send keys"_s);
        resolve(x11, "XOpenDisplay", m_open);
        resolve(x11, "XFlush", m_flush);
        resolve(x11, "XStringToKeysym", m_keysym);
        resolve(x11, "XKeysymToKeycode", m_keycode);
        resolve(xtst, "XTestQueryExtension", m_query);
        resolve(xtst, "XTestFakeKeyEvent", m_key);
        resolve(xtst, "XTestFakeButtonEvent", m_button);
        resolve(xtst, "XTestFakeMotionEvent", m_motion);
        m_display = m_open(nullptr);
        if (!m_display)
            die(u"cannot open the X display to send keys"_s);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_query(m_display, &event, &error, &major, &minor))
            die(u"the X server has no XTest extension to send keys through"_s);
    }

    // Presses and lets go of the keys, one after the other: the keysyms' names ("Return", "3"),
    // a name with "ctrl+" before it with the Control key held.
    void keys(const QStringList& names)
    {
        for (const QString& name : names) {
            const bool control = name.startsWith(u"ctrl+"_s);
            if (control)
                press(u"Control_L"_s, true);
            press(control ? name.mid(5) : name, true);
            press(control ? name.mid(5) : name, false);
            if (control)
                press(u"Control_L"_s, false);
        }
        m_flush(m_display);
    }

    // Types the text, digits and a decimal point, a key for each character.
    void type(const QString& text)
    {
        QStringList names;
        for (const QChar c : text)
            names << (c == u'.' ? u"period"_s : QString(c));
        keys(names);
    }

    // Moves the pointer over the point of the widget and clicks the left button there, and goes
    // on once the widget has the click. A window manager holds a click on a window back until it
    // has looked at it (openbox, to give that window the focus), while keys sent behind it go on
    // to the window that has the focus: they would overtake the click, which a cashier's keys,
    // a good part of a second later, never do.
    void click(QWidget* widget, QPoint at)
    {
        const qreal ratio = widget->devicePixelRatioF();
        const QPoint global = widget->mapToGlobal(at);
        ReleaseWatch watch(widget);
        m_motion(m_display, -1, int(global.x() * ratio), int(global.y() * ratio), 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
        waitUntil([&watch] { return watch.released; }, u"the click on "_s + widget->objectName());
    }
    void click(QWidget* widget) { click(widget, widget->rect().center()); }

private:
    // Notes when the left button is let go over the widget, before the widget itself hears.
    class ReleaseWatch : public QObject
    {
    public:
        explicit ReleaseWatch(QWidget* widget) { widget->installEventFilter(this); }
        bool released = false;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease)
                released = true;
            return false;
        }
    };

    template <typename Function> static void resolve(void* library, const char* name, Function& f)
    {
        f = reinterpret_cast<Function>(dlsym(library, name));
        if (!f)
            die(u"no %1 in the X libraries"_s.arg(QLatin1StringView(name)));
    }

    void press(const QString& name, bool down)
    {
        const unsigned long keysym = m_keysym(name.toLatin1().constData());
        const unsigned char keycode = keysym ? m_keycode(m_display, keysym) : 0;
        if (!keycode)
            die(u"the X server has no key for %1"_s.arg(name));
        m_key(m_display, keycode, down ? 1 : 0, 0);
    }

    void* m_display = nullptr;
    void* (*m_open)(const char*) = nullptr;
    int (*m_flush)(void*) = nullptr;
    unsigned long (*m_keysym)(const char*) = nullptr;
    unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
    int (*m_query)(void*, int*, int*, int*, int*) = nullptr;
    int (*m_key)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*m_button)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*m_motion)(void*, int, int, int, unsigned long) = nullptr;
};

XInput* g_x = nullptr;

// The register's window takes the keys at the start of each sample, as after the sample before;
// a box that has just closed gives the window manager the focus to hand back first.
void keysStart(Register& r, QWidget* focus)
{
    r.regainFocus();
    focus->setFocus();
    waitUntil([focus] { return focus->hasFocus(); }, u"the focus on "_s + focus->objectName());
}

void finishKeys(benchmark::State& state, Sample& sample, const Register& r, int askedBefore)
{
    sample.finish(state);
    state.counters["focus_asked"] = r.askedForFocus() - askedBefore;
}

void keysLookup(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.codeBox()->clear();
        keysStart(r, r.codeBox());
        const QString code = r.newCode();
        const int asked = r.askedForFocus();
        Sample sample;
        sample.start();
        g_x->type(code);
        g_x->keys({u"Return"_s});
        // The lookup ends with the quantity box taking the keys.
        waitUntil([&] { return r.quantityBox()->hasFocus(); }, u"the lookup"_s);
        sample.handled();
        settle();
        finishKeys(state, sample, r, asked);
        if (r.codeBox()->text() != code)
            die(u"the code typed through the display came in as "_s + r.codeBox()->text());
    }
}

void keysAdd(benchmark::State& state, bool merge)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.lookUp(merge ? r.codeInSale() : r.newCode());
        r.quantityBox()->clear();
        keysStart(r, r.quantityBox());
        const CommitCheck commit;
        const int asked = r.askedForFocus();
        Sample sample;
        sample.start();
        g_x->type(merge ? u"1"_s : u"2"_s);
        g_x->keys({u"Return"_s});
        // A posted line gives the code box the keys again.
        waitUntil([&] { return r.codeBox()->hasFocus(); }, u"Add Item"_s);
        sample.handled();
        settle();
        finishKeys(state, sample, r, asked);
        commit.expect(u"Add Item"_s);
        if (r.lineCount() != saleLines + (merge ? 0 : 1))
            die(u"Add Item through the display did not leave the lines expected"_s);
        if (!merge)
            r.deleteLastLine();
    }
}

void keysAddNew(benchmark::State& state)
{
    keysAdd(state, false);
}

void keysAddMerge(benchmark::State& state)
{
    keysAdd(state, true);
}

void keysDelete(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.ringUp(r.newCode(), u"1"_s);
        const QRect row = r.rowRect(r.lineRows().back());
        keysStart(r, r.codeBox());
        const CommitCheck commit;
        const int asked = r.askedForFocus();
        Sample sample;
        MessageAnswer message(sample, u"Successfully deleted"_s);
        sample.start();
        g_x->click(r.receiptList()->viewport(), row.center());
        g_x->click(r.deleteButton());
        waitUntil([&] { return message.answered() && r.lineCount() == saleLines; },
                  u"Delete Selected Item"_s);
        sample.handled();
        r.regainFocus();
        finishKeys(state, sample, r, asked);
        message.expectAnswered();
        commit.expect(u"Delete Selected Item"_s);
    }
}

// The line editor's Change, from the first click in the open editor: the row is picked and the
// editor opened through the display as well, untimed (the editor's opening is an action of its
// own), and the sample starts once the editor is drawn and the window manager has given it the
// focus.
void keysChange(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        const QRect row = r.rowRect(r.lineRows()[r.nextPick()]);
        keysStart(r, r.codeBox());
        const CommitCheck commit;
        const int asked = r.askedForFocus();
        Sample sample;
        std::optional<MessageAnswer> message;
        bool closed = false;
        const auto watch = whenDrawn<frmedit>([&sample, &message, &closed](frmedit* editor) {
            // The quantity alternates, so that every sample changes the line it saves.
            const QString stored = inDialog<QLineEdit>(editor, u"txtoqty"_s)->text();
            auto* txtnqty = inDialog<QLineEdit>(editor, u"txtnqty"_s);
            QObject::connect(editor, &QDialog::finished, [&closed] { closed = true; });
            // The keys go where the window manager has put the focus: the editor, once it has
            // it.
            waitUntil([editor] { return editor->isActiveWindow(); }, u"the editor's focus"_s);
            message.emplace(sample, u"Successfully changed"_s);
            sample.start();
            g_x->click(txtnqty);
            g_x->keys({u"ctrl+a"_s});
            g_x->type(stored == u"3"_s ? u"4"_s : u"3"_s);
            g_x->click(inDialog<QPushButton>(editor, u"cmdchange"_s));
        });
        g_x->click(r.receiptList()->viewport(), row.center());
        g_x->click(r.editButton());
        waitUntil([&] { return message && message->answered() && closed; },
                  u"Line editor Change"_s);
        sample.handled();
        r.regainFocus();
        finishKeys(state, sample, r, asked);
        message->expectAnswered();
        commit.expect(u"Line editor Change"_s);
    }
}

void keysCompute(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.paidBox()->clear();
        keysStart(r, r.codeBox());
        const CommitCheck commit;
        const int asked = r.askedForFocus();
        Sample sample;
        MessageAnswer message(sample, u"Transaction Successfull!"_s);
        sample.start();
        g_x->click(r.paidBox());
        g_x->type(u"100000000"_s);
        g_x->keys({u"Return"_s});
        waitUntil(
            [&] {
                return message.answered() &&
                       r.window().controlState() == frmmain::ControlState::TransactionClosed;
            },
            u"Compute"_s);
        sample.handled();
        r.regainFocus();
        finishKeys(state, sample, r, asked);
        message.expectAnswered();
        commit.expect(u"Compute"_s);
    }
}

void keysNew(benchmark::State& state)
{
    Register& r = *g_register;
    for (auto _ : state) {
        r.openSaleOf50();
        r.closeSale();
        keysStart(r, r.codeBox());
        const CommitCheck commit;
        const int asked = r.askedForFocus();
        Sample sample;
        sample.start();
        g_x->click(r.newButton());
        waitUntil(
            [&] { return r.window().controlState() == frmmain::ControlState::TransactionOpen; },
            u"New Transaction"_s);
        sample.handled();
        settle();
        finishKeys(state, sample, r, asked);
        commit.expect(u"New Transaction"_s);
    }
}

// Drawing an action's answer, at the least: the register window repainted whole (every region
// an action changes is in it) and handed to the display.
void floorRegisterDrawn(benchmark::State& state)
{
    Register& r = *g_register;
    r.openSaleOf50();
    for (auto _ : state) {
        keysStart(r, r.codeBox());
        const auto start = Clock::now();
        r.window().repaint();
        settle();
        state.SetIterationTime(seconds(start, Clock::now()));
    }
}

// The answer of an action with a message, at the least: the same box over the register drawn,
// and once its OK is clicked the register given the focus back by the window manager and drawn
// again. The time the box stays open is left out, as in the actions.
void floorMessageDrawn(benchmark::State& state)
{
    Register& r = *g_register;
    r.openSaleOf50();
    for (auto _ : state) {
        keysStart(r, r.codeBox());
        Sample sample;
        {
            MessageAnswer message(sample, u"Successfully deleted"_s);
            sample.start();
            MessageBox::information(&r.window(), u"Successfully deleted"_s);
            r.window().repaint();
            r.regainFocus();
            message.expectAnswered();
        }
        state.SetIterationTime(sample.stop());
    }
}

// The offscreen display warns whenever a message box fixes its size; the warning says nothing
// about the figures and would bury any message that does.
QtMessageHandler g_defaultHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == u"This plugin does not support propagateSizeHints()"_s)
        return;
    g_defaultHandler(type, context, message);
}

double p99(const std::vector<double>& samples)
{
    if (samples.empty())
        return 0;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = std::size_t(std::ceil(0.99 * double(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

void add(const char* name, void (*function)(benchmark::State&), int samples)
{
    benchmark::RegisterBenchmark(name, function)
        ->Iterations(1)
        ->Repetitions(samples)
        ->UseManualTime()
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p99", p99)
        ->ComputeStatistics("max",
                            [](const std::vector<double>& samples) {
                                return samples.empty()
                                           ? 0.0
                                           : *std::max_element(samples.begin(), samples.end());
                            })
        ->Unit(benchmark::kMicrosecond);
}

void expectPragma(QSqlDatabase db, const QString& pragma, const QVariant& expected,
                  const QString& what)
{
    const QVariant value = scalar(db, u"PRAGMA "_s + pragma);
    if (value.toString() != expected.toString())
        die(u"the %1 runs with %2 = %3, not %4 as the register always does; no figure of this "
            "run would hold"_s.arg(what, pragma, value.toString(), expected.toString()));
}

// The register's connection and the bare figures' one, each opened as the register opens its
// store: on a copy of the store file in the work folder, or on the server.
void openStores(const QString& source, const QString& work, const QString& server,
                QSqlDatabase& store, QSqlDatabase& floorDb)
{
    if (!server.isEmpty()) {
        store = StoreConnection::get(StoreLocation::server(server));
        if (const QSqlError error = StoreConnection::open(store, StoreLocation::server(server));
            error.isValid())
            die(u"the register cannot open the store on the server: "_s + error.text());
        floorDb = StoreConnection::add(StoreLocation::server(server), u"kel-bench-floor"_s);
        if (const QSqlError error = StoreConnection::open(floorDb, StoreLocation::server(server));
            error.isValid())
            die(u"cannot open the store on the server for the bare figures: "_s + error.text());
        // Durability is not traded for speed: the server must flush every commit to its disk
        // before it answers, on both connections.
        for (QSqlDatabase db : {store, floorDb}) {
            if (scalar(db, u"SHOW synchronous_commit"_s).toString() != u"on"_s ||
                scalar(db, u"SHOW fsync"_s).toString() != u"on"_s)
                die(u"the server does not flush every commit before it answers; no figure of "
                    "this run would hold"_s);
        }
        benchmark::AddCustomContext("store", "server");
        benchmark::AddCustomContext("synchronous_commit", "on");
        return;
    }
    // The register works on a fresh copy; the cached store stays as it was generated.
    const QString path = QDir(work).absoluteFilePath(u"kel.mdb"_s);
    QDir().mkpath(work);
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    if (!QFile::copy(source, path))
        die(u"cannot copy %1 to %2"_s.arg(source, path));
    store = StoreConnection::get();
    if (const QSqlError error = StoreConnection::open(store, StoreLocation::file(path));
        error.isValid())
        die(u"the register cannot open %1: %2"_s.arg(path, error.text()));
    floorDb = StoreConnection::add(StoreLocation::file(path), u"kel-bench-floor"_s);
    if (const QSqlError error = StoreConnection::open(floorDb, StoreLocation::file(path));
        error.isValid())
        die(u"cannot open %1 for the bare figures: %2"_s.arg(path, error.text()));
    // Durability is not traded for speed: the figures hold only for the register's own
    // settings, on both connections.
    expectPragma(store, u"synchronous"_s, 2, u"register's store connection"_s);
    expectPragma(store, u"journal_mode"_s, u"wal"_s, u"register's store connection"_s);
    expectPragma(floorDb, u"synchronous"_s, 2, u"bare connection"_s);
    benchmark::AddCustomContext("store", "file");
    benchmark::AddCustomContext("synchronous", "2 (FULL)");
    benchmark::AddCustomContext("journal_mode", "wal");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    g_defaultHandler = qInstallMessageHandler(quietHandler);

    QString source;
    QString work;
    QString server;
    int tills = 1;
    bool keys = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--store="_s))
            source = arg.mid(8);
        else if (arg.startsWith(u"--work="_s))
            work = arg.mid(7);
        else if (arg.startsWith(u"--server="_s))
            server = arg.mid(9);
        else if (arg.startsWith(u"--tills="_s))
            tills = std::clamp(arg.mid(8).toInt(), 1, 16);
        else if (arg == u"--keys"_s)
            keys = true;
        else if (arg.startsWith(u"--samples="_s))
            g_samples = std::max(10, arg.mid(10).toInt());
        else
            rest.push_back(argv[i]);
    }
    int qtArgc = int(rest.size());
    rest.push_back(nullptr);
    QApplication app(qtArgc, rest.data());
    if (server.isEmpty() == (source.isEmpty() || work.isEmpty()) ||
        (server.isEmpty() && tills > 1)) {
        std::fprintf(stderr, "usage: kel-bench --store=STORE --work=FOLDER [--keys] [--samples=N] "
                             "[benchmark options]\n"
                             "       kel-bench --server=URL [--tills=N] [--samples=N] "
                             "[benchmark options]\n");
        return 2;
    }
    if (keys && QGuiApplication::platformName() != u"xcb"_s)
        die(u"--keys sends its keys through an X server: run it with QT_QPA_PLATFORM=xcb on a "
            "desktop with a window manager (scripts/desktop)"_s);

    int status = 0;
    {
        QSqlDatabase store;
        QSqlDatabase floorDb;
        openStores(source, work, server, store, floorDb);
        const QString storeOrder = StoreEngine::of(floorDb).storeOrder();
        const qint64 lines = scalar(floorDb, u"SELECT count(*) FROM tbltrans2"_s).toLongLong();
        const qint64 items = scalar(floorDb, u"SELECT count(*) FROM tblitem"_s).toLongLong();
        benchmark::AddCustomContext("sale_lines", std::to_string(lines));
        benchmark::AddCustomContext("items", std::to_string(items));
        benchmark::AddCustomContext("tills", std::to_string(tills));
        benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());

        QStringList codes;
        {
            QSqlQuery all(floorDb);
            if (!all.exec(u"SELECT itemcode FROM tblitem ORDER BY %1"_s.arg(storeOrder)))
                die(u"cannot read the catalogue: "_s + all.lastError().text());
            while (all.next())
                codes << all.value(0).toString();
        }

        // SQLite's own time in each action is traced; a server's is not told apart from the
        // round trip, and store_us stays 0 there.
        if (server.isEmpty())
            traceStoreTime(store);
        {
            std::unique_ptr<OtherTills> others;
            if (tills > 1)
                others = std::make_unique<OtherTills>(server, tills - 1, codes);
            Floor floor(floorDb, codes);
            g_floor = &floor;
            Register driver(store, floorDb, codes);
            g_register = &driver;
            BenchPrinter printer;
            g_printer = &printer;
            const int few = std::max(10, g_samples / 5);
            std::optional<XInput> x;
            if (keys) {
                x.emplace();
                g_x = &*x;
                driver.waitForDesktop();
                benchmark::AddCustomContext("input", "keys through the X server");
                add("Floor: indexed lookup", floorLookup, g_samples);
                add("Floor: durable insert", floorInsert, g_samples);
                add("Floor: register drawn", floorRegisterDrawn, g_samples);
                add("Floor: message drawn", floorMessageDrawn, few);
                add("Keys: Item lookup", keysLookup, g_samples);
                add("Keys: Add Item, new line", keysAddNew, g_samples);
                add("Keys: Add Item, merge", keysAddMerge, g_samples);
                add("Keys: Delete Selected Item", keysDelete, g_samples);
                add("Keys: Line editor Change", keysChange, g_samples);
                add("Keys: Compute", keysCompute, few);
                add("Keys: New Transaction", keysNew, few);
            } else {
                add("Floor: indexed lookup", floorLookup, g_samples);
                add("Floor: durable insert", floorInsert, g_samples);
                add("Item lookup", itemLookup, g_samples);
                add("Add Item, new line", addNewLine, g_samples);
                add("Add Item, new line, customer display", addNewLineCustomerDisplay, g_samples);
                add("Add Item, merge", addMerge, g_samples);
                add("Delete Selected Item", deleteLine, g_samples);
                add("Edit Item, editor open", openEditor, g_samples);
                add("Line editor Change", changeLine, g_samples);
                add("Compute", compute, few);
                add("Compute, printing", computePrinting, few);
                add("New Transaction", newTransaction, few);
                // A server store numbers its sales from its counter: it has no fallback to time.
                if (server.isEmpty())
                    add("New Transaction, numbering fallback", newTransactionFallback, few);
                // Last, as they open and pay sales of their own beside the window's open one; on
                // a store file, where their target is.
                if (server.isEmpty()) {
                    add("Paying by card", payByCard, few);
                    add("Split payment", paySplit, few);
                    add("Refund", refundSale, few);
                    add("Variable-measure scan", scanWeighed, g_samples);
                }
            }
            if (benchmark::RunSpecifiedBenchmarks() == 0)
                status = 1;
            benchmark::Shutdown();
            if (others) {
                if (const QString failure = others->failure(); !failure.isEmpty())
                    die(u"another till stopped, so the run did not have the load it names: "_s +
                        failure);
                std::fprintf(stderr, "kel-bench: the other tills saved %lld actions meanwhile\n",
                             others->actionsSaved());
            }
            g_x = nullptr;
            g_printer = nullptr;
            g_register = nullptr;
            g_floor = nullptr;
        }
    }
    QSqlDatabase::removeDatabase(u"kel-bench-floor"_s);
    StoreConnection::release();
    return status;
}
