// The store tool's check, backup and restore, run as the shop runs them: the kel-store program
// on store files in a folder, beside a register (storetool_child) that sells or holds the store
// open meanwhile.

#include "store/connection.h"
#include "store/schema.h"
#include "support/programs.h"
#include "support/storefiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One finished or abandoned run of the tool. The tests below expect exit code 0 for success, 1 for
// faults found or a refused or failed job, and 2 for wrong arguments. The code says something
// about the tool only when finished is true, so tests check finished or the error text along with
// it.
struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // stdout, a fault a line
    QString errors;
};

// Empty parts are skipped when stdout is split, so a silent run gives an empty list that equals
// QStringList{}, and the newline after the last fault adds no blank entry.
ToolRun runTool(const QStringList& arguments)
{
    const ToolOutput tool = runStoreTool(arguments);
    return {tool.finished, tool.exitCode,
            QString::fromUtf8(tool.out).split(u'\n', Qt::SkipEmptyParts),
            QString::fromLocal8Bit(tool.err)};
}

// Hidden files are listed too, and the order is by name, so two listings can be compared whole. A
// log, a temporary file or a half-made copy left in the folder shows as a difference.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

// Runs statements on a store file through a connection of the test's own.
bool execute(const QString& path, const QStringList& statements, bool createSchema = false)
{
    bool ok = true;
    {
        // The inner block ends the life of db before removeDatabase below. Qt complains of a
        // connection still in use when a QSqlDatabase or query on it outlives that call.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-storetool"_s);
        db.setDatabaseName(path);
        ok = db.open();
        if (ok && createSchema) {
            // SQLite keeps the WAL mode in the database file, so a register that opens the store
            // later also writes to a log. It comes before the schema because the mode cannot be
            // changed inside a transaction.
            QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
            const QSqlError error = schema::create(db);
            if (error.isValid()) {
                qWarning("could not create the store: %s", qPrintable(error.text()));
                ok = false;
            }
        }
        // After the first failure the remaining statements are passed over, so the warning names
        // the one that went wrong and the caller gets false.
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (ok && !query.exec(statement)) {
                qWarning("could not run %s: %s", qPrintable(statement),
                         qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        // Closing the last connection to a WAL database moves the log into the file and deletes
        // it. A store made here is therefore a single file, which damageTable needs, as it reads
        // and writes the file's bytes directly.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-storetool"_s);
    return ok;
}

// A store with the register's tables and indexes, as `kel-store init` makes it, then the
// statements.
bool makeStore(const QString& path, const QStringList& statements = {})
{
    return execute(path, statements, true);
}

// The first column of every row.
QStringList column(const QString& path, const QString& sql)
{
    // An empty list means no rows or no readable answer, and a NULL comes back as an empty string.
    // The connection is an ordinary one, so on a store left by a killed register its closing may
    // move the log into the file. Tests run the tool and compare file bytes before they read a
    // store this way.
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-reader"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next())
                    values << query.value(0).toString();
            } else {
                qWarning("could not run %s: %s", qPrintable(sql),
                         qPrintable(query.lastError().text()));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-reader"_s);
    return values;
}

// A sale counts as paid once totalamount is filled in; an open sale has its number and no total.
// Since the result is a set, a number used twice counts once, and text '1' and number 1 both
// become 1.
QSet<int> paidSales(const QString& path)
{
    QSet<int> numbers;
    for (const QString& number :
         column(path, u"SELECT transid FROM tbltrans WHERE totalamount IS NOT NULL"_s))
        numbers.insert(number.toInt());
    return numbers;
}

// Overwrites the first page of a table's tree with junk, as a failing disk might.
bool damageTable(const QString& path, const QString& table)
{
    // SQLite records where each table's tree begins. Damage to that page spares the schema on page
    // 1, so the file still opens as a store and the fault shows when the table is read.
    const QStringList root =
        column(path, u"SELECT rootpage FROM sqlite_schema WHERE name = '%1'"_s.arg(table));
    const QStringList pageSize = column(path, u"PRAGMA page_size"_s);
    if (root.size() != 1 || pageSize.size() != 1)
        return false;
    QByteArray bytes = contents(path);
    // Pages are numbered from 1, so with pages of 4096 bytes a root page of 3 starts at (3 - 1) *
    // 4096 = 8192. A page that would end beyond the file is refused instead of making the file
    // longer.
    const qsizetype size = pageSize.first().toInt();
    const qsizetype start = (root.first().toInt() - 1) * size;
    if (start + size > bytes.size())
        return false;
    // A page starts at a multiple of 64, so its first byte becomes 0xA5, which is no page type
    // SQLite knows. The mask changes the low six bits alone, so the junk stays within 0x80 to 0xBF
    // and has no zero bytes.
    for (qsizetype i = start; i < start + size; ++i)
        bytes[i] = char(0xA5 ^ (i & 0x3F));
    return writeFile(path, bytes);
}

// One paid sale of two lines, sound.
const QStringList soundSale = {
    u"INSERT INTO tbltrans VALUES ('1', '10.00', '4.45', '5.55')"_s,
    u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '2', '2.20', 4.4)"_s,
    u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '1', '1.15', 1.15)"_s,
};

// Sale 1 paid by card and cash; refunds 2 and 3 each take back one of its two loaves, in cash;
// sale 4 voided, its line kept.
const QStringList soundMoney =
    soundSale +
    QStringList{
        u"INSERT INTO tbltender VALUES ('1', 'card', '4.00'), ('1', 'cash', '6.00')"_s,
        u"INSERT INTO tbltrans VALUES ('2', '-2.20', '0.00', '-2.20'), ('3', '-2.20', '0.00', '-2.20')"_s,
        u"INSERT INTO tbltrans2 VALUES ('2', '101', 'Bread', '-1', '2.20', '-2.20'),"
        " ('3', '101', 'Bread', '-1', '2.20', -2.2)"_s,
        u"INSERT INTO tblrefund VALUES ('2', '1'), ('3', '1')"_s,
        u"INSERT INTO tblrefundline VALUES ('2', 1, 1), ('3', 1, 1)"_s,
        u"INSERT INTO tbltender VALUES ('2', 'cash', '-2.20'), ('3', 'cash', '-2.20')"_s,
        u"INSERT INTO tbltrans (transid) VALUES ('4')"_s,
        u"INSERT INTO tbltrans2 VALUES ('4', '102', 'Milk', '1', '1.15', '1.15')"_s,
        u"INSERT INTO tblvoid VALUES ('4', 1, '2026-12-22T10:00:00.000Z', 'wrong basket')"_s,
    };

// A register beside the tool, in a process of its own.
class Register
{
public:
    // A failing QVERIFY returns from the test at once, and this ends the child then as well. Tests
    // declare the folder before the Register, so the child is gone before its folder is deleted.
    ~Register() { stop(); }

    // The mode is handed on as further arguments: "sell", "sell" with "5", or "hold". The call
    // returns once the child has said "ready"; a child that cannot start gives an empty line and
    // so false.
    bool start(const QString& store, const QStringList& mode)
    {
        m_process.start(programPath(u"storetool_child"_s), QStringList{store} + mode);
        return nextLine() == u"ready"_s;
    }

    // Reads on until the register reports a sale paid after the last one seen, and gives its
    // number: that sale is in the store by then. -1 when the register stopped selling.
    int nextPaid()
    {
        for (;;) {
            const QString line = nextLine();
            // A line such as "paid 12" gives 12, which is also remembered for waitForPaid. Lines
            // that begin with neither "paid " nor "fail" are skipped, while an empty one ends the
            // wait, since nextLine returns that on a timeout or exit.
            if (line.startsWith(u"paid "_s))
                return m_lastPaid = line.section(u' ', 1, 1).toInt();
            if (line.isEmpty() || line.startsWith(u"fail"_s)) {
                qWarning("the register stopped: %s", qPrintable(line));
                return -1;
            }
        }
    }
    // Returns at once when that sale has been seen already. If the register stops early the result
    // is below atLeast, which is why callers compare the result instead of ignoring it.
    int waitForPaid(int atLeast)
    {
        while (m_lastPaid < atLeast && nextPaid() > 0) {
        }
        return m_lastPaid;
    }
    // The last sale paid by now: everything it has said is read, and then the next sale.
    int latestPaid()
    {
        // Three places can hold unread output: whole lines, part of a line, and the pipe itself,
        // which waitForReadyRead(0) empties without waiting. The loop ends when reading has caught
        // up with the child, so it relies on a pause between sales.
        while (m_process.canReadLine() || m_process.bytesAvailable() > 0 ||
               m_process.waitForReadyRead(0)) {
            if (nextPaid() < 0)
                return -1;
        }
        // The sale returned here was read after the backlog was used up, so its number is greater
        // than any seen before. A register that has stopped gives -1.
        return nextPaid();
    }

    // Killed as a power cut kills it: what it saved stays in the store's log.
    void kill()
    {
        // The child gets no chance to close its database, which would empty the log into the file.
        // Waiting for its end matters as well: until then it may still write, and its locks are
        // still held.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Closing the child's input is the signal to finish. It has ten seconds to end by itself
    // before it is killed. A second call does nothing, so a test may stop the register early and
    // leave the rest to the destructor.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                kill();
        }
    }

private:
    QString nextLine()
    {
        // One minute for the whole line, not for each piece of it: every further wait gets what
        // remains.
        QDeadlineTimer deadline(60000);
        while (!m_process.canReadLine()) {
            // The wait can fail although a whole line has arrived, as when the child writes its
            // last words and exits. Such a line is read by the inner call, whose loop ends at
            // once; a last line without its newline is dropped.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning ||
                !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return m_process.canReadLine() ? nextLine() : QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Owned by value, so one Register stands for one child process.
    QProcess m_process;
    // The number in the last "paid" line read, 0 before the first. It lags behind the store while
    // lines wait unread.
    int m_lastPaid = 0;
};

} // namespace

class TestStoreTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void checkStore_data();
    void checkStore();
    void checkRegistersStore();
    void checkUnreadableFile_data();
    void checkUnreadableFile();
    void checkMissingFile();

    void backupWhileTheRegisterSells();
    void backupRefusesExistingFile();
    void backupFailingItsCheckIsRemoved();
    void backupOntoAFullDisk();

    void restoreRefusesBadBackup_data();
    void restoreRefusesBadBackup();
    void bookkeepingFaultsAreKept_data();
    void bookkeepingFaultsAreKept();
    void checkNamesAnUnfinishedRestore();
    void restoreKeepsReplacedStore();
    void restoreThroughLink();
    void restoreWithoutStore();
    void restoreRefusesStoreInUse();
    void restoreOverUnreadableStore();

    void badUsage_data();
    void badUsage();
    void helpAndVersion_data();
    void helpAndVersion();

    void itemsExportCountsItems();
    void itemsExportOverwritesOnlyWhenTold_data();
    void itemsExportOverwritesOnlyWhenTold();
    void itemsExportAsSpreadsheet();
    void itemsImportGoodRows();
};

