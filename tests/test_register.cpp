// The register window driven through its real widgets over a fresh store: its layout and
// control states, the amount format of its boxes, the clock, and a whole sale from New
// Transaction through item entry and posting to payment.

#include "register/frmmain.h"
#include "register/refunddialog.h"
#include "register/registerwindow.h"
#include "sale/logmove.h"
#include "store/connection.h"
#include "support/localetexts.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "support/testparts.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "toolkit/reportlist.h"
#include "values/conversions.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The moment the register is told to take as now. init() hands it to the fixture before a window
// exists, and headerBlock() and clock() spell out the texts it leads to (09:26:53, 14 Mar 2026),
// so a change here has to be carried into them.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(9, 26, 53));

const QString tooLarge = u"The amount is too large for the register."_s;
const QString paidNotPlain = u"The amount paid must be a plain amount such as 20.00 or 20: digits, "
                             u"with a point and one or two decimals if it has any."_s;

// The order here gives each position in the flag texts its meaning. "011111" reads as cmdnew off
// and the other five on, "100001" as cmdnew and cmdaddnew on. Moving a name changes what the
// expected flag texts throughout the tests say.
const QStringList buttonNames{u"cmdnew"_s,    u"cmdadd"_s,     u"cmdedit"_s,
                              u"cmddelete"_s, u"cmdcompute"_s, u"cmdaddnew"_s};

// Focus is compared by object name, so a failed comparison prints which control had it. Without a
// focused widget the text is "(none)", which differs from the empty text an unnamed widget would
// give.
QString focused()
{
    const QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName() : u"(none)"_s;
}

// The enabled flags of the six buttons, in the order of buttonNames, as "1" and "0".
QString buttonFlags(const frmmain& window)
{
    QString flags;
    for (const QString& name : buttonNames)
        flags += button(window, name)->isEnabled() ? u'1' : u'0';
    return flags;
}

// The eight rows at the top of a receipt, their four cells joined by bars, as receiptTexts()
// returns them. The date is written in one of two forms depending on the locale. The last row is a
// receipt row in capitals ("ITEM") and is separate from the view's column caption "Item", which
// windowAndReceiptColumns() checks.
QStringList headerBlock()
{
    return {u"|KEL System||"_s,
            u"|Access and Orvik||"_s,
            u"|"_s + localeText(u"14 Mar 2026"_s, u"14.03.26"_s) + u"||"_s,
            u"|09:26:53||"_s,
            u"|||"_s,
            u"|||"_s,
            u"|||"_s,
            u"QTY|ITEM|PRICE|TOTAL"_s};
}

// The five rows that a payment adds: an empty one, a rule of dashes in four runs of 27, 43, 10 and
// 11, then the three amounts. Amounts come in as finished texts because their forms differ: for a
// sale of 12.50 paid with 20 they are "12.50", "20.00" and "7.5", the change having no fixed
// decimals.
QStringList footerBlock(const QString& total, const QString& paid, const QString& change)
{
    return {u"|||"_s,
            QString(27, u'-') + u'|' + QString(43, u'-') + u'|' + QString(10, u'-') + u'|' +
                QString(11, u'-'),
            u"|Total|"_s + total + u'|', u"|Paid|"_s + paid + u'|', u"|Change|"_s + change + u'|'};
}

// Everything the cashier can see of the sale, to show that an action changed nothing.
QStringList snapshot(const frmmain& window)
{
    // Entries have the form name=text, so a failed comparison names the control that moved. Focus
    // and selected text are left out: a refusal may move the focus and select the item code while
    // the snapshot stays equal, and tests that care about those check them separately.
    QStringList seen;
    for (const QString& name : {u"txttransid"_s, u"txtitemcode"_s, u"txtitemname"_s, u"txtprice"_s,
                                u"txtqty"_s, u"txtpaid"_s, u"txtchange"_s})
        seen << name + u'=' + box(window, name)->text();
    seen << u"lbltotal="_s + runningTotal(window);
    seen << u"buttons="_s + buttonFlags(window);
    seen << u"state="_s + QString::number(int(window.controlState()));
    seen << receiptTexts(window);
    return seen;
}

// What a copy of the store file alone holds of a sale, taken the way a nightly copy is taken: by
// another program, without the store's log (kel.mdb-wal) beside it. The transaction record as
// "transid|paid|Change|totalamount", then the lines as "itemcode|qty|total".
QStringList copyOfStoreFileHolds(const StoreFixture& store, const QString& transid)
{
    // The directory and the copy in it are deleted when this object goes out of scope, so repeated
    // calls each start from a new copy.
    QTemporaryDir elsewhere;
    // The copy is made by a separate cp process. On POSIX systems a process that closes any
    // descriptor of a file loses its locks on that file, so copying inside the test could take
    // away the locks SQLite holds on the open store.
    const QString copy = elsewhere.filePath(u"kel.mdb"_s);
    if (!elsewhere.isValid() || QProcess::execute(u"cp"_s, {store.storePath(), copy}) != 0)
        return {u"no copy could be taken"_s};
    const QString name = u"kel-test-copy"_s;
    QStringList held;
    {
        // The connection and its queries live in this inner block because removeDatabase() below
        // expects that no object still uses the connection. The list of results is declared
        // outside so that it outlives them.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(copy);
        if (!db.open())
            return {u"the copy does not open"_s};
        // The transaction record comes first, then the lines in the order they were inserted. A
        // sale with a record and one line gives two entries, such as "1|30.00|5|25.00" and
        // "A1|2|25"; a sale that the file does not hold gives none.
        for (const QString& sql :
             {u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
              u"SELECT itemcode, qty, total FROM tbltrans2 WHERE transid = ? ORDER BY rowid"_s}) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(transid);
            // A failed query becomes an entry of its own, so the comparison in the test prints the
            // reason. This happens, for instance, when a table is still missing from the copied
            // file. The query is then inactive, next() returns false and the loop below is passed
            // over.
            if (!query.exec())
                held << u"unreadable: "_s + query.lastError().text();
            while (query.next()) {
                QStringList cells;
                for (int i = 0; i < query.record().count(); ++i)
                    cells << cellText(query.value(i));
                held << cells.join(u'|');
            }
        }
        db.close();
    }
    // Frees the name for the next call. QTRY_COMPARE evaluates this function again and again until
    // the copy holds what is expected, and each round registers a connection under the same name.
    QSqlDatabase::removeDatabase(name);
    return held;
}

// How many frames of the store's log are not in the store file yet, as the log's shared index
// (kel.mdb-shm) says: the frames the log holds (the word at byte 16 of the index's header) less
// those moved into the file (the first word after the header's two copies, at byte 96). -1 when
// the index cannot be read. Only this process has the store open, so closing the index here
// takes no other program's lock on it away.
qint64 logFramesNotInStoreFile(const StoreFixture& store)
{
    QFile index(store.storePath() + u"-shm"_s);
    if (!index.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = index.read(100);
    if (head.size() < 100)
        return -1;
    quint32 logFrames = 0;
    quint32 movedFrames = 0;
    std::memcpy(&logFrames, head.constData() + 16, sizeof logFrames);
    std::memcpy(&movedFrames, head.constData() + 96, sizeof movedFrames);
    return qint64(logFrames) - qint64(movedFrames);
}

// Clicks into the box and types, leaving the focus there. The amount therefore stays as typed: it
// is formatted when the focus leaves the box. Existing text is not cleared first, so the
// characters go in at the cursor.
void typePaid(frmmain& window, const QString& amount)
{
    QLineEdit* paid = box(window, u"txtpaid"_s);
    QTest::mouseClick(paid, Qt::LeftButton);
    QTest::keyClicks(paid, amount);
}

// The click on Compute takes the focus from the paid box, which turns "20" into "20.00" before the
// payment is judged. An empty amount types nothing and pays with an empty box. Success is not
// checked here; the caller reads the recorded message.
void pay(frmmain& window, const QString& amount)
{
    typePaid(window, amount);
    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
}

// The rules of a kel.ini that takes cards and vouchers beside cash, as the register reads them.
Tenders::Rules cardAndVoucher(const QString& more = {})
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kel.ini"_s);
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    ini.write(u"[tenders]\ncard=yes\nvoucher=yes\n%1"_s.arg(more).toUtf8());
    ini.close();
    return Tenders::read(path);
}

QString tendered(const frmmain& window)
{
    const auto* label = window.findChild<QLabel*>(u"lbltendered"_s);
    return label && label->isVisible() ? label->text() : u"(hidden)"_s;
}

// One step of a payment as the cashier keys it: "F5:20" types 20 into the paid box and presses
// F5, "F6:" presses F6 over an empty box, "cash:20" types 20 and presses Enter.
void keyPayment(frmmain& window, const QString& step)
{
    const QString key = step.section(u':', 0, 0);
    const QString amount = step.section(u':', 1);
    QLineEdit* paid = box(window, u"txtpaid"_s);
    paid->setFocus();
    paid->selectAll();
    if (amount.isEmpty())
        QTest::keyClick(paid, Qt::Key_Backspace);
    else
        QTest::keyClicks(paid, amount);
    if (key == u"cash"_s)
        QTest::keyClick(paid, Qt::Key_Return);
    else
        QTest::keyClick(paid, key == u"F5"_s ? Qt::Key_F5 : Qt::Key_F6);
}

// In the order of their names: the server keeps no order of insertion.
const QString tenderRows = u"SELECT transid, tender, amount FROM tbltender ORDER BY tender"_s;

} // namespace

class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Layout and control states
    void layout_data();
    void layout();
    void windowAndReceiptColumns();
    void tabOrder_data();
    void tabOrder();
    void designStateAtStart();
    void controlStates_data();
    void controlStates();

    // Amount format and clock
    void lineEditChangeIsSynchronous();
    void amountFormatOnWrite_data();
    void amountFormatOnWrite();
    void paidFormattedOnLeaving_data();
    void paidFormattedOnLeaving();
    void clock();

    // New Transaction
    void numbering_data();
    void numbering();
    void numberingAfterRestart();
    void newSaleTakesNoLinesOver();
    void newTransactionResets();
    void newTransactionRefusedByStore_data();
    void newTransactionRefusedByStore();

    // Item lookup and quantity
    void lookup_data();
    void lookup();
    void invalidCodeKeepsEarlierItem();
    void longNameShowsItsStart();
    void literalCodes_data();
    void literalCodes();
    void codesHeldAsNumbers_data();
    void codesHeldAsNumbers();
    void barcodeScanner_data();
    void barcodeScanner();
    void variableMeasureScans_data();
    void variableMeasureScans();
    void quantityKeys_data();
    void quantityKeys();
    void quantityTyped_data();
    void quantityTyped();
    void quantityOtherDoors_data();
    void quantityOtherDoors();

    // Add Item
    void addItemChecks_data();
    void addItemChecks();
    void addItemPostsLookedUpItem_data();
    void addItemPostsLookedUpItem();
    void refusalSelectsCode_data();
    void refusalSelectsCode();
    void newLine();
    void merge();
    void priceChangedDuringSale();
    void mergeCodeHeldAsNumber_data();
    void mergeCodeHeldAsNumber();
    void quantityZero();
    void largeQuantityAsks_data();
    void largeQuantityAsks();
    void emptyQuantityPostsOne_data();
    void emptyQuantityPostsOne();
    void sameCodeInTwoTransactions();
    void enterWhileAddDisabled_data();
    void enterWhileAddDisabled();
    void amountOutOfRange_data();
    void amountOutOfRange();
    void postingRefusedByStore_data();
    void postingRefusedByStore();

    // Compute
    void compute_data();
    void compute();
    void successBeforeFooter();
    void enterInPaidBox_data();
    void enterInPaidBox();
    void commandKeysInEveryBox_data();
    void commandKeysInEveryBox();
    void focusAfterComputeWhileInactive();
    void paymentRefusedByStore();
    void paymentForDeletedRecord();
    void paidSaleIsInTheStoreFile();
    void longSaleMovesTheLog();
    void catalogueImportMovesTheLog();
    void paidSaleWhileAnotherProgramReads();
    void paidSaleReachesTheStoreFileOnceTheReaderGoes_data();
    void paidSaleReachesTheStoreFileOnceTheReaderGoes();

    void wholeSaleByKeyboard();
    void receiptTolerance();

    // Money beyond cash
    void splitPayment_data();
    void splitPayment();
    void cashAloneHasNoTenderKeys();
    void tendersFromTheSettingsFile();
    void lineDeletedAfterATender();
    void voidTheOpenSale_data();
    void voidTheOpenSale();
    void refundThroughTheDialog_data();
    void refundThroughTheDialog();
    void refundWithoutReceipt();
    void cashInAndOut_data();
    void cashInAndOut();
    void parkAndRecallByKeys_data();
    void parkAndRecallByKeys();

private:
    // A register over a small catalogue, shown and active so that focus can be watched.
    frmmain& openRegister() { return m_fixture->openRegister(); }
    // The same, with a transaction opened.
    frmmain& openSale() { return m_fixture->openSale(); }

    // Owns the store, the register window and the message recorder of the current test row. The
    // references from openRegister() and openSale() belong to the window in it: a test that calls
    // close() takes a new reference from the next open.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestRegister::init()
{
    KEL_IN_THIS_PART();
    // Cases about the window's widgets alone: they build the window without showing it, run no
    // command and neither read nor write the store, so the server would only repeat them.
    static const QSet<QString> widgetsAlone{u"layout"_s, u"windowAndReceiptColumns"_s,
                                            u"lineEditChangeIsSynchronous"_s,
                                            u"amountFormatOnWrite"_s};
    if (widgetsAlone.contains(QString::fromLatin1(QTest::currentTestFunction())))
        KEL_WIDGETS_ALONE("the window's controls, built but not shown");
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->setNow(fixedNow);
    StoreFixture& store = m_fixture->store();
    QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, 12.5));
    QVERIFY(store.addItem(u"B2"_s, u"Bread"_s, u"1.50"_s));
    QVERIFY(store.addItem(u"C3"_s, u"Cheese"_s, 9.99));
    QVERIFY(store.addItem(u"O'1"_s, u"Bob's tea"_s, u"1.50"_s));
    QVERIFY(store.addItem(u"D4"_s, u"Dates"_s, u"4.95"_s));
}

void TestRegister::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->close();
    m_fixture.reset();
}

// --- Layout and control states ---

void TestRegister::layout_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("rect");       // pixels: the twips of the form divided by 15
    QTest::addColumn<double>("pointSize"); // 0: the window's own font
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("enabled");
    // For a self-sizing label, layout() compares the position of rect and takes the size from the
    // label's size hint, so the width and height given in such a row are not checked.
    QTest::addColumn<bool>("selfSizing");

    // The name serves twice: it is the tag of the row and also the object name by which layout()
    // finds the control. Renaming a row therefore makes the test look for another control.
    auto row = [](const char* name, const QString& caption, QRect rect, double points, bool bold,
                  bool enabled, bool selfSizing) {
        QTest::newRow(name) << caption << rect << points << bold << enabled << selfSizing;
    };
    // The list has no caption, and layout() compares captions just for labels and buttons, so the
    // empty text here is not looked at.
    row("ListView1", {}, {0, 0, 273, 377}, 0, false, true, false);
    row("txtitemcode", {}, {296, 96, 241, 37}, 24, false, true, false);
    row("Label1(0)", u"Item Code #"_s, {544, 96, 130, 29}, 18, false, true, true);
    row("Label2", u"Total:"_s, {280, 8, 88, 37}, 24, true, true, true);
    row("lbltotal", u"0"_s, {376, 8, 18, 37}, 24, false, true, true);
    // "Label3" is the caption from the design, for the date and for the time below it. The clock
    // replaces both once the window runs, as clock() shows.
    row("lbldate", u"Label3"_s, {576, 8, 63, 24}, 13.5, true, true, true);
    row("lbltime", u"Label3"_s, {576, 40, 63, 24}, 13.5, true, true, true);
    row("txtitemname", {}, {296, 136, 241, 37}, 24, false, false, false);
    row("Label1(1)", u"Item Name"_s, {544, 136, 117, 29}, 18, false, true, false);
    row("cmdnew", u"New Transaction"_s, {296, 344, 81, 33}, 0, false, true, false);
    row("cmdadd", u"Add Item"_s, {384, 344, 81, 33}, 0, false, false, false);
    row("cmddelete", u"Delete Selected Item"_s, {472, 344, 81, 33}, 0, false, false, false);
    row("txtpaid", {}, {392, 240, 113, 37}, 24, false, true, false);
    row("txtchange", {}, {392, 280, 113, 37}, 24, false, false, false);
    row("Label1(2)", u"Paid"_s, {296, 240, 49, 29}, 18, false, true, true);
    row("Label1(3)", u"Change"_s, {296, 280, 84, 29}, 18, false, true, true);
    row("cmdcompute", u"Compute"_s, {544, 280, 81, 33}, 0, false, false, false);
    row("Label3", u"Date"_s, {520, 8, 43, 24}, 13.5, true, true, true);
    row("Label4", u"Time"_s, {520, 40, 48, 24}, 13.5, true, true, true);
    row("txtqty", {}, {504, 184, 81, 33}, 18, false, true, false);
    row("txtprice", {}, {360, 184, 81, 33}, 18, false, false, false);
    row("txttransid", {}, {392, 56, 81, 33}, 18, false, false, false);
    row("Label5", u"Trans id"_s, {296, 56, 88, 29}, 18, false, true, true);
    row("Label6", u"Price"_s, {296, 184, 56, 29}, 18, false, true, true);
    row("Label7", u"QTY"_s, {448, 184, 51, 29}, 18, false, true, true);
    row("cmdedit", u"Edit Item"_s, {560, 344, 81, 33}, 0, false, false, false);
    row("cmdaddnew", u"New Item"_s, {432, 384, 81, 33}, 0, false, true, false);
}

