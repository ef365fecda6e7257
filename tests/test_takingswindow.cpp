// The X and Z report windows: the figures and chart of the open session, the PDF, the cash
// counted and its difference, the close with its Z number and backup, and the register's entries.

#include "register/frmmain.h"
#include "sale/sale.h"
#include "store/zbackups.h"
#include "support/diskfaults.h"
#include "support/messagerecorder.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "takings/takingswindow.h"
#include "values/clock.h"
#include "values/conversions.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the takings report window in its X and Z kinds, and the register's menu entries that lead
// to takings, against a fresh store with three paid sales. Before a test, init sells at fixed
// times and then moves the clock on; cleanup takes the fixture down again. The tests type, click
// and trigger actions as a cashier would, then check both what the window shows and what
// tblsession holds. The figures rest on the sales made in init, so a change there changes the
// expected values in the tests.
const QDateTime morning(QDate(2026, 12, 22), QTime(9, 0), Qt::UTC);

// Opens a sale, posts one line of the total, pays it; gives its number.
QString sell(QSqlDatabase db, const QDateTime& when, const QString& total, const QString& paid)
{
    Clock::setSourceForTesting([when] { return when; });
    const sale::Outcome<QString> opened = sale::openSale(db);
    if (!opened)
        return {};
    if (!sale::post(db, {opened.value(), u"T"_s, u"T"_s, u"Test item"_s, u"1"_s, total, u"0"_s}))
        return {};
    // The total is passed as the amount due, which holds because the sale has just this one line,
    // posted onto a total of 0.
    return sale::pay(db, {opened.value(), paid, total}) ? opened.value() : QString();
}

} // namespace

class TestTakingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void xReportShowsFiguresChartAndPdf();
    void zReportClosesTheDayWithItsBackup();
    void registerRefusesToCloseDuringASale();
    void saleLeftOpenIsVoidedFromTheReport();
    void openingFloatIsTheOpenDays();
    void closeOfADayNoLongerOpenIsRefused_data();
    void closeOfADayNoLongerOpenIsRefused();
    void backupIsWrittenOffTheWindowsThread();

private:
    std::unique_ptr<WindowFixture> m_fixture;
};

// The sales fall at 09:00, 09:10 and 10:00: 12.50 + 2.20 = 14.70 in the first hour and 7.30 in the
// second, 22.00 in all. Cash is 32.20 received less 10.20 change, so the drawer should also hold
// 22.00.
void TestTakingsWindow::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    QSqlDatabase db = m_fixture->db();
    QVERIFY(!sell(db, morning, u"12.50"_s, u"20.00"_s).isEmpty());
    QVERIFY(!sell(db, morning.addSecs(600), u"2.20"_s, u"2.20"_s).isEmpty());
    QVERIFY(!sell(db, morning.addSecs(3600), u"7.30"_s, u"10.00"_s).isEmpty());
    // Each sale left the clock at its own time; the tests start at 11:00, after the last one.
    m_fixture->setNow(morning.addSecs(7200));
}

void TestTakingsWindow::cleanup()
{
    m_fixture->close();
    m_fixture.reset();
}

