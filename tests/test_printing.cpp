// The receipts of the real register window on real printers' links: a listener on 127.0.0.1 for
// a network receipt printer, a pair of pseudo-terminals for a serial one, a file for a printer
// device, PDF files read back with pdftotext. What each printer received is decoded as a printer
// would; the store and the messages are checked beside it. Printers that refuse, stay silent,
// drop the line or run out of paper never cost the sale.

#include "printers/targets.h"
#include "receipts/receiptlayout.h"
#include "register/frmmain.h"
#include "register/paidreceipts.h"
#include "register/refunddialog.h"
#include "register/registerwindow.h"
#include "store/connection.h"
#include "support/localzone.h"
#include "support/messagerecorder.h"
#include "support/printerstandins.h"
#include "support/printserver.h"
#include "support/registerdriver.h"
#include "support/storefiles.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/conversions.h"
#include "values/settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime firstPayment(QDate(2026, 3, 14), QTime(9, 26, 53));

// Waits long enough for a printer thread under the sanitizers on a busy machine.
constexpr int patience = 20000;

QString when(const QDateTime& moment)
{
    return conversions::dateText(moment.date()) + u' ' + conversions::timeText(moment.time());
}

// What another cashier's shell file holds, for the cases where the register is pointed at it.
const QByteArray heldInBashrc = "alias ls='ls --color'\n";

// The message for a paid sale whose receipt did not print.
QString notPrinted(const QString& sale, const QString& reason)
{
    return u"The receipt of sale %1 was not printed: %2.\n\nThe sale is saved. Sale > Reprint "
           "last receipt (Ctrl+P) prints its receipt once the printer is ready."_s.arg(sale,
                                                                                       reason);
}

// The lines of a receipt as the layout gives them, the way a printer prints them.
QStringList printedLines(const printing::Receipt& receipt, int columns = 48)
{
    QStringList lines;
    for (const printing::LayoutLine& line : printing::layoutReceipt(receipt, columns))
        lines << line.text;
    return lines;
}

// The receipt of the first sale every test rings up: two apples, paid with 30.
printing::Receipt firstSale()
{
    printing::Receipt receipt;
    receipt.header = {u"KEL System"_s, u"Access and Orvik"_s};
    receipt.footer = {u"Thank you"_s};
    receipt.saleNumber = u"1"_s;
    receipt.date = conversions::dateText(firstPayment.date());
    receipt.time = conversions::timeText(firstPayment.time());
    receipt.lines = {{u"2"_s, u"Apple"_s, u"12.50"_s, u"25"_s}};
    receipt.total = u"25.00"_s;
    receipt.paid = u"30.00"_s;
    receipt.change = u"5.00"_s;
    return receipt;
}

// The cashier's hands and the barcode scanner: each key goes to the window that has the focus,
// one key each time the register's event loop runs, as keys come from the window system. A box
// that comes up meanwhile takes the keys that follow it, and an Enter among them closes it.
class Keyboard : public QObject
{
public:
    Keyboard()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &Keyboard::next);
    }

    // Types the keys ("\r" for Enter) after those given before, once `ready` holds.
    void type(const QString& keys, std::function<bool()> ready = nullptr)
    {
        m_queue.append({keys, std::move(ready)});
        m_timer.start();
    }
    bool done() const { return m_queue.isEmpty(); }

private:
    void next()
    {
        if (m_queue.isEmpty()) {
            m_timer.stop();
            return;
        }
        auto& [keys, ready] = m_queue.first();
        if (ready && !ready())
            return;
        ready = nullptr;
        const QChar key = keys.front();
        keys.remove(0, 1);
        if (keys.isEmpty())
            m_queue.removeFirst();
        if (QWindow* window = QGuiApplication::focusWindow()) {
            if (key == u'\r')
                QTest::keyClick(window, Qt::Key_Return);
            else
                QTest::keyClick(window, key.toLatin1());
        }
    }

    QTimer m_timer;
    QList<std::pair<QString, std::function<bool()>>> m_queue;
};

// The lines a report of the takings prints: the shop's header, the title, when it was printed, and
// between two rules the lines the window shows below its title, each with its blanks run
// together, as PrinterStandIn::lines() gives them.
QStringList reportOnPaper(const QString& shown, const QString& printed, int columns = 48)
{
    QStringList window = shown.split(u'\n');
    QStringList lines{u"KEL System"_s,    u"Access and Orvik"_s,   QString(),
                      window.takeFirst(), u"Printed "_s + printed, QString(columns, u'-')};
    for (const QString& line : std::as_const(window))
        lines << line.simplified();
    lines << QString(columns, u'-');
    return lines;
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // A network receipt printer
    void receiptOnANetworkPrinter_data();
    void receiptOnANetworkPrinter();
    void copiesAreCutOneByOne();
    void receiptAsAPicture_data();
    void receiptAsAPicture();
    void failingPrinterCostsTheSaleNothing_data();
    void failingPrinterCostsTheSaleNothing();
    void printerThatNeverAnswersGetsTheReceipt_data();
    void printerThatNeverAnswersGetsTheReceipt();
    void narrowerPrinter_data();
    void narrowerPrinter();
    void failureWaitsForTheSaleBeingRungUp();
    void failureWaitsForADialogToClose();

    // Reprint last receipt
    void reprintTheLastPaidSale();
    void reprintAfterARestart_data();
    void reprintAfterARestart();
    void reprintASaleFromBeforeTimesWereKept();
    void nothingToReprint_data();
    void nothingToReprint();
    void reprintPrintsTheOriginalAfterAFailedPrint();
    void openDrawerByHand_data();
    void openDrawerByHand();
    void drawerOpensForCashNotCard_data();
    void drawerOpensForCashNotCard();
    void slipOfCashPaidInOrOut_data();
    void slipOfCashPaidInOrOut();

    // The other printers
    void receiptOnASerialPrinter();
    void printerDeviceThatRefusesTheWrite();
    void printerDeviceThatTakesNothingMore();
    void printerDeviceNotThere();
    void deviceThatIsNoPrinter_data();
    void deviceThatIsNoPrinter();
    void receiptAsPdf_data();
    void receiptAsPdf();
    void pdfFolderNotThere();
    void systemQueueRefuses_data();
    void systemQueueRefuses();
    void receiptOnARawQueue();
    void pdfNeverWritesThroughALink();
    void unusableSettingsAtPrintTime_data();
    void unusableSettingsAtPrintTime();

    // The X and Z reports
    void xReportOnANetworkPrinter();
    void reportWithoutAPrinterHasNoPrint();
    void zReportAsPdf();
    void reportOnAFailingPrinter();
    void reportOnAPrinterThatNeverAnswers();

private:
    QString settingsPath() const { return m_fixture->store().folder() + u"/kel.ini"_s; }
    // Writes kel.ini: the defaults with the printer and the keys given.
    void writeSettings(const QString& printer,
                       const std::function<void(Settings::Texts&)>& more = nullptr);
    // The register over the store, shown and active, with its settings read from kel.ini.
    frmmain& openRegister();
    // New Transaction, the items, the amount paid, Compute; gives the sale's number.
    QString sell(const QList<std::pair<QString, QString>>& items, const QString& paid);
    // Waits until the register is done with `count` receipts in all.
    bool receiptsDone(int count);
    QString paidRecord(const QString& transid);

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<QSignalSpy> m_done;
};

void TestPrinting::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->setNow(firstPayment);
    StoreFixture& store = m_fixture->store();
    QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, 12.5));
    QVERIFY(store.addItem(u"B2"_s, u"Bread"_s, u"1.50"_s));
    QVERIFY(store.addItem(u"C3"_s, u"Crème brûlée"_s, u"3.20"_s));
    QVERIFY(store.addItem(u"T4"_s, u"緑茶 Sencha"_s, u"4.00"_s));
}

void TestPrinting::cleanup()
{
    m_done.reset();
    m_fixture->close();
    m_fixture.reset();
    PaidReceipts::setTimeoutForTesting(0);
}

void TestPrinting::writeSettings(const QString& printer,
                                 const std::function<void(Settings::Texts&)>& more)
{
    Settings::Texts texts = Settings::defaults();
    texts.printer = printer;
    if (more)
        more(texts);
    QCOMPARE(Settings::write(settingsPath(), texts).message(), QString());
}

frmmain& TestPrinting::openRegister()
{
    m_done.reset();
    frmmain& form = m_fixture->openRegisterWindow(settingsPath()).form();
    m_done = std::make_unique<QSignalSpy>(&form.receipts(), &PaidReceipts::receiptDone);
    return form;
}