void TestRegister::layout()
{
    QFETCH(QString, caption);
    QFETCH(QRect, rect);
    QFETCH(double, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, enabled);
    QFETCH(bool, selfSizing);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // Looked at before the window has run, so the clock has not yet written its labels.
    const frmmain window(m_fixture->saleRegister());
    QWidget* widget = control<QWidget>(&window, name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &window);

    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
        // Only the date and time captions are drawn on their own background.
        QCOMPARE(label->autoFillBackground(), name == u"Label3"_s || name == u"Label4"_s);
    } else if (auto* pushButton = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(pushButton->text(), caption);
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(lineEdit->text(), QString());
    }

    if (selfSizing) {
        // A self-sizing label keeps its place and takes the size its caption needs.
        QCOMPARE(widget->pos(), rect.topLeft());
        QCOMPARE(widget->size(), widget->sizeHint());
    } else {
        QCOMPARE(widget->geometry(), rect);
    }
    QCOMPARE(widget->font().pointSizeF(), pointSize > 0 ? pointSize : window.font().pointSizeF());
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(widget->isEnabled(), enabled);
}

void TestRegister::windowAndReceiptColumns()
{
    const frmmain window(m_fixture->saleRegister());
    QCOMPARE(window.windowTitle(), u"Form1"_s);
    QCOMPARE(window.size(), QSize(709, 421));
    QVERIFY(window.isWindow());

    const ReportList* list = receipt(window);
    QCOMPARE(list->model()->columnCount(), 4);
    QCOMPARE(list->header()->count(), 4);
    const QStringList captions{u"QTY"_s, u"Item"_s, u"Price"_s, u"Total"_s};
    const int widths[] = {33, 133, 47, 53};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(list->model()->headerData(i, Qt::Horizontal).toString(), captions.at(i));
        QCOMPARE(list->columnWidth(i), widths[i]);
    }
    QVERIFY(!list->rootIsDecorated());
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->textElideMode(), Qt::ElideNone);
}

void TestRegister::tabOrder_data()
{
    // Chooses the window to start from. The first name in the order is the control that has the
    // focus before a key is pressed.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("order");
    // Labels and disabled controls are skipped; the order wraps round to the receipt list.
    QTest::newRow("design state") << false
                                  << QStringList{u"ListView1"_s, u"txtitemcode"_s, u"cmdnew"_s,
                                                 u"txtpaid"_s,   u"txtqty"_s,      u"cmdaddnew"_s,
                                                 u"ListView1"_s};
    // Opening a sale puts the focus in the item code box, so this round starts there and ends when
    // it comes back to it. cmdnew is disabled now and drops out, while Add Item, Delete, Compute
    // and Edit join in.
    QTest::newRow("transaction open")
        << true << QStringList{u"txtitemcode"_s, u"cmdadd"_s,     u"cmddelete"_s, u"txtpaid"_s,
                               u"cmdcompute"_s,  u"txtqty"_s,     u"cmdedit"_s,   u"cmdaddnew"_s,
                               u"ListView1"_s,   u"txtitemcode"_s};
}

void TestRegister::tabOrder()
{
    QFETCH(bool, open);
    QFETCH(QStringList, order);
    frmmain& window = open ? openSale() : openRegister();
    Q_UNUSED(window);

    // The list begins with the focus as found, so the loop starts at 1 and presses Tab one time
    // fewer than there are names.
    QStringList seen{focused()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment. Sent to one fixed widget,
        // later presses would not follow the path the cashier's Tab takes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << focused();
    }
    QCOMPARE(seen, order);
    // Passing through the empty paid and quantity boxes by Tab must not be taken as an entry: no
    // message comes up.
    QVERIFY(m_fixture->messages().messages().isEmpty());
}

// A register that has just been opened already shows the receipt header although no sale exists.
// Its total is the design caption "0", without decimals, because nothing has yet been written over
// it.
void TestRegister::designStateAtStart()
{
    frmmain& window = openRegister();
    QCOMPARE(box(window, u"txttransid"_s)->text(), QString());
    QCOMPARE(runningTotal(window), u"0"_s);
    QCOMPARE(window.controlState(), frmmain::ControlState::Design);
    // cmdnew, cmdadd, cmdedit, cmddelete, cmdcompute, cmdaddnew
    QCOMPARE(buttonFlags(window), u"100001"_s);
    QCOMPARE(focused(), u"ListView1"_s);
    QCOMPARE(receiptTexts(window), headerBlock());
    for (const QString& name : {u"txtitemcode"_s, u"txtitemname"_s, u"txtprice"_s, u"txtqty"_s,
                                u"txtpaid"_s, u"txtchange"_s})
        QCOMPARE(box(window, name)->text(), QString());
    QVERIFY(m_fixture->messages().messages().isEmpty());
}

void TestRegister::controlStates_data()
{
    // The enumeration travels through the data table as an int, which needs no registration with
    // the meta-type system. Design and TransactionClosed have the same button flags, so the state
    // itself is compared too.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("flags"); // cmdnew, cmdadd, cmdedit, cmddelete, cmdcompute, cmdaddnew
    QTest::newRow("design") << int(frmmain::ControlState::Design) << u"100001"_s;
    QTest::newRow("transaction open") << int(frmmain::ControlState::TransactionOpen) << u"011111"_s;
    QTest::newRow("transaction closed")
        << int(frmmain::ControlState::TransactionClosed) << u"100001"_s;
}

void TestRegister::controlStates()
{
    QFETCH(int, state);
    QFETCH(QString, flags);
    frmmain& window = openRegister();
    // The states are reached by the cashier's own steps and are not set directly. A closed sale
    // passes through an open one first.
    if (state != int(frmmain::ControlState::Design))
        newTransaction(window);
    if (state == int(frmmain::ControlState::TransactionClosed)) {
        // The sale has no lines and its total is 0, so paying 0 is enough to close it.
        pay(window, u"0"_s);
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    }
    QCOMPARE(int(window.controlState()), state);
    QCOMPARE(buttonFlags(window), flags);
    // The boxes keep their flags in every state.
    for (const QString& name : {u"txtitemcode"_s, u"txtqty"_s, u"txtpaid"_s})
        QVERIFY2(box(window, name)->isEnabled(), qPrintable(name));
    for (const QString& name : {u"txttransid"_s, u"txtitemname"_s, u"txtprice"_s, u"txtchange"_s})
        QVERIFY2(!box(window, name)->isEnabled(), qPrintable(name));
    QVERIFY(receipt(window)->isEnabled());
}

// --- Amount format and clock ---

void TestRegister::lineEditChangeIsSynchronous()
{
    // The price box formats itself from textChanged: that only comes to rest if the signal
    // fires for a text written by the program, inside setText, and not for the same text again.
    QLineEdit plain;
    QSignalSpy plainChanges(&plain, &QLineEdit::textChanged);
    plain.setText(u"a"_s);
    QCOMPARE(plainChanges.count(), 1);
    plain.setText(u"a"_s);
    QCOMPARE(plainChanges.count(), 1);
    plain.setText(QString());
    QCOMPARE(plainChanges.count(), 2);
    QString seenInside;
    QObject::connect(&plain, &QLineEdit::textChanged, &plain,
                     [&plain, &seenInside] { seenInside = plain.text(); });
    plain.setText(u"b"_s);
    QCOMPARE(seenInside, u"b"_s);

    // The price box: the written text, then its formatted form, and then it rests; the
    // formatted text is there as soon as setText returns.
    const frmmain window(m_fixture->saleRegister());
    QLineEdit* price = box(window, u"txtprice"_s);
    QSignalSpy changes(price, &QLineEdit::textChanged);
    price->setText(u"1.5"_s);
    QCOMPARE(price->text(), u"1.50"_s);
    QCOMPARE(changes.count(), 2);
    price->setText(u"1.50"_s);
    QCOMPARE(changes.count(), 2);
}

void TestRegister::amountFormatOnWrite_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    // The eight cases run against the total label and the price box alike, sixteen rows in all.
    // The target is put into the tag so that rows for the two controls can be told apart.
    for (const QString& name : {u"lbltotal"_s, u"txtprice"_s}) {
        auto row = [&name](const char* what, const QString& written, const QString& shown) {
            QTest::addRow("%s, %s", qPrintable(name), what) << name << written << shown;
        };
        row("one decimal", u"12.5"_s, u"12.50"_s);
        row("whole", u"20"_s, u"20.00"_s);
        row("negative", u"-3"_s, u"-3.00"_s);
        row("already formatted", u"7.50"_s, u"7.50"_s);
        // Amounts are rounded to two decimals, not cut: 1.239 becomes 1.24.
        row("rounded", u"1.239"_s, u"1.24"_s);
        row("letters", u"abc"_s, u"abc"_s);
        // Formatting asks for a text that is a number as a whole, so "3abc" stays as it is.
        // Compute reads the paid box differently: there "20 cash" counts as 20.
        row("number then text", u"3abc"_s, u"3abc"_s);
        row("empty", QString(), QString());
    }
}

void TestRegister::amountFormatOnWrite()
{
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QString, shown);
    frmmain window(m_fixture->saleRegister());
    // Start from another text, so that the write is a change.
    if (target == u"lbltotal"_s) {
        window.setRunningTotal(u"99"_s);
        QCOMPARE(runningTotal(window), u"99.00"_s);
        window.setRunningTotal(written);
        QCOMPARE(runningTotal(window), shown);
    } else {
        QLineEdit* price = box(window, target);
        price->setText(u"99"_s);
        QCOMPARE(price->text(), u"99.00"_s);
        price->setText(written);
        QCOMPARE(price->text(), shown);
    }
}

void TestRegister::paidFormattedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byCompute"); // leave by a click on Compute, else by Tab
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message"); // the Compute message, while it is open
    QTest::newRow("20, Tab") << u"20"_s << false << u"20.00"_s << QString();
    QTest::newRow("letters, Tab") << u"abc"_s << false << u"abc"_s << QString();
    QTest::newRow("one decimal, Tab") << u"12.5"_s << false << u"12.50"_s << QString();
    QTest::newRow("20, Compute") << u"20"_s << true << u"20.00"_s << u"Transaction Successfull!"_s;
    QTest::newRow("12.5, Compute")
        << u"12.5"_s << true << u"12.50"_s << u"Transaction Successfull!"_s;
    QTest::newRow("10, Compute") << u"10"_s << true << u"10.00"_s << u"Insufficient funds"_s;
    QTest::newRow("letters, Compute") << u"abc"_s << true << u"abc"_s << paidNotPlain;
    // Only an amount the register takes is formatted; anything else is left to be refused as
    // typed, not turned into another amount.
    QTest::newRow("exponent, Tab") << u"1e3"_s << false << u"1e3"_s << QString();
    QTest::newRow("exponent, Compute") << u"1e3"_s << true << u"1e3"_s << paidNotPlain;
    QTest::newRow("blank before, Compute") << u" 20"_s << true << u" 20"_s << paidNotPlain;
}

void TestRegister::paidFormattedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(bool, byCompute);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"12.50"_s);
    QLineEdit* paid = box(window, u"txtpaid"_s);

    typePaid(window, typed);
    // While the cashier is still typing, the box leaves the text alone. Formatting at each key
    // would turn the first digit of "20" into "2.00".
    QCOMPARE(paid->text(), typed);
    if (!byCompute) {
        // In an open sale the paid box is followed by Compute in the tab order, so the focus lands
        // there without pressing it.
        QTest::keyClick(paid, Qt::Key_Tab);
        QCOMPARE(paid->text(), shown);
        QCOMPARE(focused(), u"cmdcompute"_s);
        QVERIFY(m_fixture->messages().messages().isEmpty());
        return;
    }
    QString seenWhileOpen;
    // The callback runs while the message is open. It captures what the cashier sees behind the
    // message, which shows that the amount was formatted before Compute decided and not as an
    // afterthought.
    m_fixture->messages().whileOpen(
        [&](const MessageRecorder::Message&) { seenWhileOpen = paid->text(); });
    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(seenWhileOpen, shown);
    QCOMPARE(paid->text(), shown);
    // The store receives the formatted text, so the record and the window agree: typing 20 files
    // "20.00".
    if (message == u"Transaction Successfull!"_s)
        QCOMPARE(m_fixture->store().value(u"SELECT paid FROM tbltrans"_s).toString(), shown);
}

void TestRegister::clock()
{
    // Builds the register without showing it, so the labels can still be seen with their design
    // captions before the first tick.
    m_fixture->makeRegister();
    auto* time = control<QLabel>(&m_fixture->form(), u"lbltime"_s);
    auto* date = control<QLabel>(&m_fixture->form(), u"lbldate"_s);
    auto* timer = m_fixture->form().findChild<QTimer*>(u"Timer1"_s);
    QVERIFY(timer);
    // A single-shot timer has to be started again by each tick. That allows the tick to choose its
    // own waiting time, and it also means the clock stops if a tick fails to restart it; the
    // isActive() checks below watch for that.
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QCOMPARE(time->text(), u"Label3"_s);
    QCOMPARE(date->text(), u"Label3"_s);

    m_fixture->form().show();
    // The first tick comes through the event loop, so the test waits for the text with
    // QTRY_COMPARE instead of reading it straight after show().
    QTRY_COMPARE(time->text(), u"09:26:53"_s);
    QTRY_COMPARE(date->text(), localeText(u"14 Mar 2026"_s, u"14.03.26"_s));
    QVERIFY(timer->isActive());
    // The labels keep their places and take the width of their new captions.
    QCOMPARE(time->pos(), QPoint(576, 40));
    QCOMPARE(date->pos(), QPoint(576, 8));
    QCOMPARE(time->size(), time->sizeHint());
    QCOMPARE(date->size(), date->sizeHint());
    // The next tick waits for the next second, instead of waking every millisecond.
    QVERIFY2(timer->interval() > 1 && timer->interval() <= 1005,
             qPrintable(QString::number(timer->interval())));

    // The clock keeps going: a new second and a new day reach the labels.
    m_fixture->setNow(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1)));
    // The register is not told that its time source has changed; it finds out at its next tick,
    // about a second away at most, well inside the default wait of QTRY_COMPARE. The new time lies
    // just past midnight, so the date label has to follow as well.
    QTRY_COMPARE(time->text(), u"00:00:01"_s);
    QTRY_COMPARE(date->text(), localeText(u"15 Mar 2026"_s, u"15.03.26"_s));
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() > 1);
}

// --- New Transaction ---

void TestRegister::numbering_data()
{
    // The rows describe one rule: take the last record that holds a number, add one, and go on
    // upwards while that number is taken. {50, 41} gives 42 and not 51. {1, 2, 3, "abc"} passes
    // over the text and gives 4. {"4", "3"} arrives at 4, finds it used and gives 5. With no
    // number to go by, counting starts at 1.
    QTest::addColumn<QVariantList>("earlier"); // transid values already in the store, in order
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty store") << QVariantList{} << u"1"_s;
    QTest::newRow("after 41") << QVariantList{41} << u"42"_s;
    QTest::newRow("after the text 41") << QVariantList{u"41"_s} << u"42"_s;
    QTest::newRow("last, not highest") << QVariantList{50, 41} << u"42"_s;
    QTest::newRow("last is not a number") << QVariantList{1, 2, 3, u"abc"_s} << u"4"_s;
    QTest::newRow("last has no value") << QVariantList{7, QVariant()} << u"8"_s;
    QTest::newRow("last is empty text") << QVariantList{u"12"_s, u""_s} << u"13"_s;
    QTest::newRow("no number at all") << QVariantList{u"abc"_s} << u"1"_s;
    QTest::newRow("next already taken") << QVariantList{u"4"_s, u"3"_s} << u"5"_s;
    QTest::newRow("next taken, held as a number") << QVariantList{4, 3} << u"5"_s;
}

void TestRegister::numbering()
{
    QFETCH(QVariantList, earlier);
    QFETCH(QString, expected);
    // A shop's server takes the numbers from its counter, which records written by another
    // program do not move.
    if (!earlier.isEmpty())
        KEL_FILE_ONLY("the number after the store's last record");
    // The earlier records hold a transid and nothing else. They are inserted one by one because
    // their order in the store decides which is the last.
    for (const QVariant& transid : earlier)
        QVERIFY(m_fixture->store().exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s, {transid}));

    frmmain& window = openRegister();
    newTransaction(window);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(box(window, u"txttransid"_s)->text(), expected);
    const QStringList records = storedTransactions(m_fixture->store());
    // One record has been added and none of the earlier ones removed. The new one stands last, and
    // its paid, change and total columns stay NULL until the sale is paid.
    QCOMPARE(records.size(), earlier.size() + 1);
    // The new record holds the number and nothing else.
    QCOMPARE(records.last(), expected + u"|NULL|NULL|NULL"_s);
}