void TestStoreTool::initTestCase()
{
    // When this slot fails Qt Test skips the tests, so a program that is not built is reported
    // once by its path and not as a failure of each test.
    for (const QString& program : {u"kel-store"_s, u"storetool_child"_s}) {
        QVERIFY2(QFileInfo(programPath(program)).isExecutable(),
                 qPrintable(u"%1 is not built"_s.arg(programPath(program))));
    }
}

void TestStoreTool::checkStore_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("faults");

    // Sound stores, in the forms the register and other programs write.
    QTest::newRow("sound: a paid sale, line totals as numbers and texts")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '10.00', '3.40', '6.60')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.20', '2.20')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '2', '2.20', 4.4)"_s}
        << QStringList{};
    QTest::newRow("sound: an open sale, whatever its lines")
        << QStringList{u"INSERT INTO tbltrans (transid) VALUES ('1')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '9.99', 3)"_s}
        << QStringList{};
    // 3 x 0.125 is 0.375 on the line, shown 0.38 as the total.
    QTest::newRow("sound: the sum of the lines shows as the total")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '0.38', '0', '0.38')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '7', 'Nails', '3', '0.125', 0.375)"_s}
        << QStringList{};
    QTest::newRow("sound: a paid sale without lines")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '0.00', '0', '0')"_s} << QStringList{};
    QTest::newRow("sound: numbers held as numbers by another program")
        << QStringList{u"INSERT INTO tbltrans VALUES (5, 10, 5.6, 4.4)"_s,
                       u"INSERT INTO tbltrans2 VALUES (5, 101, 'Bread', 2, 2.2, 4.4)"_s,
                       u"INSERT INTO tblitem VALUES (101, 'Bread', 2.2)"_s}
        << QStringList{};
    QTest::newRow("sound: a code that spells no number is a code of its own")
        << QStringList{u"INSERT INTO tblitem VALUES ('0777', 'Tea', '3.25')"_s,
                       u"INSERT INTO tblitem VALUES (777, 'Coffee', '7.85')"_s,
                       u"INSERT INTO tblitem VALUES ('777.0', 'Cocoa', '2.10')"_s}
        << QStringList{};

    // A refund's record and lines are negative on purpose.
    QTest::newRow("sound: split tenders, two refunds of one line, a voided sale")
        << soundMoney << QStringList{};

    // Damaged stores.
    QTest::newRow("refunds above what was sold")
        << soundMoney +
               QStringList{u"INSERT INTO tbltrans VALUES ('10', '-2.20', '0.00', '-2.20')"_s,
                           u"INSERT INTO tbltrans2 VALUES ('10', '101', 'Bread', '-1', '2.20', "
                           "'-2.20')"_s,
                           u"INSERT INTO tblrefund VALUES ('10', '1')"_s,
                           u"INSERT INTO tblrefundline VALUES ('10', 1, 1)"_s}
        << QStringList{u"tbltrans2 record 1 (sale 1): refunds 2, 3, 10 take back 3 of the line, "
                       "more than the 2 sold"_s};
    QTest::newRow("a refund of a line that is not there")
        << soundMoney + QStringList{u"INSERT INTO tblrefundline VALUES ('3', 99, 1)"_s}
        << QStringList{u"tblrefundline (refund 3): line 99 is no sale line"_s};
    QTest::newRow("tenders that do not add up to paid")
        << soundSale + QStringList{u"INSERT INTO tbltender VALUES ('1', 'card', '4.00'),"
                                   " ('1', 'cash', '5.00')"_s}
        << QStringList{
               u"tbltrans record 1 (sale 1): its tenders add up to 9.00, not to the 10.00 paid"_s};
    QTest::newRow("tenders of a sale that holds no payment, and of no sale")
        << QStringList{u"INSERT INTO tbltrans (transid) VALUES ('1')"_s,
                       u"INSERT INTO tbltender VALUES ('1', 'card', '4.00'), ('7', 'cash', '1')"_s}
        << QStringList{
               u"tbltrans record 1 (sale 1): tenders of 4.00, but the sale holds no payment"_s,
               u"tbltender (sale 7): tenders for no sale 7 in tbltrans"_s};
    QTest::newRow("a voided sale with a payment")
        << soundSale +
               QStringList{
                   u"INSERT INTO tbltrans VALUES ('4', '2.00', '0.85', '1.15')"_s,
                   u"INSERT INTO tbltrans2 VALUES ('4', '102', 'Milk', '1', '1.15', 1.15)"_s,
                   u"INSERT INTO tblvoid VALUES ('4', 1, '2026-12-22T10:00:00.000Z', "
                   "'wrong basket')"_s}
        << QStringList{u"tbltrans record 2 (sale 4): the sale was voided, yet it holds a payment "
                       "(paid 2.00)"_s};
    QTest::newRow("total is not the sum of the lines")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '10.00', '4.50', '5.50')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '2', '2.20', 4.4)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '1', '1.15', 1.15)"_s}
        << QStringList{
               u"tbltrans record 1 (sale 1): total 5.50 is not the sum of its lines, 5.55"_s};
    // 12.505 is a little less as a double; the currency's four decimals make it the half cent
    // the register shows as 12.51.
    QTest::newRow("total a cent off at the half cent")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '20.00', '7.50', '12.50')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '9', 'Wine', '1', '12.505', 12.505)"_s}
        << QStringList{
               u"tbltrans record 1 (sale 1): total 12.50 is not the sum of its lines, 12.51"_s};
    QTest::newRow("paid less than the total")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '4.00', '0', '4.40')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '2', '2.20', 4.4)"_s}
        << QStringList{u"tbltrans record 1 (sale 1): paid 4.00 is less than the total 4.40"_s};
    QTest::newRow("a sale number twice")
        << QStringList{u"INSERT INTO tbltrans (transid) VALUES ('7')"_s,
                       u"INSERT INTO tbltrans (transid) VALUES ('8')"_s,
                       u"INSERT INTO tbltrans (transid) VALUES ('7')"_s}
        << QStringList{u"tbltrans records 1, 3 (sale 7): the sale number is used 2 times"_s};
    QTest::newRow("a sale number as text and as a number")
        << QStringList{u"INSERT INTO tbltrans (transid) VALUES ('7')"_s,
                       u"INSERT INTO tbltrans (transid) VALUES (7)"_s}
        << QStringList{u"tbltrans records 1, 2 (sale 7): the sale number is held both as the "
                       "number 7 and as the text \"7\""_s};
    QTest::newRow("a line without its sale")
        << soundSale + QStringList{u"INSERT INTO tbltrans2 VALUES ('2', '101', 'Bread', '1', "
                                   "'2.20', 2.2)"_s}
        << QStringList{u"tbltrans2 record 3 (sale 2): no sale 2 in tbltrans"_s};
    QTest::newRow("an item code as text and as a number")
        << QStringList{u"INSERT INTO tblitem VALUES ('777', 'Tea', '3.25')"_s,
                       u"INSERT INTO tblitem VALUES (777, 'Coffee', '7.85')"_s}
        << QStringList{u"tblitem records 1, 2 (item code 777): the item code is held both as the "
                       "number 777 and as the text \"777\""_s};
    QTest::newRow("an item code twice, in a store without the unique index")
        << QStringList{u"DROP INDEX tblitem_by_itemcode"_s,
                       u"INSERT INTO tblitem VALUES ('4001', 'Bread', '2.20')"_s,
                       u"INSERT INTO tblitem VALUES ('4001', 'Milk', '1.15')"_s}
        << QStringList{u"tblitem records 1, 2 (item code 4001): the item code is used 2 times"_s};
    // A code is shown as it is, whatever it holds.
    QTest::newRow("an item code twice that looks like a place marker")
        << QStringList{u"DROP INDEX tblitem_by_itemcode"_s,
                       u"INSERT INTO tblitem VALUES ('%1\n', 'Bread', '2.20')"_s,
                       u"INSERT INTO tblitem VALUES ('%1\n', 'Milk', '1.15')"_s}
        << QStringList{
               u"tblitem records 1, 2 (item code %1\\x0a): the item code is used 2 times"_s};
    QTest::newRow("a payment without its total")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '5.00', NULL, NULL)"_s}
        << QStringList{u"tbltrans record 1 (sale 1): the payment is incomplete, Change and "
                       "totalamount missing"_s};
    QTest::newRow("paid is no amount")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', 'five', '0', '0')"_s}
        << QStringList{u"tbltrans record 1 (sale 1): paid \"five\" is no amount"_s};
    QTest::newRow("a line total is no amount")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '5.00', '0', '5.00')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '5', 'abc')"_s}
        << QStringList{u"tbltrans2 record 1 (sale 1): total \"abc\" is no amount"_s};
    // What the line editor let through once: a quantity typed as letters or left empty, a new
    // total below zero that "paid" money out of the drawer.
    QTest::newRow("a negative line total in an open sale")
        << QStringList{u"INSERT INTO tbltrans (transid) VALUES ('1')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.20', '-10.00')"_s}
        << QStringList{u"tbltrans2 record 1 (sale 1): total -10.00 is negative"_s};
    QTest::newRow("a negative sale, its line negative too")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '0.00', '10', '-10.00')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.20', -10)"_s}
        << QStringList{u"tbltrans record 1 (sale 1): total -10.00 is negative"_s,
                       u"tbltrans2 record 1 (sale 1): total -10 is negative"_s};
    QTest::newRow("quantities that are no number")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '10.00', '5.60', '4.40')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', 'abc', '2.20', 2.2)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '', '2.20', 2.2)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '103', 'Tea', NULL, '0', 0)"_s}
        << QStringList{u"tbltrans2 record 1 (sale 1): quantity \"abc\" is no number"_s,
                       u"tbltrans2 record 2 (sale 1): quantity \"\" is no number"_s,
                       u"tbltrans2 record 3 (sale 1): quantity (missing) is no number"_s};
    QTest::newRow("sound: quantities as numbers, texts of numbers, and 0")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '10.00', '3.40', '6.60')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', 1, '2.20', 2.2)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '2', '2.20', '4.40')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '103', 'Tea', '0', '1.00', 0)"_s}
        << QStringList{};
    QTest::newRow("several faults, in record order")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '1.00', '0', '2.20')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.20', 2.2)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('9', '101', 'Bread', '1', '2.20', 2.2)"_s,
                       u"INSERT INTO tbltrans VALUES ('2', '9.00', '0', '9.00')"_s,
                       u"INSERT INTO tbltrans (transid) VALUES ('2')"_s}
        << QStringList{
               u"tbltrans record 1 (sale 1): paid 1.00 is less than the total 2.20"_s,
               u"tbltrans record 2 (sale 2): total 9.00 is not the sum of its lines, 0.00"_s,
               u"tbltrans2 record 2 (sale 9): no sale 9 in tbltrans"_s,
               u"tbltrans records 2, 3 (sale 2): the sale number is used 2 times"_s};
    // An index that no longer matches its table is a fault of the file, found by the engine's
    // integrity check; it comes before the bookkeeping's, however the two are read.
    QTest::newRow("an index that misses lines, and a total that is not their sum")
        << QStringList{u"INSERT INTO tbltrans VALUES ('1', '10.00', '4.50', '5.50')"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '2', '2.20', 4.4)"_s,
                       u"INSERT INTO tbltrans2 VALUES ('1', '102', 'Milk', '1', '1.15', 1.15)"_s,
                       u"PRAGMA writable_schema = ON"_s,
                       u"UPDATE sqlite_schema SET sql = replace(sql, '\"itemname\")', "
                       "'\"itemcode\")') WHERE name = 'tbltrans2_by_transid_itemname'"_s}
        << QStringList{
               u"store: row 1 missing from index tbltrans2_by_transid_itemname"_s,
               u"store: row 2 missing from index tbltrans2_by_transid_itemname"_s,
               u"tbltrans record 1 (sale 1): total 5.50 is not the sum of its lines, 5.55"_s};
}