void TestTakingsWindow::xReportShowsFiguresChartAndPdf()
{
    TakingsWindow window(TakingsWindow::Kind::X, m_fixture->takings());
    const QString text = control<QPlainTextEdit>(&window, u"reportText"_s)->toPlainText();
    QVERIFY2(text.startsWith(u"Takings so far\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"Paid sales                         3\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"Takings                            22.00\n"_s), qPrintable(text));
    QVERIFY(!window.findChild<QPushButton*>(u"closeDayButton"_s));

    // A bar per hour with a sale, of that hour's takings.
    auto* view = control<QChartView>(&window, u"perHourChart"_s);
    const QList<QAbstractSeries*> series = view->chart()->series();
    QCOMPARE(series.size(), 1);
    const QBarSet* bars = static_cast<QBarSeries*>(series.first())->barSets().first();
    QCOMPARE(bars->count(), 2);
    QCOMPARE(bars->at(0), 14.70);
    QCOMPARE(bars->at(1), 7.30);

    // The axis climbs in round steps (1, 2 or 5 times a power of ten) from 0 past the highest bar.
    const auto* axis = static_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).first());
    QCOMPARE(axis->min(), 0.0);
    QVERIFY(axis->max() >= 14.70);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double scale = std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY2(QList<double>({1, 2, 5, 10}).contains(std::round(step / scale * 1000) / 1000),
             qPrintable(u"steps of %1"_s.arg(step)));

    // Save as PDF suggests a name, and a name typed without its ending gets ".pdf".
    window.setShopHeader({u"KEL System"_s, u"Access and Orvik"_s});
    QString suggested;
    const QString typed = m_fixture->store().folder() + u"/takings"_s;
    whenModalOpens([&](QDialog* dialog) {
        if (auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s))
            suggested = name->text();
        static_cast<QFileDialog*>(dialog)->selectFile(typed);
        dialog->accept();
    });
    QTest::mouseClick(control<QPushButton>(&window, u"pdfButton"_s), Qt::LeftButton);
    QCOMPARE(suggested, u"x-report-20261222-110000.pdf"_s);
    const QString pdf = typed + u".pdf"_s;
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY(!QFileInfo::exists(typed));

    // The shop and the time it was made head the page, inside margins any printer prints.
    QProcess toText;
    toText.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY2(toText.waitForFinished(30000), "pdftotext did not run");
    const QString read = QString::fromUtf8(toText.readAllStandardOutput());
    QVERIFY2(read.contains(u"Takings so far"_s) && read.contains(u"22.00"_s), qPrintable(read));
    const QStringList lines = read.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0).trimmed(), u"KEL System"_s);
    QCOMPARE(lines.value(1).trimmed(), u"Access and Orvik"_s);
    QCOMPARE(lines.value(2).simplified(),
             u"Printed "_s + conversions::dateText(QDate(2026, 12, 22)) + u" 11:00:00"_s);
    QProcess boxes;
    boxes.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    QVERIFY2(boxes.waitForFinished(30000), "pdftotext did not run");
    const QString words = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression box(u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""_s);
    double left = 1e9;
    double top = 1e9;
    for (auto match = box.globalMatch(words); match.hasNext();) {
        const auto word = match.next();
        left = std::min(left, word.captured(1).toDouble());
        top = std::min(top, word.captured(2).toDouble());
    }
    // 20 mm is 56.7 points.
    QVERIFY2(left >= 56 && top >= 56, qPrintable(u"text from %1, %2 points"_s.arg(left).arg(top)));
    QVERIFY(!window.savePdf(m_fixture->store().folder() + u"/no/such/folder/x.pdf"_s));
}

