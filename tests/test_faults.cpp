// The register facing a store that fails it: at start-up it tells the cashier "Could not find
// database", or that another program holds the store locked, or that it cannot write into the
// store's folder, to the store, or onto a full disk, and opens no window; in the middle
// of a sale each action that cannot be saved gets one error with the store's reason, and leaves
// the window and every saved record as they were, so the sale can go on once the store is back.
// On a disk whose flushes fail, a write the register reported as failed is not in the store
// after a crash either, and the receipt and the running total are always the store's.
//
// A store is made read-only with the immutable attribute (chattr +i) when the test runs as root,
// for whom file permissions are no barrier, and with file permissions otherwise. A full disk is
// a small tmpfs mounted in a mount namespace of the test's own, which needs root. Failing flushes
// come from the test's disk layer (support/diskfaults) under every connection of the test.

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "sale/catalogue.h"
#include "sale/sale.h"
#include "sale/takings.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "support/diskfaults.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/windows.h"
#include "values/conversions.h"
#include "values/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

enum class Fault {
    Missing,
    ZeroBytes,
    Junk,
    Truncated,
    DamagedTablePage,
    DamagedIndexPage,
    NoItemTable,
    NoTransactionTable,
    NoLineTable,
    ReadOnlyFile,
    ReadOnlyFolder,
    LockedBriefly,
    LockedPastTimeout,
    HeldExclusively,
    Deleted,
    FullDisk,
};

enum class Phase { StartUp, MidSale };

// What the cashier must see: the store refused (start-up: no window; mid-sale: one error and
// nothing changed), or the store took the action after all.
enum class Outcome { Refused, Saved };

constexpr int pageSize = 4096;
const QString storeName = u"kel.mdb"_s;

struct Figures
{
    int held = 0;
    int flushCasesHeld = 0;
    QStringList skipped;
};
Figures figures;

bool isRoot()
{
    return ::geteuid() == 0;
}

// Keeps a file or folder read-only for as long as it lives.
class ReadOnly
{
public:
    explicit ReadOnly(QStringList paths) : m_paths(std::move(paths))
    {
        for (const QString& path : std::as_const(m_paths)) {
            if (isRoot()) {
                QProcess chattr;
                chattr.start(u"chattr"_s, {u"+i"_s, path});
                if (!chattr.waitForFinished() || chattr.exitCode() != 0) {
                    m_failure = u"chattr +i is not available here: "_s +
                                QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed() +
                                chattr.errorString();
                    return;
                }
            } else {
                m_permissions << QFile::permissions(path);
                QFile::setPermissions(path, QFileInfo(path).isDir()
                                                ? QFile::ReadOwner | QFile::ExeOwner
                                                : QFile::ReadOwner);
            }
            m_done << path;
        }
    }
    ~ReadOnly() { lift(); }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    QString failure() const { return m_failure; }
    void lift()
    {
        for (qsizetype i = 0; i < m_done.size(); ++i) {
            if (isRoot())
                QProcess::execute(u"chattr"_s, {u"-i"_s, m_done[i]});
            else
                QFile::setPermissions(m_done[i], m_permissions[i]);
        }
        m_done.clear();
    }

private:
    QStringList m_paths;
    QStringList m_done;
    QList<QFile::Permissions> m_permissions;
    QString m_failure;
};

// Another program holding a lock on the store, from a thread of its own, until released or for
// at most holdMs. While writing it holds the store's write lock, and the register can still read.
// Holding the store exclusively, it has first put the store back on the journal that SQLite uses
// by default, where an exclusive lock keeps every other connection from reading too.
class Locker : public QThread
{
public:
    enum class Hold { Writing, Exclusively };

    Locker(QString path, int holdMs, Hold hold = Hold::Writing)
        : m_path(std::move(path)), m_holdMs(holdMs), m_hold(hold)
    {
    }
    ~Locker() override
    {
        release();
        wait();
    }