QString TestPrinting::sell(const QList<std::pair<QString, QString>>& items, const QString& paid)
{
    frmmain& form = m_fixture->form();
    newTransaction(form);
    for (const auto& [code, quantity] : items)
        ringUp(form, code, quantity);
    // Into the box as the cashier does, so that it is formatted when Compute takes the focus.
    QLineEdit* txtpaid = box(form, u"txtpaid"_s);
    QTest::mouseClick(txtpaid, Qt::LeftButton);
    QTest::keyClicks(txtpaid, paid);
    QTest::mouseClick(button(form, u"cmdcompute"_s), Qt::LeftButton);
    return box(form, u"txttransid"_s)->text();
}

bool TestPrinting::receiptsDone(int count)
{
    return QTest::qWaitFor([&] { return m_done->count() >= count; }, patience) &&
           m_done->count() == count;
}

QString TestPrinting::paidRecord(const QString& transid)
{
    const QList<QVariantList> rows = m_fixture->store().rows(
        u"SELECT paid, Change, totalamount FROM tbltrans WHERE transid = ?"_s, {transid});
    if (rows.size() != 1)
        return u"%1 records"_s.arg(rows.size());
    QStringList texts;
    for (const QVariant& value : rows.first())
        texts << value.toString();
    return texts.join(u'|');
}

// --- A network receipt printer ---

void TestPrinting::receiptOnANetworkPrinter_data()
{
    QTest::addColumn<QString>("kick");
    QTest::addColumn<QString>("pulse");
    QTest::newRow("no drawer") << u"none"_s << QString();
    QTest::newRow("drawer on pin 2") << u"pin2"_s << u"ESC p 0 25 250"_s;
    QTest::newRow("drawer on pin 5") << u"pin5"_s << u"ESC p 1 25 250"_s;
}

void TestPrinting::receiptOnANetworkPrinter()
{
    QFETCH(QString, kick);
    QFETCH(QString, pulse);
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [&](Settings::Texts& texts) { texts.kick = kick; });
    frmmain& form = openRegister();

    QString changeWhileOpen;
    m_fixture->messages().whileOpen([&](const MessageRecorder::Message&) {
        changeWhileOpen = box(form, u"txtchange"_s)->text();
    });
    QCOMPARE(sell({{u"A1"_s, u"2"_s}}, u"30"_s), u"1"_s);
    QCOMPARE(changeWhileOpen, u"5.00"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);

    // The receipt is the register's: the same texts and figures, the sale line as the list shows
    // it, every amount in the amount format.
    const Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, printedLines(firstSale()));
    QVERIFY(receiptTexts(form).contains(u"2|Apple|12.50|25"_s));
    QVERIFY(printer.lines().contains(u"2 Apple 12.50 25.00"_s));
    QVERIFY(printer.lines().contains(u"Change 5.00"_s));
    QVERIFY(printer.lines().contains(u"Sale 1 "_s + when(firstPayment)));

    // Asked whether it is ready, then the receipt in one cut, the pulse after it, asked again.
    QCOMPARE(printer.connections(), 1);
    QCOMPARE(decoded.commands.first(), u"DLE EOT 1"_s);
    QCOMPARE(decoded.commands.last(), u"DLE EOT 1"_s);
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(printer.drawerPulses(), pulse.isEmpty() ? 0 : 1);
    const qsizetype cut = decoded.commands.indexOf(u"GS V 66 0"_s);
    if (!pulse.isEmpty())
        QCOMPARE(decoded.commands.at(cut + 1), pulse);

    // The next sale goes the same way: one more cut, one more pulse.
    m_fixture->setNow(m_fixture->now().addSecs(90));
    QCOMPARE(sell({{u"B2"_s, u"1"_s}}, u"2"_s), u"2"_s);
    QVERIFY(receiptsDone(2));
    QCOMPARE(printer.connections(), 2);
    QCOMPARE(printer.cuts(), 2);
    QCOMPARE(printer.drawerPulses(), pulse.isEmpty() ? 0 : 2);
    QVERIFY(printer.lines().contains(u"Sale 2 "_s + when(m_fixture->now())));
}

void TestPrinting::copiesAreCutOneByOne()
{
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [](Settings::Texts& texts) {
        texts.copies = u"2"_s;
        texts.kick = u"pin2"_s;
    });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));

    // Two whole receipts, each cut, and the drawer opens once, after the last.
    const Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, printedLines(firstSale()) + printedLines(firstSale()));
    QCOMPARE(printer.cuts(), 2);
    QCOMPARE(printer.drawerPulses(), 1);
    QCOMPARE(decoded.commands.indexOf(QRegularExpression(u"ESC p .*"_s)),
             decoded.commands.lastIndexOf(u"GS V 66 0"_s) + 1);
}

// clang-format off
void TestPrinting::receiptAsAPicture_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("replaced");
    QTest::newRow("text, every character in the code page") << u"no"_s << u"C3"_s << false << 0;
    QTest::newRow("text, an ideograph printed as ?") << u"no"_s << u"T4"_s << false << 2;
    QTest::newRow("always a picture") << u"yes"_s << u"C3"_s << true << 0;
    QTest::newRow("a picture when the code page lacks a character") << u"auto"_s << u"T4"_s << true << 0;
    QTest::newRow("text when the code page has them all") << u"auto"_s << u"C3"_s << false << 0;
}
// clang-format on

void TestPrinting::receiptAsAPicture()
{
    QFETCH(QString, image);
    QFETCH(QString, item);
    QFETCH(bool, picture);
    QFETCH(int, replaced);
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [&](Settings::Texts& texts) {
        texts.image = image;
        texts.kick = u"pin5"_s;
    });
    openRegister();
    sell({{item, u"1"_s}}, u"10"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});

    const Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(printer.drawerPulses(), 1);
    if (picture) {
        // The receipt is one picture as wide as the paper: no text line, no code page.
        QVERIFY(decoded.lines.filter(QRegularExpression(u"\\S"_s)).isEmpty());
        QVERIFY(decoded.commands.filter(u"ESC t"_s).isEmpty());
        QVERIFY(!decoded.rasterRows.isEmpty());
        QCOMPARE(decoded.rasterRows.first().size(), 576 / 8);
        return;
    }
    QVERIFY(decoded.rasterRows.isEmpty());
    const QStringList saleLine = printer.lines().filter(QRegularExpression(u"^1 "_s));
    QCOMPARE(saleLine.size(), 1);
    QCOMPARE(saleLine.first().count(u'?'), replaced);
    QVERIFY(saleLine.first().contains(item == u"C3" ? u"Crème brûlée"_s : u"?? Sencha"_s));
}

// clang-format off
void TestPrinting::failingPrinterCostsTheSaleNothing_data()
{
    QTest::addColumn<int>("behaviour"); // -1: nothing listens; -2: a listener whose backlog is full
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("cuts"); // of the receipts that went through whole
    QTest::newRow("refuses the connection")
        << -1 << u"refused the connection; it may be switched off, or busy with another register"_s << 0;
    QTest::newRow("neither takes nor refuses the connection")
        << -2 << u"did not answer within 0.5 seconds; it may be switched off or off the network"_s << 0;
    QTest::newRow("answers with bytes that are no status")
        << int(PrinterStandIn::Behaviour::Babbles)
        << u"answered the status request with bytes that are no printer status (48 54 54 50 2F 31 2E 31 ...): it is no ESC/POS receipt printer, or not set to ESC/POS; the receipt was not sent"_s << 0;
    QTest::newRow("answers with bytes that are no status after the receipt")
        << int(PrinterStandIn::Behaviour::BabblesAfter)
        << u"took the receipt but answered the status request after it with bytes that are no printer status (48 54 54 50 2F 31 2E 31 ...), so the register cannot tell whether it printed"_s << 1;
    QTest::newRow("drops the connection mid-receipt")
        << int(PrinterStandIn::Behaviour::DropsMidReceipt)
        << u"dropped the connection in the middle of the receipt; the receipt may be cut short"_s << 0;
    QTest::newRow("out of paper")
        << int(PrinterStandIn::Behaviour::OutOfPaper) << u"is out of paper"_s << 0;
    QTest::newRow("runs out of paper during the receipt")
        << int(PrinterStandIn::Behaviour::RunsOutOfPaper)
        << u"is out of paper (it stopped during the receipt)"_s << 0;
}
// clang-format on

