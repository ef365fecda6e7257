#include "takings/frmtakings.h"

#include "values/clock.h"
#include "values/conversions.h"
#include "sale/takingsreport.h"
#include "store/zbackups.h"
#include "toolkit/messagebox.h"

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
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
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

frmtakings::frmtakings(Kind kind, QSqlDatabase store, const QString& storePath, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_store(std::move(store)), m_storePath(storePath)
{
    setObjectName(u"frmtakings"_s);
    setWindowTitle(kind == Kind::X ? u"Takings so far"_s : u"Close the day"_s);
    auto* layout = new QVBoxLayout(this);

    txtreport = named(new QPlainTextEdit(this), u"txtreport"_s, u"Report"_s);
    txtreport->setReadOnly(true);
    txtreport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtreport->setMinimumSize(420, 260);
    layout->addWidget(txtreport);

    chtperhour = named(new QChartView(this), u"chtperhour"_s, u"Takings per hour"_s);
    chtperhour->setMinimumHeight(220);
    chtperhour->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(chtperhour);

    if (kind == Kind::Z) {
        auto* form = new QFormLayout;
        txtcounted = named(new QLineEdit(this), u"txtcounted"_s, u"Cash counted"_s);
        lbldifference = named(new QLabel(this), u"lbldifference"_s, u"Difference"_s);
        form->addRow(u"Cash counted:"_s, txtcounted);
        form->addRow(u"Difference:"_s, lbldifference);
        layout->addLayout(form);
        lblbackup = named(new QLabel(this), u"lblbackup"_s, u"Backup"_s);
        lblbackup->setWordWrap(true);
        layout->addWidget(lblbackup);
        connect(txtcounted, &QLineEdit::textChanged, this, &frmtakings::txtcounted_Change);
        // The cashier has counted the drawer and types the count first.
        txtcounted->setFocus();
    }

    auto* buttons = new QHBoxLayout;
    cmdpdf = named(new QPushButton(u"Save as PDF..."_s, this), u"cmdpdf"_s, u"Save as PDF"_s);
    buttons->addWidget(cmdpdf);
    cmdprint = named(new QPushButton(u"Print"_s, this), u"cmdprint"_s, u"Print"_s);
    cmdprint->hide();
    buttons->addWidget(cmdprint);
    lblprinted = named(new QLabel(this), u"lblprinted"_s, u"Print outcome"_s);
    lblprinted->setWordWrap(true);
    buttons->addWidget(lblprinted, 1);
    if (kind == Kind::Z) {
        cmdclose =
            named(new QPushButton(u"Close the day"_s, this), u"cmdclose"_s, u"Close the day"_s);
        buttons->addWidget(cmdclose);
        connect(cmdclose, &QPushButton::clicked, this, &frmtakings::cmdclose_Click);
    }
    cmdok = named(new QPushButton(kind == Kind::Z ? u"Cancel"_s : u"OK"_s, this), u"cmdok"_s,
                  kind == Kind::Z ? u"Cancel"_s : u"OK"_s);
    buttons->addWidget(cmdok);
    layout->addLayout(buttons);
    connect(cmdpdf, &QPushButton::clicked, this, &frmtakings::cmdpdf_Click);
    connect(cmdprint, &QPushButton::clicked, this, &frmtakings::cmdprint_Click);
    connect(cmdok, &QPushButton::clicked, this, &QDialog::accept);

    refresh();
}

frmtakings::~frmtakings()
{
    // A window closed while its backup is written waits for it, and still tells what became of
    // it.
    if (m_backupThread) {
        m_backupThread->wait();
        delete m_backupThread;
        m_backupThread = nullptr;
        tellBackup(parentWidget());
    }
}

bool frmtakings::writingBackup() const
{
    return m_backupThread != nullptr;
}

void frmtakings::setPrintReport(PrintReport print)
{
    m_print = std::move(print);
    cmdprint->setVisible(bool(m_print));
}

void frmtakings::cmdprint_Click()
{
    // One report at a time: the button comes back with the outcome of the last.
    cmdprint->setEnabled(false);
    lblprinted->setText(u"Printing..."_s);
    m_print(m_takings, this, [this](const QString& outcome) {
        lblprinted->setText(outcome);
        cmdprint->setEnabled(true);
    });
}

bool frmtakings::refresh()
{
    const sale::Outcome<sale::Takings> takings = sale::takingsOfSession(m_store);
    if (!takings) {
        MessageBox::error(this, takings.refusal().message);
        return false;
    }
    display(takings.value());
    return true;
}

void frmtakings::display(const sale::Takings& takings)
{
    m_takings = takings;
    txtreport->setPlainText(shownLines().join(u'\n'));
    fillChart(takings);
    if (cmdclose)
        cmdclose->setEnabled(!m_closed && takings.session.has_value());
    if (txtcounted)
        txtcounted_Change();
}

QStringList frmtakings::shownLines() const
{
    QStringList lines = sale::reportLines(m_takings);
    // The day being closed is headed as what the cashier is doing; once closed, by its Z number.
    const QString soFar = u"Takings so far"_s;
    if (m_kind == Kind::Z && !m_takings.znumber && !lines.isEmpty() &&
        lines.first().startsWith(soFar))
        lines.first().replace(0, soFar.size(), u"Close the day"_s);
    return lines;
}

void frmtakings::fillChart(const sale::Takings& takings)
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
    QChart* old = chtperhour->chart();
    chtperhour->setChart(chart);
    delete old;
}