void TestRegister::numberingAfterRestart()
{
    frmmain& first = openSale();
    QCOMPARE(box(first, u"txttransid"_s)->text(), u"1"_s);
    ringUp(first, u"B2"_s, u"2"_s);
    pay(first, u"5"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    m_fixture->close();

    // The register started anew over the same store goes on from the store's last number.
    frmmain& second = openRegister();
    QCOMPARE(runningTotal(second), u"0"_s);
    newTransaction(second);
    QCOMPARE(box(second, u"txttransid"_s)->text(), u"2"_s);
    QCOMPARE(runningTotal(second), u"0"_s);
    QCOMPARE(storedTransactions(m_fixture->store()),
             (QStringList{u"1|5.00|2.00|3.00"_s, u"2|NULL|NULL|NULL"_s}));
}

void TestRegister::newSaleTakesNoLinesOver()
{
    KEL_FILE_ONLY("the number after the store's last record, which the server's counter is not");
    // Sale 5's transaction record is gone (another program's purge), its line is not.
    for (const char* transid : {"1", "2", "3", "4"})
        QVERIFY(m_fixture->store().exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s,
                                        {QString::fromLatin1(transid)}));
    // The values follow the column order of the table: sale, code, name, quantity, price, total.
    // The sale number '5' is the one that a count from the last record, 4, would give next.
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tbltrans2 VALUES ('5', 'A1', 'Apple', '3', '12.50', 37.5)"_s));

    frmmain& window = openRegister();
    newTransaction(window);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // Number 5 is passed over although no transaction record has it, because a line in tbltrans2
    // still carries it. Under that number the old line would show up on the new receipt and could
    // be merged with.
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"6"_s);
    QCOMPARE(receiptTexts(window), headerBlock());
    QCOMPARE(runningTotal(window), u"0"_s);

    // The same item makes a line of the new sale; the old line is left as it was.
    ringUp(window, u"A1"_s, u"1"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(saleLines(window), QStringList{u"1|Apple|12.50|12.5"_s});
    QCOMPARE(runningTotal(window), u"12.50"_s);
    // Had the sale taken number 5, the apple would have raised the old line from 3 to 4 instead of
    // making a line of its own.
    QCOMPARE(storedLines(m_fixture->store()),
             (QStringList{u"5|A1|Apple|3|12.50|37.5"_s, u"6|A1|Apple|1|12.50|12.5"_s}));
    QCOMPARE(storedTransactions(m_fixture->store()).last(), u"6|NULL|NULL|NULL"_s);
}

void TestRegister::newTransactionResets()
{
    frmmain& window = openRegister();
    newTransaction(window);
    // The first sale after start: the caption "0" is written over "0" and stays so.
    QCOMPARE(runningTotal(window), u"0"_s);
    ringUp(window, u"A1"_s, u"1"_s);
    pay(window, u"20"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(box(window, u"txtchange"_s)->text(), u"7.50"_s);

    // Text left in the entry boxes is emptied with the payment boxes, so that it cannot join
    // the next sale's first scan; the receipt is reset.
    lookUp(window, u"B2"_s);
    QTest::keyClicks(box(window, u"txtqty"_s), u"12"_s);
    QTest::keyClicks(box(window, u"txtitemcode"_s), u"A1"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Bread"_s);
    newTransaction(window);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
    QCOMPARE(runningTotal(window), u"0.00"_s);
    for (const QString& name : {u"txtpaid"_s, u"txtchange"_s, u"txtitemcode"_s, u"txtitemname"_s,
                                u"txtprice"_s, u"txtqty"_s})
        QCOMPARE(box(window, name)->text(), QString());
    QCOMPARE(receiptTexts(window), headerBlock());
    QCOMPARE(focused(), u"txtitemcode"_s);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(buttonFlags(window), u"011111"_s);
    QCOMPARE(m_fixture->messages().messages().size(), 1);
}

void TestRegister::newTransactionRefusedByStore_data()
{
    // The two cases leave different things on the screen to protect: the empty design state, or a
    // closed sale with its receipt, amounts and change.
    QTest::addColumn<bool>("afterSale");
    QTest::newRow("first sale") << false;
    QTest::newRow("after a paid sale") << true;
}

void TestRegister::newTransactionRefusedByStore()
{
    QFETCH(bool, afterSale);
    frmmain& window = openRegister();
    if (afterSale) {
        newTransaction(window);
        ringUp(window, u"A1"_s, u"1"_s);
        pay(window, u"20"_s);
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        // The success message of the first sale is dropped here, so the count of one below refers
        // to the refusal alone.
        m_fixture->messages().clear();
    }
    // The refusal is set up under a name and a table, and allowWrites() is given the same pair
    // further down to lift it. Just inserts into tbltrans are refused; reading and the other
    // tables work as before.
    QVERIFY(m_fixture->store().refuseWrites(u"refuse_sale"_s, u"tbltrans"_s, u"INSERT"_s,
                                            u"no new sales today"_s));
    // Taken after the refusal is in place and before the attempt. The snapshot includes the
    // transaction number, the receipt and the button flags, so a window that had begun to reset
    // itself before the store answered would be noticed.
    const QStringList before = snapshot(window);
    QStringList storedBefore = storedTransactions(m_fixture->store());

    newTransaction(window);
    QCOMPARE(m_fixture->messages().messages().size(), 1);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QVERIFY2(m_fixture->messages().messages().first().text.contains(u"no new sales today"_s),
             qPrintable(m_fixture->messages().messages().first().text));
    QCOMPARE(snapshot(window), before);
    QCOMPARE(storedTransactions(m_fixture->store()), storedBefore);

    // Nothing of the refused sale lingers: once the store takes records again, the sale opens.
    QVERIFY(m_fixture->store().allowWrites(u"refuse_sale"_s, u"tbltrans"_s));
    m_fixture->messages().clear();
    newTransaction(window);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // The refused attempt does not use up a number: the sale that opens afterwards gets the one
    // that was next in line.
    const QString number = afterSale ? u"2"_s : u"1"_s;
    QCOMPARE(box(window, u"txttransid"_s)->text(), number);
    // The expected list is made by appending the new record to the one stored earlier, which is
    // why that list is not const.
    QCOMPARE(storedTransactions(m_fixture->store()), storedBefore << number + u"|NULL|NULL|NULL"_s);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
}

// --- Item lookup and quantity ---

void TestRegister::lookup_data()
{
    // The catalogue can hold a price as a number or as a text, and both reach the price box in the
    // same form. A text that is no number, such as "ask", is shown unchanged.
    QTest::addColumn<QVariant>("price"); // as the catalogue holds it
    QTest::addColumn<QString>("shown");
    QTest::newRow("number, one decimal") << QVariant(12.5) << u"12.50"_s;
    QTest::newRow("whole number") << QVariant(3) << u"3.00"_s;
    QTest::newRow("text price") << QVariant(u"1.5"_s) << u"1.50"_s;
    QTest::newRow("formatted text") << QVariant(u"0.99"_s) << u"0.99"_s;
    QTest::newRow("text that is no number") << QVariant(u"ask"_s) << u"ask"_s;
}

void TestRegister::lookup()
{
    QFETCH(QVariant, price);
    QFETCH(QString, shown);
    QVERIFY(m_fixture->store().addItem(u"X9"_s, u"Xylophone"_s, price));
    frmmain& window = openSale();
    lookUp(window, u"X9"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Xylophone"_s);
    QCOMPARE(box(window, u"txtprice"_s)->text(), shown);
    // The code stays in its box after a lookup. Add Item later compares it with the code the item
    // was looked up by, as addItemPostsLookedUpItem() shows.
    QCOMPARE(box(window, u"txtitemcode"_s)->text(), u"X9"_s);
    // The focus moves on to the quantity, so scan, quantity, Enter works without the mouse.
    QCOMPARE(focused(), u"txtqty"_s);
    // A lookup posts nothing.
    QVERIFY(storedLines(m_fixture->store()).isEmpty());
}

// A name longer than the box shows its beginning, where the cashier starts reading.
void TestRegister::longNameShowsItsStart()
{
    const QString name = u"Ground coffee, dark roast, extra fine grind for espresso, 500 g"_s;
    QVERIFY(m_fixture->store().addItem(u"L1"_s, name, u"7.20"_s));
    frmmain& window = openSale();
    lookUp(window, u"L1"_s);
    QLineEdit* shown = box(window, u"txtitemname"_s);
    QCOMPARE(shown->text(), name);
    QCOMPARE(shown->cursorPosition(), 0);
    QVERIFY(shown->fontMetrics().horizontalAdvance(name) > shown->width());
}

void TestRegister::invalidCodeKeepsEarlierItem()
{
    // An item without a name is filed here. It exists in the catalogue, yet its lookup ends in the
    // same refusal as a code that is not there.
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s,
        {u"N1"_s, QVariant(), u"2.00"_s}));
    frmmain& window = openSale();
    lookUp(window, u"A1"_s);
    QCOMPARE(focused(), u"txtqty"_s);
    QLineEdit* code = box(window, u"txtitemcode"_s);

    // Each round begins by dropping the recorded messages and emptying the code box, so that the
    // check for a single message and the selected text refer to this code and not to the one
    // before.
    for (const QString& wrong : {u"ZZ"_s, u"N1"_s}) {
        m_fixture->messages().clear();
        code->clear();
        code->setFocus();
        lookUp(window, wrong);
        QCOMPARE(m_fixture->messages().only(), u"Invalid item code"_s);
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
        // The earlier item remains visible beside the refused code. The two no longer belong
        // together, and Add Item refuses such a pair.
        QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Apple"_s);
        QCOMPARE(box(window, u"txtprice"_s)->text(), u"12.50"_s);
        QCOMPARE(focused(), u"txtitemcode"_s);
        // The refused code is selected, so the next scan replaces it.
        QCOMPARE(code->selectedText(), wrong);
    }
}

void TestRegister::literalCodes_data()
{
    // A code is matched character by character. These rows hold the texts that would match
    // something else under a looser comparison: wildcards, a different case, a blank at the end.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name"); // empty: "Invalid item code"
    QTest::newRow("apostrophe") << u"O'1"_s << u"Bob's tea"_s;
    QTest::newRow("apostrophe alone") << u"'"_s << QString();
    QTest::newRow("percent") << u"50%"_s << u"Half off"_s;
    QTest::newRow("percent as wildcard") << u"%"_s << QString();
    // As a LIKE pattern "5%" would fit 50%, 5_0 and 500, which are all in the catalogue of this
    // test. As a code it fits none of them.
    QTest::newRow("prefix and percent") << u"5%"_s << QString();
    QTest::newRow("underscore") << u"5_0"_s << u"Underscored"_s;
    // Read as a wildcard, the underscore would let "A_" find A1.
    QTest::newRow("underscore as wildcard") << u"A_"_s << QString();
    // The reverse case: "500" would fit the stored code "5_0" if that were read as a pattern. The
    // item found has to be the one filed under 500.
    QTest::newRow("digits beside underscore") << u"500"_s << u"Five hundred"_s;
    // The quotes are part of the text that is looked for. No item has such a code, so the lookup
    // ends in the ordinary refusal.
    QTest::newRow("quote then or") << u"' OR '1'='1"_s << QString();
    QTest::newRow("other case") << u"a1"_s << QString();
    QTest::newRow("trailing blank") << u"A1 "_s << QString();
}

void TestRegister::literalCodes()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    // Three codes that are near neighbours of each other, filed in addition to the catalogue from
    // init(). Each has its own name, so a wrong match shows in the name box.
    QVERIFY(m_fixture->store().addItem(u"50%"_s, u"Half off"_s, u"1.00"_s));
    QVERIFY(m_fixture->store().addItem(u"5_0"_s, u"Underscored"_s, u"2.00"_s));
    QVERIFY(m_fixture->store().addItem(u"500"_s, u"Five hundred"_s, u"3.00"_s));
    frmmain& window = openSale();
    lookUp(window, typed);
    if (name.isEmpty()) {
        QCOMPARE(m_fixture->messages().only(), u"Invalid item code"_s);
        QCOMPARE(box(window, u"txtitemname"_s)->text(), QString());
    } else {
        QVERIFY(m_fixture->messages().messages().isEmpty());
        QCOMPARE(box(window, u"txtitemname"_s)->text(), name);
    }
}

void TestRegister::codesHeldAsNumbers_data()
{
    // The catalogue's codes, in store order, as another program wrote them: item i is "Item i".
    QTest::addColumn<QVariantList>("codes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name"); // empty: "Invalid item code"

    // The type of the variant decides how the code is filed: a qlonglong as an integer, a double
    // as a real number, a string as text. 125.0 is a real number although it has no decimals.
    const QVariant integer123(qlonglong(123));
    const QVariant real125(125.0);
    const QVariant real12_5(12.5);
    // Found: the code is the number's own text.
    QTest::newRow("integer") << QVariantList{integer123} << u"123"_s << u"Item 0"_s;
    // The text of a whole real number has no decimals, so 125.0 is found as "125"; the row "point
    // zero on a real" further down shows that "125.0" does not find it.
    QTest::newRow("whole real") << QVariantList{real125} << u"125"_s << u"Item 0"_s;
    QTest::newRow("real with decimals") << QVariantList{real12_5} << u"12.5"_s << u"Item 0"_s;
    QTest::newRow("negative") << QVariantList{QVariant(qlonglong(-5))} << u"-5"_s << u"Item 0"_s;
    QTest::newRow("zero") << QVariantList{QVariant(qlonglong(0))} << u"0"_s << u"Item 0"_s;
    QTest::newRow("barcode as integer")
        << QVariantList{QVariant(qlonglong(4006381333931))} << u"4006381333931"_s << u"Item 0"_s;
    // Thirteen digits have to be written out in full. In short exponent form, such as 4.00638e+12,
    // the number would no longer match the barcode.
    QTest::newRow("barcode as real")
        << QVariantList{QVariant(4006381333931.0)} << u"4006381333931"_s << u"Item 0"_s;
    // The largest signed 64-bit integer. A double cannot hold it exactly and would round it to
    // 9223372036854775808, so this row fails if the comparison goes through floating point.
    QTest::newRow("largest integer") << QVariantList{QVariant(qlonglong(9223372036854775807))}
                                     << u"9223372036854775807"_s << u"Item 0"_s;
    // Not found: another text, which names another code.
    QTest::newRow("leading zero") << QVariantList{integer123} << u"0123"_s << QString();
    QTest::newRow("plus sign") << QVariantList{integer123} << u"+123"_s << QString();
    QTest::newRow("blank before") << QVariantList{integer123} << u" 123"_s << QString();
    QTest::newRow("blank after") << QVariantList{integer123} << u"123 "_s << QString();
    QTest::newRow("point zero") << QVariantList{integer123} << u"123.0"_s << QString();
    QTest::newRow("point zero on a real") << QVariantList{real125} << u"125.0"_s << QString();
    QTest::newRow("trailing zero") << QVariantList{real12_5} << u"12.50"_s << QString();
    QTest::newRow("no leading digit") << QVariantList{QVariant(0.5)} << u".5"_s << QString();
    // 1e2 and 100 are the same number but different texts, and the text decides. The same holds
    // for "-0" in the next row.
    QTest::newRow("exponent") << QVariantList{QVariant(qlonglong(100))} << u"1e2"_s << QString();
    QTest::newRow("negative zero") << QVariantList{QVariant(qlonglong(0))} << u"-0"_s << QString();
    QTest::newRow("longer number")
        << QVariantList{QVariant(qlonglong(1230))} << u"123"_s << QString();
    // A number with decimals is not cut down to a whole one: 123.4 is not found by "123".
    QTest::newRow("number with decimals") << QVariantList{QVariant(123.4)} << u"123"_s << QString();
    // A text and a number of one code: the first in store order; a text with a leading zero and
    // the number without it stay two codes.
    QTest::newRow("number, then text")
        << QVariantList{integer123, u"123"_s} << u"123"_s << u"Item 0"_s;
    QTest::newRow("text, then number")
        << QVariantList{u"123"_s, integer123} << u"123"_s << u"Item 0"_s;
    QTest::newRow("number beside zero-led text")
        << QVariantList{integer123, u"0123"_s} << u"0123"_s << u"Item 1"_s;
    QTest::newRow("zero-led text beside number")
        << QVariantList{u"0123"_s, integer123} << u"123"_s << u"Item 1"_s;
}

void TestRegister::codesHeldAsNumbers()
{
    QFETCH(QVariantList, codes);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    // Two codes of one text, as a number and as a text, are two codes only in a store file; the
    // server keeps both as the same text.
    QSet<QString> texts;
    // std::as_const() keeps the range-for from detaching the Qt container.
    for (const QVariant& code : std::as_const(codes))
        texts << code.toString();
    // Codes with equal texts fall together in the set: the number 123 and the text "123" leave one
    // entry for two codes. The pair 123 and "0123" leaves two, so those rows are not limited to a
    // store file.
    if (texts.size() < codes.size())
        KEL_FILE_ONLY("one code held as a number beside the same code as a text");
    // The number in the name is the position in the list, which is how a row can say which of two
    // similar codes has to be found.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        QVERIFY(m_fixture->store().exec(
            u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s,
            {codes[i], u"Item %1"_s.arg(i), u"2.00"_s}));
    }
    // The store keeps each code in the form it was given.
    QStringList kinds;
    // Works out in which form each code should have been kept. keptAs() turns the form given into
    // the one that the store in use keeps, so the check holds for both kinds of store.
    for (const QVariant& code : std::as_const(codes))
        kinds << StoreFixture::keptAs(code.typeId() == QMetaType::QString    ? u"text"_s
                                      : code.typeId() == QMetaType::LongLong ? u"integer"_s
                                                                             : u"real"_s);
    // Makes sure that the test really starts from numbers: had the store turned them into texts on
    // the way in, the lookups would prove nothing. The names beginning with "Item" leave out the
    // catalogue from init(). The percent sign of the LIKE pattern is not followed by a digit, so
    // arg() does not take it for a place marker.
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT %1 FROM tblitem WHERE itemname LIKE 'Item %' ORDER BY %2"_s.arg(
                          StoreFixture::kindOf(u"itemcode"_s), StoreFixture::storeOrder())),
             kinds);

    frmmain& window = openSale();
    lookUp(window, typed);
    if (name.isEmpty()) {
        QCOMPARE(m_fixture->messages().only(), u"Invalid item code"_s);
        QCOMPARE(box(window, u"txtitemname"_s)->text(), QString());
        return;
    }
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(box(window, u"txtitemname"_s)->text(), name);
    QCOMPARE(box(window, u"txtprice"_s)->text(), u"2.00"_s);
    QCOMPARE(focused(), u"txtqty"_s);
    // The line carries the code as the cashier typed it.
    QTest::keyClicks(box(window, u"txtqty"_s), u"2"_s);
    QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_Return);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // For the code 123 the line reads "text|123|Item 0|2|2.00|4": the number in the catalogue has
    // become a text on the sale, and 2 times 2.00 gives 4. Passing both values to one arg() call
    // fills them in together, so a percent sign in the first could not be taken for a marker.
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT %1, itemcode, itemname, qty, price, total FROM tbltrans2"_s.arg(
                          StoreFixture::kindOf(u"itemcode"_s))),
             QStringList{u"text|%1|%2|2|2.00|4"_s.arg(typed, name)});
}