void TestStoreTool::checkStore()
{
    QFETCH(QStringList, statements);
    QFETCH(QStringList, faults);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(path, statements));

    const ToolRun run = runTool({u"check"_s, path});
    QVERIFY(run.finished);
    QCOMPARE(run.lines, faults);
    QCOMPARE(run.exitCode, faults.isEmpty() ? 0 : 1);
    // A sound store is said to be so, in a line of its own beside the faults' list.
    QCOMPARE(run.errors.contains(u"kel-store: %1: no faults found\n"_s.arg(path)),
             faults.isEmpty());
}

void TestStoreTool::checkRegistersStore()
{
    // A register killed in the middle of its selling: its last sale open, its saved steps only
    // in the store's log.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(path));
    Register cashier;
    QVERIFY(cashier.start(path, {u"sell"_s}));
    QVERIFY(cashier.waitForPaid(30) >= 30);
    cashier.kill();
    // Makes sure the case is the one meant. With an empty log the check would read a plain file
    // and the test would prove nothing about saved steps outside it.
    QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);

    const ToolRun run = runTool({u"check"_s, path});
    QVERIFY(run.finished);
    QCOMPARE(run.lines, QStringList{});
    QCOMPARE(run.exitCode, 0);
    // At least 30, since the register may have paid more sales between its last line read and the
    // kill. This reading comes after the check because it may itself move the log into the file.
    QVERIFY(paidSales(path).size() >= 30);
}