void TestPrinting::failingPrinterCostsTheSaleNothing()
{
    QFETCH(int, behaviour);
    QFETCH(QString, reason);
    QFETCH(int, cuts);
    PaidReceipts::setTimeoutForTesting(500);
    std::unique_ptr<NetworkPrinterStandIn> printer;
    std::optional<FullListener> full;
    QString setting;
    if (behaviour < 0) {
        const quint16 port =
            behaviour == -1 ? NetworkPrinterStandIn::closedPort() : full.emplace().port();
        QVERIFY(port > 0);
        setting = u"escpos:tcp://127.0.0.1:%1"_s.arg(port);
    } else {
        printer = std::make_unique<NetworkPrinterStandIn>(PrinterStandIn::Behaviour(behaviour));
        setting = printer->setting();
    }
    writeSettings(setting, [](Settings::Texts& texts) { texts.kick = u"pin2"_s; });
    frmmain& form = openRegister();
    const QString name = u"the receipt printer at "_s + setting.mid(13);

    // The change is shown and the sale closed while the printer has not yet been heard from.
    bool doneWhileOpen = true;
    QString changeWhileOpen;
    m_fixture->messages().whileOpen([&](const MessageRecorder::Message&) {
        doneWhileOpen = m_done->count() > 0;
        changeWhileOpen = box(form, u"txtchange"_s)->text();
    });
    QCOMPARE(sell({{u"A1"_s, u"2"_s}}, u"30"_s), u"1"_s);
    QVERIFY(!doneWhileOpen);
    QCOMPARE(changeWhileOpen, u"5.00"_s);
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);

    // One message, with the reason.
    QVERIFY(receiptsDone(1));
    QCOMPARE(
        m_fixture->messages().texts(),
        (QStringList{u"Transaction Successfull!"_s, notPrinted(u"1"_s, name + u' ' + reason)}));
    QCOMPARE(m_fixture->messages().messages().last().icon, MessageBox::Icon::Critical);
    // No receipt went through whole, and the drawer stayed shut; or one did, and nothing can
    // tell whether it printed.
    if (printer) {
        QCOMPARE(printer->cuts(), cuts);
        QCOMPARE(printer->drawerPulses(), cuts);
    }

    // The register carries on: the next sale is rung up, paid and saved, and its receipt meets
    // the same printer.
    m_fixture->messages().clear();
    QCOMPARE(sell({{u"B2"_s, u"3"_s}}, u"5"_s), u"2"_s);
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(box(form, u"txtchange"_s)->text(), u"0.50"_s);
    QCOMPARE(paidRecord(u"2"_s), u"5.00|0.50|4.50"_s);
    QVERIFY(receiptsDone(2));
    QCOMPARE(
        m_fixture->messages().texts(),
        (QStringList{u"Transaction Successfull!"_s, notPrinted(u"2"_s, name + u' ' + reason)}));
}

void TestPrinting::printerThatNeverAnswersGetsTheReceipt_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("status");
    QTest::newRow("network, asked") << false << u"yes"_s;
    QTest::newRow("network, not asked") << false << u"no"_s;
    QTest::newRow("serial, asked") << true << u"yes"_s;
    QTest::newRow("serial, not asked") << true << u"no"_s;
}

void TestPrinting::printerThatNeverAnswersGetsTheReceipt()
{
    // A printer on a one-way interface, or a print server that passes nothing back: it takes
    // everything and never answers a status request.
    QFETCH(bool, serial);
    QFETCH(QString, status);
    PaidReceipts::setTimeoutForTesting(500);
    NetworkPrinterStandIn network(PrinterStandIn::Behaviour::Silent);
    SerialPrinterStandIn line(PrinterStandIn::Behaviour::Silent);
    if (serial)
        QVERIFY(line.start());
    PrinterStandIn& printer = serial ? static_cast<PrinterStandIn&>(line) : network;
    writeSettings(serial ? line.setting() : network.setting(), [&](Settings::Texts& texts) {
        texts.kick = u"pin2"_s;
        texts.status = status;
    });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());

    // The receipt went all the same, whole, with the drawer pulse.
    QTRY_COMPARE(printer.cuts(), 1);
    QTRY_COMPARE(printer.drawerPulses(), 1);
    Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, printedLines(firstSale()));
    // Asked once, and not again after a question that went unanswered; not at all when the
    // settings say the printer never answers.
    QCOMPARE(decoded.commands.filter(u"DLE EOT"_s).size(), status == u"yes" ? 1 : 0);

    // Said once, as information: whether it printed cannot be told.
    const QString notice =
        u"The receipt of sale 1 was sent, but the printer does not answer status requests, so "
        "the register cannot tell whether it printed. Look at the printer: if it printed, it "
        "prints the receipts to come. To send them at once, without waiting for an answer, set "
        "Printer status to \"Send without asking\" in Sale > Settings..."_s;
    const QStringList told = status == u"yes" ? QStringList{u"Transaction Successfull!"_s, notice}
                                              : QStringList{u"Transaction Successfull!"_s};
    QTRY_COMPARE(m_fixture->messages().texts(), told);
    if (status == u"yes")
        QCOMPARE(m_fixture->messages().messages().last().icon, MessageBox::Icon::Information);

    // The next receipt goes the same way, without another word.
    m_fixture->messages().clear();
    sell({{u"B2"_s, u"1"_s}}, u"2"_s);
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());
    QTRY_COMPARE(printer.cuts(), 2);
    QCOMPARE(printer.drawerPulses(), 2);
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});
}

void TestPrinting::narrowerPrinter_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("dots");
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("lineWidth");    // the rules' width, in characters
    QTest::addColumn<int>("pictureBytes"); // a raster row's bytes
    QTest::newRow("the paper's own, text") << u"auto"_s << u"auto"_s << u"no"_s << 48 << 0;
    QTest::newRow("the paper's own, picture") << u"auto"_s << u"auto"_s << u"yes"_s << 0 << 576 / 8;
    QTest::newRow("42 characters, text") << u"42"_s << u"512"_s << u"no"_s << 42 << 0;
    QTest::newRow("42 characters, picture") << u"42"_s << u"512"_s << u"yes"_s << 0 << 512 / 8;
}

void TestPrinting::narrowerPrinter()
{
    QFETCH(QString, columns);
    QFETCH(QString, dots);
    QFETCH(QString, image);
    QFETCH(int, lineWidth);
    QFETCH(int, pictureBytes);
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [&](Settings::Texts& texts) {
        texts.columns = columns;
        texts.dots = dots;
        texts.image = image;
    });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    const Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    if (pictureBytes > 0) {
        QVERIFY(!decoded.rasterRows.isEmpty());
        for (const QByteArray& row : decoded.rasterRows)
            QCOMPARE(row.size(), pictureBytes);
        return;
    }
    // Laid out for the printer's line: its rules as wide, no line wider, the figures at the end.
    QCOMPARE(decoded.lines, printedLines(firstSale(), lineWidth));
    QVERIFY(decoded.lines.contains(QString(lineWidth, u'-')));
    for (const QString& line : decoded.lines)
        QVERIFY2(line.size() <= lineWidth, qPrintable(line));
    QVERIFY(decoded.lines.contains(u"Change"_s + QString(lineWidth - 10, u' ') + u"5.00"_s));
}

void TestPrinting::failureWaitsForTheSaleBeingRungUp()
{
    PaidReceipts::setTimeoutForTesting(patience);
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::Silent);
    writeSettings(printer.setting());
    frmmain& form = openRegister();
    // Boxes as the cashier meets them once the first sale is paid: modal, with the focus, closed
    // by Enter (and, should no key come, after a while, so that a fault fails the test instead of
    // holding it up).
    QStringList shown;
    QList<frmmain::ControlState> states;
    bool realBoxes = false;
    MessageBox::setPresenter([&](QWidget* parent, MessageBox::Icon, const QString& text) {
        shown << text;
        states << form.controlState();
        if (!realBoxes)
            return;
        QMessageBox box(QMessageBox::Critical, u"kel"_s, text, QMessageBox::Ok, parent);
        QTimer::singleShot(patience, &box, &QMessageBox::reject);
        box.exec();
    });
    const auto presenterBack = qScopeGuard([] { MessageBox::setPresenter(nullptr); });

    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    // The printer has taken the connection and the first question, and says nothing.
    QTRY_VERIFY_WITH_TIMEOUT(printer.received().contains(QByteArray("\x10\x04\x01", 3)), patience);

    // The next customer's sale is being rung up, by scanner and keys, when the printer goes off.
    realBoxes = true;
    newTransaction(form);
    QCOMPARE(QGuiApplication::focusWindow(), m_fixture->window().windowHandle());
    Keyboard keys;
    keys.type(u"B2\r3\rA"_s);
    QTRY_VERIFY(keys.done());
    printer.hangUp();
    // The rest comes once the register has heard from the printer: a box, if one came up, takes
    // it.
    keys.type(u"1\r1\rC3\r2\r"_s,
              [&] { return m_done->count() > 0 || QApplication::activeModalWidget(); });
    QTRY_VERIFY_WITH_TIMEOUT(keys.done(), patience);

    // Every key reached the box it was typed into: three lines posted as typed, nothing shown.
    QCOMPARE(m_done->count(), 1);
    const QString reason = u"the receipt printer at "_s + printer.setting().mid(13) +
                           u" dropped the connection before the receipt"_s;
    QCOMPARE(m_done->first().first().toString(), reason);
    QCOMPARE(receiptTexts(form).mid(receiptHeaderRows),
             (QStringList{u"3|Bread|1.50|4.5"_s, u"1|Apple|12.50|12.5"_s,
                          u"2|Crème brûlée|3.20|6.4"_s}));
    QCOMPARE(shown, QStringList{u"Transaction Successfull!"_s});
    QCOMPARE(QApplication::focusWidget(), box(form, u"txtitemcode"_s));

    // Once the sale is paid, the message comes, after the register's own, and says what Reprint
    // last receipt would print now.
    realBoxes = false;
    printer.setBehaviour(PrinterStandIn::Behaviour::Prints);
    QTest::mouseClick(box(form, u"txtpaid"_s), Qt::LeftButton);
    QTest::keyClicks(box(form, u"txtpaid"_s), u"30"_s);
    QTest::mouseClick(button(form, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(box(form, u"txtchange"_s)->text(), u"6.60"_s);
    QTRY_COMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1), u"Transaction Successfull!"_s);
    QCOMPARE(shown.at(2),
             u"The receipt of sale 1 was not printed: %1.\n\nThe sale is saved. Sale 2 has been "
             "paid since, so Sale > Reprint last receipt (Ctrl+P) prints the receipt of sale 2, "
             "not of this one."_s.arg(reason));
    QCOMPARE(states.at(2), frmmain::ControlState::TransactionClosed);
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(paidRecord(u"2"_s), u"30.00|6.60|23.40"_s);
}

