// Start-up: the register opens the store beside its executable and shows its window, or tells
// the cashier "Could not find database" and shows nothing; and the store tool that makes a new
// store for a shop without ever touching an existing file.

#include "register/frmmain.h"
#include "register/opensalenote.h"
#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/selections.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefiles.h"
#include "support/storefixture.h"
#include "support/windows.h"
#include "toolkit/reportlist.h"
#include "values/programfolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Compared in full with recorder.only(), so one changed letter in the message fails the test.
const QString notFound = u"Could not find database"_s;

QStringList entries(const QString& folder)
{
    // Hidden entries are listed too, so that a leftover file cannot escape the comparison. Sorting
    // by name lets two listings be compared with QCOMPARE.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

// Puts into folder a "kel.mdb" of the given kind that is no usable store.
bool placeBadStore(const QString& folder, const QString& kind)
{
    const QString path = folder + u"/kel.mdb"_s;
    // Nothing is written for this kind: the missing file is the case itself.
    if (kind == u"none")
        return true;
    // SQLite takes a zero-byte file for a valid empty database and opens it without an error, so
    // it is the missing tables that must give it away.
    if (kind == u"empty")
        return writeFile(path, {});
    // The text is 32 bytes long, so 64 copies make 2048 bytes, more than the 100 bytes of an
    // SQLite header. The file is refused for what it holds and not for being short.
    if (kind == u"junk")
        return writeFile(path, QByteArray("Standard Jet DB? no, only junk.\n").repeated(64));
    if (kind == u"no tbltrans")
        return makeDatabase(path, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
                                   u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, "
                                   "price, total)"_s});
    // The three tables are there, but tbltrans2 lacks qty, so a check of table names alone would
    // let this file through.
    if (kind == u"no qty")
        return makeDatabase(path, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
                                   u"CREATE TABLE tbltrans (transid, paid, \"Change\", "
                                   "totalamount)"_s,
                                   u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, price, "
                                   "total)"_s});
    if (kind == u"folder")
        return QDir(folder).mkdir(u"kel.mdb"_s);
    // An unknown kind gives false, so a misspelt data row fails in the caller's QVERIFY instead of
    // testing an empty folder.
    return false;
}