// The second column is how the first fault must begin. The damaged page gives just "store: ",
// leaving the words after it open, while the other kinds name their reason.
void TestStoreTool::checkUnreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("firstFault");
    QTest::newRow("damaged page") << u"damaged page"_s << u"store: "_s;
    QTest::newRow("junk") << u"junk"_s << u"store: the file is not a database"_s;
    QTest::newRow("zero-byte file") << u"empty"_s << u"store: the file is not a database"_s;
    QTest::newRow("a database of other tables")
        << u"other tables"_s << u"store: the file is not a store"_s;
}

void TestStoreTool::checkUnreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, firstFault);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    if (kind == u"damaged page") {
        QStringList lines;
        // arg fills in both places marked %1, so item 7 has the code '7' and the name 'Item 7'.
        // The added lines would also take sale 1 from 5.55 to 205.55, yet the first fault expected
        // is the one about the store.
        for (int i = 1; i <= 200; ++i)
            lines << u"INSERT INTO tbltrans2 VALUES ('1', '%1', 'Item %1', '1', '1.00', 1)"_s.arg(
                i);
        QVERIFY(makeStore(path, soundSale + lines));
        QVERIFY(damageTable(path, u"tbltrans2"_s));
    } else if (kind == u"junk" || kind == u"empty") {
        QVERIFY(writeFile(path, kind == u"junk"
                                    ? QByteArray("Not a store, only a note.\n").repeated(300)
                                    : QByteArray()));
        // A log beside a file that is no database is what the engine would take for empty.
        QVERIFY(writeFile(path + u"-wal"_s, QByteArray("not a log\n").repeated(100)));
    } else {
        // A proper database, and one with an item table, but without the tables for sales. Being
        // readable is not enough to be a store.
        QVERIFY(makeDatabase(path, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s}));
    }
    // Names and bytes are both recorded before the run. The names reveal files added or removed,
    // such as a log deleted on closing, and the bytes reveal a change inside a file that stayed.
    const QStringList filesBefore = entries(folder.path());
    QHash<QString, QByteArray> before;
    for (const QString& name : filesBefore)
        before[name] = contents(folder.filePath(name));

    const ToolRun run = runTool({u"check"_s, path});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    // Must come before first(), which may not be called on an empty list.
    QVERIFY(!run.lines.isEmpty());
    QVERIFY2(run.lines.first().startsWith(firstFault), qPrintable(run.lines.join(u'\n')));
    // Tells a check that ran and found faults from one that could not run, which says "could not
    // check" with the same exit code 1.
    QVERIFY2(run.errors.contains(u"found"_s), qPrintable(run.errors));
    // The check changes no file.
    QCOMPARE(entries(folder.path()), filesBefore);
    for (const QString& name : filesBefore)
        QVERIFY2(contents(folder.filePath(name)) == before[name], qPrintable(name));
}

void TestStoreTool::checkMissingFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ToolRun run = runTool({u"check"_s, folder.filePath(u"kel.mdb"_s)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines, QStringList{});
    QVERIFY2(run.errors.contains(u"could not check"_s), qPrintable(run.errors));
    // SQLite creates a missing file when it is opened in the usual way. A check of a mistyped path
    // must not leave an empty store behind.
    QVERIFY(entries(folder.path()).isEmpty());
}

void TestStoreTool::backupWhileTheRegisterSells()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    const QString plain = folder.filePath(u"plain copy.mdb"_s);
    QVERIFY(makeStore(store));
    Register cashier;
    // A sale every few milliseconds, as a busy register with a scanner might go.
    QVERIFY(cashier.start(store, {u"sell"_s, u"5"_s}));
    QVERIFY(cashier.waitForPaid(10) >= 10);

    // The moment: a sale has just been saved, and the register goes on selling.
    const int savedBefore = cashier.latestPaid();
    // Ten sales were seen already and latestPaid waits for a further one, so the number is above
    // 10. The test also catches the -1 of a register that stopped.
    QVERIFY(savedBefore > 10);
    QVERIFY(QFile::copy(store, plain));
    // The engine moves the log into the file only once it holds 1000 pages; short of that, no
    // sale of this run is in the file yet.
    const qint64 logSize = QFileInfo(store + u"-wal"_s).size();
    const ToolRun run = runTool({u"backup"_s, store, backup});
    // Lines wait in the pipe in order, so this is the first sale reported after savedBefore,
    // perhaps paid while the backup ran. A failure reported in its place gives -1 and fails the
    // comparison below.
    const int savedAfter = cashier.nextPaid();
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(savedAfter > savedBefore);

    const QSet<int> inBackup = paidSales(backup);
    // Sales paid after savedBefore may or may not be in the backup, depending on when it was
    // taken, so the sets are not compared for equality. Those up to savedBefore must all be there.
    for (int number = 1; number <= savedBefore; ++number)
        QVERIFY2(inBackup.contains(number), qPrintable(u"sale %1 is missing"_s.arg(number)));
    // Having the sales is not enough: a copy taken halfway through a save could hold a total
    // without its lines. The check would report that.
    const ToolRun check = runTool({u"check"_s, backup});
    QCOMPARE(check.lines, QStringList{});
    QCOMPARE(check.exitCode, 0);

    // The failing baseline: a copy of the file alone has none of the sales that sit in the log.
    constexpr qint64 firstCheckpoint = 32 + 1000 * (4096 + 24);
    QVERIFY2(logSize > 0 && logSize < firstCheckpoint,
             qPrintable(u"the log held %1 bytes when the copy was taken"_s.arg(logSize)));
    // The copy has no log beside it, so this reads what was in the file itself: the tables from
    // makeStore and no sales. It shows that the backup got its sales from the log.
    const QSet<int> inPlainCopy = paidSales(plain);
    QVERIFY(!inPlainCopy.contains(savedBefore));
    QCOMPARE(inPlainCopy.size(), 0);
}

void TestStoreTool::backupRefusesExistingFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString dest = folder.filePath(u"backup.mdb"_s);
    QVERIFY(makeStore(store, soundSale));
    // The file in the way is itself a sound store without sales, so the refusal can only be about
    // its being there, not about its contents.
    QVERIFY(makeStore(dest));
    const QByteArray before = contents(dest);
    const QStringList filesBefore = entries(folder.path());

    const ToolRun run = runTool({u"backup"_s, store, dest});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"exists already"_s), qPrintable(run.errors));
    QCOMPARE(contents(dest), before);
    QCOMPARE(entries(folder.path()), filesBefore);
}