void TestPrinting::failureWaitsForADialogToClose()
{
    PaidReceipts::setTimeoutForTesting(patience);
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::Silent);
    writeSettings(printer.setting());
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QTRY_VERIFY_WITH_TIMEOUT(printer.received().contains(QByteArray("\x10\x04\x01", 3)), patience);
    m_fixture->messages().clear();

    // The cashier is adding an item to the catalogue when the printer goes off: nothing comes up
    // over the dialog.
    int shownMeanwhile = -1;
    whenModalOpens([&](QDialog* dialog) {
        printer.hangUp();
        if (QTest::qWaitFor([&] { return m_done->count() > 0; }, patience))
            shownMeanwhile = int(m_fixture->messages().messages().size());
        dialog->reject();
    });
    QTest::mouseClick(button(form, u"cmdaddnew"_s), Qt::LeftButton);
    QCOMPARE(shownMeanwhile, 0);
    // Once it is closed, the message comes.
    QTRY_COMPARE(m_fixture->messages().messages().size(), 1);
    QCOMPARE(m_fixture->messages().messages().first().text,
             notPrinted(u"1"_s, u"the receipt printer at "_s + printer.setting().mid(13) +
                                    u" dropped the connection before the receipt"_s));
}

// --- Reprint last receipt ---

void TestPrinting::reprintTheLastPaidSale()
{
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [](Settings::Texts& texts) { texts.kick = u"pin2"_s; });
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    m_fixture->setNow(m_fixture->now().addSecs(300));
    const QDateTime secondPayment = m_fixture->now();
    sell({{u"B2"_s, u"2"_s}, {u"C3"_s, u"1"_s}}, u"10"_s);
    QVERIFY(receiptsDone(2));
    // A sale still open is not paid: the last paid one is the one before it.
    newTransaction(form);
    ringUp(form, u"A1"_s, u"1"_s);
    m_fixture->setNow(m_fixture->now().addSecs(60));
    m_fixture->messages().clear();

    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(3));
    QCOMPARE(m_done->last().first().toString(), QString());
    QVERIFY(m_fixture->messages().messages().isEmpty());

    // The copy of sale 2, marked, with the time it was paid at this register, and no pulse.
    QCOMPARE(printer.connections(), 3);
    printing::Receipt copy = firstSale();
    copy.copy = true;
    copy.saleNumber = u"2"_s;
    copy.date = conversions::dateText(secondPayment.date());
    copy.time = conversions::timeText(secondPayment.time());
    copy.lines = {{u"2"_s, u"Bread"_s, u"1.50"_s, u"3"_s},
                  {u"1"_s, u"Crème brûlée"_s, u"3.20"_s, u"3.2"_s}};
    copy.total = u"6.20"_s;
    copy.paid = u"10.00"_s;
    copy.change = u"3.80"_s;
    const Decoded copyStream = decode(printer.connectionsReceived().at(2));
    QCOMPARE(copyStream.lines, printedLines(copy));
    QCOMPARE(copyStream.lines.first().trimmed(), u"COPY"_s);
    // The store's figures ("3", "3.2", "3.8") in the amount format, as on the first receipt.
    QStringList copyLines;
    for (const QString& line : copyStream.lines)
        copyLines << line.simplified();
    QVERIFY(copyLines.contains(u"2 Bread 1.50 3.00"_s));
    QVERIFY(copyLines.contains(u"1 Crème brûlée 3.20 3.20"_s));
    QVERIFY(copyLines.contains(u"Change 3.80"_s));
    QCOMPARE(copyStream.commands.count(u"GS V 66 0"_s), 1);
    QCOMPARE(printer.cuts(), 3);
    QCOMPARE(printer.drawerPulses(), 2);

    // The menu's command does the same, and the open sale is left as it was.
    m_fixture->window().findChild<QAction*>(u"reprintAction"_s)->trigger();
    QVERIFY(receiptsDone(4));
    QCOMPARE(decode(printer.connectionsReceived().at(3)).lines, printedLines(copy));
    QCOMPARE(printer.drawerPulses(), 2);
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(receiptTexts(form).size(), receiptHeaderRows + 1);
}

void TestPrinting::reprintAfterARestart_data()
{
    // The store keeps the time of payment in UTC; paper shows the shop's clock.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("a shop on UTC") << QByteArray("UTC");
    QTest::newRow("a shop 13 hours ahead of UTC") << QByteArray("Pacific/Auckland");
    QTest::newRow("a shop 5 hours behind UTC") << QByteArray("America/New_York");
}

void TestPrinting::reprintAfterARestart()
{
    QFETCH(QByteArray, zone);
    const LocalZone shopClock(zone);
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [](Settings::Texts& texts) { texts.kick = u"pin5"_s; });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));

    // The register is closed and started again on the same store, on a connection of its own,
    // a day later.
    m_fixture->close();
    StoreConnection::release();
    QVERIFY(m_fixture->store().open());
    m_fixture->setNow(m_fixture->now().addDays(1));
    openRegister();
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(1));
    QVERIFY(m_fixture->messages().texts() == QStringList{u"Transaction Successfull!"_s});

    // Read back from the store: its lines, total, paid and change, and the time it was paid,
    // where the first receipt had it; only the mark tells the copy apart.
    printing::Receipt copy = firstSale();
    copy.copy = true;
    const Decoded firstStream = decode(printer.connectionsReceived().at(0));
    const Decoded copyStream = decode(printer.connectionsReceived().at(1));
    QCOMPARE(copyStream.lines, printedLines(copy));
    QCOMPARE(copyStream.lines.mid(1, copyStream.lines.size() - 2), firstStream.lines);
    QVERIFY(printer.lines().contains(u"Sale 1 "_s + when(firstPayment)));
    QVERIFY(printer.lines().filter(when(m_fixture->now())).isEmpty());
    QCOMPARE(printer.cuts(), 2);
    QCOMPARE(printer.drawerPulses(), 1);
}

void TestPrinting::reprintASaleFromBeforeTimesWereKept()
{
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting());
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    // As a store from before the day's takings holds it: the sale with no times (session 0).
    m_fixture->close();
    QVERIFY(m_fixture->store().exec(u"DELETE FROM tbltranstime WHERE transid = ?"_s, {u"1"_s}));
    m_fixture->setNow(m_fixture->now().addDays(1));
    openRegister();
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());

    // It says so where the time belongs, and prints no time at all: neither the first
    // receipt's, which the store does not keep, nor the moment of the copy.
    printing::Receipt copy = firstSale();
    copy.copy = true;
    copy.date.clear();
    copy.time.clear();
    copy.paymentTimeUnknown = true;
    const Decoded copyStream = decode(printer.connectionsReceived().at(1));
    QCOMPARE(copyStream.lines, printedLines(copy));
    QVERIFY(printer.lines().contains(u"Sale 1 Time of payment not recorded"_s));
    QVERIFY(copyStream.lines.filter(QRegularExpression(u"\\d\\d:\\d\\d"_s)).isEmpty());
    QCOMPARE(copyStream.lines.first().trimmed(), u"COPY"_s);
    QCOMPARE(copyStream.lines.last().trimmed(), u"COPY"_s);
}

void TestPrinting::nothingToReprint_data()
{
    QTest::addColumn<bool>("printerSet");
    QTest::addColumn<bool>("salePaid");
    QTest::addColumn<QString>("message");
    QTest::newRow("no printer")
        << false << true << u"No printer is set for receipts. Choose one in Sale > Settings..."_s;
    QTest::newRow("no sale paid yet")
        << true << false << u"No sale has been paid yet: there is no receipt to print again."_s;
}

