#include "takings/takingswindow.h"

#include "sale/takingsreport.h"
#include "toolkit/messagebox.h"
#include "values/clock.h"
#include "values/conversions.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Qt::StringLiterals;
using sale::Currency;

namespace {

template <typename Widget> Widget* named(Widget* widget, const QString& name, const QString& role)
{
    widget->setObjectName(name);
    widget->setAccessibleName(role);
    return widget;
}

} // namespace

TakingsWindow::TakingsWindow(Kind kind, sale::DayTakings takings, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_day(std::move(takings))
{
    setObjectName(u"TakingsWindow"_s);
    setWindowTitle(kind == Kind::X ? u"Takings so far"_s : u"Close the day"_s);
    auto* layout = new QVBoxLayout(this);

    m_reportText = named(new QPlainTextEdit(this), u"reportText"_s, u"Report"_s);
    m_reportText->setReadOnly(true);
    m_reportText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_reportText->setMinimumSize(420, 260);
    layout->addWidget(m_reportText);

    m_perHourChart = named(new QChartView(this), u"perHourChart"_s, u"Takings per hour"_s);
    m_perHourChart->setMinimumHeight(220);
    m_perHourChart->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_perHourChart);

    if (kind == Kind::Z) {
        auto* form = new QFormLayout;
        m_countedBox = named(new QLineEdit(this), u"countedBox"_s, u"Cash counted"_s);
        m_differenceLabel = named(new QLabel(this), u"differenceLabel"_s, u"Difference"_s);
        form->addRow(u"Cash counted:"_s, m_countedBox);
        form->addRow(u"Difference:"_s, m_differenceLabel);
        layout->addLayout(form);
        m_backupLabel = named(new QLabel(this), u"backupLabel"_s, u"Backup"_s);
        m_backupLabel->setWordWrap(true);
        layout->addWidget(m_backupLabel);
        connect(m_countedBox, &QLineEdit::textChanged, this, &TakingsWindow::countedChanged);
        // The cashier has counted the drawer and types the count first.
        m_countedBox->setFocus();
    }

    // The sales still open, for one left by a register that was stopped to be voided; shown only
    // where the register hands in the void and there is such a sale.
    auto* open = new QHBoxLayout;
    m_openSalesList = named(new QListWidget(this), u"openSalesList"_s, u"Sales still open"_s);
    m_openSalesList->setMaximumHeight(90);
    open->addWidget(m_openSalesList, 1);
    m_voidButton =
        named(new QPushButton(u"&Void sale"_s, this), u"voidSaleButton"_s, u"Void sale"_s);
    open->addWidget(m_voidButton, 0, Qt::AlignTop);
    layout->addLayout(open);
    m_openSalesList->hide();
    m_voidButton->hide();
    connect(m_voidButton, &QPushButton::clicked, this, &TakingsWindow::voidPicked);

    auto* buttons = new QHBoxLayout;
    m_pdfButton =
        named(new QPushButton(u"Save as PDF..."_s, this), u"pdfButton"_s, u"Save as PDF"_s);
    buttons->addWidget(m_pdfButton);
    m_printButton = named(new QPushButton(u"Print"_s, this), u"printButton"_s, u"Print"_s);
    m_printButton->hide();
    buttons->addWidget(m_printButton);
    m_printedLabel = named(new QLabel(this), u"printedLabel"_s, u"Print outcome"_s);
    m_printedLabel->setWordWrap(true);
    buttons->addWidget(m_printedLabel, 1);
    if (kind == Kind::Z) {
        m_closeDayButton = named(new QPushButton(u"Close the day"_s, this), u"closeDayButton"_s,
                                 u"Close the day"_s);
        buttons->addWidget(m_closeDayButton);
        connect(m_closeDayButton, &QPushButton::clicked, this, &TakingsWindow::closeDay);
    }
    m_okButton = named(new QPushButton(kind == Kind::Z ? u"Cancel"_s : u"OK"_s, this),
                       u"okButton"_s, kind == Kind::Z ? u"Cancel"_s : u"OK"_s);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    connect(m_pdfButton, &QPushButton::clicked, this, &TakingsWindow::saveAsPdf);
    connect(m_printButton, &QPushButton::clicked, this, &TakingsWindow::printReport);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    refresh();
}

TakingsWindow::~TakingsWindow()
{
    // A window closed while its backup is written waits for it, and still tells what became of
    // it.
    if (m_backup && m_backup->writing()) {
        m_backup->wait();
        tellBackup(parentWidget());
    }
}

bool TakingsWindow::writingBackup() const
{
    return m_backup && m_backup->writing();
}

void TakingsWindow::setPrintReport(PrintReport print)
{
    m_print = std::move(print);
    m_printButton->setVisible(bool(m_print));
}

void TakingsWindow::setVoidSale(VoidSale voidSale)
{
    m_voidSale = std::move(voidSale);
    listOpenSales();
}