void TestStoreTool::backupFailingItsCheckIsRemoved()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << u"INSERT INTO tbltrans2 VALUES ('1', '%1', 'Item %1', '1', '1.00', 1)"_s.arg(i);
    QVERIFY(makeStore(store, lines));
    // The damage is done to the source, and the backup must not hide it: the copy has to be
    // checked before the tool reports success.
    QVERIFY(damageTable(store, u"tbltrans2"_s));
    const QStringList filesBefore = entries(folder.path());

    const ToolRun run = runTool({u"backup"_s, store, folder.filePath(u"backup.mdb"_s)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"did not pass its check"_s), qPrintable(run.errors));
    // For a backup the faults of the check are expected on stderr, indented by two spaces, whereas
    // the check command prints them on stdout.
    QVERIFY2(run.errors.contains(u"  store: "_s), qPrintable(run.errors));
    // The rejected copy and anything written beside it must be gone. A file left under the name
    // backup.mdb could later be taken for a good backup.
    QCOMPARE(entries(folder.path()), filesBefore);
}

// A backup onto a disk that has no room left is told as that: the copy could not be written
// there because the disk is full. The store was read all right. The disk is a small tmpfs in a
// user and mount namespace of the tool's own, which root and other users alike may make.
void TestStoreTool::backupOntoAFullDisk()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << u"INSERT INTO tbltrans2 VALUES ('1', '%1', 'Item %1', '1', '1.00', 1)"_s.arg(i);
    QVERIFY(makeStore(store, lines));
    const QString disk = folder.filePath(u"disk"_s);
    QVERIFY(QDir().mkpath(disk));

    // The filler takes every byte of the disk; the tool then writes its backup there.
    const QString script = u"mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 97\n"
                           "cat /dev/zero > \"$1/filler\" 2>/dev/null\n"
                           "\"$2\" backup \"$3\" \"$1/backup.mdb\"; code=$?\n"
                           "ls -A \"$1\"\n"
                           "exit $code\n"_s;
    QProcess tool;
    tool.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"sh"_s, u"-c"_s,
                              script, u"sh"_s, disk, programPath(u"kel-store"_s), store});
    QVERIFY(tool.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(tool.readAllStandardError());
    const QString left = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() == 97 ||
        (tool.exitCode() != 0 && errors.startsWith(u"unshare:"_s)))
        QSKIP(qPrintable(u"no small disk of the test's own here: "_s + errors.trimmed()));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(errors.contains(u"the copy could not be written to %1: the disk is full"_s.arg(disk)),
             qPrintable(errors));
    QVERIFY2(!errors.contains(u"could not be read"_s), qPrintable(errors));
    // Nothing of the copy is left on the disk beside the filler.
    QCOMPARE(left, u"filler"_s);
}

void TestStoreTool::restoreRefusesBadBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("damaged page") << u"damaged page"_s << u"did not pass its check"_s;
    QTest::newRow("junk") << u"junk"_s << u"backup.mdb is not a database"_s;
    QTest::newRow("no store") << u"other tables"_s << u"the file is not a store"_s;
}

void TestStoreTool::restoreRefusesBadBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    if (kind == u"damaged page") {
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << u"INSERT INTO tbltrans2 VALUES ('1', '%1', 'Item %1', '1', '1.00', 1)"_s.arg(
                i);
        QVERIFY(makeStore(backup, lines));
        QVERIFY(damageTable(backup, u"tbltrans2"_s));
    } else if (kind == u"junk") {
        QVERIFY(writeFile(backup, QByteArray("Not a store, only a note.\n").repeated(300)));
    } else {
        QVERIFY(makeDatabase(backup, {u"CREATE TABLE tblitem (itemcode, itemname, price)"_s}));
    }
    // The shop's store, with the register's last sales still in its log.
    QVERIFY(makeStore(store));
    Register cashier;
    QVERIFY(cashier.start(store, {u"sell"_s}));
    QVERIFY(cashier.waitForPaid(5) >= 5);
    cashier.kill();
    const QStringList filesBefore = entries(folder.path());
    QVERIFY(filesBefore.contains(u"kel.mdb-wal"_s));
    QHash<QString, QByteArray> before;
    for (const QString& name : filesBefore)
        before[name] = contents(folder.filePath(name));

    const ToolRun run = runTool({u"restore"_s, backup, store});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"not restored"_s), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
    QCOMPARE(entries(folder.path()), filesBefore);
    for (const QString& name : filesBefore)
        QVERIFY2(contents(folder.filePath(name)) == before[name], qPrintable(name));
}

// A store whose records are all there but whose bookkeeping is odd (a sale's total that is not
// the sum of its lines, a line without its sale, as another program may write them) is backed up
// and restored as it is: the copy is written, and the faults are listed as a warning.
void TestStoreTool::bookkeepingFaultsAreKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("odd");
    QTest::addColumn<QStringList>("warned");
    const QStringList wrongTotal{u"INSERT INTO tbltrans VALUES ('1', '10.00', '4.00', '6.00')"_s,
                                 u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '2', "
                                 "'2.20', 4.4)"_s};
    const QStringList orphan = soundSale + QStringList{u"INSERT INTO tbltrans2 VALUES ('2', "
                                                       "'101', 'Bread', '1', '2.20', 2.2)"_s};
    for (const char* command : {"backup", "restore"}) {
        QTest::addRow("%s: total is not the sum of the lines", command)
            << QString::fromLatin1(command) << wrongTotal
            << QStringList{u"tbltrans record 1 (sale 1): total 6.00 is not the sum of its lines, "
                           "4.40"_s};
        QTest::addRow("%s: a line without its sale", command)
            << QString::fromLatin1(command) << orphan
            << QStringList{u"tbltrans2 record 3 (sale 2): no sale 2 in tbltrans"_s};
    }
}

void TestStoreTool::bookkeepingFaultsAreKept()
{
    QFETCH(QString, command);
    QFETCH(QStringList, odd);
    QFETCH(QStringList, warned);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString odder = folder.filePath(u"odd.mdb"_s);
    QVERIFY(makeStore(odder, odd));
    const QString written = folder.filePath(u"kel.mdb"_s);
    if (command == u"restore"_s)
        QVERIFY(makeStore(written));

    const ToolRun run = runTool({command, odder, written});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY2(run.errors.contains(u"warning: the copy is sound and complete, but the check found"_s),
             qPrintable(run.errors));
    for (const QString& fault : warned)
        QVERIFY2(run.errors.contains(u"  "_s + fault + u'\n'), qPrintable(run.errors));
    QVERIFY2(!run.errors.contains(u"passed its check"_s), qPrintable(run.errors));

    // The copy holds the odd records as the store does, and the check finds the same faults.
    const ToolRun check = runTool({u"check"_s, written});
    QVERIFY(check.finished);
    QCOMPARE(check.exitCode, 1);
    for (const QString& fault : warned)
        QVERIFY2(check.lines.contains(fault), qPrintable(check.lines.join(u'\n')));
}

// A restore killed right after its swap leaves the replaced store under the copy's temporary
// name; check names it, whatever the store itself holds.
void TestStoreTool::checkNamesAnUnfinishedRestore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, soundSale));
    const QString left = folder.filePath(u"kel.mdb.restoring-Xy12Zw"_s);
    QVERIFY(QFile::copy(store, left));

    const ToolRun run = runTool({u"check"_s, store});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errors.contains(u"A restore of the store did not finish: "_s + left),
             qPrintable(run.errors));

    QVERIFY(QFile::remove(left));
    const ToolRun clean = runTool({u"check"_s, store});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY2(!clean.errors.contains(u"restore"_s), qPrintable(clean.errors));
}