    // Starts the thread and returns once it holds the lock; the reason when it could not.
    QString lock()
    {
        start();
        if (!m_locked.tryAcquire(1, 10000))
            return u"the locking thread did not answer"_s;
        return m_error;
    }
    void release() { m_release.release(); }

protected:
    void run() override
    {
        const QString name = u"kel-test-locker"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(m_path);
            QSqlQuery query(db);
            const bool exclusively = m_hold == Hold::Exclusively;
            if (!db.open() || (exclusively && !query.exec(u"PRAGMA journal_mode = DELETE"_s)) ||
                !query.exec(exclusively ? u"BEGIN EXCLUSIVE"_s : u"BEGIN IMMEDIATE"_s)) {
                m_error = u"could not lock the store: "_s + query.lastError().text() +
                          db.lastError().text();
                m_locked.release();
            } else {
                m_locked.release();
                m_release.tryAcquire(1, m_holdMs);
                query.exec(u"ROLLBACK"_s);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString m_path;
    int m_holdMs;
    Hold m_hold;
    QString m_error;
    QSemaphore m_locked;
    QSemaphore m_release;
};

// A small disk of its own, filled to the last byte on demand.
class SmallDisk
{
public:
    explicit SmallDisk(QString folder) : m_folder(std::move(folder))
    {
        QDir().mkpath(m_folder);
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=1m") != 0)
            m_failure =
                u"could not mount a tmpfs: "_s + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        empty();
        if (m_failure.isEmpty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString failure() const { return m_failure; }
    QString folder() const { return m_folder; }

    // Writes a filler file until the disk takes no more.
    bool fill()
    {
        QFile filler(m_folder + u"/filler"_s);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (const qsizetype chunk : {qsizetype(65536), qsizetype(pageSize), qsizetype(1)}) {
            const QByteArray bytes(chunk, 'x');
            while (filler.write(bytes) == chunk) {
            }
        }
        return filler.size() > 0;
    }
    void empty() { QFile::remove(m_folder + u"/filler"_s); }

private:
    QString m_folder;
    QString m_failure;
};

// The window as the cashier sees it.
struct WindowState
{
    frmmain::ControlState state;
    QStringList texts;
    QList<bool> enabled;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

WindowState windowState(const frmmain& window)
{
    WindowState shown{window.controlState(), {}, {}};
    for (const char* name :
         {"txttransid", "txtitemcode", "txtitemname", "txtprice", "txtqty", "txtpaid", "txtchange"})
        shown.texts << control<QLineEdit>(&window, QString::fromLatin1(name))->text();
    shown.texts << control<QLabel>(&window, u"lbltotal"_s)->text();
    shown.texts << receiptTexts(window);
    for (const char* name : {"cmdnew", "cmdadd", "cmddelete", "cmdedit", "cmdcompute", "cmdaddnew"})
        shown.enabled << control<QPushButton>(&window, QString::fromLatin1(name))->isEnabled();
    return shown;
}

// Every record of a store as a connection reads it.
QStringList recordsIn(QSqlDatabase db)
{
    QStringList records;
    for (const char* table : {"tblitem", "tbltrans", "tbltrans2", "tblitemretired", "tblsession",
                              "tbltranstime", "tblcarryover"}) {
        QSqlQuery query(db);
        query.prepare(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
        query.addBindValue(QString::fromLatin1(table));
        if (!query.exec() || !query.next()) {
            records << u"unreadable: "_s + query.lastError().text();
            continue;
        }
        if (query.value(0).toInt() == 0)
            continue;
        if (!query.exec(
                u"SELECT rowid, * FROM %1 ORDER BY rowid"_s.arg(QString::fromLatin1(table)))) {
            records << u"unreadable: "_s + query.lastError().text();
            continue;
        }
        while (query.next()) {
            QStringList cells{QString::fromLatin1(table)};
            for (int i = 0; i < query.record().count(); ++i)
                cells << (query.value(i).isNull() ? u"<null>"_s : query.value(i).toString());
            records << cells.join(u'|');
        }
    }
    return records;
}

// Every record of the store as the register's connection reads it.
QStringList storedRecords(StoreFixture&)
{
    return recordsIn(StoreConnection::get());
}

// Every record of the store as the register would find it after a crash: the store file and its
// log are copied by another program, as they lie on the disk, and opened afresh, so that SQLite
// reads the log again from the disk.
QStringList recordsAfterCrash(const QString& folder)
{
    QTemporaryDir elsewhere;
    if (!elsewhere.isValid())
        return {u"no folder for the copy"_s};
    QStringList files{folder + u'/' + storeName};
    if (QFile::exists(files.first() + u"-wal"_s))
        files << files.first() + u"-wal"_s;
    if (QProcess::execute(u"cp"_s, files << elsewhere.path()) != 0)
        return {u"no copy could be taken"_s};
    const QString name = u"kel-test-after-crash"_s;
    QStringList records;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(elsewhere.filePath(storeName));
        records = db.open() ? recordsIn(db) : QStringList{u"the copy does not open"_s};
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return records;
}

// The lines of a sale as the receipt shows them, from the receipt or from the records of a store.
QStringList receiptLines(const frmmain& window)
{
    QStringList lines;
    for (const sale::ReceiptRow& row : receiptRows(window)) {
        if (row.line)
            lines << QStringList{row.cells[0], row.cells[1], row.cells[2], row.cells[3]}.join(u'|');
    }
    return lines;
}

// The lines of a sale among the records of a store, as the receipt shows them, and the sum of
// their totals in the amount format.
std::pair<QStringList, QString> saleIn(const QStringList& records, const QString& transid)
{
    QStringList lines;
    auto sum = std::optional<conversions::Currency>(conversions::Currency());
    for (const QString& record : records) {
        // tbltrans2|rowid|transid|itemcode|itemname|qty|price|total
        const QStringList cells = record.split(u'|');
        if (cells.size() != 8 || cells[0] != u"tbltrans2"_s || cells[2] != transid)
            continue;
        lines << QStringList{cells[5], cells[4], cells[6], cells[7]}.join(u'|');
        const auto total = conversions::Currency::fromText(cells[7]);
        sum = sum && total ? sum->plus(*total) : std::nullopt;
    }
    return {lines, sum ? conversions::amountFormat(sum->toText()) : u"out of range"_s};
}

// Types a code over whatever an earlier refused action left in the boxes.
void lookUp(frmmain& window, const QString& code)
{
    box(window, u"txtitemcode"_s)->clear();
    box(window, u"txtqty"_s)->clear();
    QTest::keyClicks(box(window, u"txtitemcode"_s), code);
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_Return);
    QTest::keyClicks(box(window, u"txtqty"_s), u"2"_s);
}

// An open sale: two loaves and a milk.
void openSaleOfTwoLines(frmmain& window, const MessageRecorder& messages)
{
    QTest::mouseClick(control<QPushButton>(&window, u"cmdnew"_s), Qt::LeftButton);
    for (const char* code : {"101", "102"}) {
        QTest::keyClicks(box(window, u"txtitemcode"_s), QString::fromLatin1(code));
        QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_Return);
        QTest::keyClicks(box(window, u"txtqty"_s),
                         code == std::string_view("101") ? u"2"_s : u"1"_s);
        QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_Return);
    }
    QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    QCOMPARE(control<QLabel>(&window, u"lbltotal"_s)->text(), u"6.25"_s);
}

// Whether the line editor was still open after its Change was pressed.
bool editorStayedOpen = false;
// Whether a second register window, asked for a new transaction, stayed as it was.
bool secondWindowUnchanged = false;
// Whether the new item dialog kept its boxes, and stayed open, after a refused Add.
bool newItemKept = false;

// One action of a sale: what the cashier does first, then the press that asks the store.
struct Action
{
    QString name;
    std::function<void(frmmain&)> prepare;
    std::function<void(frmmain&)> press;
    QString refusal; // the first line of the error when the store refuses
};

QList<Action> actions()
{
    auto click = [](const char* button) {
        return [button](frmmain& window) {
            QTest::mouseClick(control<QPushButton>(&window, QString::fromLatin1(button)),
                              Qt::LeftButton);
        };
    };
    return {
        {u"lookup"_s,
         [](frmmain& w) {
             box(w, u"txtitemcode"_s)->clear();
             QTest::keyClicks(box(w, u"txtitemcode"_s), u"103"_s);
         },
         [](frmmain& w) { QTest::keyClick(box(w, u"txtitemcode"_s), Qt::Key_Return); },
         u"Invalid item code"_s},
        {u"add"_s, [](frmmain& w) { lookUp(w, u"103"_s); },
         [](frmmain& w) { QTest::keyClick(box(w, u"txtqty"_s), Qt::Key_Return); },
         u"The item could not be added."_s},
        {u"merge"_s, [](frmmain& w) { lookUp(w, u"101"_s); },
         [](frmmain& w) { QTest::keyClick(box(w, u"txtqty"_s), Qt::Key_Return); },
         u"The item could not be added."_s},
        {u"delete"_s, [](frmmain& w) { clickLine(w, u"Milk"_s); }, click("cmddelete"),
         u"The line could not be deleted."_s},
        {u"edit"_s, [](frmmain& w) { clickLine(w, u"Bread"_s); },
         [](frmmain& w) {
             whenModalOpens([](QDialog* editor) {
                 QTest::keyClicks(control<QLineEdit>(editor, u"txtnqty"_s), u"7"_s);
                 QTest::mouseClick(control<QPushButton>(editor, u"cmdchange"_s), Qt::LeftButton);
                 editorStayedOpen = editor->isVisible();
                 if (editorStayedOpen)
                     editor->reject();
             });
             QTest::mouseClick(control<QPushButton>(&w, u"cmdedit"_s), Qt::LeftButton);
         },
         u"The change could not be saved."_s},
        {u"pay"_s,
         [](frmmain& w) {
             box(w, u"txtpaid"_s)->clear();
             QTest::keyClicks(box(w, u"txtpaid"_s), u"100"_s);
         },
         click("cmdcompute"), u"The payment could not be saved; the sale is still open."_s},
        {u"newitem"_s, [](frmmain&) {},
         [](frmmain& w) {
             newItemKept = false;
             whenModalOpens([](QDialog* dialog) {
                 const QStringList typed{u"555"_s, u"Salt"_s, u"0.80"_s};
                 const char* boxes[] = {"txtitemcode", "txtitemname", "txtprice"};
                 for (int i = 0; i < 3; ++i)
                     QTest::keyClicks(control<QLineEdit>(dialog, QString::fromLatin1(boxes[i])),
                                      typed[i]);
                 QTest::mouseClick(control<QPushButton>(dialog, u"cmdadd"_s), Qt::LeftButton);
                 newItemKept = dialog->isVisible();
                 for (int i = 0; i < 3; ++i)
                     newItemKept =
                         newItemKept &&
                         control<QLineEdit>(dialog, QString::fromLatin1(boxes[i]))->text() ==
                             typed[i];
                 dialog->reject();
             });
             QTest::mouseClick(control<QPushButton>(&w, u"cmdaddnew"_s), Qt::LeftButton);
         },
         u"The item could not be added."_s},
        // The open sale keeps New Transaction off, so a second window on the same store asks.
        {u"new"_s, [](frmmain&) {},
         [](frmmain&) {
             frmmain other(sale::Register(StoreConnection::get()));
             other.show();
             const WindowState before = windowState(other);
             QTest::mouseClick(control<QPushButton>(&other, u"cmdnew"_s), Qt::LeftButton);
             secondWindowUnchanged = windowState(other) == before;
         },
         u"The new transaction could not be saved, so it was not opened."_s},
    };
}

Action actionNamed(const QString& name)
{
    for (const Action& action : actions()) {
        if (action.name == name)
            return action;
    }
    return {};
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void storeFails_data();
    void storeFails();
    void failedFlushes_data();
    void failedFlushes();
    void failedFlushesOutsideSale_data();
    void failedFlushesOutsideSale();
    void importFails_data();
    void importFails();

private:
    void startUp(Fault fault, Outcome outcome, const QString& message);
    void midSale(Fault fault, Outcome outcome, const QStringList& tried, const QString& reason);
    enum class Applied { Done, Skipped, Failed };
    // Puts the fault in place; skips the test when this system cannot have it.
    Applied applyFault(Fault fault, Phase phase);

    bool putInPlace(Fault fault, Phase phase);
    void fillStore();

    std::unique_ptr<StoreFixture> m_store;
    QString m_skipReason;
    QString m_folder; // the program folder the register opens
    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<ReadOnly> m_readOnly;
    std::unique_ptr<Locker> m_locker;
    QString m_namespaceFailure;
};

void TestFaults::initTestCase()
{
    // Every connection of the test runs over a disk whose flushes can be made to fail.
    DiskFaults::install();
    // A mount namespace of the test's own: the small disks vanish with the test, whatever happens.
    if (!isRoot())
        m_namespaceFailure = u"a full disk needs a small tmpfs, and only root can mount one"_s;
    else if (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        m_namespaceFailure = u"no mount namespace of the test's own: "_s +
                             QString::fromLocal8Bit(std::strerror(errno));
}

void TestFaults::cleanup()
{
    DiskFaults::failFlushes(0);
    StoreConnection::setBusyTimeoutForTesting(0);
    m_locker.reset();
    m_readOnly.reset();
    StoreConnection::release();
    m_disk.reset();
    m_store.reset();
}

void TestFaults::cleanupTestCase()
{
    const QString folder = qEnvironmentVariable("KEL_SUMMARY_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(folder + u"/test_faults.txt"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write("fault cases held: " + QByteArray::number(figures.held) + '\n');
    file.write("fault cases skipped: " + QByteArray::number(figures.skipped.size()) + '\n');
    file.write("failed-flush cases held: " + QByteArray::number(figures.flushCasesHeld) + '\n');
    for (const QString& reason : std::as_const(figures.skipped))
        file.write("skipped: " + reason.toUtf8() + '\n');
}

void TestFaults::storeFails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("tried"); // mid-sale: the actions tried under the fault
    // Mid-sale: words of the store's reason. Start-up: the whole message, %1 the program folder.
    QTest::addColumn<QString>("reason");

    const auto S = Phase::StartUp;
    const auto M = Phase::MidSale;
    const auto refused = Outcome::Refused;
    const auto saved = Outcome::Saved;
    const QStringList sale{u"add"_s, u"merge"_s, u"delete"_s, u"edit"_s, u"pay"_s};
    const QStringList every = sale + QStringList{u"newitem"_s, u"new"_s};
    // A store that is there is never called missing.
    const QString notFound = u"Could not find database"_s;
    const QString locked = u"The store kel.mdb is locked by another program. Close that "
                           "program, then start the register again."_s;
    const QString folder =
        u"The register cannot write into the folder %1, where the store kel.mdb is. It needs to "
        "write there: while it runs, it keeps the store's log kel.mdb-wal and its index "
        "kel.mdb-shm beside kel.mdb. Let the register write into that folder, then start it "
        "again."_s;
    const QString file = u"The register cannot write to the store %1/kel.mdb: the file is "
                         "read-only to it. Let the register write to kel.mdb, then start it "
                         "again."_s;
    const QString fullDisk =
        u"The disk that holds the folder %1, where the store kel.mdb is, is full. The register "
        "needs room there for the store's log kel.mdb-wal and its index kel.mdb-shm. Make room "
        "on that disk, then start the register again."_s;

    QTest::newRow("start-up: missing file")
        << Fault::Missing << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: zero-byte file")
        << Fault::ZeroBytes << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: junk file")
        << Fault::Junk << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: truncated store")
        << Fault::Truncated << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: damaged table page")
        << Fault::DamagedTablePage << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: damaged index page")
        << Fault::DamagedIndexPage << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: no tblitem")
        << Fault::NoItemTable << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: no tbltrans")
        << Fault::NoTransactionTable << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: no tbltrans2")
        << Fault::NoLineTable << S << refused << QStringList() << notFound;
    QTest::newRow("start-up: read-only file")
        << Fault::ReadOnlyFile << S << refused << QStringList() << file;
    QTest::newRow("start-up: read-only folder")
        << Fault::ReadOnlyFolder << S << refused << QStringList() << folder;
    QTest::newRow("start-up: locked briefly")
        << Fault::LockedBriefly << S << saved << QStringList() << QString();
    // The file is there: the cashier is told of the lock, not sent looking for the file.
    QTest::newRow("start-up: locked past the timeout")
        << Fault::LockedPastTimeout << S << refused << QStringList() << locked;
    QTest::newRow("start-up: held exclusively past the timeout")
        << Fault::HeldExclusively << S << refused << QStringList() << locked;
    QTest::newRow("start-up: full disk")
        << Fault::FullDisk << S << refused << QStringList() << fullDisk;

    QTest::newRow("mid-sale: read-only file")
        << Fault::ReadOnlyFile << M << refused << every << u"disk I/O error"_s;
    // The store's files are open already, and nothing new has to be made in the folder.
    QTest::newRow("mid-sale: read-only folder")
        << Fault::ReadOnlyFolder << M << saved << sale << QString();
    QTest::newRow("mid-sale: locked briefly")
        << Fault::LockedBriefly << M << saved << QStringList{u"add"_s} << QString();
    // Each try waits out the busy timeout, so one action stands for all.
    QTest::newRow("mid-sale: locked past the timeout")
        << Fault::LockedPastTimeout << M << refused << QStringList{u"add"_s}
        << u"The store kel.mdb is locked by another program. Close that program, then try again."_s;
    // The cashier must not be told that a code is unknown when the catalogue cannot be read.
    QTest::newRow("mid-sale: tblitem dropped")
        << Fault::NoItemTable << M << refused << QStringList{u"lookup"_s} << u"no such table"_s;
    QTest::newRow("mid-sale: tbltrans2 dropped")
        << Fault::NoLineTable << M << refused << QStringList{u"add"_s, u"merge"_s, u"delete"_s}
        << u"no such table"_s;
    QTest::newRow("mid-sale: tbltrans dropped")
        << Fault::NoTransactionTable << M << refused << QStringList{u"pay"_s, u"new"_s}
        << u"no such table"_s;
    QTest::newRow("mid-sale: file deleted")
        << Fault::Deleted << M << refused << every << u"deleted"_s;
    QTest::newRow("mid-sale: full disk")
        << Fault::FullDisk << M << refused << every << u"database or disk is full"_s;
}

void TestFaults::storeFails()
{
    QFETCH(Fault, fault);
    QFETCH(Phase, phase);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, tried);
    QFETCH(QString, reason);

    m_skipReason.clear();
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    m_folder = m_store->folder();
    if (fault == Fault::FullDisk) {
        if (!m_namespaceFailure.isEmpty()) {
            figures.skipped << QString::fromLatin1(QTest::currentDataTag()) + u": "_s +
                                   m_namespaceFailure;
            QSKIP(qPrintable(m_namespaceFailure));
        }
        m_disk = std::make_unique<SmallDisk>(m_store->folder() + u"/disk"_s);
        QVERIFY2(m_disk->failure().isEmpty(), qPrintable(m_disk->failure()));
        QVERIFY(QFile::copy(m_store->storePath(), m_disk->folder() + u'/' + storeName));
        m_folder = m_disk->folder();
    }
    ProgramFolder::setPathForTesting(m_folder);
    fillStore();
    if (QTest::currentTestFailed())
        return;

    if (phase == Phase::StartUp)
        startUp(fault, outcome, reason);
    else
        midSale(fault, outcome, tried, reason);
    if (!QTest::currentTestFailed() && m_skipReason.isEmpty())
        ++figures.held;
}

void TestFaults::fillStore()
{
    // A catalogue and one paid sale, so that every table has records to lose.
    {
        QSqlDatabase db = StoreConnection::get();
        QVERIFY(!StoreConnection::open(
                     db, StoreLocation::fromConnectionText(modmain::connectionText(m_folder)))
                     .isValid());
    }
    QVERIFY(m_store->addItem(u"101"_s, u"Bread"_s, u"2.50"_s));
    QVERIFY(m_store->addItem(u"102"_s, u"Milk"_s, u"1.25"_s));
    QVERIFY(m_store->addItem(u"103"_s, u"Tea"_s, u"4"_s));
    for (int i = 0; i < 40; ++i)
        QVERIFY(
            m_store->addItem(u"9%1"_s.arg(i, 3, 10, QChar(u'0')), u"Filler item %1"_s.arg(i), i));
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans VALUES ('1', '10', '2.50', '7.50')"_s));
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '3', '2.50', 7.5)"_s));
    StoreConnection::release();
}

TestFaults::Applied TestFaults::applyFault(Fault fault, Phase phase)
{
    const bool done = putInPlace(fault, phase);
    if (m_skipReason.isEmpty())
        return done ? Applied::Done : Applied::Failed;
    figures.skipped << QString::fromLatin1(QTest::currentDataTag()) + u": "_s + m_skipReason;
    QTest::qSkip(qPrintable(m_skipReason), __FILE__, __LINE__);
    return Applied::Skipped;
}

bool TestFaults::putInPlace(Fault fault, Phase phase)
{
    const QString path = m_folder + u'/' + storeName;
    auto rewrite = [&path](const std::function<void(QByteArray&)>& change) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = file.readAll();
        change(bytes);
        return file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size();
    };
    auto dropTable = [this, phase, &path](const char* table) {
        const QString drop = u"DROP TABLE "_s + QString::fromLatin1(table);
        if (phase == Phase::MidSale) {
            // Another program's doing, on a connection of its own.
            const QString name = u"kel-test-dropper"_s;
            bool done = false;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(path);
                done = db.open() && QSqlQuery(db).exec(drop);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            return done;
        }
        const bool done = [this] {
            QSqlDatabase db = StoreConnection::get();
            return !StoreConnection::open(
                        db, StoreLocation::fromConnectionText(modmain::connectionText(m_folder)))
                        .isValid();
        }() && m_store->exec(drop);
        StoreConnection::release();
        return done;
    };
    auto readOnly = [this](const QStringList& paths) {
        m_readOnly = std::make_unique<ReadOnly>(paths);
        m_skipReason = m_readOnly->failure();
        return m_skipReason.isEmpty();
    };
    auto lockFor = [this, &path](int holdMs, Locker::Hold hold = Locker::Hold::Writing) {
        m_locker = std::make_unique<Locker>(path, holdMs, hold);
        const QString failure = m_locker->lock();
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        return failure.isEmpty();
    };

    switch (fault) {
    case Fault::Missing:
        return QFile::remove(path);
    case Fault::ZeroBytes:
        return rewrite([](QByteArray& bytes) { bytes.clear(); });
    case Fault::Junk:
        return rewrite([](QByteArray& bytes) {
            bytes = QByteArray("This is no store, only a note the cashier left.\n").repeated(200);
        });
    case Fault::Truncated:
        // The first page, with the list of tables, survives; the tables' own pages do not.
        return rewrite([](QByteArray& bytes) { bytes.truncate(2 * pageSize + 100); });
    case Fault::DamagedTablePage:
    case Fault::DamagedIndexPage:
        // The store's trees follow the first page in the order they were made: the catalogue
        // on page 2, its index of item codes on page 3.
        return rewrite([fault](QByteArray& bytes) {
            const qsizetype page = fault == Fault::DamagedTablePage ? 2 : 3;
            for (qsizetype i = (page - 1) * pageSize + 8; i < page * pageSize && i < bytes.size();
                 ++i)
                bytes[i] = char(0xA5 ^ (i & 0x3F));
        });
    case Fault::NoItemTable:
        return dropTable("tblitem");
    case Fault::NoTransactionTable:
        return dropTable("tbltrans");
    case Fault::NoLineTable:
        return dropTable("tbltrans2");
    case Fault::ReadOnlyFile: {
        if (!isRoot() && phase == Phase::MidSale) {
            // Permissions are checked when a file is opened, and the register has it open.
            m_skipReason = u"file permissions do not reach a store the register has open, and "
                           "the immutable attribute needs root"_s;
            return false;
        }
        // The store and its journal, where every saved action goes first.
        QStringList files{path};
        if (QFile::exists(path + u"-wal"_s))
            files << path + u"-wal"_s;
        return readOnly(files);
    }
    case Fault::ReadOnlyFolder:
        return readOnly({m_folder});
    case Fault::LockedBriefly:
        return lockFor(1000);
    case Fault::LockedPastTimeout:
        return lockFor(60000);
    case Fault::HeldExclusively:
        return lockFor(60000, Locker::Hold::Exclusively);
    case Fault::Deleted:
        return phase == Phase::MidSale && QFile::remove(path);
    case Fault::FullDisk:
        return m_disk && m_disk->fill();
    }
    return false;
}

void TestFaults::startUp(Fault fault, Outcome outcome, const QString& message)
{
    const QString path = m_folder + u'/' + storeName;
    const bool lockedPastTimeout =
        fault == Fault::LockedPastTimeout || fault == Fault::HeldExclusively;
    // The lock is held for far longer than the register waits; a short wait keeps the test short.
    if (lockedPastTimeout)
        StoreConnection::setBusyTimeoutForTesting(300);
    if (const Applied applied = applyFault(fault, Phase::StartUp); applied != Applied::Done) {
        QVERIFY2(applied == Applied::Skipped, "the fault could not be put in place");
        return;
    }
    // The file stays open until the end: closing any descriptor of a file drops every lock the
    // process holds on it, the other program's included.
    QFile before(path);
    const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();

    MessageRecorder messages;
    QElapsedTimer clock;
    clock.start();
    const auto window = modmain::Main();
    const qint64 openingMs = clock.elapsed();
    if (outcome == Outcome::Refused) {
        QVERIFY2(!window, "the register opened on a store it cannot use");
        QCOMPARE(messages.only(), message.contains(u"%1"_s) ? message.arg(m_folder) : message);
        QCOMPARE(messages.messages().first().icon, MessageBox::Icon::None);
        if (lockedPastTimeout)
            QVERIFY2(openingMs >= 300, "opening did not wait for the lock");
        // Opening never makes or mends a file.
        QCOMPARE(QFile::exists(path), fault != Fault::Missing);
        QFile after(path);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
        if (lockedPastTimeout) {
            // Once the other program lets go, the same store opens.
            m_locker.reset();
            StoreConnection::release();
            messages.clear();
            QVERIFY2(modmain::Main(), qPrintable(messages.texts().join(u" | "_s)));
            QVERIFY(messages.messages().isEmpty());
        }
        return;
    }
    // A store locked for a moment only is waited for.
    QVERIFY2(window, qPrintable(messages.texts().join(u" | "_s)));
    QVERIFY(messages.messages().isEmpty());
    QVERIFY2(openingMs >= 500, "opening did not meet the lock");
    QTest::mouseClick(control<QPushButton>(window.get(), u"cmdnew"_s), Qt::LeftButton);
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(window->form().controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(m_store->value(u"SELECT COUNT(*) FROM tbltrans WHERE transid = '2'"_s).toInt(), 1);
}

void TestFaults::midSale(Fault fault, Outcome outcome, const QStringList& tried,
                         const QString& reason)
{
    MessageRecorder messages;
    const auto opened = modmain::Main();
    QVERIFY2(opened, qPrintable(messages.texts().join(u" | "_s)));
    frmmain* window = &opened->form();
    openSaleOfTwoLines(*window, messages);
    if (QTest::currentTestFailed())
        return;
    const QString transid = box(*window, u"txttransid"_s)->text();
    QStringList savedBefore = storedRecords(*m_store);

    if (const Applied applied = applyFault(fault, Phase::MidSale); applied != Applied::Done) {
        QVERIFY2(applied == Applied::Skipped, "the fault could not be put in place");
        return;
    }
    // A table taken away takes its records with it; the others must stay as they were.
    const char* dropped = fault == Fault::NoLineTable          ? "tbltrans2|"
                          : fault == Fault::NoTransactionTable ? "tbltrans|"
                          : fault == Fault::NoItemTable        ? "tblitem|"
                                                               : nullptr;
    if (dropped) {
        savedBefore.removeIf(
            [dropped](const QString& record) { return record.startsWith(QLatin1String(dropped)); });
    }

    for (const QString& name : tried) {
        const Action action = actionNamed(name);
        QVERIFY2(action.press, qPrintable(u"no action "_s + name));
        messages.clear();
        action.prepare(*window);
        QVERIFY2(messages.messages().isEmpty(),
                 qPrintable(name + u": "_s + messages.texts().join(u" | "_s)));
        const WindowState shown = windowState(*window);
        QElapsedTimer clock;
        clock.start();
        action.press(*window);
        if (QTest::currentTestFailed())
            return;

        if (outcome == Outcome::Refused) {
            const QString text = messages.only();
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(messages.messages().first().icon == MessageBox::Icon::Critical,
                     qPrintable(name));
            // A lookup the store refuses is answered like an unknown code, without a reason.
            if (name == u"lookup"_s) {
                QCOMPARE(text, action.refusal);
            } else {
                QVERIFY2(text.startsWith(action.refusal + u"\n\n"_s),
                         qPrintable(name + u": "_s + text));
                QVERIFY2(text.contains(reason, Qt::CaseInsensitive),
                         qPrintable(name + u": "_s + text));
            }
            QVERIFY2(windowState(*window) == shown, qPrintable(name + u" changed the window"_s));
            // A change the store refused keeps the editor open for another try.
            if (name == u"edit"_s)
                QVERIFY(editorStayedOpen);
            if (name == u"new"_s)
                QVERIFY(secondWindowUnchanged);
            if (name == u"newitem"_s)
                QVERIFY(newItemKept);
            QCOMPARE(storedRecords(*m_store), savedBefore);
            continue;
        }
        // Taken after all: the action did what it does on a sound store.
        QVERIFY2(messages.messages().isEmpty() ||
                     messages.messages().first().icon == MessageBox::Icon::Information,
                 qPrintable(name + u": "_s + messages.texts().join(u" | "_s)));
        QVERIFY2(windowState(*window) != shown, qPrintable(name + u" did nothing"_s));
        if (fault == Fault::LockedBriefly)
            QVERIFY2(clock.elapsed() >= 500, "the action did not meet the lock");
    }

    if (outcome == Outcome::Saved) {
        // The store holds what the window shows.
        const double lines =
            m_store->value(u"SELECT TOTAL(total) FROM tbltrans2 WHERE transid = ?"_s, {transid})
                .toDouble();
        QCOMPARE(lines, control<QLabel>(window, u"lbltotal"_s)->text().toDouble());
        return;
    }
    if (fault == Fault::Deleted || dropped) {
        // Nothing brings the file or the table back; the records the register had are still
        // what it reads.
        QCOMPARE(storedRecords(*m_store), savedBefore);
        return;
    }

    // Once the store is back the same sale goes on and is paid.
    m_locker.reset();
    m_readOnly.reset();
    if (m_disk)
        m_disk->empty();
    messages.clear();
    box(*window, u"txtpaid"_s)->clear();
    QTest::keyClicks(box(*window, u"txtpaid"_s), u"10"_s);
    QTest::mouseClick(control<QPushButton>(window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{u"Transaction Successfull!"_s});
    QCOMPARE(box(*window, u"txtchange"_s)->text(), u"3.75"_s);
    QCOMPARE(m_store->value(u"SELECT totalamount FROM tbltrans WHERE transid = ?"_s, {transid})
                 .toString(),
             u"6.25"_s);
}

void TestFaults::failedFlushes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("failing");       // flushes that fail: 1, or every one (-1) for a while
    QTest::addColumn<bool>("twoRegisters"); // another register has the store open
    QTest::addColumn<bool>("changedMeanwhile"); // another program changed the sale's lines

    for (const char* action : {"add", "merge", "delete", "edit", "pay", "new", "newitem"}) {
        QTest::addRow("%s, one flush fails", action)
            << QString::fromLatin1(action) << 1 << false << false;
        QTest::addRow("%s, the disk keeps failing", action)
            << QString::fromLatin1(action) << -1 << false << false;
    }
    // Another register shares the index of the store's log with this one: the failed write stays
    // out of sight of both, until the log is read afresh from the disk after a crash.
    QTest::newRow("add, another register open, one flush fails") << u"add"_s << 1 << true << false;
    QTest::newRow("add, another register open, the disk keeps failing")
        << u"add"_s << -1 << true << false;
    QTest::newRow("add, another program changed the sale") << u"add"_s << 1 << false << true;
    QTest::newRow("edit, another program changed the sale") << u"edit"_s << 1 << false << true;
}

void TestFaults::failedFlushes()
{
    QFETCH(QString, action);
    QFETCH(int, failing);
    QFETCH(bool, twoRegisters);
    QFETCH(bool, changedMeanwhile);

    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    m_folder = m_store->folder();
    ProgramFolder::setPathForTesting(m_folder);
    fillStore();
    if (QTest::currentTestFailed())
        return;
    MessageRecorder messages;
    const auto opened = modmain::Main();
    QVERIFY2(opened, qPrintable(messages.texts().join(u" | "_s)));
    frmmain* window = &opened->form();
    openSaleOfTwoLines(*window, messages);
    if (QTest::currentTestFailed())
        return;
    const QString transid = box(*window, u"txttransid"_s)->text();

    const QString otherName = u"kel-test-other-register"_s;
    const auto closeOther = qScopeGuard([&otherName] {
        if (QSqlDatabase::contains(otherName)) {
            QSqlDatabase::database(otherName, false).close();
            QSqlDatabase::removeDatabase(otherName);
        }
    });
    if (twoRegisters || changedMeanwhile) {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, otherName);
        other.setDatabaseName(m_store->storePath());
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec(u"SELECT COUNT(*) FROM tbltrans2"_s) && query.next());
    }