void TestTakingsWindow::zReportClosesTheDayWithItsBackup()
{
    MessageRecorder& messages = m_fixture->messages();
    TakingsWindow window(TakingsWindow::Kind::Z, m_fixture->takings());
    auto* counted = control<QLineEdit>(&window, u"countedBox"_s);
    auto* difference = control<QLabel>(&window, u"differenceLabel"_s);
    auto* close = control<QPushButton>(&window, u"closeDayButton"_s);
    QVERIFY(close->isEnabled());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), counted);
    // Until the day is closed the window says what the cashier is doing.
    const QString before = control<QPlainTextEdit>(&window, u"reportText"_s)->toPlainText();
    QVERIFY2(before.startsWith(u"Close the day\n"_s), qPrintable(before));

    // A drawer never holds less than nothing: a minus count is refused as it is typed.
    QTest::keyClicks(counted, u"-5"_s);
    QCOMPARE(difference->text(), u"refused: the cash counted cannot be less than 0.00"_s);
    counted->clear();
    QTest::keyClicks(counted, u"21.5"_s);
    QCOMPARE(difference->text(), u"-0.50 (less than expected)"_s);
    counted->clear();
    QTest::keyClicks(counted, u"lots"_s);
    QCOMPARE(difference->text(), u"not an amount"_s);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(messages.only(), u"Please enter the cash counted as an amount, such as 250.00."_s);
    QVERIFY(m_fixture->store().value(u"SELECT closed FROM tblsession"_s).isNull());
    messages.clear();

    counted->clear();
    QTest::keyClicks(counted, u"22.00"_s);
    QCOMPARE(difference->text(), u"0.00"_s);
    // The close is asked for once more, No by default: the day stays open.
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(messages.only(), u"Close the day with 22.00 counted in the drawer? The day's takings "
                              "are then final, and the next sale starts a new day."_s);
    QVERIFY(messages.messages().first().defaultButton == MessageBox::Button::No);
    QVERIFY(m_fixture->store().value(u"SELECT closed FROM tblsession"_s).isNull());
    QVERIFY(close->isEnabled());
    messages.clear();
    messages.answer(MessageBox::Button::Yes);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!window.writingBackup());
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY2(messages.texts().last().startsWith(u"The day is closed with Z report 1."_s),
             qPrintable(messages.texts().last()));
    QCOMPARE(m_fixture->store().value(u"SELECT znumber FROM tblsession"_s).toInt(), 1);
    QCOMPARE(m_fixture->store().value(u"SELECT cashcounted FROM tblsession"_s),
             QVariant(u"22.00"_s));
    QVERIFY(!close->isEnabled());
    QVERIFY(control<QPlainTextEdit>(&window, u"reportText"_s)
                ->toPlainText()
                .startsWith(u"Z report 1\n"_s));
    QCOMPARE(ZBackups::list(m_fixture->store().storePath()).size(), 1);
}

void TestTakingsWindow::registerRefusesToCloseDuringASale()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = m_fixture->openRegister(WindowFixture::Wait::Exposed);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(control<QPushButton>(&window, u"cmdnew"_s), Qt::LeftButton);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    control<QAction>(&window, u"closeDayAction"_s)->trigger();
    QCOMPARE(messages.only(), u"Please finish the open sale before closing the day."_s);
    QVERIFY(m_fixture->store().value(u"SELECT closed FROM tblsession"_s).isNull());

    // Takings so far opens at any time, on the same session.
    QString shown;
    whenModalOpens([&shown](QDialog* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>(u"reportText"_s)->toPlainText();
        dialog->accept();
    });
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(shown.contains(u"Sales still open (not counted)     1"_s), qPrintable(shown));
}