void TestStoreTool::restoreKeepsReplacedStore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    QVERIFY(
        makeStore(backup, {u"INSERT INTO tbltrans VALUES ('900', '1.00', '0', '1.00')"_s,
                           u"INSERT INTO tbltrans2 VALUES ('900', '1', 'Tea', '1', '1.00', 1)"_s}));
    // The store to replace has its last sales only in its log, where the register left them.
    QVERIFY(makeStore(store));
    Register cashier;
    QVERIFY(cashier.start(store, {u"sell"_s}));
    const int sold = cashier.waitForPaid(10);
    QVERIFY(sold >= 10);
    cashier.kill();
    QVERIFY(QFileInfo(store + u"-wal"_s).size() > 0);

    const ToolRun run = runTool({u"restore"_s, backup, store});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QStringList files = entries(folder.path());
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.mid(0, 2), (QStringList{u"backup.mdb"_s, u"kel.mdb"_s}));
    const QString replacedName = files.at(2);
    QVERIFY2(QRegularExpression(u"^kel\\.mdb\\.replaced-\\d{8}-\\d{6}$"_s)
                 .match(replacedName)
                 .hasMatch(),
             qPrintable(replacedName));
    QVERIFY2(run.errors.contains(replacedName), qPrintable(run.errors));

    // The backup's sales are the store's now, and the register opens it.
    QCOMPARE(paidSales(store), QSet<int>{900});
    QCOMPARE(runTool({u"check"_s, store}).exitCode, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-register"_s);
        const QSqlError error = StoreConnection::open(db, StoreLocation::file(store));
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-register"_s);

    // The replaced store is one whole file, with every sale its log held.
    const QString replaced = folder.filePath(replacedName);
    const QSet<int> kept = paidSales(replaced);
    for (int number = 1; number <= sold; ++number)
        QVERIFY2(kept.contains(number), qPrintable(u"sale %1 is missing"_s.arg(number)));
    QCOMPARE(runTool({u"check"_s, replaced}).exitCode, 0);
}

// An installed register reaches its store through a link in its program folder; a restore named
// by that link puts the backup where the link points and leaves the link.
void TestStoreTool::restoreThroughLink()
{
    // Two folders, so that it shows whether the tool worked beside the store or beside the link.
    // Both files are called kel.mdb, which means the name alone does not tell them apart.
    QTemporaryDir data;
    QTemporaryDir program;
    QVERIFY(data.isValid() && program.isValid());
    const QString store = data.filePath(u"kel.mdb"_s);
    const QString link = program.filePath(u"kel.mdb"_s);
    const QString backup = data.filePath(u"backup.mdb"_s);
    QVERIFY(
        makeStore(backup, {u"INSERT INTO tbltrans VALUES ('900', '1.00', '0', '1.00')"_s,
                           u"INSERT INTO tbltrans2 VALUES ('900', '1', 'Tea', '1', '1.00', 1)"_s}));
    QVERIFY(
        makeStore(store, {u"INSERT INTO tbltrans VALUES ('1', '1.00', '0', '1.00')"_s,
                          u"INSERT INTO tbltrans2 VALUES ('1', '1', 'Tea', '1', '1.00', 1)"_s}));
    QVERIFY(QFile::link(store, link));

    const ToolRun run = runTool({u"restore"_s, backup, link});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // Moving the new file onto the link's own path would turn it into a plain file, and the real
    // store would keep its old sales. The target is compared too, as a link made anew could point
    // elsewhere.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(store).absoluteFilePath());
    // Nothing may be left in the program folder, neither a temporary file nor a replaced store.
    QCOMPARE(entries(program.path()), QStringList{u"kel.mdb"_s});
    QCOMPARE(paidSales(store), QSet<int>{900});
    // The replaced store is kept beside the store, not beside the link.
    const QStringList kept = entries(data.path()).filter(u"kel.mdb.replaced-"_s);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(paidSales(data.filePath(kept.first())), QSet<int>{1});
}

void TestStoreTool::restoreWithoutStore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    QVERIFY(makeStore(backup, soundSale));

    const ToolRun run = runTool({u"restore"_s, backup, store});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // With no earlier store there is nothing to set aside, so the tool must not speak of a
    // replaced one.
    QVERIFY2(!run.errors.contains(u"replaced"_s), qPrintable(run.errors));
    QCOMPARE(entries(folder.path()), (QStringList{u"backup.mdb"_s, u"kel.mdb"_s}));
    QCOMPARE(paidSales(store), QSet<int>{1});
}

void TestStoreTool::restoreRefusesStoreInUse()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    QVERIFY(makeStore(backup, soundSale));
    QVERIFY(makeStore(store));
    Register open;
    QVERIFY(open.start(store, {u"hold"_s}));
    // Listed while the register has the store open, so any files its connection keeps beside the
    // store belong to the expected state.
    const QStringList filesBefore = entries(folder.path());
    const QByteArray before = contents(store);

    const ToolRun run = runTool({u"restore"_s, backup, store});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"another program has the store open"_s), qPrintable(run.errors));
    QCOMPARE(entries(folder.path()), filesBefore);
    QCOMPARE(contents(store), before);

    // Once the register has closed, the same restore goes through.
    open.stop();
    const ToolRun again = runTool({u"restore"_s, backup, store});
    QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
    QCOMPARE(paidSales(store), QSet<int>{1});
}

void TestStoreTool::restoreOverUnreadableStore()
{
    // A store the engine cannot read, with a log beside it that would be read into whatever
    // file next takes the store's name.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    const QString backup = folder.filePath(u"backup.mdb"_s);
    QVERIFY(makeStore(backup, soundSale));
    const QByteArray junk = QByteArray("Not a store, only a note.\n").repeated(300);
    const QByteArray log = QByteArray("a log that is no longer the store's\n").repeated(100);
    QVERIFY(writeFile(store, junk));
    QVERIFY(writeFile(store + u"-wal"_s, log));

    const ToolRun run = runTool({u"restore"_s, backup, store});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QStringList files = entries(folder.path());
    // Four files, against three when the replaced store was readable: a log that the engine cannot
    // read into its file has to be kept as a file of its own.
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.mid(0, 2), (QStringList{u"backup.mdb"_s, u"kel.mdb"_s}));
    const QString replaced = folder.filePath(files.at(2));
    // The log must follow the replaced store under the same new name with "-wal" added. The
    // shorter name sorts first, which gives the places 2 and 3.
    QCOMPARE(files.at(3), files.at(2) + u"-wal"_s);
    QCOMPARE(contents(replaced), junk);
    QCOMPARE(contents(replaced + u"-wal"_s), log);
    QCOMPARE(paidSales(store), QSet<int>{1});
    QCOMPARE(runTool({u"check"_s, store}).exitCode, 0);
}