struct ToolRun
{
    // Must be checked before exitCode, which means nothing for a tool that did not start, crashed
    // or ran out of time.
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

QString toolPath()
{
    // The tool is looked for beside the test executable, so both have to be built into the same
    // folder.
    return QCoreApplication::applicationDirPath() + u"/kel-store"_s;
}

ToolRun runTool(const QStringList& arguments)
{
    QProcess tool;
    // The arguments go to the process as a list, without a shell, so a path with a blank and an
    // apostrophe arrives as one argument.
    tool.start(toolPath(), arguments);
    ToolRun run;
    // Waits at most 60 seconds. A crash also counts as not finished, because exitStatus() is then
    // CrashExit.
    run.finished = tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit;
    run.exitCode = tool.exitCode();
    run.errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

// Opens a store file as the tools do, on a connection of its own, and runs check on it.
class ToolConnection
{
public:
    // Registers the connection but does not open it; the tests pass it closed to
    // StoreConnection::openPath(). The name is fixed, so no two of these objects may live at once.
    ToolConnection() : m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, name)) {}
    ~ToolConnection()
    {
        m_db.close();
        // Qt wants no handle left on a connection when it is removed, so the member is emptied
        // before removeDatabase(). For the same reason a query on db() must be declared after this
        // object, so that it is destroyed first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    ToolConnection(const ToolConnection&) = delete;
    ToolConnection& operator=(const ToolConnection&) = delete;

    QSqlDatabase& db() { return m_db; }
    QVariant value(const QString& sql)
    {
        // An invalid QVariant is returned both when the statement fails and when it gives no row.
        QSqlQuery query(m_db);
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }

private:
    // Has to stay above m_db: members are initialised in the order they are declared, and the
    // constructor registers m_db under this name.
    const QString name = u"kel-test-tool"_s;
    QSqlDatabase m_db;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectionText_data();
    void connectionText();
    void noUsableStore_data();
    void noUsableStore();
    void opensTheRegister();
    void storeBesideTheProgramNotInTheWorkingFolder();
    void saleLeftOpenComesBack();
    void onlyTheLastSaleComesBack_data();
    void onlyTheLastSaleComesBack();
    void aRecalledSaleComesBack();
    void openSaleNoteInASharedFolder_data();
    void openSaleNoteInASharedFolder();

    void toolInitCreatesEmptyStore();
    void toolInitDemoCatalogue();
    void toolInitLeavesExistingFile_data();
    void toolInitLeavesExistingFile();
    void toolBadUsage_data();
    void toolBadUsage();

private:
    QString m_workingFolder;
    // A member and not a local, so that cleanup() decides when the window goes: before the store
    // is released, even after a check that failed halfway.
    std::unique_ptr<RegisterWindow> m_window;
};

void TestStartup::initTestCase()
{
    // When this fails, Qt Test runs none of the tests, so a missing tool is reported once and by
    // its path.
    QVERIFY2(QFileInfo(toolPath()).isExecutable(),
             qPrintable(u"the store tool is not built at %1"_s.arg(toolPath())));
}

void TestStartup::init()
{
    // Runs before each test and each data row, so cleanup() can undo a QDir::setCurrent() made in
    // between.
    m_workingFolder = QDir::currentPath();
}

void TestStartup::cleanup()
{
    // The window goes first, while the store connection it was started with is still there.
    m_window.reset();
    StoreConnection::release();
    // An empty path ends the override, and ProgramFolder::path() is the executable's folder again.
    ProgramFolder::setPathForTesting(QString());
    // The temporary folders of a test are its locals and are already deleted here. Without this
    // step the next test could start in a working folder that no longer exists.
    QDir::setCurrent(m_workingFolder);
    // Retries while events are processed, so widgets that wait for a deferred delete have time to
    // go. A window left over would spoil the next test's count of windows.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestStartup::connectionText_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drive folder")
        << u"C:\\Program Files\\kel"_s
        << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Program Files\\kel\\kel.mdb;"
           "Persist Security Info=False;Jet OLEDB:Database"_s;
    // The file name is joined with a backslash even when the folder uses slashes, which gives
    // "/opt/kel/bin\kel.mdb".
    QTest::newRow("folder with slashes")
        << u"/opt/kel/bin"_s
        << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/kel/bin\\kel.mdb;"
           "Persist Security Info=False;Jet OLEDB:Database"_s;
    // The folder is used unchanged: a separator it ends with stays, and none is added.
    QTest::newRow("drive root") << u"D:\\"_s
                                << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\\\kel.mdb;"
                                   "Persist Security Info=False;Jet OLEDB:Database"_s;
    // The semicolon also separates the parts of the text, yet the folder is neither quoted nor
    // escaped.
    QTest::newRow("folder with a semicolon and an apostrophe")
        << u"C:\\Joe's;shop"_s
        << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Joe's;shop\\kel.mdb;"
           "Persist Security Info=False;Jet OLEDB:Database"_s;
    // Without a folder the separator still stands in front: the path is "\kel.mdb".
    QTest::newRow("empty") << QString()
                           << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\\kel.mdb;"
                              "Persist Security Info=False;Jet OLEDB:Database"_s;
}

void TestStartup::connectionText()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(modmain::connectionText(folder), expected);
}

void TestStartup::noUsableStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no kel.mdb") << u"none"_s;
    QTest::newRow("zero-byte file") << u"empty"_s;
    QTest::newRow("junk file") << u"junk"_s;
    QTest::newRow("store missing a table") << u"no tbltrans"_s;
    QTest::newRow("table missing a column") << u"no qty"_s;
    QTest::newRow("folder named kel.mdb") << u"folder"_s;
}

void TestStartup::noUsableStore()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeBadStore(folder.path(), kind));
    ProgramFolder::setPathForTesting(folder.path());
    // Taken after the bad store is placed and before the start, so any difference later is the
    // start's doing. For the kind "none" the listing is what shows that no file was made, since
    // SQLite by default creates a missing file when it opens it.
    const QStringList before = entries(folder.path());
    const QByteArray bytes = contents(folder.filePath(u"kel.mdb"_s));

    MessageRecorder recorder;
    // Starts as true, so the test also fails when the callback never runs.
    bool windowWhileOpen = true;
    // The callback looks for windows while the message is up. A window that was shown first and
    // hidden after the message would pass the later check but not this one.
    recorder.whileOpen(
        [&](const MessageRecorder::Message&) { windowWhileOpen = !noWindowShown(); });
    m_window = modmain::Main();

    QVERIFY(!m_window);
    QCOMPARE(recorder.only(), notFound);
    QCOMPARE(iconName(recorder.messages().first().icon), iconName(MessageBox::Icon::None));
    QVERIFY(!windowWhileOpen);
    QVERIFY(noWindowShown());
    // A refused file must not stay open on the connection the rest of the program shares.
    QVERIFY(!StoreConnection::get().isOpen());
    // Opening never creates or changes a file.
    QCOMPARE(entries(folder.path()), before);
    QCOMPARE(contents(folder.filePath(u"kel.mdb"_s)), bytes);
}