void TestRegister::barcodeScanner_data()
{
    // Qt reports the main key and the one on the keypad as two different keys, and a scanner or a
    // cashier may send either.
    QTest::addColumn<int>("enter");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestRegister::barcodeScanner()
{
    QFETCH(int, enter);
    const QString barcode = u"4006381333931"_s;
    // Filed as text, with a price that gives an exact amount for the 125 pieces below: 125 times
    // 2.35 is 293.75.
    QVERIFY(m_fixture->store().addItem(barcode, u"Soap"_s, u"2.35"_s));
    frmmain& window = openSale();
    QLineEdit* code = box(window, u"txtitemcode"_s);
    QLineEdit* quantity = box(window, u"txtqty"_s);

    // A scanner types a character every 10 ms and ends with Enter; the register runs its
    // clock meanwhile.
    QTest::keyClicks(code, barcode, Qt::NoModifier, 10);
    QCOMPARE(code->text(), barcode);
    QTest::keyClick(code, Qt::Key(enter), Qt::NoModifier, 10);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Soap"_s);
    QCOMPARE(box(window, u"txtprice"_s)->text(), u"2.35"_s);
    QCOMPARE(focused(), u"txtqty"_s);

    QTest::keyClicks(quantity, u"125"_s, Qt::NoModifier, 10);
    QCOMPARE(quantity->text(), u"125"_s);
    QTest::keyClick(quantity, Qt::Key(enter), Qt::NoModifier, 10);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(storedLines(m_fixture->store()),
             QStringList{u"1|4006381333931|Soap|125|2.35|293.75"_s});
    QCOMPARE(runningTotal(window), u"293.75"_s);
    // After posting, the focus is back in the code box, where the next scan will be typed. Without
    // this the next barcode would run into the quantity.
    QCOMPARE(focused(), u"txtitemcode"_s);
}

void TestRegister::variableMeasureScans_data()
{
    // What a scanner (or the cashier) types into the code box, ended by Enter, one step after
    // the other in one sale; the sale's lines, the receipt's rows of them and the running total
    // after each, and the message of a step refused.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<QStringList>>("lines");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QStringList>("messages"); // empty for a step posted

    const QString weighed = u"Cheddar 0.750 kg @ 12.00/kg"_s;
    const QString weighedLine = u"1|00077|%1|1|9.00|9"_s.arg(weighed);
    const QString weighedRow = u"1|%1|9.00|9"_s.arg(weighed);
    const QString priceLine = u"1|00077|Cheddar|1|3.49|3.49"_s;
    const QString priceRow = u"1|Cheddar|3.49|3.49"_s;
    QTest::newRow("weight, weight again, price")
        << QStringList{u"2800077007500"_s, u"2800077007500"_s, u"2000077003490"_s}
        << QList<QStringList>{{weighedLine},
                              {weighedLine, weighedLine},
                              {weighedLine, weighedLine, priceLine}}
        << QList<QStringList>{{weighedRow},
                              {weighedRow, weighedRow},
                              {weighedRow, weighedRow, priceRow}}
        << QStringList{u"9.00"_s, u"18.00"_s, u"21.49"_s} << QStringList{{}, {}, {}};
    QTest::newRow("misread, then scanned again")
        << QStringList{u"2800077007501"_s, u"2800077007500"_s}
        << QList<QStringList>{{}, {weighedLine}} << QList<QStringList>{{}, {weighedRow}}
        << QStringList{u"0"_s, u"9.00"_s}
        << QStringList{u"The barcode is misread: scan it again"_s, {}};
    // Asked first, as in the quantity box; No, the default, posts nothing.
    QTest::newRow("a quantity above the limit, said No to")
        << QStringList{u"1000*A1"_s} << QList<QStringList>{{}} << QList<QStringList>{{}}
        << QStringList{u"0"_s} << QStringList{u"Post 1000 x Apple?"_s};
    QTest::newRow("an item the catalogue lacks")
        << QStringList{u"2000088003496"_s} << QList<QStringList>{{}} << QList<QStringList>{{}}
        << QStringList{u"0"_s} << QStringList{u"Invalid item code"_s};
    QTest::newRow("3* then a code, and a form refused")
        << QStringList{u"3*A1"_s, u"0*A1"_s}
        << QList<QStringList>{{u"1|A1|Apple|3|12.50|37.5"_s}, {u"1|A1|Apple|3|12.50|37.5"_s}}
        << QList<QStringList>{{u"3|Apple|12.50|37.5"_s}, {u"3|Apple|12.50|37.5"_s}}
        << QStringList{u"37.50"_s, u"37.50"_s}
        << QStringList{{},
                       u"Type the quantity, a whole number above 0, then * and the item: "
                       "3*4002."_s};
}

void TestRegister::variableMeasureScans()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, totals);
    QFETCH(QStringList, messages);
    QVERIFY(m_fixture->store().addItem(u"00077"_s, u"Cheddar"_s, u"12.00"_s));
    QTemporaryDir folder;
    const QString ini = folder.filePath(u"kel.ini"_s);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[barcodes]\nlayout=price-5-5\nprefix28=weight-5-5\n[register]\nmultiply=yes\n");
    file.close();
    frmmain& window = openSale();
    window.setBarcodes(Barcodes::read(ini));
    QLineEdit* code = box(window, u"txtitemcode"_s);

    for (qsizetype i = 0; i < steps.size(); ++i) {
        m_fixture->messages().clear();
        QTest::keyClicks(code, steps[i], Qt::NoModifier, 5);
        QTest::keyClick(code, Qt::Key_Return);
        // Posted or refused at once, without the quantity step: the code box is ready for the
        // next scan, a refused code selected so that the scan replaces it.
        QCOMPARE(m_fixture->messages().texts(),
                 messages[i].isEmpty() ? QStringList() : QStringList{messages[i]});
        QCOMPARE(focused(), u"txtitemcode"_s);
        QCOMPARE(code->text(), messages[i].isEmpty() ? QString() : steps[i]);
        QCOMPARE(code->selectedText(), code->text());
        QCOMPARE(box(window, u"txtqty"_s)->text(), QString());
        QCOMPARE(storedLines(m_fixture->store()), lines[i]);
        QCOMPARE(saleLines(window), rows[i]);
        QCOMPARE(runningTotal(window), totals[i]);
    }

    // An ordinary code still goes to the quantity, as it always has.
    m_fixture->messages().clear();
    code->clear();
    lookUp(window, u"B2"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Bread"_s);
    QCOMPARE(focused(), u"txtqty"_s);
}

void TestRegister::quantityKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The text is given apart from the key because the two need not agree: Delete and the control
    // combinations send characters that the key itself does not show.
    QTest::addColumn<QString>("text");     // what the keyboard types with the key
    QTest::addColumn<QString>("expected"); // the box, which held "12"
    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("digit") << int(Qt::Key_3) << none << u"3"_s << u"123"_s;
    QTest::newRow("zero") << int(Qt::Key_0) << none << u"0"_s << u"120"_s;
    QTest::newRow("keypad digit") << int(Qt::Key_5) << int(Qt::KeypadModifier) << u"5"_s
                                  << u"125"_s;
    // Backspace carries a control character as its text but has to work as an editing key: "12"
    // becomes "1". A filter that looked at the text alone would swallow it.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << u"\b"_s << u"1"_s;
    QTest::newRow("period") << int(Qt::Key_Period) << none << u"."_s << u"12"_s;
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << u","_s << u"12"_s;
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << u"-"_s << u"12"_s;
    QTest::newRow("plus") << int(Qt::Key_Plus) << none << u"+"_s << u"12"_s;
    QTest::newRow("letter") << int(Qt::Key_A) << none << u"a"_s << u"12"_s;
    QTest::newRow("capital") << int(Qt::Key_E) << int(Qt::ShiftModifier) << u"E"_s << u"12"_s;
    QTest::newRow("space") << int(Qt::Key_Space) << none << u" "_s << u"12"_s;
    // U+0663 is a digit of another script. Unicode classes it as a digit, but the box accepts just
    // 0 to 9.
    QTest::newRow("other script digit") << int(Qt::Key_unknown) << none << u"\u0663"_s << u"12"_s;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << u"\x16"_s << u"12"_s;
    // Some keyboards send the plain letter with Ctrl instead of a control code. The outcome has to
    // be the same in both forms.
    QTest::newRow("Ctrl+V without a control code") << int(Qt::Key_V) << ctrl << u"v"_s << u"12"_s;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << u"\x1a"_s << u"12"_s;
    // Delete types no character, but the keyboard sends it with the text U+007F: the box must
    // still take it as the key that removes the character after the cursor.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << u"\x7f"_s << u"2"_s;
}

void TestRegister::quantityKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The clipboard holds digits, which the digits-only rule would let in. If the box changes on
    // Ctrl+V, it is therefore the key that was let through and not the text.
    QGuiApplication::clipboard()->setText(u"99"_s);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // The editing keys act at the start of the text, where they have something to change.
    const bool atStart = (mods & Qt::ControlModifier) || key == Qt::Key_Delete;

    if (atStart) {
        // The same key changes the text of an unfiltered box, so the check below means something.
        QLineEdit plain;
        // Typing also gives this box something to undo, which the Ctrl+Z row needs.
        QTest::keyClicks(&plain, u"12"_s);
        plain.setCursorPosition(0);
        // sendKeyEvent() takes the text as an argument, whereas keyClick() would derive one from
        // the key. That is what lets the rows with unusual texts be sent as they are.
        QTest::sendKeyEvent(QTest::Click, &plain, Qt::Key(key), text, mods);
        QVERIFY2(plain.text() != u"12"_s, "the key does nothing to a plain box");
    }

    frmmain& window = openRegister();
    QLineEdit* quantity = box(window, u"txtqty"_s);
    quantity->setFocus();
    QTest::keyClicks(quantity, u"12"_s);
    QCOMPARE(quantity->text(), u"12"_s);
    // At the start Delete has the "1" in front of it and leaves "2". At the end of the text it
    // would have nothing to remove, and the row could not tell a working key from a blocked one.
    if (atStart)
        quantity->setCursorPosition(0);
    QTest::sendKeyEvent(QTest::Click, quantity, Qt::Key(key), text, mods);
    QCOMPARE(quantity->text(), expected);
    QVERIFY(m_fixture->messages().messages().isEmpty());
}

void TestRegister::quantityTyped_data()
{
    // Typed characters are judged one at a time, so those refused drop out and the digits around
    // them stay: "1.5" arrives as "15" and "1e3" as "13".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal") << u"1.5"_s << u"15"_s;
    QTest::newRow("negative") << u"-3"_s << u"3"_s;
    QTest::newRow("signed") << u"+7"_s << u"7"_s;
    QTest::newRow("blank inside") << u"2 5"_s << u"25"_s;
    QTest::newRow("exponent") << u"1e3"_s << u"13"_s;
    QTest::newRow("letters after") << u"12abc"_s << u"12"_s;
    // The box sets no limit at 40 digits. Whether the amount is too large is decided when the line
    // is posted, as amountOutOfRange() shows.
    QTest::newRow("long") << QString(40, u'7') << QString(40, u'7');
}

void TestRegister::quantityTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const frmmain window(m_fixture->saleRegister());
    QLineEdit* quantity = box(window, u"txtqty"_s);
    QTest::keyClicks(quantity, typed);
    QCOMPARE(quantity->text(), expected);
}

void TestRegister::quantityOtherDoors_data()
{
    // By these ways a text arrives in one piece and is taken or refused as a whole. "-3" leaves
    // the "12" untouched here, while the same characters typed would have added the 3.
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("text");     // what arrives by that door
    QTest::addColumn<QString>("expected"); // the box, which held "12" with the caret at its end
    const QStringList doors{u"Shift+Insert"_s, u"input method"_s, u"input method, preedit first"_s,
                            u"drop"_s};
    for (const QString& door : doors) {
        for (const QString& text : {u"-3"_s, u"1.5e2"_s, u"2\u00e9~"_s, u" 4"_s, u"\u0663"_s})
            QTest::addRow("%s: %s", qPrintable(door), qPrintable(text)) << door << text << u"12"_s;
        // Digits come in by these doors, so the rows above show a refusal, not a closed door.
        // The box takes no drops at all.
        QTest::addRow("%s: digits", qPrintable(door))
            << door << u"34"_s << (door == u"drop"_s ? u"12"_s : u"1234"_s);
    }
}

// On a desktop, text reaches the quantity box by more ways than typed keys; the digits-only
// rule holds for every one of them (test_desktop sends them through a real X server).
void TestRegister::quantityOtherDoors()
{
    QFETCH(QString, door);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    frmmain& window = openSale();
    lookUp(window, u"A1"_s);
    QLineEdit* quantity = box(window, u"txtqty"_s);
    QCOMPARE(focused(), u"txtqty"_s);
    // The quantities here are about the doors, not about the question a large one brings.
    window.setQuantityRules(100000, false);
    QTest::keyClicks(quantity, u"12"_s);

    if (door == u"Shift+Insert"_s) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(quantity, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (door.startsWith(u"input method"_s)) {
        if (door.endsWith(u"preedit first"_s)) {
            QInputMethodEvent composing(text, {});
            QApplication::sendEvent(quantity, &composing);
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(quantity, &commit);
    } else {
        QMimeData data;
        data.setText(text);
        const QPointF end(quantity->width() - 2, quantity->height() / 2);
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(quantity, &drop);
    }
    QCOMPARE(quantity->text(), expected);
    QCOMPARE(quantity->cursorPosition(), expected.size());
    // The next digit typed goes where the caret was, and Add Item posts the box as shown.
    QTest::keyClicks(quantity, u"5"_s);
    QTest::keyClick(quantity, Qt::Key_Return);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(storedLines(m_fixture->store()).value(0).section(u'|', 3, 3), expected + u'5');
}

// --- Add Item ---

void TestRegister::addItemChecks_data()
{
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("byEnter"); // Enter in the quantity box, else a click on Add Item
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The item is checked before the quantity, so with both missing the message asks for the item.
    const QString chooseFirst = u"Please choose a itemcode first"_s;
    const QString enterQuantity = u"Please enter quantity"_s;
    QTest::newRow("no item, click") << false << u"2"_s << false << chooseFirst << u"txtitemcode"_s;
    QTest::newRow("no item, Enter") << false << u"2"_s << true << chooseFirst << u"txtitemcode"_s;
    QTest::newRow("neither, click")
        << false << QString() << false << chooseFirst << u"txtitemcode"_s;
    // With the quantity missing, the focus depends on how the cashier got here: a click leaves it
    // on the button, Enter moves it to the item code.
    QTest::newRow("no quantity, click")
        << true << QString() << false << enterQuantity << u"cmdadd"_s;
    QTest::newRow("no quantity, Enter")
        << true << QString() << true << enterQuantity << u"txtitemcode"_s;
}

void TestRegister::addItemChecks()
{
    QFETCH(bool, lookedUp);
    QFETCH(QString, quantity);
    QFETCH(bool, byEnter);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    frmmain& window = openSale();
    if (lookedUp)
        lookUp(window, u"A1"_s);
    QLineEdit* qty = box(window, u"txtqty"_s);
    // An empty quantity types nothing and leaves the box as it was.
    QTest::keyClicks(qty, quantity);
    const QStringList before = snapshot(window);

    if (byEnter)
        QTest::keyClick(qty, Qt::Key_Return);
    else
        QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QCOMPARE(focused(), focus);
    // A refusal leaves the entries standing, so the cashier can supply what is missing without
    // starting over. The focus is not part of the snapshot, which is why it can move while this
    // still holds.
    QCOMPARE(snapshot(window), before);
    QVERIFY(storedLines(m_fixture->store()).isEmpty());
}

void TestRegister::addItemPostsLookedUpItem_data()
{
    // What the cashier does with the item code box after Apple (A1) was looked up: "=CODE" types
    // CODE over the box and presses Enter, "+TEXT" types TEXT at its end without Enter, "<"
    // presses backspace.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("byEnter");   // Enter in the quantity box, else a click on Add Item
    QTest::addColumn<QString>("posted"); // the line filed; empty: refused
    // The fields are sale, code, name, quantity, price and total. The test types a quantity of 2
    // in every row, hence 2 times 12.50 is 25.
    const QString apple = u"1|A1|Apple|2|12.50|25"_s;
    QTest::newRow("failed lookup, click") << QStringList{u"=NOPE"_s} << false << QString();
    QTest::newRow("failed lookup, Enter") << QStringList{u"=NOPE"_s} << true << QString();
    QTest::newRow("lookup of an item without a price")
        << QStringList{u"=N2"_s} << false << QString();
    // A lookup that fails leaves both boxes showing the item looked up before, so with its code
    // typed back that item is the one posted.
    QTest::newRow("item without a price, code typed back")
        << QStringList{u"=N2"_s, u"<"_s, u"<"_s, u"+A1"_s} << false << apple;
    QTest::newRow("other code without Enter")
        << QStringList{u"<"_s, u"<"_s, u"+B2"_s} << false << QString();
    QTest::newRow("code lengthened without Enter") << QStringList{u"+2"_s} << true << QString();
    QTest::newRow("code emptied") << QStringList{u"<"_s, u"<"_s} << false << QString();
    // "A1" becomes "A12" and then "A1" again. What counts is the code at the moment of posting,
    // not whether it was touched in between.
    QTest::newRow("changed and changed back") << QStringList{u"+2"_s, u"<"_s} << false << apple;
    QTest::newRow("failed lookup, then the code again")
        << QStringList{u"=NOPE"_s, u"=A1"_s} << true << apple;
    // The four backspaces remove the letters of NOPE one by one before the old code is typed.
    QTest::newRow("failed lookup, code typed back without Enter")
        << QStringList{u"=NOPE"_s, u"<"_s, u"<"_s, u"<"_s, u"<"_s, u"+A1"_s} << false << apple;
    QTest::newRow("another item looked up")
        << QStringList{u"=B2"_s} << false << u"1|B2|Bread|2|1.50|3"_s;
}

// A failed lookup leaves the earlier item's name and price in their boxes; Add Item posts them
// only under the code they were looked up by.
void TestRegister::addItemPostsLookedUpItem()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, byEnter);
    QFETCH(QString, posted);
    // Files an item with a name but no price. Looking it up fails like an unknown code.
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s,
        {u"N2"_s, u"Nut"_s, QVariant()}));
    frmmain& window = openSale();
    lookUp(window, u"A1"_s);
    QLineEdit* code = box(window, u"txtitemcode"_s);
    for (const QString& step : std::as_const(steps)) {
        // A lookup that succeeds leaves the focus in the quantity box, so it is brought back
        // before each step.
        code->setFocus();
        if (step.startsWith(u'=')) {
            code->clear();
            lookUp(window, step.mid(1));
        } else if (step.startsWith(u'+')) {
            // end(false) moves the cursor without marking and so drops the selection that a
            // refused lookup leaves. Otherwise the typed text would replace the code instead of
            // following it.
            code->end(false);
            QTest::keyClicks(code, step.mid(1));
        } else {
            // The selection is dropped here for the same reason: with the whole code selected, one
            // backspace would empty the box at once and the rows that count their backspaces would
            // be wrong.
            code->end(false);
            QTest::keyClick(code, Qt::Key_Backspace);
        }
    }
    // The failed lookups among the steps have left their own messages. They are dropped so that
    // what is recorded from here on comes from Add Item.
    m_fixture->messages().clear();
    QLineEdit* quantity = box(window, u"txtqty"_s);
    quantity->setFocus();
    QTest::keyClicks(quantity, u"2"_s);
    const QStringList before = snapshot(window);

    if (byEnter)
        QTest::keyClick(quantity, Qt::Key_Return);
    else
        QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    if (!posted.isEmpty()) {
        QVERIFY(m_fixture->messages().messages().isEmpty());
        QCOMPARE(storedLines(m_fixture->store()), QStringList{posted});
        return;
    }
    QCOMPARE(m_fixture->messages().only(), u"Please choose a itemcode first"_s);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QCOMPARE(focused(), u"txtitemcode"_s);
    // The whole code is selected after the refusal, ready to be replaced by the next scan.
    QCOMPARE(code->selectedText(), code->text());
    QCOMPARE(snapshot(window), before);
    QVERIFY(storedLines(m_fixture->store()).isEmpty());
}