void TestPrinting::nothingToReprint()
{
    QFETCH(bool, printerSet);
    QFETCH(bool, salePaid);
    QFETCH(QString, message);
    NetworkPrinterStandIn printer;
    writeSettings(printerSet ? printer.setting() : u"none"_s);
    frmmain& form = openRegister();
    if (salePaid)
        sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    else
        newTransaction(form);
    m_fixture->messages().clear();
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Information);
    QCOMPARE(m_done->count(), 0);
    QCOMPARE(printer.connections(), 0);
}

void TestPrinting::reprintPrintsTheOriginalAfterAFailedPrint()
{
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::OutOfPaper);
    writeSettings(printer.setting(), [](Settings::Texts& texts) { texts.kick = u"pin2"_s; });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QVERIFY(!m_done->first().first().toString().isEmpty());
    QCOMPARE(printer.cuts(), 0);

    // Paper in: the customer has no receipt yet, so Reprint prints the original, with the till's
    // own figures and time, and leaves the drawer shut.
    printer.setBehaviour(PrinterStandIn::Behaviour::Prints);
    m_fixture->messages().clear();
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());
    QVERIFY(m_fixture->messages().messages().isEmpty());
    const Decoded original = decode(printer.connectionsReceived().last());
    QCOMPARE(original.lines, printedLines(firstSale()));
    QVERIFY(original.lines.filter(u"COPY"_s).isEmpty());
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(printer.drawerPulses(), 0);

    // Once the original went out, every reprint is a copy.
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(3));
    printing::Receipt copy = firstSale();
    copy.copy = true;
    QCOMPARE(decode(printer.connectionsReceived().last()).lines, printedLines(copy));
    QCOMPARE(printer.drawerPulses(), 0);
}

void TestPrinting::drawerOpensForCashNotCard_data()
{
    QTest::addColumn<QStringList>("steps"); // "F5:" card for the rest, "F6:10", "cash:30"
    QTest::addColumn<int>("pulses");
    QTest::addColumn<int>("refundPulses"); // after the whole sale is refunded
    // A sale of 25.00: two apples.
    QTest::newRow("cash alone") << QStringList{u"cash:30"_s} << 1 << 2;
    QTest::newRow("card alone") << QStringList{u"F5:"_s} << 0 << 0;
    QTest::newRow("card, then cash") << QStringList{u"F5:20"_s, u"cash:10"_s} << 1 << 2;
    QTest::newRow("voucher alone: it goes into the drawer") << QStringList{u"F6:"_s} << 1 << 2;
}

void TestPrinting::drawerOpensForCashNotCard()
{
    QFETCH(QStringList, steps);
    QFETCH(int, pulses);
    QFETCH(int, refundPulses);
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::Prints);
    writeSettings(printer.setting(), [](Settings::Texts& texts) { texts.kick = u"pin2"_s; });
    {
        QFile ini(settingsPath());
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n[tenders]\ncard=yes\nvoucher=yes\n");
    }
    frmmain& form = openRegister();
    QCOMPARE(form.tenderEntries().size(), 2);
    newTransaction(form);
    ringUp(form, u"A1"_s, u"2"_s);
    QLineEdit* paid = box(form, u"txtpaid"_s);
    for (const QString& step : std::as_const(steps)) {
        paid->setFocus();
        paid->clear();
        QTest::keyClicks(paid, step.section(u':', 1));
        if (step.startsWith(u"cash"_s))
            QTest::keyClick(paid, Qt::Key_Return);
        else
            QTest::keyClick(paid, step.startsWith(u"F5"_s) ? Qt::Key_F5 : Qt::Key_F6);
    }
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionClosed);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->last().first().toString(), QString());
    QCOMPARE(printer.drawerPulses(), pulses);
    // The receipt names each tender other than cash.
    const QStringList sold = decode(printer.connectionsReceived().last()).lines;
    for (const auto& [key, name] : {std::pair{u"F5"_s, u"Card"_s}, {u"F6"_s, u"Voucher"_s}}) {
        if (!steps.filter(key).isEmpty())
            QVERIFY2(!sold.filter(QRegularExpression(u"^ *"_s + name + u" +[0-9.]+$"_s)).isEmpty(),
                     qPrintable(sold.join(u'\n')));
    }

    // The whole sale back: by the card it was paid with (the drawer stays shut), the rest in
    // cash from the drawer.
    whenModalOpens([](QDialog* dialog) {
        auto* saleBox = dialog->findChild<QLineEdit*>(u"saleBox"_s);
        QTest::keyClicks(saleBox, u"1"_s);
        QTest::keyClick(saleBox, Qt::Key_Return);
        auto* table = dialog->findChild<QTableWidget*>(u"linesTable"_s);
        table->item(0, RefundDialog::TakeBackColumn)->setText(u"2"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"refundButton"_s), Qt::LeftButton);
    });
    m_fixture->window().findChild<QAction*>(u"refundAction"_s)->trigger();
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());
    QCOMPARE(printer.drawerPulses(), refundPulses);
    // Its receipt is headed REFUND and names the sale it takes back from.
    const QStringList refunded = decode(printer.connectionsReceived().last()).lines;
    QVERIFY2(!refunded.filter(u"REFUND"_s).isEmpty(), qPrintable(refunded.join(u'\n')));
    QVERIFY2(!refunded.filter(u"Refund of sale 1"_s).isEmpty(), qPrintable(refunded.join(u'\n')));
}

void TestPrinting::slipOfCashPaidInOrOut_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("paid in") << u"paidInAction"_s << u"PAID IN"_s;
    QTest::newRow("paid out") << u"paidOutAction"_s << u"PAID OUT"_s;
}

void TestPrinting::slipOfCashPaidInOrOut()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::Prints);
    writeSettings(printer.setting(), [](Settings::Texts& texts) { texts.kick = u"pin2"_s; });
    openRegister();
    whenModalOpens([](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(u"amountBox"_s)->setText(u"12.5"_s);
        dialog->findChild<QLineEdit*>(u"reasonBox"_s)->setText(u"float top-up"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    });
    m_fixture->window().findChild<QAction*>(action)->trigger();
    // The slip, then the drawer's pulse.
    QVERIFY(receiptsDone(2));
    QVERIFY(m_fixture->messages().messages().isEmpty());
    const QStringList slip = decode(printer.connectionsReceived().first()).lines;
    QVERIFY2(!slip.filter(title).isEmpty(), qPrintable(slip.join(u'\n')));
    QVERIFY2(!slip.filter(QRegularExpression(u"^Amount +12\\.50$"_s)).isEmpty(),
             qPrintable(slip.join(u'\n')));
    QVERIFY2(!slip.filter(QRegularExpression(u"^Reason +float top-up$"_s)).isEmpty(),
             qPrintable(slip.join(u'\n')));
    QCOMPARE(printer.drawerPulses(), 1);
}

void TestPrinting::openDrawerByHand_data()
{
    QTest::addColumn<QString>("kick");
    QTest::addColumn<QString>("pulse"); // empty: no drawer is set
    QTest::newRow("drawer on pin 2") << u"pin2"_s << u"ESC p 0 25 250"_s;
    QTest::newRow("drawer on pin 5") << u"pin5"_s << u"ESC p 1 25 250"_s;
    QTest::newRow("no drawer") << u"none"_s << QString();
}

