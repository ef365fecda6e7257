#include "register/paidreceipts.h"

#include "printers/printjob.h"
#include "printers/receiptprinter.h"
#include "receipts/printedreceipt.h"
#include "receipts/receiptlayout.h"
#include "sale/paidsale.h"
#include "sale/takingsreport.h"
#include "toolkit/messagebox.h"
#include "values/clock.h"
#include "values/conversions.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

int& timeoutForTesting()
{
    static int ms = 0;
    return ms;
}

const QString reprintHint = u"Sale > Reprint last receipt (Ctrl+P)"_s;

// The reason as the end of a sentence.
QString sentence(const QString& clause)
{
    return clause.endsWith(u'.') ? clause : clause + u'.';
}

} // namespace

PaidReceipts::PaidReceipts(sale::Register shop, QWidget* window)
    : QObject(window), m_register(std::move(shop)), m_window(window),
      m_settings(Settings::check(Settings::defaults(), QString()))
{
}

PaidReceipts::~PaidReceipts() = default;

void PaidReceipts::setSettings(const Settings::Checked& settings)
{
    const Settings::Printer& before = m_settings.values.printer;
    const Settings::Printer& after = settings.values.printer;
    if (before.output != after.output || before.place != after.place || before.port != after.port)
        m_unansweredTold = false;
    m_settings = settings;
}

void PaidReceipts::setTimeoutForTesting(int ms)
{
    timeoutForTesting() = ms;
}

printing::Receipt PaidReceipts::receipt(const QString& transid,
                                        const QList<sale::ReceiptRow>& lines, const QString& total,
                                        const QString& paid, const QString& change) const
{
    printing::Receipt receipt;
    receipt.header = m_settings.values.header;
    receipt.footer = m_settings.values.footer;
    receipt.saleNumber = transid;
    receipt.till = m_till;
    for (const sale::ReceiptRow& row : lines)
        receipt.lines.append({row.cells[0], row.cells[1], row.cells[2], row.cells[3]});
    receipt.total = total;
    receipt.paid = paid;
    receipt.change = change;
    return receipt;
}

QList<printing::ReceiptTender>
PaidReceipts::receiptTenders(const QList<sale::TenderAmount>& tenders) const
{
    QList<printing::ReceiptTender> named;
    for (const sale::TenderAmount& tender : tenders)
        named.append({m_tenders.nameOf(tender.tender), tender.amount});
    return named;
}

QString PaidReceipts::settingsReason() const
{
    return u"the settings in kel.ini cannot be used:\n"_s + m_settings.problems.join(u'\n');
}

QString PaidReceipts::notPrinted(const Failure& failure) const
{
    if (failure.drawer)
        return u"The cash drawer was not opened: %1"_s.arg(sentence(failure.reason));
    if (!failure.report.isEmpty())
        return u"%1 was not printed: %2"_s.arg(failure.report, sentence(failure.reason));
    const QString& sale = failure.saleNumber;
    if (failure.copy)
        return u"The copy of the receipt of sale %1 was not printed: %2"_s.arg(
            sale, sentence(failure.reason));
    const QString head = u"The receipt of sale %1 was not printed: %2\n\nThe sale is saved. "_s.arg(
        sale, sentence(failure.reason));
    // Reprint last receipt prints the last sale paid: once another one is, it no longer prints
    // this one's, and the message must not say it does.
    if (!m_lastPaid.isEmpty() && m_lastPaid != sale)
        return head + u"Sale %1 has been paid since, so %2 prints the receipt of sale %1, not of "
                      "this one."_s.arg(m_lastPaid, reprintHint);
    return head + u"%1 prints its receipt once the printer is ready."_s.arg(reprintHint);
}

void PaidReceipts::setSaleOpen(bool open)
{
    m_saleOpen = open;
    if (!open)
        tellWhenAtRest();
}