void TestRegister::refusalSelectsCode_data()
{
    // Names the route that leads to the refusal; the test branches on it. "A9" is in no catalogue
    // entry, while "A1" is valid and lacks just its quantity.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("left"); // the code left in the box
    QTest::newRow("invalid code") << u"lookup"_s << u"Invalid item code"_s << u"A9"_s;
    QTest::newRow("no item, Add Item")
        << u"click"_s << u"Please choose a itemcode first"_s << u"A9"_s;
    QTest::newRow("no item, Enter") << u"Enter"_s << u"Please choose a itemcode first"_s << u"A9"_s;
    QTest::newRow("no quantity, Enter")
        << u"no quantity"_s << u"Please enter quantity"_s << u"A1"_s;
}

// After a refusal the item code box holds the refused code; the next scan replaces it instead of
// being typed after it ("A1A1").
void TestRegister::refusalSelectsCode()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    QFETCH(QString, left);
    frmmain& window = openSale();
    QLineEdit* code = box(window, u"txtitemcode"_s);
    QLineEdit* quantity = box(window, u"txtqty"_s);
    if (refusal == u"lookup"_s) {
        lookUp(window, left);
    } else if (refusal == u"no quantity"_s) {
        lookUp(window, left);
        QTest::keyClick(quantity, Qt::Key_Return);
    } else {
        // The code is typed but not confirmed with Enter, so no item has been looked up when Add
        // Item is reached.
        QTest::keyClicks(code, left);
        quantity->setFocus();
        QTest::keyClicks(quantity, u"2"_s);
        if (refusal == u"click"_s)
            QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
        else
            QTest::keyClick(quantity, Qt::Key_Return);
    }
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(focused(), u"txtitemcode"_s);
    QCOMPARE(code->text(), left);
    // The selection covers the whole code. If part of it were left out, that part would remain in
    // front of the next scan.
    QCOMPARE(code->selectedText(), left);

    m_fixture->messages().clear();
    // The characters arrive at a short interval like those of a scanner. The first one replaces
    // the selected code and the second follows it, giving "B2" and not "A9B2".
    QTest::keyClicks(code, u"B2"_s, Qt::NoModifier, 5);
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(code->text(), u"B2"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Bread"_s);
    QCOMPARE(focused(), u"txtqty"_s);
}

void TestRegister::newLine()
{
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"2"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // The quantity as typed and the price as shown are texts; the total is a number.
    QCOMPARE(
        rowTexts(m_fixture->store(),
                 u"SELECT transid, itemcode, itemname, qty, %1, price, %2, total, %3 "
                 "FROM tbltrans2"_s.arg(StoreFixture::kindOf(u"qty"_s),
                                        StoreFixture::kindOf(u"price"_s),
                                        StoreFixture::kindOf(u"total"_s))),
        QStringList{u"1|A1|Apple|2|text|12.50|text|25|%1"_s.arg(StoreFixture::keptAs(u"real"_s))});
    QCOMPARE(runningTotal(window), u"25.00"_s);
    // The running total label keeps its place and grows with its caption.
    auto* total = control<QLabel>(&window, u"lbltotal"_s);
    QCOMPARE(total->pos(), QPoint(376, 8));
    QCOMPARE(total->size(), total->sizeHint());
    QVERIFY(total->width() > 18);
    for (const QString& name : {u"txtitemcode"_s, u"txtitemname"_s, u"txtprice"_s, u"txtqty"_s})
        QCOMPARE(box(window, name)->text(), QString());
    QCOMPARE(receiptTexts(window), headerBlock() << u"2|Apple|12.50|25"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);

    // A second item follows the first on the receipt.
    ringUp(window, u"C3"_s, u"3"_s);
    QCOMPARE(saleLines(window), (QStringList{u"2|Apple|12.50|25"_s, u"3|Cheese|9.99|29.97"_s}));
    QCOMPARE(runningTotal(window), u"54.97"_s);
}

void TestRegister::merge()
{
    frmmain& window = openSale();
    ringUp(window, u"O'1"_s, u"2"_s);
    ringUp(window, u"A1"_s, u"1"_s);
    ringUp(window, u"O'1"_s, u"3"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // One line for the code, grown by quantity and amount as numbers; it keeps its place.
    QCOMPARE(
        rowTexts(m_fixture->store(),
                 u"SELECT itemcode, itemname, qty, %1, price, total, %2 FROM tbltrans2 "
                 "ORDER BY %3"_s.arg(StoreFixture::kindOf(u"qty"_s),
                                     StoreFixture::kindOf(u"total"_s), StoreFixture::storeOrder())),
        (QStringList{u"O'1|Bob's tea|5|%1|1.50|7.5|%1"_s.arg(StoreFixture::keptAs(u"real"_s)),
                     u"A1|Apple|1|text|12.50|12.5|%1"_s.arg(StoreFixture::keptAs(u"real"_s))}));
    QCOMPARE(saleLines(window), (QStringList{u"5|Bob's tea|1.50|7.5"_s, u"1|Apple|12.50|12.5"_s}));
    QCOMPARE(runningTotal(window), u"20.00"_s);

    // The figures of the merge on their own.
    m_fixture->close();
    m_fixture->messages().clear();
    frmmain& next = openSale();
    ringUp(next, u"B2"_s, u"2"_s);
    ringUp(next, u"B2"_s, u"3"_s);
    QCOMPARE(storedLines(m_fixture->store()).mid(2), QStringList{u"2|B2|Bread|5|1.50|7.5"_s});
    QCOMPARE(runningTotal(next), u"7.50"_s);
    QCOMPARE(saleLines(next), QStringList{u"5|Bread|1.50|7.5"_s});
}

void TestRegister::priceChangedDuringSale()
{
    frmmain& window = openSale();
    ringUp(window, u"B2"_s, u"1"_s);
    // The shop changes the price in the middle of the sale (another till, or the Items window).
    QVERIFY(m_fixture->store().exec(u"UPDATE tblitem SET price = '1.70' WHERE itemcode = 'B2'"_s));
    ringUp(window, u"B2"_s, u"2"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // Each price its own line, each line its quantity times its price.
    QCOMPARE(saleLines(window), (QStringList{u"1|Bread|1.50|1.5"_s, u"2|Bread|1.70|3.4"_s}));
    QCOMPARE(runningTotal(window), u"4.90"_s);
    // The old price again joins its own line.
    QVERIFY(m_fixture->store().exec(u"UPDATE tblitem SET price = '1.50' WHERE itemcode = 'B2'"_s));
    ringUp(window, u"B2"_s, u"1"_s);
    QCOMPARE(saleLines(window), (QStringList{u"2|Bread|1.50|3"_s, u"2|Bread|1.70|3.4"_s}));
    QCOMPARE(runningTotal(window), u"6.40"_s);
}

void TestRegister::mergeCodeHeldAsNumber_data()
{
    QTest::addColumn<QVariant>("code"); // as the catalogue holds it
    QTest::addColumn<QString>("typed");
    // How another program filed an earlier line of the sale; none: the register posts it first.
    QTest::addColumn<QVariant>("earlier");
    QTest::addColumn<QString>("merged"); // "kind|itemcode|qty|total" of the one line

    // An invalid variant tells the test that no earlier line exists from another program.
    const QVariant none;
    // In these rows 2 pieces are followed by 3 more at 2.00, which makes 5 and 10. The kind in
    // front is that of the line's code: a line posted by the register has a text, and a merge
    // leaves the code of an existing line in the form in which it was filed.
    QTest::newRow("integer item") << QVariant(qlonglong(123)) << u"123"_s << none
                                  << u"text|123|5|10"_s;
    QTest::newRow("real item") << QVariant(125.0) << u"125"_s << none << u"text|125|5|10"_s;
    QTest::newRow("earlier line as text")
        << QVariant(qlonglong(123)) << u"123"_s << QVariant(u"123"_s) << u"text|123|5|10"_s;
    // An item the register finds by its text, whose earlier line another program filed under
    // the number.
    QTest::newRow("earlier line as integer")
        << QVariant(u"123"_s) << u"123"_s << QVariant(qlonglong(123)) << u"integer|123|5|10"_s;
    QTest::newRow("earlier line as real")
        << QVariant(u"125"_s) << u"125"_s << QVariant(125.0) << u"real|125|5|10"_s;
}

void TestRegister::mergeCodeHeldAsNumber()
{
    QFETCH(QVariant, code);
    QFETCH(QString, typed);
    QFETCH(QVariant, earlier);
    QFETCH(QString, merged);
    QVERIFY(m_fixture->store().exec(
        u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s,
        {code, u"Widget"_s, u"2.00"_s}));
    // Another item whose code differs only by a leading zero: never merged with it.
    QVERIFY(m_fixture->store().addItem(u"0"_s + typed, u"Decoy"_s, u"1.00"_s));
    frmmain& window = openSale();
    if (earlier.isValid()) {
        QVERIFY(m_fixture->store().exec(
            u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, "
            "total) VALUES (?, ?, 'Widget', '2', '2.00', 4)"_s,
            {box(window, u"txttransid"_s)->text(), earlier}));
    } else {
        ringUp(window, typed, u"2"_s);
    }
    ringUp(window, u"0"_s + typed, u"1"_s);
    ringUp(window, typed, u"3"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT %1, itemcode, qty, total FROM tbltrans2 ORDER BY %2"_s.arg(
                          StoreFixture::kindOf(u"itemcode"_s), StoreFixture::storeOrder())),
             (QStringList{StoreFixture::keptAs(merged.section(u'|', 0, 0)) + u'|' +
                              merged.section(u'|', 1),
                          u"text|0%1|1|1"_s.arg(typed)}));
    QCOMPARE(saleLines(window), (QStringList{u"5|Widget|2.00|10"_s, u"1|Decoy|1.00|1"_s}));
}

void TestRegister::quantityZero()
{
    // Zero is a quantity like any other here: what Add Item asks for is an entry in the box, not
    // an amount above zero.
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"0"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(storedLines(m_fixture->store()), QStringList{u"1|A1|Apple|0|12.50|0"_s});
    QCOMPARE(runningTotal(window), u"0"_s);
    QCOMPARE(saleLines(window), QStringList{u"0|Apple|12.50|0"_s});

    ringUp(window, u"B2"_s, u"2"_s);
    // Merging zero pieces leaves the line at 2 and 3, and the total stays at 3.00.
    ringUp(window, u"B2"_s, u"0"_s);
    QCOMPARE(storedLines(m_fixture->store()),
             (QStringList{u"1|A1|Apple|0|12.50|0"_s, u"1|B2|Bread|2|1.50|3"_s}));
    QCOMPARE(runningTotal(window), u"3.00"_s);
}

void TestRegister::sameCodeInTwoTransactions()
{
    frmmain& window = openSale();
    ringUp(window, u"B2"_s, u"2"_s);
    // The exact amount closes the first sale, so that a second one can be opened with the same
    // item still in the store under sale 1.
    pay(window, u"3"_s);
    newTransaction(window);
    ringUp(window, u"B2"_s, u"4"_s);
    // The search for a line to merge with stays within the current sale. Otherwise the four loaves
    // would have raised the line of a sale that is already paid.
    QCOMPARE(storedLines(m_fixture->store()),
             (QStringList{u"1|B2|Bread|2|1.50|3"_s, u"2|B2|Bread|4|1.50|6"_s}));
    // The receipt shows the current sale's line only.
    QCOMPARE(saleLines(window), QStringList{u"4|Bread|1.50|6"_s});
    QCOMPARE(runningTotal(window), u"6.00"_s);
}