void frmtakings::txtcounted_Change()
{
    const auto counted = Currency::fromText(txtcounted->text().trimmed());
    // A drawer never holds less than nothing: a minus typed is refused as it is typed, before
    // any difference is worked out from it.
    if (counted && *counted < Currency()) {
        lbldifference->setText(u"refused: the cash counted cannot be less than 0.00"_s);
        return;
    }
    if (!counted) {
        lbldifference->setText(txtcounted->text().trimmed().isEmpty() ? QString()
                                                                      : u"not an amount"_s);
        return;
    }
    const auto difference = counted->minus(m_takings.expectedInDrawer);
    if (!difference) {
        lbldifference->setText(u"not an amount"_s);
        return;
    }
    QString text = sale::reportAmount(*difference);
    if (*difference > Currency())
        text += u" (more than expected)"_s;
    else if (*difference < Currency())
        text += u" (less than expected)"_s;
    lbldifference->setText(text);
}

void frmtakings::cmdclose_Click()
{
    // Closing the day cannot be undone: the cashier says so once more, for a count that can be
    // taken (one that cannot is refused with its own message). The close names the day this
    // window shows, so a window left open past another till's close does not close the next day
    // with this count.
    const auto counted = Currency::fromText(txtcounted->text().trimmed());
    if (counted && !(*counted < Currency()) &&
        !MessageBox::question(this,
                              u"Close the day with %1 counted in the drawer? The day's takings "
                              "are then final, and the next sale starts a new day."_s.arg(
                                  txtcounted->text().trimmed()),
                              MessageBox::Button::No))
        return;
    const sale::Outcome<sale::Takings> closed =
        sale::closeDay(m_store, txtcounted->text(), m_takings.session);
    if (!closed) {
        MessageBox::error(this, closed.refusal().message);
        if (closed.refusal().reason == sale::Refusal::Reason::BadAmount)
            txtcounted->setFocus();
        if (closed.refusal().reason == sale::Refusal::Reason::SessionChanged)
            refresh();
        return;
    }
    m_closed = true;
    display(closed.value());
    txtcounted->setReadOnly(true);
    cmdok->setText(u"OK"_s);
    // Where the shop has a receipt printer, the Z report goes on paper at once, as a till's
    // close of the day always has.
    if (m_print)
        cmdprint_Click();
    // The day is closed whatever becomes of the backup; a failed one is said so, once.
    writeBackup(*closed->znumber);
}

void frmtakings::writeBackup(qint64 znumber)
{
    m_backupZ = znumber;
    m_backup = std::make_shared<std::optional<StoreBackup::Outcome>>();
    lblbackup->setText(u"The day is closed with Z report %1. Writing a checked backup of the "
                       "store..."_s.arg(znumber));
    // A large store takes seconds to copy and check: the copy reads the store on a connection of
    // its own, and the window stays with the closed day meanwhile.
    m_backupThread =
        QThread::create([written = m_backup, storePath = m_storePath, znumber, now = Clock::now()] {
            *written = ZBackups::write(storePath, znumber, now);
        });
    connect(m_backupThread, &QThread::finished, this, [this] {
        m_backupThread->deleteLater();
        m_backupThread = nullptr;
        tellBackup(this);
    });
    m_backupThread->start();
}

void frmtakings::tellBackup(QWidget* parent)
{
    if (!m_backup || !m_backup->has_value())
        return;
    const StoreBackup::Outcome backup = **m_backup;
    m_backup.reset();
    const qint64 znumber = m_backupZ;
    if (lblbackup)
        lblbackup->setText(backup.ok() ? u"A checked backup of the store was written."_s
                                       : u"No backup of the store could be written."_s);
    if (!backup.ok()) {
        MessageBox::error(parent, u"The day is closed with Z report %1, but no backup of the store "
                                  "could be written: %2"_s.arg(znumber)
                                      .arg(backup.refusal().message));
        return;
    }
    QString text = u"The day is closed with Z report %1. A checked backup of the store was "
                   "written to %2."_s.arg(znumber)
                       .arg(ZBackups::folderOf(m_storePath));
    if (!backup->warnings.isEmpty()) {
        // The backup keeps the store as it is; what is odd in it is for the shop to look into.
        text += u"\n\nThe store holds records whose bookkeeping is odd, kept in the backup as they "
                "are (kel-store check lists them all):\n"_s +
                backup->warnings.mid(0, 5).join(u'\n');
        if (backup->warnings.size() > 5)
            text += u"\n... and %1 more"_s.arg(backup->warnings.size() - 5);
    }
    MessageBox::information(parent, text);
}

QString frmtakings::suggestedPdfName() const
{
    if (m_takings.znumber)
        return u"z-report-%1.pdf"_s.arg(*m_takings.znumber);
    return (m_kind == Kind::Z ? u"close-the-day-"_s : u"x-report-"_s) +
           Clock::now().toLocalTime().toString(u"yyyyMMdd-HHmmss"_s) + u".pdf"_s;
}

void frmtakings::cmdpdf_Click()
{
    QFileDialog dialog(this, u"Save the report as PDF"_s,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       u"PDF (*.pdf)"_s);
    dialog.setObjectName(u"dlgpdf"_s);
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

bool frmtakings::savePdf(const QString& path, QString* reason) const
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
        chtperhour->render(&painter, QRectF(0, y + lineHeight, area.width(), area.width() * 0.5));
    painter.end();
    return true;
}