bool PaidReceipts::atRest() const
{
    // A box that comes up while the cashier scans or types takes the keys meant for the sale, and
    // an Enter meant for the quantity closes it unread: the register waits for the sale to be
    // paid, and for any dialog or menu of the register to close.
    return !m_saleOpen && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void PaidReceipts::hold(const Failure& failure)
{
    m_held.append(failure);
    tellWhenAtRest();
}

bool PaidReceipts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        tellWhenAtRest();
    }
    return QObject::eventFilter(watched, event);
}

void PaidReceipts::tellWhenAtRest()
{
    QMetaObject::invokeMethod(this, &PaidReceipts::tellHeld, Qt::QueuedConnection);
}

void PaidReceipts::tellHeld()
{
    if (m_held.isEmpty() && m_heldNotices.isEmpty() && m_heldErrors.isEmpty())
        return;
    if (!atRest()) {
        // The dialog or menu in the way is watched, and the register looks again once it has
        // closed; a sale in the way tells setSaleOpen once it is paid.
        for (QWidget* open :
             {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
            if (open)
                open->installEventFilter(this);
        }
        return;
    }
    // Whatever was held is told at once, in one message, oldest first.
    QStringList messages;
    for (const Failure& failure : std::exchange(m_held, {}))
        messages << notPrinted(failure);
    messages << std::exchange(m_heldErrors, {});
    if (!messages.isEmpty())
        MessageBox::error(m_window, messages.join(u"\n\n"_s));
    if (!m_heldNotices.isEmpty())
        MessageBox::information(m_window, std::exchange(m_heldNotices, {}).join(u"\n\n"_s));
}

void PaidReceipts::tellAtRest(const QString& message)
{
    m_heldErrors << message;
    tellWhenAtRest();
}

void PaidReceipts::printPaid(const Payment& payment)
{
    m_lastPaid = payment.transid;
    // Without a printer the register works as it always has.
    if (!m_settings.printerNamed)
        return;
    if (!m_settings.ok()) {
        m_originalNotPrinted.insert(payment.transid);
        hold({payment.transid, false, settingsReason(), {}, false});
        return;
    }
    printing::Receipt paid =
        receipt(payment.transid, payment.lines, payment.total, payment.paid, payment.change);
    // The time the store keeps, so that a copy printed later, here or after a restart, shows the
    // very same time.
    setPaymentTime(paid, payment.when);
    paid.tenders = receiptTenders(payment.tenders);
    send(paid, payment.drawer);
}

void PaidReceipts::printRefund(const sale::Refunded& refunded, bool drawer)
{
    m_lastPaid = refunded.transid;
    if (!m_settings.printerNamed)
        return;
    if (!m_settings.ok()) {
        m_originalNotPrinted.insert(refunded.transid);
        hold({refunded.transid, false, settingsReason(), {}, false});
        return;
    }
    // All of a refund goes back by its tenders: nothing is left over as change.
    printing::Receipt paper =
        receipt(refunded.transid, refunded.lines, refunded.total, refunded.total, u"0.00"_s);
    paper.refund = true;
    paper.refundOf = refunded.original;
    paper.tenders = receiptTenders(refunded.tenders);
    setPaymentTime(paper, refunded.at);
    send(paper, drawer);
}

void PaidReceipts::printSlip(const sale::DrawerMoved& moved)
{
    if (!m_settings.printerNamed)
        return;
    const QString name = u"The %1 slip"_s.arg(sale::kindName(moved.kind).toLower());
    if (!m_settings.ok()) {
        hold({{}, false, settingsReason(), name, false});
        return;
    }
    const QDateTime at = moved.at.toLocalTime();
    printing::Report slip;
    slip.header = m_settings.values.header;
    slip.title = sale::kindName(moved.kind).toUpper();
    slip.printed = conversions::dateText(at.date()) + u' ' + conversions::timeText(at.time());
    if (!m_till.trimmed().isEmpty())
        slip.lines.append({printing::tillText(m_till), {}});
    if (!moved.amount.isEmpty())
        slip.lines.append({u"Amount"_s, moved.amount});
    if (!moved.reason.isEmpty())
        slip.lines.append({u"Reason"_s, moved.reason});
    slip.fileStem = sale::storedKind(moved.kind) + u'-' + at.toString(u"yyyyMMdd-HHmmss"_s);
    printing::Job job{{}, m_settings.values, printing::printerTimeoutMs, std::move(slip)};
    send(std::move(job), {{}, false, false, name, {}, {}, {}});
    sendDrawerPulse();
}

void PaidReceipts::sendDrawerPulse()
{
    // A slip prints as a report, which never opens the drawer: the pulse follows it, where a
    // drawer hangs on an escpos: printer.
    if (!hasDrawer())
        return;
    printing::Job job{{}, m_settings.values, printing::printerTimeoutMs, {}};
    job.drawerOnly = true;
    send(std::move(job), {{}, false, true, {}, {}, {}, {}});
}

void PaidReceipts::reprintLast()
{
    if (!m_settings.printerNamed) {
        MessageBox::information(m_window, u"No printer is set for receipts. Choose one in "
                                          "Sale > Settings..."_s);
        return;
    }
    const auto last = m_register.lastPaidSale();
    if (!last) {
        MessageBox::error(m_window, last.refusal().message);
        return;
    }
    if (!last.value()) {
        MessageBox::information(m_window, u"No sale has been paid yet: there is no receipt to "
                                          "print again."_s);
        return;
    }
    const sale::PaidSale& sale = *last.value();
    // A receipt this register could not print goes out now as the original: the customer has
    // none yet, so nothing can pass for a second sale. Once one went out, every later print is
    // a copy.
    const bool original = m_originalNotPrinted.contains(sale.transid);
    if (!m_settings.ok()) {
        MessageBox::error(m_window,
                          notPrinted({sale.transid, !original, settingsReason(), {}, false}));
        return;
    }
    printing::Receipt again = receipt(sale.transid, sale.lines, sale.total, sale.paid, sale.change);
    again.copy = !original;
    again.tenders = receiptTenders(sale.tenders);
    again.refund = sale.refund;
    again.refundOf = sale.refundOf;
    // The last paid sale may be another till's; the store does not say which till took it. One
    // whose receipt failed here is this till's own.
    if (!original)
        again.till.clear();
    if (sale.paidAt.isValid())
        setPaymentTime(again, sale.paidAt);
    else
        again.paymentTimeUnknown = true;
    printing::Job job{again, m_settings.values, printing::printerTimeoutMs, {}};
    // The drawer opened for the payment, or the cashier opens it with Sale > No sale: a reprint
    // never opens it.
    job.settings.kick = Settings::Kick::None;
    send(std::move(job), {again.saleNumber, again.copy, false, {}, {}, {}, {}});
}

bool PaidReceipts::hasDrawer() const
{
    return m_settings.printerNamed && m_settings.values.kick != Settings::Kick::None &&
           m_settings.values.printer.isEscPos();
}

void PaidReceipts::setPaymentTime(printing::Receipt& receipt, const QDateTime& paidAt)
{
    // The store keeps UTC; the paper shows the time on the shop's clock.
    const QDateTime local = paidAt.toLocalTime();
    receipt.date = conversions::dateText(local.date());
    receipt.time = conversions::timeText(local.time());
}

void PaidReceipts::printReport(const sale::Takings& takings, QObject* context,
                               std::function<void(const QString&)> told)
{
    if (!m_settings.printerNamed) {
        told(u"No printer is set for receipts. Choose one in Sale > Settings..."_s);
        return;
    }
    const QString name = takings.znumber ? u"Z report %1"_s.arg(*takings.znumber)
                                         : u"The report of the takings so far"_s;
    if (!m_settings.ok()) {
        told(u"%1 was not printed: %2"_s.arg(name, sentence(settingsReason())));
        return;
    }
    const QList<sale::ReportRow> rows = sale::reportRows(takings);
    const QDateTime now = Clock::now();
    printing::Report report;
    report.header = m_settings.values.header;
    report.printed = conversions::dateText(now.date()) + u' ' + conversions::timeText(now.time());
    // Where tills share a server the day is the shop's; the paper says which till printed it.
    if (!m_till.trimmed().isEmpty())
        report.lines.append({printing::tillText(m_till), {}});
    for (const sale::ReportRow& row : rows) {
        if (row.kind == sale::ReportRow::Kind::Title)
            report.title = row.text;
        else
            report.lines.append({row.text, row.figure});
    }
    // A Z report has a number of its own; an X report is taken at any time, and is named by it.
    report.fileStem = takings.znumber ? u"z-report-%1"_s.arg(*takings.znumber)
                                      : u"x-report-"_s + now.toString(u"yyyyMMdd-HHmmss"_s);
    printing::Job job{{}, m_settings.values, printing::printerTimeoutMs, std::move(report)};
    QString printed = u"Printed."_s;
    if (m_settings.values.printer.output == Settings::Printer::Output::Pdf)
        printed = u"Written to %1."_s.arg(QDir::toNativeSeparators(
            QDir(m_settings.values.printer.place).filePath(printing::pdfFileName(job))));
    send(std::move(job), {{}, false, false, name, context, std::move(told), printed});
}

void PaidReceipts::send(const printing::Receipt& receipt, bool drawer)
{
    printing::Job job{receipt, m_settings.values, printing::printerTimeoutMs, {}};
    // A sale paid by card alone put no money into the drawer: it stays shut.
    if (!drawer)
        job.settings.kick = Settings::Kick::None;
    send(std::move(job), {receipt.saleNumber, receipt.copy, false, {}, {}, {}, {}});
}

void PaidReceipts::send(printing::Job job, Sent sent)
{
    if (!m_printer) {
        m_printer = new ReceiptPrinter(this);
        connect(m_printer, &ReceiptPrinter::printed, this, &PaidReceipts::printed);
    }
    if (timeoutForTesting() > 0)
        job.timeoutMs = timeoutForTesting();
    const int number = m_printer->print(std::move(job));
    m_sent.insert(number, std::move(sent));
}

QString PaidReceipts::named(const Sent& sent)
{
    if (sent.drawer)
        return u"The drawer command"_s;
    if (!sent.report.isEmpty())
        return sent.report;
    return sent.copy ? u"The copy of the receipt of sale %1"_s.arg(sent.saleNumber)
                     : u"The receipt of sale %1"_s.arg(sent.saleNumber);
}

void PaidReceipts::printed(int job, const QString& failure, bool unconfirmed)
{
    const Sent sent = m_sent.take(job);
    // Whether the customer has had the receipt of the sale: a reprint prints the original until
    // one went out.
    if (!sent.saleNumber.isEmpty() && !sent.copy && sent.report.isEmpty() && !sent.drawer) {
        if (failure.isEmpty())
            m_originalNotPrinted.remove(sent.saleNumber);
        else
            m_originalNotPrinted.insert(sent.saleNumber);
    }
    if (sent.told && sent.context) {
        // The window that asked shows it, without taking the focus from anything.
        if (!failure.isEmpty())
            sent.told(u"Not printed: %1"_s.arg(sentence(failure)));
        else if (unconfirmed)
            sent.told(u"Sent; %1."_s.arg(printing::unansweredStatus));
        else
            sent.told(sent.printedText);
    } else if (!failure.isEmpty()) {
        m_held.append({sent.saleNumber, sent.copy, failure, sent.report, sent.drawer});
        tellHeld();
    } else if (unconfirmed && !m_unansweredTold) {
        // Said once: every receipt to such a printer goes the same way, and a box after each
        // sale would only be clicked away.
        m_unansweredTold = true;
        m_heldNotices << u"%1 was sent, but %2. Look at the printer: if it printed, it prints "
                         "the receipts to come. To send them at once, without waiting for an "
                         "answer, set Printer status to \"Send without asking\" in Sale > "
                         "Settings..."_s.arg(named(sent), printing::unansweredStatus);
        tellWhenAtRest();
    }
    emit receiptDone(failure);
}