void TestRegister::largeQuantityAsks_data()
{
    QTest::addColumn<QString>("quantity"); // typed, or scanned, into the quantity box
    QTest::addColumn<bool>("byEnter");     // else a click on Add Item
    QTest::addColumn<bool>("sayYes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("posted");
    QTest::newRow("at the limit") << u"999"_s << true << false << false << true;
    QTest::newRow("a code scanned into the quantity box, No")
        << u"50025"_s << true << false << true << false;
    QTest::newRow("a code scanned into the quantity box, Yes")
        << u"50025"_s << true << true << true << true;
    QTest::newRow("just above, Add Item, No") << u"1000"_s << false << false << true << false;
    QTest::newRow("just above, Add Item, Yes") << u"1000"_s << false << true << true << true;
}

void TestRegister::largeQuantityAsks()
{
    QFETCH(QString, quantity);
    QFETCH(bool, byEnter);
    QFETCH(bool, sayYes);
    QFETCH(bool, asked);
    QFETCH(bool, posted);
    QVERIFY(m_fixture->store().addItem(u"4002"_s, u"O'Hara's oat biscuits"_s, u"0.85"_s));
    frmmain& window = openSale();
    QLineEdit* code = box(window, u"txtitemcode"_s);
    QLineEdit* qty = box(window, u"txtqty"_s);
    QTest::keyClicks(code, u"4002"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(focused(), u"txtqty"_s);
    m_fixture->messages().answer(sayYes ? MessageBox::Button::Yes : MessageBox::Button::No);
    QString storedWhileAsked;
    m_fixture->messages().whileOpen([&](const MessageRecorder::Message&) {
        storedWhileAsked = storedLines(m_fixture->store()).join(u';');
    });
    QTest::keyClicks(qty, quantity);
    if (byEnter)
        QTest::keyClick(qty, Qt::Key_Return);
    else
        QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);

    const QString question = u"Post %1 x O'Hara's oat biscuits?"_s.arg(quantity);
    QCOMPARE(m_fixture->messages().questions(), asked ? QStringList{question} : QStringList());
    QCOMPARE(m_fixture->messages().texts(), asked ? QStringList{question} : QStringList());
    // Nothing is posted while the question is open.
    QCOMPARE(storedWhileAsked, QString());
    if (posted) {
        const QString total =
            conversions::Currency::fromDouble(quantity.toDouble() * 0.85)->toText();
        QCOMPARE(saleLines(window),
                 QStringList{u"%1|O'Hara's oat biscuits|0.85|%2"_s.arg(quantity, total)});
        QCOMPARE(runningTotal(window), conversions::amountFormat(total));
        QCOMPARE(qty->text(), QString());
        if (byEnter)
            QCOMPARE(focused(), u"txtitemcode"_s);
        return;
    }
    // Said No: nothing posted, the item still chosen and the quantity selected, so the next
    // keys replace it.
    QCOMPARE(saleLines(window), QStringList());
    QCOMPARE(storedLines(m_fixture->store()), QStringList());
    QCOMPARE(runningTotal(window), u"0"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"O'Hara's oat biscuits"_s);
    QCOMPARE(focused(), u"txtqty"_s);
    QCOMPARE(qty->selectedText(), quantity);
    QTest::keyClicks(qty, u"2"_s);
    QTest::keyClick(qty, Qt::Key_Return);
    QCOMPARE(saleLines(window), QStringList{u"2|O'Hara's oat biscuits|0.85|1.7"_s});
}

void TestRegister::emptyQuantityPostsOne_data()
{
    QTest::addColumn<bool>("postsOne"); // [register] default_quantity=1
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<bool>("byEnter"); // else a click on Add Item
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lines");
    const QString noQuantity = u"Please enter quantity"_s;
    QTest::newRow("set, Enter") << true << true << true << QString()
                                << QStringList{u"1|Bread|1.50|1.5"_s};
    QTest::newRow("not set, Enter") << false << true << true << noQuantity << QStringList();
    QTest::newRow("set, Add Item") << true << true << false << noQuantity << QStringList();
    QTest::newRow("set, Enter with no item")
        << true << false << true << u"Please choose a itemcode first"_s << QStringList();
}

void TestRegister::emptyQuantityPostsOne()
{
    QFETCH(bool, postsOne);
    QFETCH(bool, lookedUp);
    QFETCH(bool, byEnter);
    QFETCH(QString, message);
    QFETCH(QStringList, lines);
    frmmain& window = openSale();
    window.setQuantityRules(999, postsOne);
    if (lookedUp)
        lookUp(window, u"B2"_s);
    QLineEdit* qty = box(window, u"txtqty"_s);
    QCOMPARE(qty->text(), QString());
    if (byEnter)
        QTest::keyClick(qty, Qt::Key_Return);
    else
        QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().texts(),
             message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(saleLines(window), lines);
    QCOMPARE(storedLines(m_fixture->store()).size(), lines.size());
}

void TestRegister::enterWhileAddDisabled_data()
{
    // Both states have Add Item switched off. They differ in what a stray posting would damage: a
    // store without a sale, or a sale that is already paid.
    QTest::addColumn<bool>("afterPayment");
    QTest::newRow("design state") << false;
    QTest::newRow("after payment") << true;
}

void TestRegister::enterWhileAddDisabled()
{
    QFETCH(bool, afterPayment);
    frmmain& window = openRegister();
    if (afterPayment) {
        newTransaction(window);
        ringUp(window, u"B2"_s, u"1"_s);
        pay(window, u"2"_s);
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        m_fixture->messages().clear();
    }
    const QStringList linesBefore = storedLines(m_fixture->store());
    // The lookup is not tied to an open sale. Item and quantity are therefore complete, and the
    // disabled button is what stands between Enter and a posting.
    lookUp(window, u"A1"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Apple"_s);
    QLineEdit* quantity = box(window, u"txtqty"_s);
    QTest::keyClicks(quantity, u"2"_s);
    const QStringList before = snapshot(window);

    QTest::keyClick(quantity, Qt::Key_Return);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(snapshot(window), before);
    QCOMPARE(storedLines(m_fixture->store()), linesBefore);
    // The key is ignored without a message, and the focus stays in the quantity box.
    QCOMPARE(focused(), u"txtqty"_s);
}

void TestRegister::amountOutOfRange_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("earlier"); // a quantity of the same code posted before, if any
    QTest::addColumn<QString>("quantity");
    // Amounts of 1e15 are refused, while 5e14 is accepted, as the first posting of HALF shows.
    // With a quantity of 1 the price alone reaches the refused size here.
    QTest::newRow("catalogue price 1e15") << u"BIG"_s << QString() << u"1"_s;
    QTest::newRow("30-digit quantity") << u"B2"_s << QString() << QString(30, u'9');
    // Four hundred digits lie beyond the largest double, about 1.8e308. The row covers a quantity
    // that has no finite value, where the one above it is large but still a number.
    QTest::newRow("400-digit quantity") << u"B2"_s << QString() << QString(400, u'9');
    // The new amount of 5e14 is acceptable by itself. Together with the 5e14 already posted it
    // reaches 1e15, so the sum has to be checked and not just the new amount.
    QTest::newRow("running total leaves the range") << u"HALF"_s << u"1"_s << u"1"_s;
    // Two more pieces are already 1e15 by themselves, before they are added to the earlier line.
    QTest::newRow("another item leaves the range") << u"HALF"_s << u"1"_s << u"2"_s;
}

void TestRegister::amountOutOfRange()
{
    QFETCH(QString, code);
    QFETCH(QString, earlier);
    QFETCH(QString, quantity);
    QVERIFY(m_fixture->store().addItem(u"BIG"_s, u"Palace"_s, u"1e15"_s));
    QVERIFY(m_fixture->store().addItem(u"HALF"_s, u"Half a palace"_s, u"500000000000000"_s));
    frmmain& window = openSale();
    if (!earlier.isEmpty()) {
        ringUp(window, code, earlier);
        QVERIFY(m_fixture->messages().messages().isEmpty());
    }
    const QStringList linesBefore = storedLines(m_fixture->store());
    lookUp(window, code);
    QTest::keyClicks(box(window, u"txtqty"_s), quantity);
    const QStringList before = snapshot(window);

    // A large quantity is asked about first; said Yes to, it meets the currency's range.
    m_fixture->messages().answer(MessageBox::Button::Yes);
    QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    const bool asked = quantity.size() > 3;
    QCOMPARE(m_fixture->messages().questions(),
             asked ? QStringList{u"Post %1 x Bread?"_s.arg(quantity)} : QStringList());
    QCOMPARE(m_fixture->messages().texts().last(), tooLarge);
    QCOMPARE(m_fixture->messages().messages().last().icon, MessageBox::Icon::Critical);
    QCOMPARE(m_fixture->messages().texts().size(), asked ? 2 : 1);
    QCOMPARE(snapshot(window), before);
    QCOMPARE(storedLines(m_fixture->store()), linesBefore);
}

void TestRegister::postingRefusedByStore_data()
{
    QTest::addColumn<bool>("merging");
    QTest::newRow("new line") << false;
    QTest::newRow("merge into a line") << true;
}

void TestRegister::postingRefusedByStore()
{
    QFETCH(bool, merging);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"12.50"_s);
    QVERIFY(m_fixture->store().refuseWrites(
        u"refuse_line"_s, u"tbltrans2"_s, merging ? u"UPDATE"_s : u"INSERT"_s, u"line refused"_s));
    const QStringList linesBefore = storedLines(m_fixture->store());
    lookUp(window, merging ? u"A1"_s : u"B2"_s);
    QTest::keyClicks(box(window, u"txtqty"_s), u"2"_s);
    const QStringList before = snapshot(window);

    QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().messages().size(), 1);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QVERIFY2(m_fixture->messages().messages().first().text.contains(u"line refused"_s),
             qPrintable(m_fixture->messages().messages().first().text));
    QCOMPARE(snapshot(window), before);
    QCOMPARE(runningTotal(window), u"12.50"_s);
    QCOMPARE(storedLines(m_fixture->store()), linesBefore);

    // Once the store takes it again, the same posting goes through.
    QVERIFY(m_fixture->store().allowWrites(u"refuse_line"_s, u"tbltrans2"_s));
    m_fixture->messages().clear();
    QTest::mouseClick(button(window, u"cmdadd"_s), Qt::LeftButton);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(runningTotal(window), merging ? u"37.50"_s : u"15.50"_s);
}

// --- Compute ---

void TestRegister::compute_data()
{
    QTest::addColumn<QString>("code"); // the one item of the sale; empty: a sale without lines
    QTest::addColumn<QString>("paid"); // as typed
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shownPaid");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("total");
    const QString refusedPaid = u"Please entere a amount paid"_s;
    const QString insufficient = u"Insufficient funds"_s;
    const QString success = u"Transaction Successfull!"_s;
    QTest::newRow("nothing paid") << u"A1"_s << QString() << refusedPaid << QString() << QString()
                                  << u"12.50"_s;
    QTest::newRow("too little") << u"A1"_s << u"10"_s << insufficient << u"10.00"_s << QString()
                                << u"12.50"_s;
    QTest::newRow("letters on a sale")
        << u"A1"_s << u"abc"_s << paidNotPlain << u"abc"_s << QString() << u"12.50"_s;
    QTest::newRow("decimal comma")
        << u"A1"_s << u"20,50"_s << paidNotPlain << u"20,50"_s << QString() << u"12.50"_s;
    QTest::newRow("number then text")
        << u"A1"_s << u"20 cash"_s << paidNotPlain << u"20 cash"_s << QString() << u"12.50"_s;
    QTest::newRow("number then letters")
        << u"A1"_s << u"20abc"_s << paidNotPlain << u"20abc"_s << QString() << u"12.50"_s;
    QTest::newRow("exact") << u"A1"_s << u"12.50"_s << success << u"12.50"_s << u"0.00"_s
                           << u"12.50"_s;
    QTest::newRow("more") << u"A1"_s << u"20"_s << success << u"20.00"_s << u"7.50"_s << u"12.50"_s;
    QTest::newRow("change to the cent")
        << u"C3"_s << u"10"_s << success << u"10.00"_s << u"0.01"_s << u"9.99"_s;
    QTest::newRow("5.00 on 4.95") << u"D4"_s << u"5"_s << success << u"5.00"_s << u"0.05"_s
                                  << u"4.95"_s;
    QTest::newRow("paid beyond any number")
        << u"A1"_s << u"1e400"_s << paidNotPlain << u"1e400"_s << QString() << u"12.50"_s;
    QTest::newRow("letters on an empty sale")
        << QString() << u"abc"_s << paidNotPlain << u"abc"_s << QString() << u"0"_s;
    QTest::newRow("zero on an empty sale")
        << QString() << u"0"_s << success << u"0.00"_s << u"0.00"_s << u"0"_s;
}

void TestRegister::compute()
{
    QFETCH(QString, code);
    QFETCH(QString, paid);
    QFETCH(QString, message);
    QFETCH(QString, shownPaid);
    QFETCH(QString, change);
    QFETCH(QString, total);
    frmmain& window = openSale();
    if (!code.isEmpty())
        ringUp(window, code, u"1"_s);
    QCOMPARE(runningTotal(window), total);
    const QStringList linesBefore = saleLines(window);

    pay(window, paid);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(box(window, u"txtpaid"_s)->text(), shownPaid);
    QCOMPARE(box(window, u"txtchange"_s)->text(), change);
    QCOMPARE(runningTotal(window), total);

    if (message != u"Transaction Successfull!"_s) {
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
        QCOMPARE(buttonFlags(window), u"011111"_s);
        QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
        QCOMPARE(saleLines(window), linesBefore);
        // Too little paid, or no plain amount: the cashier types the amount again over the one
        // refused.
        if (message == u"Insufficient funds"_s || message == paidNotPlain) {
            QCOMPARE(focused(), u"txtpaid"_s);
            QCOMPARE(box(window, u"txtpaid"_s)->selectedText(), shownPaid);
        }
        return;
    }
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Information);
    // The record keeps the texts the window shows.
    QCOMPARE(
        rowTexts(m_fixture->store(),
                 u"SELECT transid, paid, %1, \"Change\", %2, totalamount, %3 FROM tbltrans"_s.arg(
                     StoreFixture::kindOf(u"paid"_s), StoreFixture::kindOf(u"\"Change\""_s),
                     StoreFixture::kindOf(u"totalamount"_s))),
        QStringList{u"1|%1|text|%2|text|%3|text"_s.arg(shownPaid, change, total)});
    QCOMPARE(saleLines(window), linesBefore + footerBlock(total, shownPaid, change));
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(buttonFlags(window), u"100001"_s);
}

void TestRegister::enterInPaidBox_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("focus");
    // Enter pays as Compute does, the amount put into its format first; the focus goes on to the
    // next sale, or back over an amount too small.
    QTest::newRow("enough") << u"20"_s << u"Transaction Successfull!"_s << u"7.50"_s << u"cmdnew"_s;
    QTest::newRow("no plain amount")
        << u"20,50"_s
        << u"The amount paid must be a plain amount such as 20.00 or 20: digits, with a point and "
           "one or two decimals if it has any."_s
        << QString() << u"txtpaid"_s;
    QTest::newRow("too little") << u"10"_s << u"Insufficient funds"_s << QString() << u"txtpaid"_s;
    QTest::newRow("nothing") << QString() << u"Please entere a amount paid"_s << QString()
                             << u"txtpaid"_s;
}

void TestRegister::enterInPaidBox()
{
    QFETCH(QString, paid);
    QFETCH(QString, message);
    QFETCH(QString, change);
    QFETCH(QString, focus);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    typePaid(window, paid);
    QTest::keyClick(box(window, u"txtpaid"_s), Qt::Key_Return);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(box(window, u"txtchange"_s)->text(), change);
    QCOMPARE(focused(), focus);
    if (change.isEmpty()) {
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
        return;
    }
    QCOMPARE(box(window, u"txtpaid"_s)->text(), u"20.00"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|20.00|7.50|12.50"_s});

    // Outside an open sale Enter in the box pays nothing.
    m_fixture->messages().clear();
    QTest::keyClick(box(window, u"txtpaid"_s), Qt::Key_Return);
    QVERIFY(m_fixture->messages().texts().isEmpty());
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
}

void TestRegister::commandKeysInEveryBox_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    // Ctrl+Shift+Z is Redo to a text box; the register's commands come first wherever the
    // focus is.
    for (const QString& name : {u"txtitemcode"_s, u"txtqty"_s, u"txtpaid"_s}) {
        QTest::addRow("%s, close the day", qPrintable(name))
            << name << int(Qt::Key_Z) << u"Close the day"_s;
        QTest::addRow("%s, takings so far", qPrintable(name))
            << name << int(Qt::Key_X) << u"Takings so far"_s;
    }
}