void TestStartup::opensTheRegister()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    MessageRecorder recorder;
    // store.open() is not called before this, so the open connection checked below comes from the
    // start itself.
    m_window = modmain::Main();

    QVERIFY(m_window);
    QVERIFY(recorder.messages().isEmpty());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), u"Form1"_s);
    QVERIFY(m_window->isWindow());
    QVERIFY(!m_window->parentWidget());
    QCOMPARE(m_window->windowModality(), Qt::NonModal);
    // The one window shown; its menus are windows of their own, hidden until opened.
    QWidgetList shown = QApplication::topLevelWidgets();
    // Hidden menus are top-level widgets too and would make the list longer than the one window
    // expected.
    shown.removeIf([](const QWidget* window) { return !window->isVisible(); });
    QCOMPARE(shown, QWidgetList{m_window.get()});
    QVERIFY(StoreConnection::get().isOpen());

    // focusWidget() gives null while no window of the application is active, so the window is
    // activated and waited for before the focus is checked.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), control<ReportList>(m_window.get(), u"ListView1"_s));

    QCOMPARE(control<QLineEdit>(m_window.get(), u"txttransid"_s)->text(), QString());
    QCOMPARE(control<QLabel>(m_window.get(), u"lbltotal"_s)->text(), u"0"_s);
    QStringList enabled;
    for (const QPushButton* button : m_window->findChildren<QPushButton*>()) {
        if (button->isEnabled())
            enabled << button->objectName();
    }
    // The order of findChildren() follows the widget tree and not the names, so the list is sorted
    // to match the expected one.
    enabled.sort();
    QCOMPARE(enabled, (QStringList{u"cmdaddnew"_s, u"cmdnew"_s}));
    // Asked a second time because events have been processed since the first check, and a late
    // message would show up now.
    QVERIFY(recorder.messages().isEmpty());
}

void TestStartup::storeBesideTheProgramNotInTheWorkingFolder()
{
    StoreFixture store; // a good kel.mdb in its own folder
    QVERIFY(store.isValid());
    QTemporaryDir bare;
    QVERIFY(bare.isValid());

    // Started from the folder of a store, with none beside the program.
    ProgramFolder::setPathForTesting(bare.path());
    // A start that looked in the working folder would find the good store here and show a window.
    QVERIFY(QDir::setCurrent(store.folder()));
    {
        // The block ends this recorder's life before the second start makes its own, so the
        // messages of the two starts stay apart.
        MessageRecorder recorder;
        m_window = modmain::Main();
        QVERIFY(!m_window);
        QCOMPARE(recorder.only(), notFound);
        QVERIFY(entries(bare.path()).isEmpty());
    }
    // The second start must open the store anew and not meet a connection left by the first.
    StoreConnection::release();

    // Started from a folder without a store, with one beside the program.
    ProgramFolder::setPathForTesting(store.folder());
    QVERIFY(QDir::setCurrent(bare.path()));
    {
        MessageRecorder recorder;
        m_window = modmain::Main();
        QVERIFY(m_window);
        QVERIFY(recorder.messages().isEmpty());
        // The working folder stays empty, so the start has created no file there, not even a side
        // file of the database.
        QVERIFY(entries(bare.path()).isEmpty());
    }

    // Left to itself, the program folder is the executable's, whatever the working folder.
    ProgramFolder::setPathForTesting(QString());
    QCOMPARE(ProgramFolder::path(), QCoreApplication::applicationDirPath());
    // connectionText() puts its own separator before the file name, so a slash at the end of the
    // folder would be doubled.
    QVERIFY(!ProgramFolder::path().endsWith(u'/'));
}