void TestStoreTool::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments"); // "PATH" stands for a path in a fresh folder
    QTest::addColumn<QString>("problem");       // what the tool says before the usage
    QTest::newRow("check without a store") << QStringList{u"check"_s} << u"check takes STORE"_s;
    QTest::newRow("check of two stores")
        << QStringList{u"check"_s, u"PATH"_s, u"PATH"_s} << u"check takes STORE"_s;
    QTest::newRow("backup without its destination")
        << QStringList{u"backup"_s, u"PATH"_s} << u"backup takes STORE DEST"_s;
    QTest::newRow("restore without the store")
        << QStringList{u"restore"_s, u"PATH"_s} << u"restore takes BACKUP PATH"_s;
    QTest::newRow("restore of two backups")
        << QStringList{u"restore"_s, u"PATH"_s, u"PATH"_s, u"PATH"_s}
        << u"restore takes BACKUP PATH"_s;
    QTest::newRow("backup with --demo")
        << QStringList{u"backup"_s, u"PATH"_s, u"--demo"_s} << u"backup has no option --demo"_s;
    QTest::newRow("no such command")
        << QStringList{u"frobnicate"_s, u"PATH"_s} << u"there is no command frobnicate"_s;
    QTest::newRow("report with a bad date")
        << QStringList{u"report"_s,     u"PATH"_s, u"--from"_s,
                       u"2026-13-01"_s, u"--to"_s, u"2026-12-31"_s}
        << u"--from 2026-13-01 is no date: write it as YYYY-MM-DD"_s;
    QTest::newRow("report in an unknown format")
        << QStringList{u"report"_s, u"PATH"_s, u"--format"_s, u"xml"_s}
        << u"--format xml is no format of the report: write text, csv or json"_s;
    QTest::newRow("report of a range that ends before it starts")
        << QStringList{u"report"_s,     u"PATH"_s, u"--from"_s,
                       u"2026-05-02"_s, u"--to"_s, u"2026-05-01"_s}
        << u"the range ends (--to 2026-05-01) before it starts (--from 2026-05-02)"_s;
    QTest::newRow("report of half a range")
        << QStringList{u"report"_s, u"PATH"_s, u"--from"_s, u"2026-05-01"_s}
        << u"a range needs both --from and --to"_s;
    QTest::newRow("report of a session and a Z")
        << QStringList{u"report"_s, u"PATH"_s, u"--session"_s, u"1"_s, u"--z"_s, u"1"_s}
        << u"report takes one of --session, --z and --from with --to"_s;
    QTest::newRow("report of session -1")
        << QStringList{u"report"_s, u"PATH"_s, u"--session"_s, u"-1"_s}
        << u"--session -1 is no session number: write 0 or more"_s;
    QTest::newRow("items export in an unknown format")
        << QStringList{u"items"_s, u"export"_s, u"PATH"_s, u"PATH.csv"_s, u"--format"_s, u"ods"_s}
        << u"--format ods is no format of the export: write csv or xlsx"_s;
    QTest::newRow("items import with --force")
        << QStringList{u"items"_s, u"import"_s, u"PATH"_s, u"PATH.csv"_s, u"--force"_s}
        << u"--force and --format are for items export"_s;
    QTest::newRow("items without a file") << QStringList{u"items"_s, u"export"_s, u"PATH"_s}
                                          << u"items export takes a store and a file"_s;
    QTest::newRow("an option before the command")
        << QStringList{u"--demo"_s, u"init"_s, u"PATH"_s} << u"kel-store has no option --demo"_s;
    QTest::newRow("init without a path")
        << QStringList{u"init"_s} << u"init takes one PATH or URL, and --demo"_s;
    QTest::newRow("init of two paths") << QStringList{u"init"_s, u"PATH"_s, u"PATH"_s, u"--demo"_s}
                                       << u"init takes one PATH or URL, and --demo"_s;
    QTest::newRow("init with an unknown option")
        << QStringList{u"init"_s, u"PATH"_s, u"--force"_s} << u"init has no option --force"_s;
    QTest::newRow("--demo given a value")
        << QStringList{u"init"_s, u"PATH"_s, u"--demo=yes"_s} << u"--demo takes no value"_s;
    QTest::newRow("migrate of three") << QStringList{u"migrate"_s, u"PATH"_s, u"PATH"_s, u"PATH"_s}
                                      << u"migrate takes PATH URL"_s;
    QTest::newRow("check with a one-dash option")
        << QStringList{u"check"_s, u"PATH"_s, u"-x"_s} << u"check has no option -x"_s;
    QTest::newRow("report without a store")
        << QStringList{u"report"_s} << u"report needs the store"_s;
    QTest::newRow("report of two stores") << QStringList{u"report"_s, u"PATH"_s, u"other.mdb"_s}
                                          << u"report takes one store; other.mdb is one more"_s;
    QTest::newRow("report with --z and no number")
        << QStringList{u"report"_s, u"PATH"_s, u"--z"_s} << u"--z needs a value"_s;
    QTest::newRow("report with an unknown option")
        << QStringList{u"report"_s, u"PATH"_s, u"--day"_s, u"1"_s}
        << u"report has no option --day"_s;
    QTest::newRow("items export with --format and no format")
        << QStringList{u"items"_s, u"export"_s, u"PATH"_s, u"PATH.csv"_s, u"--format"_s}
        << u"--format needs a value: csv or xlsx"_s;
    QTest::newRow("items import with --dry-run and --skip-refused")
        << QStringList{u"items"_s,    u"import"_s,    u"PATH"_s,
                       u"PATH.csv"_s, u"--dry-run"_s, u"--skip-refused"_s}
        << u"--dry-run imports nothing, so it takes no --skip-refused"_s;
    QTest::newRow("items with neither export nor import")
        << QStringList{u"items"_s, u"list"_s, u"PATH"_s} << u"items takes export or import"_s;
}

void TestStoreTool::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    arguments.replaceInStrings(u"PATH"_s, folder.filePath(u"kel.mdb"_s));
    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.startsWith(u"kel-store: %1\nusage: kel-store "_s.arg(problem)),
             qPrintable(run.errors));
    QCOMPARE(run.lines, QStringList{});
    QVERIFY(entries(folder.path()).isEmpty());
}

void TestStoreTool::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start"); // how the standard output starts
    const QString usage = u"usage: kel-store init PATH [--demo]\n"_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << usage;
    QTest::newRow("-h") << QStringList{u"-h"_s} << usage;
    QTest::newRow("--version") << QStringList{u"--version"_s} << u"kel-store 1.0\n"_s;
    QTest::newRow("check --help") << QStringList{u"check"_s, u"--help"_s}
                                  << u"usage: kel-store check STORE\n  A STORE is"_s;
    QTest::newRow("init -h") << QStringList{u"init"_s, u"-h"_s} << usage;
    QTest::newRow("report --help")
        << QStringList{u"report"_s, u"--help"_s} << u"usage: kel-store report STORE [--session N"_s;
    QTest::newRow("items export --help")
        << QStringList{u"items"_s, u"export"_s, u"--help"_s}
        << u"usage: kel-store items export STORE FILE [--format csv|xlsx] [--force]\n"
           "       kel-store items import"_s;
}

void TestStoreTool::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);
    const ToolOutput run = runStoreTool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(QString::fromUtf8(run.out).startsWith(start), run.out.constData());
    QCOMPARE(run.err, QByteArray());
}

// An item whose name holds line breaks is one item, however many lines the file gives it.
void TestStoreTool::itemsExportCountsItems()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, {u"INSERT INTO tblitem VALUES ('101', 'Soup,\nhot\r\nbowl', '3.50')"_s,
                              u"INSERT INTO tblitem VALUES ('102', 'Bread', '2.20')"_s}));
    const QString out = folder.filePath(u"items.csv"_s);
    const ToolRun run = runTool({u"items"_s, u"export"_s, store, out});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines, QStringList{u"exported 2 items to %1"_s.arg(out)});
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 5);
}