void TestRegister::commandKeysInEveryBox()
{
    QFETCH(QString, boxName);
    QFETCH(int, key);
    QFETCH(QString, opened);
    frmmain& window = openRegister();
    QLineEdit* typedIn = box(window, boxName);
    typedIn->setFocus();
    QTest::keyClicks(typedIn, u"12"_s);
    QCOMPARE(focused(), boxName);
    QString title;
    whenModalOpens([&title](QDialog* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(typedIn, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(title, opened);
    QCOMPARE(typedIn->text(), u"12"_s);
}

void TestRegister::successBeforeFooter()
{
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    int rowsWhileOpen = -1;
    QString flagsWhileOpen;
    QString changeWhileOpen;
    QStringList storedWhileOpen;
    m_fixture->messages().whileOpen([&](const MessageRecorder::Message&) {
        rowsWhileOpen = receiptRowCount(window);
        flagsWhileOpen = buttonFlags(window);
        changeWhileOpen = box(window, u"txtchange"_s)->text();
        storedWhileOpen = storedTransactions(m_fixture->store());
    });
    pay(window, u"20"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Information);
    // While the cashier reads the message: no footer yet, the sale's buttons still on, the
    // payment already in the store.
    QCOMPARE(rowsWhileOpen, receiptHeaderRows + 1);
    QCOMPARE(flagsWhileOpen, u"011111"_s);
    QCOMPARE(changeWhileOpen, u"7.50"_s);
    QCOMPARE(storedWhileOpen, QStringList{u"1|20.00|7.50|12.50"_s});
    // Then the footer and the closed state.
    QCOMPARE(receiptTexts(window), headerBlock() << u"1|Apple|12.50|12.5"_s
                                                 << footerBlock(u"12.50"_s, u"20.00"_s, u"7.50"_s));
    QCOMPARE(buttonFlags(window), u"100001"_s);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
}

// On a desktop the window manager takes the activation from the register while "Transaction
// Successfull!" is open and gives it back only once the box has closed, after Compute has
// ended; the focus set while the register was inactive is the one it gets back.
// (test_desktop shows the same under a real window manager.)
void TestRegister::focusAfterComputeWhileInactive()
{
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    typePaid(window, u"20"_s);
    // Noted inside the callback and verified later, so a platform that does not take the
    // activation away makes the test fail instead of passing without having tried the case.
    bool registerInactive = false;
    m_fixture->messages().whileOpen([&](const MessageRecorder::Message&) {
        QApplication::setActiveWindow(nullptr);
        registerInactive = !window.isActiveWindow();
    });
    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QVERIFY(registerInactive);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    // Stands in for the window manager, which gives the activation back once the message has
    // closed. The focus that Compute chose in the meantime has to be the one that comes into
    // effect.
    QApplication::setActiveWindow(&window);
    QVERIFY(window.isActiveWindow());
    QCOMPARE(focused(), u"cmdnew"_s);
}

void TestRegister::paymentRefusedByStore()
{
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    QVERIFY(m_fixture->store().refuseWrites(u"refuse_payment"_s, u"tbltrans"_s, u"UPDATE"_s,
                                            u"payment refused"_s));
    typePaid(window, u"20"_s);
    QTest::keyClick(box(window, u"txtpaid"_s), Qt::Key_Tab);
    const QStringList before = snapshot(window);

    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().messages().size(), 1);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QVERIFY2(m_fixture->messages().messages().first().text.contains(u"payment refused"_s),
             qPrintable(m_fixture->messages().messages().first().text));
    QCOMPARE(snapshot(window), before);
    QCOMPARE(box(window, u"txtchange"_s)->text(), QString());
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});

    // The sale is still open and can be paid once the store takes it.
    QVERIFY(m_fixture->store().allowWrites(u"refuse_payment"_s, u"tbltrans"_s));
    m_fixture->messages().clear();
    QTest::mouseClick(button(window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|20.00|7.50|12.50"_s});
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
}

void TestRegister::paymentForDeletedRecord()
{
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"1"_s);
    QVERIFY(m_fixture->store().exec(u"DELETE FROM tbltrans"_s));
    pay(window, u"20"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|20.00|7.50|12.50"_s});
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
}

void TestRegister::paidSaleIsInTheStoreFile()
{
    KEL_FILE_ONLY("the copy of kel.mdb and its log");
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"2"_s);
    QVERIFY(copyOfStoreFileHolds(m_fixture->store(), u"1"_s).size() < 2);
    pay(window, u"30"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);

    // Once the window has shown the paid sale, the store file alone holds it, and the log holds
    // nothing the file lacks: nothing of it is lost with a copy of kel.mdb, or with a log that is
    // deleted. The move ran on a thread of its own, not on the window's.
    QTRY_COMPARE(copyOfStoreFileHolds(m_fixture->store(), u"1"_s),
                 (QStringList{u"1|30.00|5.00|25.00"_s, u"A1|2|25"_s}));
    QCOMPARE(logFramesNotInStoreFile(m_fixture->store()), 0);
    const sale::LogMove* logMove = &window.saleRegister().logMove();
    QTRY_VERIFY(logMove->lastMoveThread());
    QVERIFY(logMove->lastMoveThread() != window.thread());
    QCOMPARE(m_fixture->messages().messages().size(), 1);
}

// A sale that goes on and on (or a day of corrections with no sale paid) still has its log moved
// into the store file, off the window's thread: the register's own connection moves none of it.
void TestRegister::longSaleMovesTheLog()
{
    KEL_FILE_ONLY("the copy of kel.mdb and its log");
    frmmain& window = openSale();
    const sale::LogMove* logMove = &window.saleRegister().logMove();
    // Opening the sale was the first write.
    for (int line = 1; line < sale::LogMove::writesBetweenMoves; ++line)
        ringUp(window, u"A1"_s, u"1"_s);
    QTRY_VERIFY(logMove->lastMoveThread());
    QVERIFY(logMove->lastMoveThread() != window.thread());
    const QString quantity = QString::number(sale::LogMove::writesBetweenMoves - 1);
    // The store file alone holds the sale's line as the last write left it.
    QTRY_VERIFY(copyOfStoreFileHolds(m_fixture->store(), u"1"_s)
                    .join(u' ')
                    .contains(u"A1|"_s + quantity + u"|"_s));
    QVERIFY(m_fixture->messages().messages().isEmpty());
}

// A catalogue imported from the register's items window is many records in one write: the log is
// moved into the store file soon after, off the window's thread, as after a paid sale.
void TestRegister::catalogueImportMovesTheLog()
{
    KEL_FILE_ONLY("the store file's log");
    frmmain& window = openSale();
    const sale::LogMove* logMove = &window.saleRegister().logMove();
    QVERIFY(!logMove->lastMoveThread());
    const auto imported = window.saleRegister().items().import(
        QByteArrayLiteral("itemcode,itemname,price\r\nZ9,Imported tea,1.00\r\n"));
    QVERIFY2(imported.ok(), qPrintable(imported.message()));
    QTRY_VERIFY(logMove->lastMoveThread());
    QVERIFY(logMove->lastMoveThread() != window.thread());
    QCOMPARE(logFramesNotInStoreFile(m_fixture->store()), 0);
}

void TestRegister::paidSaleWhileAnotherProgramReads()
{
    KEL_FILE_ONLY("another program holding the file's log");
    // Another program reads the store all the while, so its log cannot be emptied.
    const QString name = u"kel-test-reader"_s;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        reader.setDatabaseName(m_fixture->store().storePath());
        QVERIFY(reader.open());
        QSqlQuery query(reader);
        QVERIFY(query.exec(u"BEGIN"_s));
        QVERIFY(query.exec(u"SELECT COUNT(*) FROM tbltrans2"_s) && query.next());

        frmmain& window = openSale();
        ringUp(window, u"A1"_s, u"1"_s);
        pay(window, u"20"_s);
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::processEvents();
        // The register went on without waiting for the other program to let go, and told the
        // cashier nothing more.
        QVERIFY2(clock.elapsed() < StoreConnection::busyTimeoutMs,
                 "the register waited for the other program");
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
        QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|20.00|7.50|12.50"_s});

        // What stayed in the log goes into the store file after the next sale.
        query.finish();
        QVERIFY(query.exec(u"COMMIT"_s));
        m_fixture->messages().clear();
        newTransaction(window);
        ringUp(window, u"B2"_s, u"2"_s);
        pay(window, u"5"_s);
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        QTRY_COMPARE(copyOfStoreFileHolds(m_fixture->store(), u"2"_s),
                     (QStringList{u"2|5.00|2.00|3.00"_s, u"B2|2|3"_s}));
        QCOMPARE(copyOfStoreFileHolds(m_fixture->store(), u"1"_s),
                 (QStringList{u"1|20.00|7.50|12.50"_s, u"A1|1|12.5"_s}));
        reader.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestRegister::paidSaleReachesTheStoreFileOnceTheReaderGoes_data()
{
    QTest::addColumn<int>("readsOnMs"); // how long the other program reads on after the payment
    QTest::newRow("the reader lets go at once") << 0;
    QTest::newRow("the reader reads on through several tries") << 1500;
}

void TestRegister::paidSaleReachesTheStoreFileOnceTheReaderGoes()
{
    KEL_FILE_ONLY("another program holding the file's log");
    QFETCH(int, readsOnMs);
    const QString name = u"kel-test-reader"_s;
    {
        // Another program reads the store as it was before the payment, so the log cannot be
        // moved when the sale is paid.
        QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        reader.setDatabaseName(m_fixture->store().storePath());
        QVERIFY(reader.open());
        QSqlQuery query(reader);
        QVERIFY(query.exec(u"BEGIN"_s));
        QVERIFY(query.exec(u"SELECT COUNT(*) FROM tbltrans2"_s) && query.next());

        frmmain& window = openSale();
        ringUp(window, u"A1"_s, u"1"_s);
        pay(window, u"20"_s);
        QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
        QCoreApplication::processEvents();
        const QStringList paid{u"1|20.00|7.50|12.50"_s, u"A1|1|12.5"_s};
        QVERIFY2(copyOfStoreFileHolds(m_fixture->store(), u"1"_s) != paid,
                 "the log was moved while another program read the store");
        QVERIFY(logFramesNotInStoreFile(m_fixture->store()) > 0);

        bool readerGone = false;
        QTimer::singleShot(readsOnMs, &window, [&] {
            query.finish();
            readerGone = query.exec(u"COMMIT"_s);
            reader.close();
        });
        QTRY_VERIFY(readerGone);
        // The register moves the log on its own once the other program has gone, with no other
        // sale to carry it, and tells the cashier nothing more.
        QTRY_COMPARE(copyOfStoreFileHolds(m_fixture->store(), u"1"_s), paid);
        QCOMPARE(logFramesNotInStoreFile(m_fixture->store()), 0);
        QCOMPARE(m_fixture->messages().messages().size(), 1);
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    }
    QSqlDatabase::removeDatabase(name);
}

// --- A whole sale ---

void TestRegister::wholeSaleByKeyboard()
{
    frmmain& window = openRegister();
    QCOMPARE(focused(), u"ListView1"_s);
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };

    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focused(), u"cmdnew"_s);
    press(Qt::Key_Return);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
    QCOMPARE(focused(), u"txtitemcode"_s);

    type(u"A1"_s);
    press(Qt::Key_Return);
    QCOMPARE(focused(), u"txtqty"_s);
    QVERIFY(storedLines(m_fixture->store()).isEmpty());
    type(u"2"_s);
    press(Qt::Key_Return);
    QCOMPARE(storedLines(m_fixture->store()), QStringList{u"1|A1|Apple|2|12.50|25"_s});
    QCOMPARE(runningTotal(window), u"25.00"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);

    type(u"O'1"_s);
    press(Qt::Key_Return);
    type(u"3"_s);
    press(Qt::Key_Return);
    QCOMPARE(storedLines(m_fixture->store()),
             (QStringList{u"1|A1|Apple|2|12.50|25"_s, u"1|O'1|Bob's tea|3|1.50|4.5"_s}));
    QCOMPARE(runningTotal(window), u"29.50"_s);

    type(u"O'1"_s);
    press(Qt::Key_Return);
    type(u"1"_s);
    press(Qt::Key_Return);
    QCOMPARE(storedLines(m_fixture->store()),
             (QStringList{u"1|A1|Apple|2|12.50|25"_s, u"1|O'1|Bob's tea|4|1.50|6"_s}));
    QCOMPARE(runningTotal(window), u"31.00"_s);
    QCOMPARE(saleLines(window), (QStringList{u"2|Apple|12.50|25"_s, u"4|Bob's tea|1.50|6"_s}));
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});

    // From the item code box past Add Item and Delete to the paid box.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focused(), u"txtpaid"_s);
    type(u"40"_s);
    press(Qt::Key_Tab);
    QCOMPARE(box(window, u"txtpaid"_s)->text(), u"40.00"_s);
    QCOMPARE(focused(), u"cmdcompute"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    press(Qt::Key_Return);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(box(window, u"txtchange"_s)->text(), u"9.00"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|40.00|9.00|31.00"_s});
    QCOMPARE(saleLines(window), (QStringList{u"2|Apple|12.50|25"_s, u"4|Bob's tea|1.50|6"_s}
                                 << footerBlock(u"31.00"_s, u"40.00"_s, u"9.00"_s)));
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(storedLines(m_fixture->store()).size(), 2);

    // The next sale is one Enter away.
    QCOMPARE(focused(), u"cmdnew"_s);
    press(Qt::Key_Return);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);
}

void TestRegister::receiptTolerance()
{
    frmmain& window = openSale();
    // The lines are written into the store directly because the register itself would not post
    // them with missing values. They belong to sale 1, the one just opened, except for the last.
    const QString insert = u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
                           " VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_fixture->store().exec(insert, {u"1"_s, u"X1"_s, u"Xylo"_s, u"2"_s, u"1.00"_s, 2}));
    QVERIFY(m_fixture->store().exec(insert, {u"1"_s, u"X2"_s, QVariant(), u"3"_s, u"2.00"_s, 6}));
    QVERIFY(
        m_fixture->store().exec(insert, {u"1"_s, u"X3"_s, u"Ghost"_s, QVariant(), u"4.00"_s, 4}));
    QVERIFY(m_fixture->store().exec(insert,
                                    {u"1"_s, u"X4"_s, u"Zed"_s, u"4"_s, QVariant(), QVariant()}));
    QVERIFY(m_fixture->store().exec(insert, {u"1"_s, u"X5"_s, u"Yam"_s, u"1"_s, u"0.50"_s, 0.5}));
    // A line of another sale is not listed.
    QVERIFY(m_fixture->store().exec(insert, {u"2"_s, u"X6"_s, u"Other"_s, u"1"_s, u"1.00"_s, 1}));

    // A posting rebuilds the receipt from the store.
    ringUp(window, u"A1"_s, u"1"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    // A line without a name is listed with that cell empty, and so is one without price and total.
    // The line without a quantity, Ghost, is left out. The lines after a gap still follow, so a
    // missing value does not end the list.
    QCOMPARE(receiptTexts(window), headerBlock()
                                       << u"2|Xylo|1.00|2"_s << u"3||2.00|6"_s << u"4|Zed||"_s
                                       << u"1|Yam|0.50|0.5"_s << u"1|Apple|12.50|12.5"_s);
    // The running total counts what the register has posted itself, 12.50 for the apple. The
    // amounts of the lines that came from elsewhere appear on the receipt but are not added.
    QCOMPARE(runningTotal(window), u"12.50"_s);
}

// --- Money beyond cash ---

void TestRegister::splitPayment_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shown"); // the tenders beside the paid box at the end
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("stored");  // tbltrans
    QTest::addColumn<QStringList>("tenders"); // tbltender
    const QString success = u"Transaction Successfull!"_s;
    const QString open = u"1|NULL|NULL|NULL"_s;
    // A sale of 26.50: two apples and a bread.
    QTest::newRow("voucher then cash with change")
        << QStringList{u"F6:10"_s, u"cash:20"_s} << QStringList{success}
        << u"Voucher 10.00, Cash 20.00"_s << u"3.50"_s << QStringList{u"1|30.00|3.50|26.50"_s}
        << QStringList{u"1|cash|20.00"_s, u"1|voucher|10.00"_s};
    QTest::newRow("card for the rest, box empty")
        << QStringList{u"F5:"_s} << QStringList{success} << u"Card 26.50"_s << u"0.00"_s
        << QStringList{u"1|26.50|0.00|26.50"_s} << QStringList{u"1|card|26.50"_s};
    QTest::newRow("voucher, then card for the rest")
        << QStringList{u"F6:5"_s, u"F5:"_s} << QStringList{success} << u"Voucher 5.00, Card 21.50"_s
        << u"0.00"_s << QStringList{u"1|26.50|0.00|26.50"_s}
        << QStringList{u"1|card|21.50"_s, u"1|voucher|5.00"_s};
    QTest::newRow("card above what is due")
        << QStringList{u"F5:30"_s}
        << QStringList{u"Card 30.00 is more than the 26.50 still due; only cash gives change."_s}
        << u"(hidden)"_s << QString() << QStringList{open} << QStringList{};
    QTest::newRow("voucher, then card above the rest")
        << QStringList{u"F6:10"_s, u"F5:20"_s}
        << QStringList{u"Card 20.00 is more than the 16.50 still due; only cash gives change."_s}
        << u"Voucher 10.00 \u2014 due 16.50"_s << QString() << QStringList{open} << QStringList{};
    QTest::newRow("card, then too little cash")
        << QStringList{u"F5:20"_s, u"cash:5"_s} << QStringList{u"Insufficient funds"_s}
        << u"Card 20.00 \u2014 due 6.50"_s << QString() << QStringList{open} << QStringList{};
    QTest::newRow("no plain amount by card")
        << QStringList{u"F5:2,50"_s} << QStringList{u"(refused)"_s} << u"(hidden)"_s << QString()
        << QStringList{open} << QStringList{};
}

void TestRegister::splitPayment()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, shown);
    QFETCH(QString, change);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, tenders);
    frmmain& window = openSale();
    window.setTenders(cardAndVoucher());
    ringUp(window, u"A1"_s, u"2"_s);
    ringUp(window, u"B2"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"26.50"_s);
    m_fixture->messages().clear();
    for (const QString& step : std::as_const(steps))
        keyPayment(window, step);
    if (messages == QStringList{u"(refused)"_s}) {
        QCOMPARE(m_fixture->messages().messages().size(), 1);
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    } else {
        QCOMPARE(m_fixture->messages().texts(), messages);
    }
    QCOMPARE(tendered(window), shown);
    QCOMPARE(box(window, u"txtchange"_s)->text(), change);
    QCOMPARE(storedTransactions(m_fixture->store()), stored);
    QCOMPARE(rowTexts(m_fixture->store(), tenderRows), tenders);
    if (change.isEmpty()) {
        // Refused: the sale stays open, the amount selected to be typed again.
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
        QCOMPARE(focused(), u"txtpaid"_s);
        return;
    }
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(buttonFlags(window), u"100001"_s);
    // The receipt lists each tender in place of the amount paid, then the change.
    QStringList footer = saleLines(window).mid(2);
    QCOMPARE(footer.takeLast(), u"|Change|"_s + change + u'|');
    QStringList named;
    for (const QString& each : shown.split(u", "_s))
        named << u"|"_s + each.section(u' ', 0, 0) + u'|' + each.section(u' ', 1) + u'|';
    QCOMPARE(footer.mid(footer.size() - named.size()), named);
    // The next sale starts with no tender of this one.
    newTransaction(window);
    QCOMPARE(tendered(window), u"(hidden)"_s);
    QVERIFY(window.pendingTenders().isEmpty());
}