void TestPrinting::openDrawerByHand()
{
    QFETCH(QString, kick);
    QFETCH(QString, pulse);
    // The receipt of a sale did not print, so neither did its drawer pulse; the change is due.
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::OutOfPaper);
    writeSettings(printer.setting(), [&](Settings::Texts& texts) { texts.kick = kick; });
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(printer.drawerPulses(), 0);
    m_fixture->messages().clear();

    // Sale > No sale: kept in the store before the drawer opens, its slip printed, then the
    // pulse alone.
    printer.setBehaviour(PrinterStandIn::Behaviour::Prints);
    m_fixture->window().findChild<QAction*>(u"noSaleAction"_s)->trigger();
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT kind FROM tbldrawer"_s),
             QStringList{u"nosale"_s});
    QVERIFY(receiptsDone(pulse.isEmpty() ? 2 : 3));
    const Decoded slip = decode(printer.connectionsReceived().at(1));
    QVERIFY2(slip.error.isEmpty(), qPrintable(slip.error));
    QVERIFY2(!slip.lines.filter(u"NO SALE"_s).isEmpty(), qPrintable(slip.lines.join(u'\n')));
    if (pulse.isEmpty()) {
        QCOMPARE(m_fixture->messages().only(),
                 u"The no sale is kept. No cash drawer is set: choose its pin in Sale > "
                 "Settings..., with an escpos: receipt printer."_s);
        QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Information);
        QCOMPARE(printer.connections(), 2);
        QCOMPARE(printer.drawerPulses(), 0);
        return;
    }
    // The pulse alone: nothing printed, nothing cut, the sale as it was.
    QCOMPARE(m_done->last().first().toString(), QString());
    QVERIFY(m_fixture->messages().messages().isEmpty());
    const Decoded opened = decode(printer.connectionsReceived().last());
    QVERIFY2(opened.error.isEmpty(), qPrintable(opened.error));
    QCOMPARE(opened.commands,
             (QStringList{u"DLE EOT 1"_s, u"ESC @"_s, u"FS ."_s, pulse, u"DLE EOT 1"_s}));
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(printer.drawerPulses(), 1);
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionClosed);

    // A printer that is off: the drawer stays shut, and the cashier is told; the no sale is kept
    // all the same.
    printer.setBehaviour(PrinterStandIn::Behaviour::OutOfPaper);
    m_fixture->window().findChild<QAction*>(u"noSaleAction"_s)->trigger();
    QVERIFY(receiptsDone(5));
    const QString place = printer.setting().mid(13);
    QCOMPARE(
        m_fixture->messages().texts(),
        (QStringList{
            u"The no sale slip was not printed: the receipt printer at %1 is out of paper."_s.arg(
                place),
            u"The cash drawer was not opened: the receipt printer at %1 is out of paper."_s.arg(
                place)}));
    QCOMPARE(printer.drawerPulses(), 1);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT kind FROM tbldrawer"_s),
             (QStringList{u"nosale"_s, u"nosale"_s}));
}

// --- The other printers ---

void TestPrinting::receiptOnASerialPrinter()
{
    SerialPrinterStandIn printer;
    QVERIFY(printer.start());
    writeSettings(printer.setting(), [](Settings::Texts& texts) {
        texts.baud = u"19200"_s;
        texts.kick = u"pin2"_s;
    });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});

    Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, printedLines(firstSale()));
    QCOMPARE(printer.cuts(), 1);
    QCOMPARE(printer.drawerPulses(), 1);

    // A copy over the same line: cut, and no pulse.
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());
    decoded = printer.decoded();
    QCOMPARE(decoded.lines.filter(u"COPY"_s).size(), 2);
    QCOMPARE(printer.cuts(), 2);
    QCOMPARE(printer.drawerPulses(), 1);
}

void TestPrinting::printerDeviceThatRefusesTheWrite()
{
    // A printer device file takes the receipt and answers nothing, so nothing is asked of it;
    // one that refuses the write is named with the system's reason. /dev/full is a character
    // device that refuses every write.
    writeSettings(u"escpos:/dev/full"_s, [](Settings::Texts& texts) { texts.kick = u"pin5"_s; });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(),
             u"the receipt printer /dev/full refused the receipt: "_s +
                 QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

// A printer device that stops taking data holds the write back: a pipe that nobody reads, with a
// buffer smaller than the picture of a receipt, in place of /dev/usb/lp0 (the register itself
// writes to character devices only). The write gives up after the time limit, and the next one
// goes once the device takes data again.
void TestPrinting::printerDeviceThatTakesNothingMore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray device = QFile::encodeName(folder.filePath(u"lp0"_s));
    QCOMPARE(::mkfifo(device.constData(), 0600), 0);
    const int printerEnd = ::open(device.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(printerEnd >= 0);
    const auto closePrinterEnd = qScopeGuard([printerEnd] { ::close(printerEnd); });
    const int registerEnd = ::open(device.constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(registerEnd >= 0);
    const auto closeRegisterEnd = qScopeGuard([registerEnd] { ::close(registerEnd); });
    QVERIFY(::fcntl(printerEnd, F_SETPIPE_SZ, 4096) > 0);
    const auto takeAll = [&] {
        QByteArray taken;
        char buffer[4096];
        for (ssize_t got; (got = ::read(printerEnd, buffer, sizeof buffer)) > 0;)
            taken.append(buffer, got);
        return taken;
    };

    const QByteArray picture(64 * 1024, 'x');
    QCOMPARE(printing::writeDeviceFile(registerEnd, u"the receipt printer lp0"_s, picture, 500,
                                       u"receipt"_s),
             u"the receipt printer lp0 took nothing more of the receipt for 0.5 seconds; it may "
             "be out of paper or switched off"_s);
    QVERIFY(!takeAll().isEmpty());

    const QByteArray next(2048, 'y');
    QCOMPARE(printing::writeDeviceFile(registerEnd, u"the receipt printer lp0"_s, next, 500,
                                       u"receipt"_s),
             QString());
    QCOMPARE(takeAll(), next);
}

void TestPrinting::printerDeviceNotThere()
{
    const QString device = m_fixture->store().folder() + u"/usb/lp0"_s;
    writeSettings(u"escpos:"_s + device);
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_fixture->messages().texts(),
             (QStringList{u"Transaction Successfull!"_s,
                          notPrinted(u"1"_s, u"the receipt printer %1 is not connected: there is "
                                             "no such device"_s.arg(device))}));
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);
    QVERIFY(button(form, u"cmdnew"_s)->isEnabled());
    // Nothing was made where the device should be.
    QVERIFY(!QFile::exists(device));
}

void TestPrinting::deviceThatIsNoPrinter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("clause");
    const QString notADevice =
        u", not a printer device: receipts go only to a serial port or a printer device, as in /dev/ttyUSB0 or /dev/usb/lp0"_s;
    const QString sink =
        u", which throws away whatever is written to it: no receipt would ever be printed; receipts go only to a serial port or a printer device, as in /dev/ttyUSB0 or /dev/usb/lp0"_s;
    // Another cashier's file, as kel.ini can name it.
    QTest::newRow("a regular file") << u"file"_s << u"is a regular file"_s + notADevice;
    QTest::newRow("a link to a regular file")
        << u"link to file"_s << u"is a regular file"_s + notADevice;
    QTest::newRow("a named pipe") << u"fifo"_s << u"is a named pipe"_s + notADevice;
    QTest::newRow("a folder") << u"folder"_s << u"is a folder"_s + notADevice;
    QTest::newRow("the null device") << u"/dev/null"_s << u"is the null device"_s + sink;
    QTest::newRow("a link to the null device")
        << u"link to /dev/null"_s << u"is the null device"_s + sink;
    QTest::newRow("the zero device")
        << u"/dev/zero"_s << u"is one of the system's memory devices"_s + sink;
}

void TestPrinting::deviceThatIsNoPrinter()
{
    QFETCH(QString, kind);
    QFETCH(QString, clause);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString bashrc = home.filePath(u".bashrc"_s);
    QVERIFY(writeFile(bashrc, heldInBashrc));
    const QString fifo = home.filePath(u"pipe"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader at the pipe's other end, so that a write would go through.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    const QString link = home.filePath(u"lp0"_s);
    QString device = kind;
    if (kind == u"file")
        device = bashrc;
    else if (kind == u"fifo")
        device = fifo;
    else if (kind == u"folder")
        device = home.path();
    else if (kind.startsWith(u"link to ")) {
        QVERIFY(QFile::link(kind == u"link to file" ? bashrc : kind.mid(8), link));
        device = link;
    }

    writeSettings(u"escpos:"_s + device);
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_fixture->messages().texts(),
             (QStringList{u"Transaction Successfull!"_s,
                          notPrinted(u"1"_s, u"the receipt printer "_s + device + u' ' + clause)}));
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);
    QVERIFY(button(form, u"cmdnew"_s)->isEnabled());
    // Nothing was written anywhere.
    QCOMPARE(contents(bashrc), heldInBashrc);
    char byte = 0;
    QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
}

void TestPrinting::receiptAsPdf_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("pageWidth"); // whole points, as the PDF gives it
    QTest::newRow("80 mm") << u"80"_s << 48 << 227;
    QTest::newRow("58 mm") << u"58"_s << 32 << 164;
}