void TakingsWindow::listOpenSales()
{
    m_openSalesList->clear();
    for (const sale::OpenSale& open : m_takings.openSales) {
        QString text = u"Sale %1"_s.arg(open.transid);
        if (open.opened.isValid()) {
            const QDateTime at = open.opened.toLocalTime();
            text += u", opened %1 %2"_s.arg(conversions::dateText(at.date()),
                                            conversions::timeText(at.time()));
        }
        auto* row = new QListWidgetItem(text, m_openSalesList);
        row->setData(Qt::UserRole, open.transid);
    }
    const bool shown = m_voidSale && !m_takings.openSales.isEmpty();
    m_openSalesList->setVisible(shown);
    m_voidButton->setVisible(shown);
    if (shown)
        m_openSalesList->setCurrentRow(0);
}

void TakingsWindow::voidPicked()
{
    const QListWidgetItem* picked = m_openSalesList->currentItem();
    if (!picked) {
        MessageBox::error(this, u"Please choose the sale to void."_s);
        return;
    }
    if (m_voidSale(picked->data(Qt::UserRole).toString(), this))
        refresh();
}

void TakingsWindow::printReport()
{
    // One report at a time: the button comes back with the outcome of the last.
    m_printButton->setEnabled(false);
    m_printedLabel->setText(u"Printing..."_s);
    m_print(m_takings, this, [this](const QString& outcome) {
        m_printedLabel->setText(outcome);
        m_printButton->setEnabled(true);
    });
}

bool TakingsWindow::refresh()
{
    const sale::Outcome<sale::Takings> takings = m_day.takingsSoFar();
    if (!takings) {
        MessageBox::error(this, takings.refusal().message);
        return false;
    }
    display(takings.value());
    return true;
}

void TakingsWindow::display(const sale::Takings& takings)
{
    m_takings = takings;
    m_reportText->setPlainText(shownLines().join(u'\n'));
    fillChart(takings);
    listOpenSales();
    if (m_closeDayButton)
        m_closeDayButton->setEnabled(!m_closed && takings.session.has_value());
    if (m_countedBox)
        countedChanged();
}

QStringList TakingsWindow::shownLines() const
{
    QStringList lines = sale::reportLines(m_takings);
    // The day being closed is headed as what the cashier is doing; once closed, by its Z number.
    const QString soFar = u"Takings so far"_s;
    if (m_kind == Kind::Z && !m_takings.znumber && !lines.isEmpty() &&
        lines.first().startsWith(soFar))
        lines.first().replace(0, soFar.size(), u"Close the day"_s);
    return lines;
}

void TakingsWindow::fillChart(const sale::Takings& takings)
{
    auto* chart = new QChart;
    chart->setTitle(u"Takings per hour"_s);
    chart->legend()->hide();
    auto* set = new QBarSet(u"Takings"_s);
    QStringList hours;
    bool offsetsDiffer = false;
    for (const sale::HourTakings& hour : takings.perHour) {
        offsetsDiffer =
            offsetsDiffer || hour.start.toLocalTime().offsetFromUtc() !=
                                 takings.perHour.first().start.toLocalTime().offsetFromUtc();
    }
    double highest = 0;
    for (const sale::HourTakings& hour : takings.perHour) {
        // The chart's bars are drawn, not added up: the figures above are the exact ones.
        const double value = hour.takings.toDouble();
        *set << value;
        highest = std::max(highest, value);
        hours << sale::hourLabel(hour.start, offsetsDiffer);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(hours);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, highest > 0 ? highest : 1);
    // Steps of 1, 2 or 5 times a power of ten, from 0 to the first step above the highest bar.
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(u"%.2f"_s);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    QChart* old = m_perHourChart->chart();
    m_perHourChart->setChart(chart);
    delete old;
}

void TakingsWindow::countedChanged()
{
    const auto counted = Currency::fromText(m_countedBox->text().trimmed());
    // A drawer never holds less than nothing: a minus typed is refused as it is typed, before
    // any difference is worked out from it.
    if (counted && *counted < Currency()) {
        m_differenceLabel->setText(u"refused: the cash counted cannot be less than 0.00"_s);
        return;
    }
    if (!counted) {
        m_differenceLabel->setText(m_countedBox->text().trimmed().isEmpty() ? QString()
                                                                            : u"not an amount"_s);
        return;
    }
    const auto difference = counted->minus(m_takings.expectedInDrawer);
    if (!difference) {
        m_differenceLabel->setText(u"not an amount"_s);
        return;
    }
    QString text = sale::reportAmount(*difference);
    if (*difference > Currency())
        text += u" (more than expected)"_s;
    else if (*difference < Currency())
        text += u" (less than expected)"_s;
    m_differenceLabel->setText(text);
}