// A register closed, or stopped, in the middle of a sale opens that sale again at its next
// start: its lines on the receipt, its total, ready to be paid or corrected.
void TestStartup::saleLeftOpenComesBack()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    MessageRecorder recorder;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, u"12.50"_s));
    QVERIFY(store.addItem(u"B2"_s, u"Bread"_s, u"1.50"_s));
    newTransaction(*m_window);
    ringUp(*m_window, u"A1"_s, u"2"_s);
    ringUp(*m_window, u"B2"_s, u"1"_s);
    const QStringList lines = saleLines(*m_window);
    QCOMPARE(lines, (QStringList{u"2|Apple|12.50|25"_s, u"1|Bread|1.50|1.5"_s}));
    QVERIFY(recorder.messages().isEmpty());

    // Closing asks first, No by default: the register stays as it was.
    QVERIFY(!m_window->close());
    QCOMPARE(recorder.texts(),
             QStringList{u"Sale 1 is still open. Close the register anyway?\n\nThe sale is kept: "
                         "the register opens it again when it next starts, to be paid or "
                         "corrected."_s});
    QCOMPARE(iconName(recorder.messages().first().icon), "question");
    QVERIFY(recorder.messages().first().defaultButton == MessageBox::Button::No);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->form().controlState(), frmmain::ControlState::TransactionOpen);
    recorder.clear();
    recorder.answer(MessageBox::Button::Yes);
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(recorder.messages().size(), 1);
    recorder.clear();

    // Closed (with Yes), then stopped without a word: each time the sale is back.
    for (const char* how : {"closed", "stopped"}) {
        m_window.reset();
        StoreConnection::release();
        m_window = modmain::Main();
        QVERIFY2(m_window, how);
        const frmmain& form = m_window->form();
        QCOMPARE(form.controlState(), frmmain::ControlState::TransactionOpen);
        QCOMPARE(box(*m_window, u"txttransid"_s)->text(), u"1"_s);
        QCOMPARE(saleLines(*m_window), lines);
        QCOMPARE(runningTotal(*m_window), u"26.50"_s);
        QVERIFY(button(*m_window, u"cmdcompute"_s)->isEnabled());
        QVERIFY(!button(*m_window, u"cmdnew"_s)->isEnabled());
        QCOMPARE(form.focusWidget(), box(*m_window, u"txtitemcode"_s));
    }
    QVERIFY(recorder.messages().isEmpty());

    // Paid, the sale is done: the next start opens none, and a close asks nothing.
    ringUp(*m_window, u"B2"_s, u"1"_s);
    QCOMPARE(runningTotal(*m_window), u"28.00"_s);
    QLineEdit* paid = box(*m_window, u"txtpaid"_s);
    QTest::mouseClick(paid, Qt::LeftButton);
    QTest::keyClicks(paid, u"30"_s);
    QTest::mouseClick(button(*m_window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(recorder.texts(), QStringList{u"Transaction Successfull!"_s});
    recorder.clear();
    QVERIFY(m_window->close());
    QVERIFY(recorder.messages().isEmpty());
    m_window.reset();
    StoreConnection::release();
    m_window = modmain::Main();
    QVERIFY(m_window);
    QCOMPARE(m_window->form().controlState(), frmmain::ControlState::Design);
    QCOMPARE(box(*m_window, u"txttransid"_s)->text(), QString());
}

void TestStartup::onlyTheLastSaleComesBack_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("reopened");
    // The store of one till: the sale it left is its last one, when that is not paid. An older
    // sale left open by an earlier version of the register stays as it is, listed among the open
    // sales of the takings.
    const QString open = u"INSERT INTO tbltrans (transid) VALUES ('%1')"_s;
    const QString paid =
        u"INSERT INTO tbltrans (transid, paid, \"Change\", totalamount) VALUES ('%1', '5', 0, 5)"_s;
    QTest::newRow("no sale") << QStringList{} << QString();
    QTest::newRow("last one open") << QStringList{paid.arg(1), open.arg(2)} << u"2"_s;
    QTest::newRow("last one paid") << QStringList{open.arg(1), paid.arg(2)} << QString();
    QTest::newRow("paid without change")
        << QStringList{u"INSERT INTO tbltrans (transid, paid, totalamount) VALUES ('1', '5', 5)"_s}
        << QString();
}

void TestStartup::onlyTheLastSaleComesBack()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, reopened);
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    for (const QString& statement : std::as_const(statements))
        QVERIFY(store.exec(statement));
    StoreConnection::release();
    MessageRecorder recorder;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(recorder.messages().isEmpty());
    QCOMPARE(box(*m_window, u"txttransid"_s)->text(), reopened);
    QCOMPARE(m_window->form().controlState(), reopened.isEmpty()
                                                  ? frmmain::ControlState::Design
                                                  : frmmain::ControlState::TransactionOpen);
}