void TestRegister::cashAloneHasNoTenderKeys()
{
    // A shop that sets no [tenders]: no key, no label, and F5 pays nothing.
    frmmain& window = openSale();
    window.setTenders(Tenders::read(u"/nonexistent/kel.ini"_s));
    QVERIFY(window.tenderEntries().isEmpty());
    ringUp(window, u"A1"_s, u"1"_s);
    m_fixture->messages().clear();
    keyPayment(window, u"F5:"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QCOMPARE(tendered(window), u"(hidden)"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
    pay(window, u"20"_s);
    QCOMPARE(tendered(window), u"(hidden)"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|20.00|7.50|12.50"_s});
    QCOMPARE(rowTexts(m_fixture->store(), tenderRows), QStringList{});

    // The keys answer only while a sale is open.
    window.setTenders(cardAndVoucher());
    QCOMPARE(window.tenderEntries().size(), 2);
    QCOMPARE(window.tenderEntries().first()->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(window.tenderEntries().last()->shortcut(), QKeySequence(Qt::Key_F6));
    QVERIFY(!window.tenderEntries().first()->isEnabled());
    newTransaction(window);
    QVERIFY(window.tenderEntries().first()->isEnabled());
}

void TestRegister::tendersFromTheSettingsFile()
{
    // The whole register reads its tenders from kel.ini, shows their keys in the Sale menu, and
    // says what it cannot use.
    const QString path = m_fixture->store().folder() + u"/kel.ini"_s;
    {
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[tenders]\ncard=yes\nvoucher=maybe\nother=Cheque:drawer\n");
    }
    RegisterWindow& whole = m_fixture->openRegisterWindow(path);
    QCOMPARE(m_fixture->messages().only(),
             u"These settings in kel.ini cannot be used; the register goes on without them:\n"
             "[tenders] voucher=maybe: yes or no."_s);
    QStringList entries;
    for (const QAction* action : whole.findChild<QMenu*>(u"saleMenu"_s)->actions()) {
        if (!action->isSeparator())
            entries << action->text().remove(u'&') + u'|' + action->shortcut().toString();
    }
    QCOMPARE(entries, (QStringList{u"Reprint last receipt|Ctrl+P"_s, u"Card|F5"_s, u"Cheque|F6"_s,
                                   u"Void sale|"_s, u"Refund...|"_s, u"No sale|"_s,
                                   u"Paid in...|"_s, u"Paid out...|"_s, u"Park sale|F9"_s,
                                   u"Recall...|F10"_s, u"Settings...|"_s}));
    QCOMPARE(whole.form().tenders().others().size(), 2);
}

void TestRegister::lineDeletedAfterATender()
{
    // A voucher of 10.00 toward two apples; one apple line goes, and 10.00 is more than the
    // 1.50 left: the payment is refused and nothing is saved.
    frmmain& window = openSale();
    window.setTenders(cardAndVoucher());
    ringUp(window, u"A1"_s, u"1"_s);
    ringUp(window, u"B2"_s, u"1"_s);
    keyPayment(window, u"F6:10"_s);
    QCOMPARE(tendered(window), u"Voucher 10.00 \u2014 due 4.00"_s);
    clickLine(window, u"Apple"_s);
    QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    QCOMPARE(runningTotal(window), u"1.50"_s);
    m_fixture->messages().clear();
    keyPayment(window, u"cash:5"_s);
    QCOMPARE(m_fixture->messages().messages().size(), 1);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QVERIFY2(m_fixture->messages().messages().first().text.contains(u"let go"_s),
             qPrintable(m_fixture->messages().messages().first().text));
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
    QCOMPARE(rowTexts(m_fixture->store(), tenderRows), QStringList{});
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QVERIFY(window.pendingTenders().isEmpty());
    // Paid again in cash, the sale goes through.
    m_fixture->messages().clear();
    keyPayment(window, u"cash:5"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|5.00|3.50|1.50"_s});
}

void TestRegister::voidTheOpenSale_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("reasons"); // typed into the reason dialog, one per opening
    QTest::addColumn<QStringList>("voids");   // tblvoid: transid and reason
    QTest::newRow("yes, with a reason")
        << true << QStringList{u"wrong basket"_s} << QStringList{u"1|wrong basket"_s};
    QTest::newRow("no reason, then one")
        << true << QStringList{u"  "_s, u"customer left"_s} << QStringList{u"1|customer left"_s};
    QTest::newRow("no at the question") << false << QStringList{} << QStringList{};
    QTest::newRow("reason dialog cancelled") << true << QStringList{u"(cancel)"_s} << QStringList{};
}

void TestRegister::voidTheOpenSale()
{
    QFETCH(bool, yes);
    QFETCH(QStringList, reasons);
    QFETCH(QStringList, voids);
    frmmain& window = openSale();
    window.setTenders(cardAndVoucher());
    ringUp(window, u"A1"_s, u"2"_s);
    keyPayment(window, u"F6:5"_s);
    QAction* voidAction = window.findChild<QAction*>(u"voidAction"_s);
    QVERIFY(voidAction && voidAction->isEnabled());
    m_fixture->messages().clear();
    m_fixture->messages().answer(yes ? MessageBox::Button::Yes : MessageBox::Button::No);
    QStringList typed = reasons;
    std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
        auto* input = static_cast<QInputDialog*>(dialog);
        const QString reason = typed.takeFirst();
        if (reason == u"(cancel)"_s) {
            input->reject();
            return;
        }
        input->setTextValue(reason);
        if (!typed.isEmpty())
            whenModalOpens(answer);
        input->accept();
    };
    if (!reasons.isEmpty())
        whenModalOpens(answer);
    voidAction->trigger();
    QCOMPARE(m_fixture->messages().questions(),
             QStringList{u"Void sale 1 (total 25.00)? Its lines stay in the store, marked void; it "
                         "counts in no takings and can no longer be paid."_s});
    QCOMPARE(m_fixture->messages().messages().first().defaultButton, MessageBox::Button::No);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid, reason FROM tblvoid"_s), voids);
    // The lines stay in the store whatever became of the void.
    QCOMPARE(storedLines(m_fixture->store()).size(), 1);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
    if (voids.isEmpty()) {
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
        QCOMPARE(runningTotal(window), u"25.00"_s);
        QCOMPARE(tendered(window), u"Voucher 5.00 \u2014 due 20.00"_s);
        return;
    }
    QCOMPARE(m_fixture->messages().texts().last(), u"Sale 1 is void."_s);
    if (reasons.size() > 1)
        QCOMPARE(m_fixture->messages().messages().at(1).icon, MessageBox::Icon::Critical);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(buttonFlags(window), u"100001"_s);
    QCOMPARE(saleLines(window), QStringList{});
    QCOMPARE(tendered(window), u"(hidden)"_s);
    QVERIFY(window.pendingTenders().isEmpty());
    QVERIFY(!voidAction->isEnabled());
    QTRY_COMPARE(focused(), u"cmdnew"_s);
    // New Transaction is next, with the next number.
    newTransaction(window);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
}

void TestRegister::refundThroughTheDialog_data()
{
    QTest::addColumn<QString>("number");       // typed into the sale number box
    QTest::addColumn<QStringList>("takeBack"); // per line of the sale; empty: left alone
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("refunds"); // tblrefundline: transid, qty
    // Sale 1: three apples and two breads, paid 50.00 in cash.
    QTest::newRow("two apples") << u"1"_s << QStringList{u"2"_s, QString()}
                                << u"Refund 2 of sale 1: 25.00 given back (Cash 25.00)."_s
                                << QStringList{u"2|2"_s};
    QTest::newRow("an apple and a bread") << u"1"_s << QStringList{u"1"_s, u"1"_s}
                                          << u"Refund 2 of sale 1: 14.00 given back (Cash 14.00)."_s
                                          << QStringList{u"2|1"_s, u"2|1"_s};
    QTest::newRow("more apples than sold")
        << u"1"_s << QStringList{u"4"_s, QString()} << u"(refused)"_s << QStringList{};
    QTest::newRow("no whole number")
        << u"1"_s << QStringList{u"1.5"_s, QString()} << u"(refused)"_s << QStringList{};
    QTest::newRow("nothing picked")
        << u"1"_s << QStringList{QString(), QString()} << u"(refused)"_s << QStringList{};
    QTest::newRow("no such sale") << u"9"_s << QStringList{} << u"(refused)"_s << QStringList{};
}

void TestRegister::refundThroughTheDialog()
{
    QFETCH(QString, number);
    QFETCH(QStringList, takeBack);
    QFETCH(QString, message);
    QFETCH(QStringList, refunds);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"3"_s);
    ringUp(window, u"B2"_s, u"2"_s);
    pay(window, u"50"_s);
    const QStringList saleBefore = storedTransactions(m_fixture->store());
    const QStringList linesBefore = storedLines(m_fixture->store());
    m_fixture->messages().clear();

    QStringList tableSeen;
    QString focusAfterRefusal;
    bool stillOpen = false;
    whenModalOpens([&](QDialog* dialog) {
        auto* saleBox = dialog->findChild<QLineEdit*>(u"saleBox"_s);
        QTRY_COMPARE(QApplication::focusWidget(), saleBox);
        QTest::keyClicks(saleBox, number);
        QTest::keyClick(saleBox, Qt::Key_Return);
        auto* table = dialog->findChild<QTableWidget*>(u"linesTable"_s);
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < RefundDialog::TakeBackColumn; ++column)
                cells << table->item(row, column)->text();
            tableSeen << cells.join(u'|');
        }
        for (int row = 0; row < int(takeBack.size()); ++row) {
            if (takeBack[row].isEmpty())
                continue;
            table->setCurrentCell(row, RefundDialog::TakeBackColumn);
            table->setFocus();
            // A key typed on the row starts its quantity; Enter puts it in.
            QTest::keyClicks(table, takeBack[row].left(1));
            QTest::keyClicks(QApplication::focusWidget(), takeBack[row].mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        if (!takeBack.isEmpty())
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"refundButton"_s), Qt::LeftButton);
        stillOpen = dialog->isVisible();
        // The dialog's own focus, as the refusal's message may hand the activation elsewhere.
        focusAfterRefusal =
            dialog->focusWidget() ? dialog->focusWidget()->objectName() : u"(none)"_s;
        if (stillOpen)
            dialog->reject();
    });
    window.findChild<QAction*>(u"refundAction"_s)->trigger();

    // The original never changes.
    QCOMPARE(storedTransactions(m_fixture->store()).first(), saleBefore.first());
    QCOMPARE(storedLines(m_fixture->store()).mid(0, linesBefore.size()), linesBefore);
    QCOMPARE(
        rowTexts(m_fixture->store(), u"SELECT transid, qty FROM tblrefundline ORDER BY line"_s),
        refunds);
    if (message == u"(refused)"_s) {
        QCOMPARE(m_fixture->messages().messages().size(), 1);
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
        QVERIFY(stillOpen);
        QCOMPARE(focusAfterRefusal, number == u"9"_s ? u"saleBox"_s : u"linesTable"_s);
        QCOMPARE(storedTransactions(m_fixture->store()), saleBefore);
        QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid FROM tblrefund"_s), QStringList{});
        return;
    }
    QCOMPARE(tableSeen, (QStringList{u"Apple|12.50|3|0|3"_s, u"Bread|1.50|2|0|2"_s}));
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid, original FROM tblrefund"_s),
             QStringList{u"2|1"_s});
    QCOMPARE(storedTransactions(m_fixture->store()).size(), 2);

    // What was taken back shows the next time, and only the rest may be taken.
    QStringList seenAgain;
    whenModalOpens([&](QDialog* dialog) {
        auto* saleBox = dialog->findChild<QLineEdit*>(u"saleBox"_s);
        QTest::keyClicks(saleBox, u"1"_s);
        QTest::keyClick(saleBox, Qt::Key_Return);
        auto* table = dialog->findChild<QTableWidget*>(u"linesTable"_s);
        for (int row = 0; row < table->rowCount(); ++row)
            seenAgain << table->item(row, RefundDialog::RefundedColumn)->text() + u'|' +
                             table->item(row, RefundDialog::RefundableColumn)->text();
        dialog->reject();
    });
    window.findChild<QAction*>(u"refundAction"_s)->trigger();
    QCOMPARE(seenAgain.size(), 2);
    QCOMPARE(seenAgain.first(), u"%1|%2"_s.arg(takeBack[0]).arg(3 - takeBack[0].toInt()));
}

void TestRegister::refundWithoutReceipt()
{
    frmmain& window = openRegister();
    // Off by default: the dialog has no way to it.
    bool buttonShown = true;
    whenModalOpens([&](QDialog* dialog) {
        buttonShown =
            dialog->findChild<QPushButton*>(u"withoutReceiptButton"_s)->isVisibleTo(dialog);
        dialog->reject();
    });
    window.findChild<QAction*>(u"refundAction"_s)->trigger();
    QVERIFY(!buttonShown);

    window.setTenders(cardAndVoucher(u"[refunds]\nwithout_receipt=yes\n"_s));
    m_fixture->messages().clear();
    whenModalOpens([&](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"withoutReceiptButton"_s),
                          Qt::LeftButton);
        auto* table = dialog->findChild<QTableWidget*>(u"linesTable"_s);
        table->item(0, 0)->setText(u"B2"_s);
        table->item(0, 1)->setText(u"3"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"refundButton"_s), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    window.findChild<QAction*>(u"refundAction"_s)->trigger();
    QCOMPARE(m_fixture->messages().only(),
             u"Refund 1 without a receipt: 4.50 given back (Cash 4.50)."_s);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT itemcode, qty FROM tbltrans2"_s),
             QStringList{u"B2|-3"_s});
}

void TestRegister::cashInAndOut_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("typed");  // amount, reason; per opening of the dialog
    QTest::addColumn<QStringList>("stored"); // tbldrawer: kind, amount, reason
    QTest::addColumn<int>("refusals");
    QTest::newRow("paid in") << u"paidInAction"_s << QStringList{u"20"_s, u"change from bank"_s}
                             << QStringList{u"paidin|20.00|change from bank"_s} << 0;
    QTest::newRow("paid out") << u"paidOutAction"_s << QStringList{u"4.5"_s, u"window cleaner"_s}
                              << QStringList{u"paidout|4.50|window cleaner"_s} << 0;
    QTest::newRow("paid out without a reason")
        << u"paidOutAction"_s << QStringList{u"4.50"_s, QString()} << QStringList{} << 1;
    QTest::newRow("paid in of no plain amount")
        << u"paidInAction"_s << QStringList{u"1e3"_s, u"float"_s} << QStringList{} << 1;
    QTest::newRow("paid in of nothing")
        << u"paidInAction"_s << QStringList{QString(), u"float"_s} << QStringList{} << 1;
}

void TestRegister::cashInAndOut()
{
    QFETCH(QString, action);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    QFETCH(int, refusals);
    frmmain& window = openRegister();
    QString focusAfter;
    whenModalOpens([&](QDialog* dialog) {
        QTest::keyClicks(QApplication::focusWidget(), typed[0]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), typed[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog's own focus: whether the window system has made it the active window yet
        // (which a loaded machine may not have) is not the dialog's doing.
        focusAfter = dialog->focusWidget() ? dialog->focusWidget()->objectName() : u"(none)"_s;
        if (dialog->isVisible())
            dialog->reject();
    });
    window.findChild<QAction*>(action)->trigger();
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT kind, amount, reason FROM tbldrawer"_s), stored);
    QCOMPARE(m_fixture->messages().messages().size(), refusals);
    if (refusals > 0) {
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
        // The box to mend has the focus.
        QCOMPARE(focusAfter, typed[1].isEmpty() ? u"reasonBox"_s : u"amountBox"_s);
    }

    // Not while a sale is open.
    newTransaction(window);
    for (const QString& name :
         {u"paidInAction"_s, u"paidOutAction"_s, u"noSaleAction"_s, u"refundAction"_s})
        QVERIFY2(!window.findChild<QAction*>(name)->isEnabled(), qPrintable(name));
}

void TestRegister::parkAndRecallByKeys_data()
{
    // Whether another till recalls the parked sale while the list is open here.
    QTest::addColumn<bool>("takenMeanwhile");
    QTest::newRow("recalled here") << false;
    QTest::newRow("recalled at another till first") << true;
}

// F9 puts the open sale aside and the next customer pays; F10 lists the parked sales, Enter
// recalls the one picked, and it is open here as it was parked, to be corrected and paid.
void TestRegister::parkAndRecallByKeys()
{
    QFETCH(bool, takenMeanwhile);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"2"_s);
    ringUp(window, u"B2"_s, u"1"_s);
    const QStringList lines = saleLines(window);
    QCOMPARE(runningTotal(window), u"26.50"_s);
    m_fixture->messages().clear();
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_F9);
    QCOMPARE(m_fixture->messages().only(),
             u"Sale 1 is parked. Sale > Recall... (F10) opens it again."_s);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid FROM tblparked"_s), QStringList{u"1"_s});
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|NULL|NULL|NULL"_s});
    QCOMPARE(storedLines(m_fixture->store()).size(), 2);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(saleLines(window), QStringList{});
    QCOMPARE(runningTotal(window), u"0.00"_s);
    QVERIFY(!window.findChild<QAction*>(u"parkAction"_s)->isEnabled());
    QVERIFY(window.findChild<QAction*>(u"recallAction"_s)->isEnabled());
    QTRY_COMPARE(focused(), u"cmdnew"_s);

    // The next customer pays.
    newTransaction(window);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
    QVERIFY(!window.findChild<QAction*>(u"recallAction"_s)->isEnabled());
    ringUp(window, u"B2"_s, u"1"_s);
    pay(window, u"5"_s);
    QCOMPARE(storedTransactions(m_fixture->store()),
             (QStringList{u"1|NULL|NULL|NULL"_s, u"2|5.00|3.50|1.50"_s}));

    QStringList listed;
    QString refusal;
    whenModalOpens([&](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(u"parkedList"_s);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            listed << u"%1|%2|%3"_s.arg(item->text(0), item->text(2), item->text(3));
        }
        if (takenMeanwhile)
            QVERIFY(window.saleRegister().recallSale(u"1"_s));
        m_fixture->messages().clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        if (dialog->isVisible()) {
            refusal = m_fixture->messages().only();
            // The list read again holds nothing to recall.
            QCOMPARE(list->topLevelItemCount(), 0);
            dialog->reject();
        }
    });
    QTest::keyClick(window.focusWidget(), Qt::Key_F10);
    QCOMPARE(listed, QStringList{u"1|2|26.50"_s});
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid FROM tblparked"_s), QStringList{});
    if (takenMeanwhile) {
        QCOMPARE(refusal, u"Sale 1 was recalled at another till."_s);
        QCOMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
        QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
        return;
    }
    // As it was parked, open here: its lines, its total, the next line and the payment.
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"1"_s);
    QCOMPARE(saleLines(window), lines);
    QCOMPARE(runningTotal(window), u"26.50"_s);
    QTRY_COMPARE(focused(), u"txtitemcode"_s);
    ringUp(window, u"B2"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"28.00"_s);
    m_fixture->messages().clear();
    pay(window, u"30"_s);
    QCOMPARE(m_fixture->messages().only(), u"Transaction Successfull!"_s);
    QCOMPARE(storedTransactions(m_fixture->store()),
             (QStringList{u"1|30.00|2.00|28.00"_s, u"2|5.00|3.50|1.50"_s}));

    // Nothing parked now; and a sale without lines is no basket to park.
    m_fixture->messages().clear();
    QTest::keyClick(window.focusWidget(), Qt::Key_F10);
    QCOMPARE(m_fixture->messages().only(), u"No sale is parked."_s);
    newTransaction(window);
    m_fixture->messages().clear();
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_F9);
    QCOMPARE(m_fixture->messages().only(), u"Sale 3 has no lines: there is nothing to park."_s);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT transid FROM tblparked"_s), QStringList{});
}

// Creates a full QApplication, which the real widgets, the focus and the clipboard need, and then
// runs the private slots of the class as tests.
QTEST_MAIN(TestRegister)
#include "test_register.moc"