void TakingsWindow::closeDay()
{
    // Closing the day cannot be undone: the cashier says so once more, for a count that can be
    // taken (one that cannot is refused with its own message). The close names the day this
    // window shows, so a window left open past another till's close does not close the next day
    // with this count.
    const auto counted = Currency::fromText(m_countedBox->text().trimmed());
    if (counted && !(*counted < Currency()) &&
        !MessageBox::question(this,
                              u"Close the day with %1 counted in the drawer? The day's takings "
                              "are then final, and the next sale starts a new day."_s.arg(
                                  m_countedBox->text().trimmed()),
                              MessageBox::Button::No))
        return;
    // The close writes the day's checked backup, off the window's thread.
    const sale::Outcome<sale::ClosedDay> closed =
        m_day.closeDay(m_countedBox->text(), m_takings.session);
    if (!closed) {
        MessageBox::error(this, closed.refusal().message);
        if (closed.refusal().reason == sale::Refusal::Reason::BadAmount)
            m_countedBox->setFocus();
        if (closed.refusal().reason == sale::Refusal::Reason::SessionChanged)
            refresh();
        return;
    }
    m_closed = true;
    m_backup = closed->backup;
    connect(m_backup.get(), &sale::DayBackup::finished, this, [this] { tellBackup(this); });
    display(closed->takings);
    m_countedBox->setReadOnly(true);
    m_okButton->setText(u"OK"_s);
    // Where the shop has a receipt printer, the Z report goes on paper at once, as a till's
    // close of the day always has.
    if (m_print)
        printReport();
    // The day is closed whatever becomes of the backup; a failed one is said so, once.
    showBackupWriting();
}

void TakingsWindow::showBackupWriting()
{
    m_backupLabel->setText(u"The day is closed with Z report %1. Writing a checked backup of the "
                           "store..."_s.arg(m_backup->znumber()));
    // A large store takes seconds to copy and check: the copy reads the store on a connection of
    // its own, and the window stays with the closed day meanwhile.
}

void TakingsWindow::tellBackup(QWidget* parent)
{
    if (!m_backup || !m_backup->written())
        return;
    const sale::DayBackupWritten backup = *m_backup->written();
    const qint64 znumber = m_backup->znumber();
    const QString folder = m_backup->folder();
    m_backup.reset();
    if (m_backupLabel)
        m_backupLabel->setText(backup.ok() ? u"A checked backup of the store was written."_s
                                           : u"No backup of the store could be written."_s);
    if (!backup.ok()) {
        MessageBox::error(parent, u"The day is closed with Z report %1, but no backup of the store "
                                  "could be written: %2"_s.arg(znumber)
                                      .arg(backup.refusal().message));
        return;
    }
    QString text = u"The day is closed with Z report %1. A checked backup of the store was "
                   "written to %2."_s.arg(znumber)
                       .arg(folder);
    if (!backup->isEmpty()) {
        // The backup keeps the store as it is; what is odd in it is for the shop to look into.
        text += u"\n\nThe store holds records whose bookkeeping is odd, kept in the backup as they "
                "are (kel-store check lists them all):\n"_s +
                backup->mid(0, 5).join(u'\n');
        if (backup->size() > 5)
            text += u"\n... and %1 more"_s.arg(backup->size() - 5);
    }
    MessageBox::information(parent, text);
}

QString TakingsWindow::suggestedPdfName() const
{
    if (m_takings.znumber)
        return u"z-report-%1.pdf"_s.arg(*m_takings.znumber);
    return (m_kind == Kind::Z ? u"close-the-day-"_s : u"x-report-"_s) +
           Clock::now().toLocalTime().toString(u"yyyyMMdd-HHmmss"_s) + u".pdf"_s;
}

void TakingsWindow::saveAsPdf()
{
    QFileDialog dialog(this, u"Save the report as PDF"_s,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       u"PDF (*.pdf)"_s);
    dialog.setObjectName(u"pdfDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(suggestedPdfName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // A name typed with another ending is still a PDF, and named as one.
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    QString reason;
    if (!savePdf(path, &reason))
        MessageBox::error(this, u"The report could not be saved as %1: %2"_s.arg(path, reason));
}

bool TakingsWindow::savePdf(const QString& path, QString* reason) const
{
    QPdfWriter pdf(path);
    // Margins every printer can print within, should the PDF go on paper.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    pdf.setResolution(96);
    const QStringList lines = shownLines();
    pdf.setTitle(lines.value(0));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        if (reason)
            *reason = u"the file cannot be written"_s;
        return false;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().lineSpacing();
    int y = lineHeight;
    // The shop it is of, and when it was made, as on the paper reports.
    const QDateTime now = Clock::now().toLocalTime();
    QStringList page = m_shopHeader;
    page << u"Printed %1 %2"_s.arg(conversions::dateText(now.date()),
                                   conversions::timeText(now.time()))
         << QString();
    page << lines;
    for (const QString& line : std::as_const(page)) {
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    const QRect area = painter.viewport();
    if (!m_takings.perHour.isEmpty())
        m_perHourChart->render(&painter,
                               QRectF(0, y + lineHeight, area.width(), area.width() * 0.5));
    painter.end();
    return true;
}