void TestPrinting::receiptAsPdf()
{
    QFETCH(QString, width);
    QFETCH(int, columns);
    QFETCH(int, pageWidth);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeSettings(u"pdf:"_s + folder.path(), [&](Settings::Texts& texts) { texts.width = width; });
    openRegister();
    sell({{u"A1"_s, u"2"_s}, {u"C3"_s, u"1"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});
    const QString pdf = folder.filePath(u"receipt-1.pdf"_s);
    QVERIFY(QFile::exists(pdf));

    // Real text, in the lines of the receipt.
    printing::Receipt expected = firstSale();
    expected.lines.append({u"1"_s, u"Crème brûlée"_s, u"3.20"_s, u"3.2"_s});
    expected.total = u"28.20"_s;
    expected.change = u"1.80"_s;
    QStringList read;
    for (const QString& line : runTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\n'))
        if (!line.trimmed().isEmpty())
            read << line.simplified();
    QStringList lines;
    for (const QString& line : printedLines(expected, columns))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    QCOMPARE(read, lines);
    QVERIFY(read.contains(u"1 Crème brûlée 3.20 3.20"_s));
    QVERIFY(read.contains(u"2 Apple 12.50 25.00"_s));
    QVERIFY(read.contains(u"Change 1.80"_s));
    // The paper's width, and as long as the receipt: 3 mm a line (two for the total) and 4 mm
    // above and below.
    int lineHeights = 0;
    for (const printing::LayoutLine& line : printing::layoutReceipt(expected, columns))
        lineHeights += line.style.doubleHeight ? 2 : 1;
    const int pageHeight = qRound((3.0 * lineHeights + 8) / 25.4 * 72);
    const QString info = runTool(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(
                 QRegularExpression(u"Page size: +%1 x %2 pts"_s.arg(pageWidth).arg(pageHeight))),
             qPrintable(info));

    // A copy goes into a file of its own; the first one stays.
    const QByteArray first = [&] {
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(2));
    const QString copy = folder.filePath(u"receipt-1-copy.pdf"_s);
    const QStringList copyText =
        runTool(u"pdftotext"_s, {u"-layout"_s, copy, u"-"_s}).split(u'\n').filter(u"COPY"_s);
    QCOMPARE(copyText.size(), 2);
    QFile again(pdf);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), first);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"receipt-1-copy.pdf"_s, u"receipt-1.pdf"_s}));
}

void TestPrinting::pdfFolderNotThere()
{
    const QString folder = m_fixture->store().folder() + u"/receipts"_s;
    writeSettings(u"pdf:"_s + folder);
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(
        m_fixture->messages().texts(),
        (QStringList{
            u"Transaction Successfull!"_s,
            notPrinted(u"1"_s, u"the folder %1 for the receipt PDFs is not there"_s.arg(folder))}));
    QVERIFY(!QFile::exists(folder));
}

void TestPrinting::pdfNeverWritesThroughALink()
{
    // The PDF folder is shared; a receipt's name in it may have been made a link to a file of the
    // cashier who runs the register, or to where no file is yet.
    QTemporaryDir folder;
    QTemporaryDir home;
    QVERIFY(folder.isValid() && home.isValid());
    const QString bashrc = home.filePath(u".bashrc"_s);
    QVERIFY(writeFile(bashrc, heldInBashrc));
    const QString pdf = folder.filePath(u"receipt-1.pdf"_s);
    const QString copy = folder.filePath(u"receipt-1-copy.pdf"_s);
    const QString planted = home.filePath(u".profile"_s);
    QVERIFY(QFile::link(bashrc, pdf));
    QVERIFY(QFile::link(planted, copy));
    writeSettings(u"pdf:"_s + folder.path());
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QTest::keyClick(&m_fixture->window(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(receiptsDone(2));
    QCOMPARE(m_done->last().first().toString(), QString());

    // The receipts stand in the folder as files of their own, in place of the links; the files
    // the links led to are as they were, or not there.
    for (const QString& written : {pdf, copy}) {
        const QFileInfo info(written);
        QVERIFY2(!info.isSymLink() && info.isFile(), qPrintable(written));
        QVERIFY(contents(written).startsWith("%PDF-"));
    }
    QCOMPARE(contents(bashrc), heldInBashrc);
    QVERIFY(!QFileInfo::exists(planted));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{u"receipt-1-copy.pdf"_s, u"receipt-1.pdf"_s}));
}

// The print server's queue for a network printer, as CUPS names its device.
QString socketDevice(const NetworkPrinterStandIn& printer)
{
    return printer.setting().replace(u"escpos:tcp://"_s, u"socket://"_s);
}

void TestPrinting::systemQueueRefuses_data()
{
    QTest::addColumn<QString>("queue"); // a queue of the test server as it is set up, or the server
    QTest::addColumn<QString>("reason"); // %1: the queue's name, %2: the server's address
    QTest::newRow("no such queue")
        << u"not there"_s << u"this computer has no print queue named %1"_s;
    QTest::newRow("the print service is not running")
        << u"no server"_s << u"the print service is not running: no CUPS answers at %2"_s;
    QTest::newRow("a queue that rejects jobs")
        << u"rejecting"_s
        << u"the print queue %1 does not accept jobs: the roll is being changed"_s;
    QTest::newRow("a stopped queue")
        << u"stopped"_s << u"the print queue %1 is stopped: out of paper"_s;
}

void TestPrinting::systemQueueRefuses()
{
    QFETCH(QString, queue);
    QFETCH(QString, reason);
    NetworkPrinterStandIn printer;
    PrintServer::Queue made(socketDevice(printer));
    QVERIFY(made.isValid());
    QString name = made.name();
    QString server = PrintServer::address();
    if (queue == u"not there")
        name += u"-gone"_s;
    else if (queue == u"no server")
        server = u"127.0.0.1:%1"_s.arg(NetworkPrinterStandIn::closedPort());
    else if (queue == u"rejecting")
        QVERIFY(made.reject(u"the roll is being changed"_s));
    else if (queue == u"stopped")
        QVERIFY(made.stop(u"out of paper"_s));
    qputenv("CUPS_SERVER", server.toUtf8());

    writeSettings(u"system:"_s + name);
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(
        m_fixture->messages().texts(),
        (QStringList{
            u"Transaction Successfull!"_s,
            notPrinted(u"1"_s, QString(reason).replace(u"%1"_s, name).replace(u"%2"_s, server))}));
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);
    // Nothing waits in the queue to print later, after the cashier reprinted the receipt.
    QCOMPARE(made.jobs(), QStringList());
    QCOMPARE(printer.received(), QByteArray());
}

void TestPrinting::receiptOnARawQueue()
{
    NetworkPrinterStandIn printer;
    PrintServer::Queue queue(socketDevice(printer));
    QVERIFY(queue.isValid());
    writeSettings(u"system:"_s + queue.name(), [](Settings::Texts& texts) {
        texts.copies = u"2"_s;
        texts.kick = u"pin2"_s;
    });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QCOMPARE(m_fixture->messages().texts(), QStringList{u"Transaction Successfull!"_s});

    // The queue passes on the receipt printer's own stream, as the printer on a link of its own
    // gets it: two receipts, each cut, and the drawer opened once after the last.
    QTRY_COMPARE_WITH_TIMEOUT(printer.cuts(), 2, patience);
    QTRY_COMPARE_WITH_TIMEOUT(printer.drawerPulses(), 1, patience);
    const Decoded decoded = printer.decoded();
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, printedLines(firstSale()) + printedLines(firstSale()));
    QVERIFY(printer.lines().contains(u"2 Apple 12.50 25.00"_s));
}

void TestPrinting::unusableSettingsAtPrintTime_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("problem"); // empty: nothing to say
    QTest::newRow("a paper width receipts are not laid out for")
        << u"listener"_s << u"70"_s << u"[receipt] width=70: receipt paper is 80 or 58 mm wide."_s;
    QTest::newRow("a printer the register does not know")
        << u"lpt1"_s << u"80"_s
        << u"[receipt] printer=lpt1: write none, pdf:FOLDER, system:QUEUE, escpos:tcp://HOST:PORT "
           "or escpos:DEVICE."_s;
    QTest::newRow("no printer: the register works as it always has")
        << u"none"_s << u"70"_s << QString();
}

void TestPrinting::unusableSettingsAtPrintTime()
{
    QFETCH(QString, printer);
    QFETCH(QString, width);
    QFETCH(QString, problem);
    NetworkPrinterStandIn listener;
    writeSettings(printer == u"listener" ? listener.setting() : printer,
                  [&](Settings::Texts& texts) { texts.width = width; });
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    QCOMPARE(paidRecord(u"1"_s), u"30.00|5.00|25.00"_s);
    QStringList expected{u"Transaction Successfull!"_s};
    if (!problem.isEmpty())
        expected << notPrinted(u"1"_s,
                               u"the settings in kel.ini cannot be used:\n"_s + problem.chopped(1));
    // What the handler left for later has been told once the window runs again.
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture->messages().texts(), expected);
    QCOMPARE(m_done->count(), 0);
    QCOMPARE(listener.connections(), 0);
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionClosed);
}

// --- The X and Z reports ---