    const Action pressed = actionNamed(action);
    QVERIFY(pressed.press);
    pressed.prepare(*window);
    if (changedMeanwhile) {
        QSqlQuery query(QSqlDatabase::database(otherName, false));
        QVERIFY(query.prepare(u"UPDATE tbltrans2 SET qty = '5', total = 12.5 "
                              "WHERE transid = ? AND itemcode = '101'"_s));
        query.addBindValue(transid);
        QVERIFY(query.exec() && query.numRowsAffected() == 1);
    }
    QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    const QStringList stored = storedRecords(*m_store);
    const WindowState shown = windowState(*window);

    const int failedBefore = DiskFaults::failedFlushes();
    DiskFaults::failFlushes(failing);
    editorStayedOpen = false;
    pressed.press(*window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(DiskFaults::failedFlushes() > failedBefore, "no flush failed");
    DiskFaults::failFlushes(0);

    // One message with the store's reason, and a word when the receipt changed under it.
    const QString text = messages.only();
    QCOMPARE(messages.messages().first().icon, MessageBox::Icon::Critical);
    QVERIFY2(text.startsWith(pressed.refusal + u"\n\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"disk I/O error"_s), qPrintable(text));
    QCOMPARE(text.endsWith(u"The receipt now shows the sale as the store holds it."_s),
             changedMeanwhile);

    // The write the register reported as failed is not in the store, as the register reads it
    // or as it comes back after a crash.
    QCOMPARE(storedRecords(*m_store), stored);
    QCOMPARE(recordsAfterCrash(m_folder), stored);
    // The receipt and the running total are the store's.
    const auto [lines, total] = saleIn(stored, transid);
    QCOMPARE(receiptLines(*window), lines);
    QCOMPARE(control<QLabel>(window, u"lbltotal"_s)->text(), total);
    if (!changedMeanwhile) {
        QVERIFY2(windowState(*window) == shown, "the window changed");
    } else {
        QCOMPARE(total, u"13.75"_s);
        if (action == u"edit"_s)
            QVERIFY2(!editorStayedOpen, "the editor still shows the line as it was");
    }
    if (action == u"new"_s)
        QVERIFY(secondWindowUnchanged);
    if (action == u"newitem"_s)
        QVERIFY(newItemKept);

    // With the disk back, the same action is taken, and the sale is paid.
    messages.clear();
    pressed.prepare(*window);
    pressed.press(*window);
    QVERIFY2(messages.messages().isEmpty() ||
                 messages.messages().first().icon == MessageBox::Icon::Information,
             qPrintable(messages.texts().join(u" | "_s)));
    if (window->controlState() == frmmain::ControlState::TransactionOpen) {
        messages.clear();
        box(*window, u"txtpaid"_s)->clear();
        QTest::keyClicks(box(*window, u"txtpaid"_s), u"100"_s);
        QTest::mouseClick(control<QPushButton>(window, u"cmdcompute"_s), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{u"Transaction Successfull!"_s});
    }
    const auto [paidLines, paidTotal] = saleIn(storedRecords(*m_store), transid);
    QCOMPARE(receiptLines(*window), paidLines);
    QCOMPARE(control<QLabel>(window, u"lbltotal"_s)->text(), paidTotal);
    QCOMPARE(m_store->value(u"SELECT totalamount FROM tbltrans WHERE transid = ?"_s, {transid})
                 .toString(),
             paidTotal);
    QCOMPARE(recordsAfterCrash(m_folder), storedRecords(*m_store));
    ++figures.flushCasesHeld;
}

// The writes beyond a sale (the catalogue's upkeep, the float and the day's close) go through the
// same write path as the sale's: what the register reported as not done is not in the store,
// as the register reads it or after a crash, and the same write goes through once the disk is
// back.
void TestFaults::failedFlushesOutsideSale_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("failing"); // flushes that fail: 1, or every one (-1) for a while
    QTest::addColumn<QString>("refusal");

    const QList<std::pair<const char*, QString>> actions{
        {"import", u"The file was not imported; the catalogue is as it was."_s},
        {"change item", u"The item could not be changed."_s},
        {"delete item", u"The item could not be deleted."_s},
        {"take item out of sale", u"The item could not be taken out of sale."_s},
        {"opening float", u"The opening float could not be saved."_s},
        {"close of day", u"The day could not be closed; it is still open."_s},
    };
    for (const auto& [action, refusal] : actions) {
        QTest::addRow("%s, one flush fails", action) << QString::fromLatin1(action) << 1 << refusal;
        QTest::addRow("%s, the disk keeps failing", action)
            << QString::fromLatin1(action) << -1 << refusal;
    }
}

void TestFaults::failedFlushesOutsideSale()
{
    QFETCH(QString, action);
    QFETCH(int, failing);
    QFETCH(QString, refusal);

    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    m_folder = m_store->folder();
    fillStore();
    if (QTest::currentTestFailed())
        return;
    QSqlDatabase db = StoreConnection::get();
    QVERIFY(!StoreConnection::open(
                 db, StoreLocation::fromConnectionText(modmain::connectionText(m_folder)))
                 .isValid());
    // A day under way, so that there is a float to change and a day to close.
    QVERIFY(sale::setOpeningFloat(db, u"20.00"_s).ok());

    const std::function<std::optional<sale::Refusal>()> act =
        [&]() -> std::optional<sale::Refusal> {
        auto refused = [](const auto& outcome) -> std::optional<sale::Refusal> {
            if (outcome.ok())
                return std::nullopt;
            return outcome.refusal();
        };
        if (action == u"import"_s)
            return refused(sale::importItems(
                db, "itemcode,itemname,price\n101,Rye bread,2.80\n555,Salt,0.80\n"));
        if (action == u"change item"_s)
            return refused(sale::changeItem(db, u"102"_s, u"Whole milk"_s, u"1.40"_s));
        if (action == u"delete item"_s)
            return refused(sale::deleteItem(db, u"103"_s));
        if (action == u"take item out of sale"_s)
            return refused(sale::setItemSold(db, u"103"_s, false));
        if (action == u"opening float"_s)
            return refused(sale::setOpeningFloat(db, u"35.00"_s));
        return refused(sale::closeDay(db, u"27.50"_s));
    };

    const QStringList stored = storedRecords(*m_store);
    const int failedBefore = DiskFaults::failedFlushes();
    DiskFaults::failFlushes(failing);
    const std::optional<sale::Refusal> refused = act();
    QVERIFY2(DiskFaults::failedFlushes() > failedBefore, "no flush failed");
    DiskFaults::failFlushes(0);
    QVERIFY2(refused, "the write was reported as done");
    QVERIFY2(refused->message.startsWith(refusal + u"\n\n"_s), qPrintable(refused->message));
    QVERIFY2(refused->message.contains(u"disk I/O error"_s), qPrintable(refused->message));

    QCOMPARE(storedRecords(*m_store), stored);
    QCOMPARE(recordsAfterCrash(m_folder), stored);

    // With the disk back the same write is done, and it stays done after a crash.
    const std::optional<sale::Refusal> again = act();
    QVERIFY2(!again, again ? qPrintable(again->message) : "");
    QVERIFY(storedRecords(*m_store) != stored);
    QCOMPARE(recordsAfterCrash(m_folder), storedRecords(*m_store));
}

void TestFaults::importFails_data()
{
    QTest::addColumn<bool>("atTheCommit"); // the disk fails the commit; else the store refuses
    QTest::addColumn<QString>("reason");
    QTest::newRow("its commit fails on the disk") << true << u"disk I/O error"_s;
    QTest::newRow("the store refuses a write") << false << u"items are closed"_s;
}

// A catalogue import that fails is refused, leaves the catalogue as it was (after a crash too),
// and leaves the store to the next write, on this connection and on another.
void TestFaults::importFails()
{
    QFETCH(bool, atTheCommit);
    QFETCH(QString, reason);
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    m_folder = m_store->folder();
    fillStore();
    if (QTest::currentTestFailed())
        return;
    QSqlDatabase db = StoreConnection::get();
    QVERIFY(!StoreConnection::open(
                 db, StoreLocation::fromConnectionText(modmain::connectionText(m_folder)))
                 .isValid());
    const auto sell = [](QSqlDatabase on) {
        const auto opened = sale::openSale(on);
        if (!opened)
            return opened.refusal().message;
        const auto posted = sale::post(
            on, {opened.value(), u"102"_s, u"102"_s, u"Milk"_s, u"1"_s, u"1.25"_s, u"0"_s});
        if (!posted)
            return posted.refusal().message;
        const auto paid = sale::pay(on, {opened.value(), u"5"_s, posted.value()});
        return paid ? QString() : paid.refusal().message;
    };
    // A sale first, so the import's commit goes into a log that holds commits already.
    QCOMPARE(sell(db), QString());
    const QStringList stored = storedRecords(*m_store);
    const QByteArray file = "itemcode,itemname,price\r\n101,Bread,2.60\r\n555,Salt,0.80\r\n";

    if (atTheCommit)
        DiskFaults::failFlushes(1);
    else
        QVERIFY(m_store->refuseWrites(u"items_closed"_s, u"tblitem"_s, u"INSERT"_s, reason));
    const auto failed = sale::importItems(db, file);
    DiskFaults::failFlushes(0);
    QVERIFY(!failed.ok());
    QVERIFY2(failed.refusal().message.contains(reason), qPrintable(failed.refusal().message));
    QCOMPARE(storedRecords(*m_store), stored);
    QCOMPARE(recordsAfterCrash(m_folder), stored);
    if (!atTheCommit)
        QVERIFY(m_store->allowWrites(u"items_closed"_s, u"tblitem"_s));

    QCOMPARE(sell(db), QString());
    const QString otherName = u"kel-test-other-till"_s;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, otherName);
        other.setDatabaseName(m_store->storePath());
        other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=1000"_s);
        QVERIFY(other.open());
        QCOMPARE(sell(other), QString());
        const auto imported = sale::importItems(other, file);
        QVERIFY2(imported.ok(), imported.ok() ? "" : qPrintable(imported.refusal().message));
        QVERIFY(imported->canImport());
        other.close();
    }
    QSqlDatabase::removeDatabase(otherName);
    const auto again =
        sale::importItems(db, "itemcode,itemname,price\r\n101,Bread,2.70\r\n556,Pepper,0.90\r\n");
    QVERIFY2(again.ok(), again.ok() ? "" : qPrintable(again.refusal().message));
    QCOMPARE(
        m_store->rows(u"SELECT itemcode, price FROM tblitem WHERE itemcode IN"
                      " ('101', '555', '556') ORDER BY rowid"_s),
        (QList<QVariantList>{{u"101"_s, u"2.70"_s}, {u"555"_s, u"0.80"_s}, {u"556"_s, u"0.90"_s}}));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