void TestStoreTool::itemsExportOverwritesOnlyWhenTold_data()
{
    QTest::addColumn<QString>("target"); // a name in the folder; kel.mdb is the store
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("refusal"); // empty where the export is written
    QTest::newRow("a new file") << u"new.csv"_s << false << QString();
    QTest::newRow("an existing file")
        << u"old.csv"_s << false << u"old.csv was not written: the file exists already"_s;
    QTest::newRow("an existing file, --force") << u"old.csv"_s << true << QString();
    QTest::newRow("the store")
        << u"kel.mdb"_s << false
        << u"kel.mdb was not written: it is kel.mdb, a file of the store; export to a file of its own"_s;
    QTest::newRow("the store, --force")
        << u"kel.mdb"_s << true
        << u"kel.mdb was not written: it is kel.mdb, a file of the store; export to a file of its own"_s;
    QTest::newRow("a link to the store, --force")
        << u"link.csv"_s << true
        << u"link.csv was not written: it is kel.mdb, a file of the store; export to a file of its own"_s;
    QTest::newRow("the store's log, --force")
        << u"kel.mdb-wal"_s << true
        << u"kel.mdb-wal was not written: it is kel.mdb-wal, a file of the store; export to a file of its own"_s;
}

void TestStoreTool::itemsExportOverwritesOnlyWhenTold()
{
    QFETCH(QString, target);
    QFETCH(bool, force);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, {u"INSERT INTO tblitem VALUES ('101', 'Bread', '2.20')"_s,
                              u"INSERT INTO tbltrans VALUES ('1', '5', '2.80', '2.20')"_s}));
    QVERIFY(writeFile(folder.filePath(u"old.csv"_s), "what was there"));
    QVERIFY(writeFile(folder.filePath(u"kel.mdb-wal"_s), QByteArray()));
    QVERIFY(QFile::link(store, folder.filePath(u"link.csv"_s)));
    const QString path = folder.filePath(target);
    const QByteArray before = contents(path);
    QStringList arguments{u"items"_s, u"export"_s, store, path};
    if (force)
        arguments << u"--force"_s;
    const ToolRun run = runTool(arguments);
    QVERIFY(run.finished);
    if (refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(contents(path),
                 QByteArray("itemcode,itemname,price,sold\r\n101,Bread,2.20,yes\r\n"));
    } else {
        QCOMPARE(run.exitCode, 1);
        QString expected = refusal;
        expected.replace(u"link.csv"_s, folder.filePath(u"link.csv"_s))
            .replace(u"kel.mdb"_s, store)
            .replace(u"old.csv"_s, folder.filePath(u"old.csv"_s));
        QCOMPARE(run.errors, u"kel-store: %1\n"_s.arg(expected));
        QCOMPARE(contents(path), before);
    }
    // The store still holds its sale.
    QCOMPARE(paidSales(store), QSet<int>{1});
}

// The spreadsheet export keeps its codes as text cells in a column formatted as text, so that a
// spreadsheet keeps the leading zeros of 00123 and every digit of a long code.
void TestStoreTool::itemsExportAsSpreadsheet()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(
        makeStore(store, {u"INSERT INTO tblitem VALUES ('00123', 'Crème brûlée', '2.50')"_s,
                          u"INSERT INTO tblitem VALUES ('4006381333931', 'Pencil HB', '0.85')"_s,
                          u"INSERT INTO tblitem VALUES ('=1+1', 'Formula', '1')"_s,
                          u"INSERT INTO tblitemretired VALUES ('=1+1')"_s}));
    const QString out = folder.filePath(u"items.xlsx"_s);
    const ToolRun run = runTool({u"items"_s, u"export"_s, store, out, u"--format"_s, u"xlsx"_s});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.lines, QStringList{u"exported 3 items to %1"_s.arg(out)});

    const auto member = [&out](const QString& name) {
        QProcess unzip;
        unzip.start(u"unzip"_s, {u"-p"_s, out, name});
        unzip.waitForFinished(30000);
        return QString::fromUtf8(unzip.readAllStandardOutput());
    };
    const QString sheet = member(u"xl/worksheets/sheet1.xml"_s);
    const QString strings = member(u"xl/sharedStrings.xml"_s);
    QVERIFY2(!sheet.isEmpty(), "the workbook has no sheet");
    // Each cell of the code column (A) below the header is a shared string, never a number.
    static const QRegularExpression cell(u"<c r=\"A([0-9]+)\"([^>]*)>(.*?)</c>"_s);
    QStringList codes;
    const QStringList shared = [&strings] {
        QStringList texts;
        static const QRegularExpression text(u"<t[^>]*>(.*?)</t>"_s);
        for (const QRegularExpressionMatch& match : text.globalMatch(strings))
            texts << match.captured(1);
        return texts;
    }();
    for (const QRegularExpressionMatch& match : cell.globalMatch(sheet)) {
        QVERIFY2(match.captured(2).contains(u"t=\"s\""_s), qPrintable(match.captured(0)));
        static const QRegularExpression index(u"<v>([0-9]+)</v>"_s);
        codes << shared.value(index.match(match.captured(3)).captured(1).toInt());
    }
    QCOMPARE(codes, (QStringList{u"itemcode"_s, u"00123"_s, u"4006381333931"_s, u"=1+1"_s}));
    // The prices are numbers (a cell without a type), for sums; the item out of sale says no;
    // no cell is a formula.
    static const QRegularExpression price(
        u"<c r=\"C([2-9]|[1-9][0-9]+)\"([^>]*)><v>([^<]*)</v></c>"_s);
    QStringList prices;
    for (const QRegularExpressionMatch& match : price.globalMatch(sheet)) {
        QVERIFY2(!match.captured(2).contains(u"t=\""_s), qPrintable(match.captured(0)));
        prices << match.captured(3);
    }
    QCOMPARE(prices, (QStringList{u"2.5"_s, u"0.85"_s, u"1"_s}));
    static const QRegularExpression sold(u"<c r=\"D4\"[^>]*t=\"s\"[^>]*><v>([0-9]+)</v>"_s);
    QCOMPARE(shared.value(sold.match(sheet).captured(1).toInt(), u"(none)"_s), u"no"_s);
    QVERIFY(!sheet.contains(u"<f>"_s));
}

// With --skip-refused the rows that can be taken are imported and the refused ones written
// beside the file, in the file's own form, to correct and import again.
void TestStoreTool::itemsImportGoodRows()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString store = folder.filePath(u"kel.mdb"_s);
    QVERIFY(makeStore(store, {u"INSERT INTO tblitem VALUES ('101', 'Bread', '2.20')"_s}));
    const QString path = folder.filePath(u"items.csv"_s);
    QVERIFY(writeFile(path,
                      "itemcode;itemname;price\r\n101;Bread;2,2\r\n200;Jam;x\r\n201;Tea;1,50\r\n"));
    const ToolRun run = runTool({u"items"_s, u"import"_s, store, path, u"--skip-refused"_s});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QString refused = folder.filePath(u"items.refused.csv"_s);
    const QString notAnAmount = u"the price \"x\" is not an amount: write digits with at most two "
                                "decimals, such as 12,50 or 1.234,50, with no minus sign"_s;
    QCOMPARE(run.lines, (QStringList{path + u": read as UTF-8"_s, path + u":3: "_s + notAnAmount,
                                     u"imported: 1 added, 0 changed, 1 unchanged, 1 refused; the "
                                     "refused lines are in %1"_s.arg(refused)}));
    QCOMPARE(column(store, u"SELECT itemcode FROM tblitem ORDER BY rowid"_s),
             (QStringList{u"101"_s, u"201"_s}));
    QCOMPARE(QString::fromUtf8(contents(refused)),
             u"refused;itemcode;itemname;price\r\n\"line 3: %1\";200;Jam;x\r\n"_s.arg(
                 QString(notAnAmount).replace(u"\""_s, u"\"\""_s)));
}

// The main without a GUI needs no display, yet it provides the QCoreApplication that the Qt
// classes for processes and databases expect.
QTEST_GUILESS_MAIN(TestStoreTool)
#include "test_storetool.moc"