// On a store file the sale left open is the last sale; a sale recalled from the parked ones is
// an older one, and comes back all the same, the last sale's rule again once it is paid.
void TestStartup::aRecalledSaleComesBack()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    MessageRecorder recorder;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, u"12.50"_s));
    QVERIFY(store.addItem(u"B2"_s, u"Bread"_s, u"1.50"_s));
    newTransaction(*m_window);
    ringUp(*m_window, u"A1"_s, u"2"_s);
    QVERIFY(m_window->form().saleRegister().parkSale(u"1"_s));
    m_window->form().clear();
    m_window.reset();
    StoreConnection::release();
    m_window = modmain::Main();
    QVERIFY(m_window);
    // Parked, it is no sale left open.
    QCOMPARE(m_window->form().controlState(), frmmain::ControlState::Design);
    newTransaction(*m_window);
    ringUp(*m_window, u"B2"_s, u"1"_s);
    QLineEdit* paid = box(*m_window, u"txtpaid"_s);
    QTest::mouseClick(paid, Qt::LeftButton);
    QTest::keyClicks(paid, u"5"_s);
    QTest::mouseClick(button(*m_window, u"cmdcompute"_s), Qt::LeftButton);
    recorder.clear();
    whenModalOpens([](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(u"parkedList"_s);
        QVERIFY(list && list->topLevelItemCount() == 1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    });
    m_window->form().findChild<QAction*>(u"recallAction"_s)->trigger();
    QCOMPARE(m_window->form().controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(*m_window, u"txttransid"_s)->text(), u"1"_s);

    // Closed with Yes in the middle of it: the next start opens the recalled sale, not none.
    recorder.answer(MessageBox::Button::Yes);
    QVERIFY(m_window->close());
    m_window.reset();
    StoreConnection::release();
    m_window = modmain::Main();
    QVERIFY(m_window);
    QCOMPARE(m_window->form().controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(*m_window, u"txttransid"_s)->text(), u"1"_s);
    QCOMPARE(runningTotal(*m_window), u"25.00"_s);
}

void TestStartup::openSaleNoteInASharedFolder_data()
{
    QTest::addColumn<QString>("planted"); // what another cashier left under the note's name
    QTest::newRow("nothing") << u"nothing"_s;
    QTest::newRow("a link to a file of the cashier's own") << u"link"_s;
    QTest::newRow("a named pipe") << u"pipe"_s;
}

// The note of a till's open sale lies beside kel.ini in the shop's data folder, which every
// cashier reaches: what another cashier put under its name is neither written through nor waited
// for, and the note the till writes is a file of its own.
void TestStartup::openSaleNoteInASharedFolder()
{
    QFETCH(QString, planted);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString settings = folder.filePath(u"kel.ini"_s);
    QVERIFY(writeFile(settings, ""));
    const QString own = folder.filePath(u"bashrc"_s);
    QVERIFY(writeFile(own, "held\n"));
    const OpenSaleNote note(settings);
    QCOMPARE(note.path(), QFileInfo(folder.path()).canonicalFilePath() + u"/kel-open-sale"_s);
    if (planted == u"link")
        QVERIFY(QFile::link(own, note.path()));
    else if (planted == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(note.path()).constData(), 0600), 0);

    // Read at start-up: no sale, and at once.
    QCOMPARE(note.read(), std::nullopt);
    QVERIFY(note.write(u"7"_s));
    QCOMPARE(contents(own), QByteArray("held\n"));
    const QFileInfo written(note.path());
    QVERIFY2(written.isFile() && !written.isSymLink(), qPrintable(note.path()));
    QCOMPARE(note.read(), std::optional<QString>(u"7"_s));
    QVERIFY(note.clear());
    QVERIFY(!QFileInfo::exists(note.path()));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{u"bashrc"_s, u"kel.ini"_s}));
}

void TestStartup::toolInitCreatesEmptyStore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"new shop's kel.mdb"_s);
    const ToolRun run = runTool({u"init"_s, path});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    ToolConnection store;
    const QSqlError error = StoreConnection::open(store.db(), StoreLocation::file(path));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    for (const QStringView table :
         {schema::table::tblitem, schema::table::tbltrans, schema::table::tbltrans2}) {
        QCOMPARE(store.value(u"SELECT COUNT(*) FROM "_s + table.toString()).toInt(), 0);
    }
    // The store itself keeps item codes unique.
    QSqlQuery query(store.db());
    QVERIFY(
        query.exec(u"INSERT INTO tblitem (itemcode, itemname, price) VALUES ('A', 'x', '1')"_s));
    QVERIFY(
        !query.exec(u"INSERT INTO tblitem (itemcode, itemname, price) VALUES ('A', 'y', '2')"_s));
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tblitem"_s).toInt(), 1);
}