void TestTakingsWindow::saleLeftOpenIsVoidedFromTheReport()
{
    // Sale 4 was left open by a register that was stopped, with a line of 3.20; sale 5 is open
    // at this register.
    QSqlDatabase db = m_fixture->db();
    const sale::Outcome<QString> left = sale::openSale(db);
    QVERIFY(left);
    QVERIFY(
        sale::post(db, {left.value(), u"T"_s, u"T"_s, u"Test item"_s, u"1"_s, u"3.20"_s, u"0"_s}));
    frmmain& window = m_fixture->openRegister();
    QTest::mouseClick(window.findChild<QPushButton*>(u"cmdnew"_s), Qt::LeftButton);
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    MessageRecorder& messages = m_fixture->messages();
    messages.answer(MessageBox::Button::Yes);

    QStringList listed;
    QStringList afterVoid;
    QString reportAfter;
    whenModalOpens([&](QDialog* report) {
        auto* list = report->findChild<QListWidget*>(u"openSalesList"_s);
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        auto* voidButton = report->findChild<QPushButton*>(u"voidSaleButton"_s);
        // The register's own open sale is voided from the register, not from here.
        list->setCurrentRow(1);
        QTest::mouseClick(voidButton, Qt::LeftButton);
        // The one left open: confirmed, and a reason given.
        list->setCurrentRow(0);
        whenModalOpens([](QDialog* reason) {
            QCOMPARE(reason->objectName(), u"VoidReasonDialog"_s);
            static_cast<QInputDialog*>(reason)->setTextValue(u"register was stopped"_s);
            reason->accept();
        });
        QTest::mouseClick(voidButton, Qt::LeftButton);
        for (int row = 0; row < list->count(); ++row)
            afterVoid << list->item(row)->text();
        reportAfter = report->findChild<QPlainTextEdit*>(u"reportText"_s)->toPlainText();
        report->accept();
    });
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[0].startsWith(u"Sale 4, opened "_s), qPrintable(listed[0]));
    QVERIFY2(listed[1].startsWith(u"Sale 5"_s), qPrintable(listed[1]));
    QCOMPARE(messages.texts(),
             (QStringList{u"Sale 5 is open at this register: void it there, with Sale > Void "
                          "sale."_s,
                          u"Void sale 4 (total 3.20)? Its lines stay in the store, marked void; it "
                          "counts in no takings and can no longer be paid."_s,
                          u"Sale 4 is void."_s}));
    QCOMPARE(m_fixture->store().value(u"SELECT reason FROM tblvoid WHERE transid = '4'"_s),
             QVariant(u"register was stopped"_s));
    QCOMPARE(m_fixture->store().value(u"SELECT COUNT(*) FROM tblvoid"_s).toInt(), 1);
    // The report read anew: only this register's sale is still open.
    QCOMPARE(afterVoid.size(), 1);
    QVERIFY2(afterVoid[0].startsWith(u"Sale 5"_s), qPrintable(afterVoid[0]));
    QVERIFY2(reportAfter.contains(u"Sales still open (not counted)     1"_s),
             qPrintable(reportAfter));
    QCOMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
}

void TestTakingsWindow::openingFloatIsTheOpenDays()
{
    MessageRecorder& messages = m_fixture->messages();
    frmmain& window = m_fixture->makeRegister();
    auto* entry = control<QAction>(&window, u"openingFloatAction"_s);
    // A float refused keeps the dialog open with the text typed, to be mended there.
    QStringList shownAtOpening;
    int opened = 0;
    std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), u"OpeningFloatDialog"_s);
        auto* input = static_cast<QInputDialog*>(dialog);
        shownAtOpening << input->textValue();
        if (++opened == 1) {
            input->setTextValue(u"a lot"_s);
            // Opened again once the cashier has read the refusal.
            whenModalOpens(answer);
        } else {
            input->setTextValue(u"25.00"_s);
        }
        dialog->accept();
    };
    whenModalOpens(answer);
    entry->trigger();
    QCOMPARE(messages.only(), u"Please enter the opening float as an amount, such as 50.00."_s);
    QCOMPARE(shownAtOpening, (QStringList{u"0.00"_s, u"a lot"_s}));
    QCOMPARE(m_fixture->store().value(u"SELECT openingfloat FROM tblsession"_s),
             QVariant(u"25.00"_s));

    // The dialog opens at the float set: Enter keeps it.
    QString shown;
    whenModalOpens([&shown](QDialog* dialog) {
        shown = static_cast<QInputDialog*>(dialog)->textValue();
        dialog->accept();
    });
    entry->trigger();
    QCOMPARE(shown, u"25.00"_s);
    QCOMPARE(m_fixture->store().value(u"SELECT openingfloat FROM tblsession"_s),
             QVariant(u"25.00"_s));
    TakingsWindow report(TakingsWindow::Kind::X, m_fixture->takings());
    QCOMPARE(report.takings().expectedInDrawer, *sale::Currency::fromText(u"47.00"_s));
}

// A Close-the-day window left open while the day it shows is closed at another till (and a new
// one begun by the next sale) closes nothing: it says so and shows the open day anew.
void TestTakingsWindow::closeOfADayNoLongerOpenIsRefused_data()
{
    QTest::addColumn<bool>("newDayBegun");
    QTest::newRow("closed at another till") << false;
    QTest::newRow("closed at another till, and a new day begun") << true;
}