// A shop that prints no receipts is offered no Print that could only fail; the report window is
// as it was, its buttons in their order.
void TestPrinting::reportWithoutAPrinterHasNoPrint()
{
    writeSettings(u"none"_s);
    openRegister();
    std::optional<bool> printShown;
    QStringList order;
    whenModalOpens([&](QDialog* dialog) {
        auto* print = dialog->findChild<QPushButton*>(u"printButton"_s);
        printShown = print && print->isVisible();
        for (QWidget* widget = dialog->focusWidget(); widget;) {
            if (!order.isEmpty() && widget->objectName() == order.first())
                break;
            order << widget->objectName();
            widget = widget->nextInFocusChain();
            while (widget && !(widget->isVisible() && widget->focusPolicy() & Qt::TabFocus))
                widget = widget->nextInFocusChain();
        }
        dialog->reject();
    });
    QTest::keyClick(&m_fixture->window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(printShown, std::optional<bool>(false));
    // The keys a cashier learnt: the amount counted, then Tab, Tab and Close the day.
    QCOMPARE(order.mid(0, 3), (QStringList{u"countedBox"_s, u"pdfButton"_s, u"closeDayButton"_s}));
}

void TestPrinting::xReportOnANetworkPrinter()
{
    NetworkPrinterStandIn printer;
    writeSettings(printer.setting(), [](Settings::Texts& texts) {
        texts.kick = u"pin2"_s;
        texts.copies = u"2"_s;
    });
    frmmain& form = openRegister();
    sell({{u"A1"_s, u"2"_s}, {u"C3"_s, u"1"_s}}, u"30"_s);
    m_fixture->setNow(m_fixture->now().addSecs(3600));
    sell({{u"B2"_s, u"3"_s}}, u"10"_s);
    QVERIFY(receiptsDone(2));
    // A sale still open is listed apart.
    newTransaction(form);
    ringUp(form, u"A1"_s, u"1"_s);
    m_fixture->setNow(m_fixture->now().addSecs(600));
    m_fixture->messages().clear();

    QString shown;
    QString outcome;
    whenModalOpens([&](QDialog* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>(u"reportText"_s)->toPlainText();
        auto* print = dialog->findChild<QPushButton*>(u"printButton"_s);
        auto* printed = dialog->findChild<QLabel*>(u"printedLabel"_s);
        if (print && printed && print->isVisible()) {
            QTest::mouseClick(print, Qt::LeftButton);
            if (QTest::qWaitFor([&] { return printed->text() != u"Printing..."_s; }, patience))
                outcome = printed->text();
        }
        dialog->accept();
    });
    QTest::keyClick(&m_fixture->window(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(outcome, u"Printed."_s);
    QVERIFY(receiptsDone(3));
    QVERIFY(m_fixture->messages().messages().isEmpty());

    // The window's texts and figures, to the cent, once, cut once, and the drawer left shut.
    QVERIFY2(shown.contains(u"Takings                            32.70\n"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"  3  opened "_s), qPrintable(shown));
    const Decoded report = decode(printer.connectionsReceived().at(2));
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QStringList lines;
    for (const QString& line : report.lines)
        lines << line.simplified();
    QCOMPARE(lines, reportOnPaper(shown, when(m_fixture->now())));
    QCOMPARE(report.commands.count(u"GS V 66 0"_s), 1);
    QVERIFY(report.commands.filter(u"ESC p"_s).isEmpty());
    QCOMPARE(printer.cuts(), 2 * 2 + 1);
    QCOMPARE(printer.drawerPulses(), 2);
    // The open sale is as it was.
    QCOMPARE(form.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(receiptTexts(form).size(), receiptHeaderRows + 1);
}

void TestPrinting::zReportAsPdf()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeSettings(u"pdf:"_s + folder.path(), [](Settings::Texts& texts) { texts.width = u"58"_s; });
    openRegister();
    sell({{u"A1"_s, u"2"_s}}, u"30"_s);
    sell({{u"C3"_s, u"3"_s}}, u"10"_s);
    QVERIFY(receiptsDone(2));
    m_fixture->messages().clear();

    QString shown;
    QString outcome;
    // The cashier says Yes to closing the day; the Z report goes to the printer by itself.
    m_fixture->messages().answer(MessageBox::Button::Yes);
    whenModalOpens([&](QDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"countedBox"_s), u"34.50"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"closeDayButton"_s), Qt::LeftButton);
        shown = dialog->findChild<QPlainTextEdit*>(u"reportText"_s)->toPlainText();
        auto* printed = dialog->findChild<QLabel*>(u"printedLabel"_s);
        if (QTest::qWaitFor(
                [&] { return !printed->text().isEmpty() && printed->text() != u"Printing..."_s; },
                patience))
            outcome = printed->text();
        dialog->accept();
    });
    m_fixture->window().findChild<QAction*>(u"closeDayAction"_s)->trigger();
    const QString pdf = folder.filePath(u"z-report-1.pdf"_s);
    QCOMPARE(outcome, u"Written to %1."_s.arg(pdf));
    QVERIFY2(shown.startsWith(u"Z report 1\n"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"Difference                         -0.10\n"_s), qPrintable(shown));
    // The question, then the close and its backup.
    QCOMPARE(m_fixture->messages().texts().size(), 2);
    QCOMPARE(iconName(m_fixture->messages().messages().first().icon), "question");

    // Real text on a page as wide as the paper, 32 cells on 58 mm: the same texts and figures in
    // the same order, a label too long for the paper wrapped, and its figure on a line of its
    // own.
    QStringList read;
    for (const QString& line : runTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\n'))
        if (!line.trimmed().isEmpty())
            read << line.simplified();
    QCOMPARE(read.join(u' '),
             reportOnPaper(shown, when(m_fixture->now()), 32).join(u' ').simplified());
    const qsizetype drawer = read.indexOf(u"Cash that should be in the"_s);
    QVERIFY2(drawer > 0 && read.mid(drawer + 1, 2) == (QStringList{u"drawer"_s, u"34.60"_s}),
             qPrintable(read.join(u'\n')));
    const QString info = runTool(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Title: +Z report 1\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Page size: +164 x "_s)), qPrintable(info));
}

void TestPrinting::reportOnAFailingPrinter()
{
    const quint16 port = NetworkPrinterStandIn::closedPort();
    QVERIFY(port > 0);
    writeSettings(u"escpos:tcp://127.0.0.1:%1"_s.arg(port));
    openRegister();
    m_fixture->messages().clear();

    // The window says why, beside the button; no box comes up over it.
    QString outcome;
    bool printAgain = false;
    whenModalOpens([&](QDialog* dialog) {
        auto* print = dialog->findChild<QPushButton*>(u"printButton"_s);
        auto* printed = dialog->findChild<QLabel*>(u"printedLabel"_s);
        QTest::mouseClick(print, Qt::LeftButton);
        if (QTest::qWaitFor([&] { return printed->text() != u"Printing..."_s; }, patience))
            outcome = printed->text();
        printAgain = print->isEnabled();
        dialog->accept();
    });
    QTest::keyClick(&m_fixture->window(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(outcome, u"Not printed: the receipt printer at 127.0.0.1:%1 refused the connection; "
                      "it may be switched off, or busy with another register."_s.arg(port));
    QVERIFY(printAgain);
    QVERIFY(receiptsDone(1));
    QVERIFY(m_fixture->messages().messages().isEmpty());

    // A failure heard of once the window is closed is told as a message, as for a receipt.
    PaidReceipts::setTimeoutForTesting(patience);
    NetworkPrinterStandIn silent(PrinterStandIn::Behaviour::Silent);
    writeSettings(silent.setting());
    openRegister();
    m_fixture->messages().clear();
    whenModalOpens([&](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"printButton"_s), Qt::LeftButton);
        dialog->accept();
    });
    QTest::keyClick(&m_fixture->window(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(silent.received().contains(QByteArray("\x10\x04\x01", 3)), patience);
    silent.hangUp();
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_fixture->messages().only(),
             u"The report of the takings so far was not printed: the receipt printer at %1 "
             "dropped the connection before the report."_s.arg(silent.setting().mid(13)));
}

void TestPrinting::reportOnAPrinterThatNeverAnswers()
{
    PaidReceipts::setTimeoutForTesting(500);
    NetworkPrinterStandIn printer(PrinterStandIn::Behaviour::Silent);
    writeSettings(printer.setting());
    openRegister();
    m_fixture->messages().clear();

    // The window says it went, and what cannot be told; no box comes up over it.
    QString outcome;
    whenModalOpens([&](QDialog* dialog) {
        auto* printed = dialog->findChild<QLabel*>(u"printedLabel"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"printButton"_s), Qt::LeftButton);
        if (QTest::qWaitFor([&] { return printed->text() != u"Printing..."_s; }, patience))
            outcome = printed->text();
        dialog->accept();
    });
    QTest::keyClick(&m_fixture->window(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(outcome, u"Sent; the printer does not answer status requests, so the register "
                      "cannot tell whether it printed."_s);
    QVERIFY(receiptsDone(1));
    QCOMPARE(m_done->first().first().toString(), QString());
    QVERIFY(m_fixture->messages().messages().isEmpty());
    QTRY_COMPARE(printer.cuts(), 1);
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