void TestStartup::toolInitDemoCatalogue()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    const ToolRun run = runTool({u"init"_s, path, u"--demo"_s});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    ToolConnection store;
    QVERIFY(!StoreConnection::open(store.db(), StoreLocation::file(path)).isValid());
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tblitem"_s).toInt(), 12);
    QCOMPARE(store.value(u"SELECT COUNT(DISTINCT itemcode) FROM tblitem"_s).toInt(), 12);
    // Every item is one the new item dialog could have added: code, name and price given.
    QCOMPARE(store
                 .value(u"SELECT COUNT(*) FROM tblitem WHERE typeof(itemcode) = 'text' AND "
                        "itemcode <> '' AND typeof(itemname) = 'text' AND itemname <> '' AND "
                        "typeof(price) = 'text' AND price <> ''"_s)
                 .toInt(),
             12);
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tbltrans"_s).toInt(), 0);
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tbltrans2"_s).toInt(), 0);

    const QString code =
        store.value(u"SELECT itemcode FROM tblitem WHERE instr(itemcode, '''') > 0"_s).toString();
    QVERIFY2(code.contains(u'\''), "no demo item code holds an apostrophe");
    RecordSet item(store.db());
    QVERIFY(!item.open(selections::itemByCode(code)).isValid());
    QVERIFY(!item.eof());
    QCOMPARE(item.field(schema::column::itemcode).toString(), code);
    item.moveNext();
    QVERIFY(item.eof());
}

void TestStartup::toolInitLeavesExistingFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("demo");
    QTest::newRow("junk file") << u"junk"_s << false;
    QTest::newRow("zero-byte file") << u"empty"_s << false;
    QTest::newRow("zero-byte file, demo") << u"empty"_s << true;
    QTest::newRow("a shop's store") << u"store"_s << false;
    QTest::newRow("a shop's store, demo") << u"store"_s << true;
}

void TestStartup::toolInitLeavesExistingFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, demo);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    if (kind == u"store") {
        // One table with one item is enough here, since the test compares the file's bytes and
        // never opens it as a store.
        QVERIFY(makeDatabase(path, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
                                    u"INSERT INTO tblitem VALUES ('1', 'Tea', '3.25')"_s}));
    } else {
        QVERIFY(placeBadStore(folder.path(), kind));
    }
    const QByteArray before = contents(path);
    // The time catches a tool that rewrites the file with the very same bytes, which the
    // comparison of contents cannot see.
    const QDateTime modified = QFileInfo(path).lastModified();
    // The listing catches a side or temporary file left behind next to the untouched one.
    const QStringList filesBefore = entries(folder.path());

    QStringList arguments{u"init"_s, path};
    if (demo)
        arguments << u"--demo"_s;
    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    QVERIFY(run.exitCode != 0);
    QVERIFY(run.exitCode != 2); // refused the file, not the command
    QVERIFY(!run.errors.isEmpty());
    QCOMPARE(contents(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QCOMPARE(entries(folder.path()), filesBefore);
}

void TestStartup::toolBadUsage_data()
{
    // Kept as a placeholder because the data rows are built before the test has its temporary
    // folder.
    QTest::addColumn<QStringList>("arguments"); // "PATH" stands for a path in a fresh folder
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("init without a path") << QStringList{u"init"_s};
    QTest::newRow("demo only") << QStringList{u"--demo"_s};
    // Both become the same path, so it is the number of arguments that is refused.
    QTest::newRow("two paths") << QStringList{u"init"_s, u"PATH"_s, u"PATH"_s};
    QTest::newRow("unknown command") << QStringList{u"create"_s, u"PATH"_s};
    QTest::newRow("command in capitals") << QStringList{u"INIT"_s, u"PATH"_s};
    QTest::newRow("path first") << QStringList{u"PATH"_s, u"init"_s};
}

void TestStartup::toolBadUsage()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each "PATH" is replaced in place; the comparison is case-sensitive, and words such as "INIT"
    // pass unchanged.
    arguments.replaceInStrings(u"PATH"_s, folder.filePath(u"kel.mdb"_s));
    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.errors.contains(u"usage"_s));
    // The rows that do name a path must not leave a file there when the command is refused.
    QVERIFY(entries(folder.path()).isEmpty());
}

// Creates a QApplication, which the register's widgets need.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