void TestTakingsWindow::closeOfADayNoLongerOpenIsRefused()
{
    QFETCH(bool, newDayBegun);
    MessageRecorder& messages = m_fixture->messages();
    QSqlDatabase db = m_fixture->db();
    TakingsWindow window(TakingsWindow::Kind::Z, sale::DayTakings(db));
    QCOMPARE(window.takings().session, std::optional<qint64>(1));

    // Another till closes the day the window shows.
    QVERIFY(sale::closeDay(db, u"22.00"_s, 1));
    if (newDayBegun)
        QVERIFY(!sell(db, morning.addSecs(7300), u"4.00"_s, u"5.00"_s).isEmpty());

    QTest::keyClicks(control<QLineEdit>(&window, u"countedBox"_s), u"99.00"_s);
    messages.answer(MessageBox::Button::Yes);
    QTest::mouseClick(control<QPushButton>(&window, u"closeDayButton"_s), Qt::LeftButton);
    QCOMPARE(messages.texts().size(), 2); // the close asked for, then refused
    QVERIFY2(messages.texts().last().startsWith(u"The day shown is no longer the open one"_s),
             qPrintable(messages.texts().last()));
    QCOMPARE(m_fixture->store()
                 .value(u"SELECT COUNT(*) FROM tblsession WHERE znumber IS NOT "
                        "NULL"_s)
                 .toInt(),
             1);
    QCOMPARE(m_fixture->store().value(u"SELECT cashcounted FROM tblsession WHERE session = 1"_s),
             QVariant(u"22.00"_s));
    QVERIFY(!window.writingBackup());
    // The window shows the open day now, or none.
    QCOMPARE(window.takings().session,
             newDayBegun ? std::optional<qint64>(2) : std::optional<qint64>());
    QCOMPARE(control<QPushButton>(&window, u"closeDayButton"_s)->isEnabled(), newDayBegun);
}

// The backup of a close is copied and checked while the window shows the closed day: on a disk
// whose flushes are slow, the click returns before the backup is in its folder.
void TestTakingsWindow::backupIsWrittenOffTheWindowsThread()
{
    MessageRecorder& messages = m_fixture->messages();
    DiskFaults::install();
    const auto fast = qScopeGuard([] { DiskFaults::setFlushDelay({}); });
    TakingsWindow window(TakingsWindow::Kind::Z, m_fixture->takings());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClicks(control<QLineEdit>(&window, u"countedBox"_s), u"22.00"_s);
    DiskFaults::setFlushDelay(std::chrono::milliseconds(400));
    messages.answer(MessageBox::Button::Yes);
    QTest::mouseClick(control<QPushButton>(&window, u"closeDayButton"_s), Qt::LeftButton);

    // The day is closed and shown; the backup is still being written.
    QCOMPARE(m_fixture->store().value(u"SELECT znumber FROM tblsession"_s).toInt(), 1);
    QCOMPARE(messages.texts().size(), 1); // the close asked for
    messages.clear();
    QVERIFY(control<QPlainTextEdit>(&window, u"reportText"_s)
                ->toPlainText()
                .startsWith(u"Z report 1\n"_s));
    QVERIFY(messages.messages().isEmpty());
    QVERIFY(ZBackups::list(m_fixture->store().storePath()).isEmpty());
    QVERIFY(window.writingBackup());
    QVERIFY2(control<QLabel>(&window, u"backupLabel"_s)->text().contains(u"Writing"_s),
             qPrintable(control<QLabel>(&window, u"backupLabel"_s)->text()));

    // Once written, it is told, and it is there.
    QTRY_VERIFY_WITH_TIMEOUT(!window.writingBackup(), 60000);
    QVERIFY2(messages.only().startsWith(u"The day is closed with Z report 1. A checked backup"_s),
             qPrintable(messages.only()));
    QCOMPARE(ZBackups::list(m_fixture->store().storePath()).size(), 1);
}

QTEST_MAIN(TestTakingsWindow)
#include "test_takingswindow.moc"
