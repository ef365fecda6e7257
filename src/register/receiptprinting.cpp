#include "register/receiptprinting.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "printing/printjob.h"
#include "printing/receipt.h"
#include "printing/receiptprinter.h"
#include "sale/paidsale.h"
#include "toolkit/messagebox.h"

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

ReceiptPrinting::ReceiptPrinting(QSqlDatabase store, QWidget* window)
    : QObject(window), m_store(std::move(store)), m_window(window),
      m_settings(Settings::check(Settings::defaults(), QString()))
{
}

ReceiptPrinting::~ReceiptPrinting() = default;

void ReceiptPrinting::setSettings(const Settings::Checked& settings)
{
    m_settings = settings;
}

void ReceiptPrinting::setTimeoutForTesting(int ms)
{
    timeoutForTesting() = ms;
}

printing::Receipt ReceiptPrinting::receipt(const QString& transid,
                                           const QList<sale::ReceiptRow>& lines,
                                           const QString& total, const QString& paid,
                                           const QString& change) const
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

QString ReceiptPrinting::settingsReason() const
{
    return u"the settings in kel.ini cannot be used:\n"_s + m_settings.problems.join(u'\n');
}

QString ReceiptPrinting::notPrinted(const QString& saleNumber, bool copy,
                                    const QString& reason) const
{
    if (copy)
        return u"The copy of the receipt of sale %1 was not printed: %2"_s.arg(saleNumber,
                                                                               sentence(reason));
    return u"The receipt of sale %1 was not printed: %2\n\nThe sale is saved. %3 prints its "
           "receipt once the printer is ready."_s.arg(saleNumber, sentence(reason), reprintHint);
}

void ReceiptPrinting::tellLater(const QString& message)
{
    QMetaObject::invokeMethod(
        this, [this, message] { MessageBox::error(m_window, message); }, Qt::QueuedConnection);
}

void ReceiptPrinting::printPaid(const Payment& payment)
{
    m_paidHere = {payment.transid, conversions::dateText(payment.when.date()),
                  conversions::timeText(payment.when.time())};
    // Without a printer the register works as it always has.
    if (!m_settings.printerNamed)
        return;
    if (!m_settings.ok()) {
        tellLater(notPrinted(payment.transid, false, settingsReason()));
        return;
    }
    printing::Receipt paid =
        receipt(payment.transid, payment.lines, payment.total, payment.paid, payment.change);
    paid.date = m_paidHere.date;
    paid.time = m_paidHere.time;
    send(paid);
}

void ReceiptPrinting::reprintLast()
{
    if (!m_settings.printerNamed) {
        MessageBox::information(m_window, u"No printer is set for receipts. Choose one in "
                                          "Sale > Settings..."_s);
        return;
    }
    const auto last = sale::lastPaidSale(m_store);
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
    if (!m_settings.ok()) {
        MessageBox::error(m_window, notPrinted(sale.transid, true, settingsReason()));
        return;
    }
    printing::Receipt copy = receipt(sale.transid, sale.lines, sale.total, sale.paid, sale.change);
    copy.copy = true;
    // The last paid sale may be another till's; the store does not say which till took it.
    copy.till.clear();
    if (sale.transid == m_paidHere.transid) {
        copy.date = m_paidHere.date;
        copy.time = m_paidHere.time;
    } else {
        // The time of payment is known here only for the sale paid last at this register since
        // it started; any other copy says when it was printed instead.
        const QDateTime now = Clock::now();
        copy.reprinted =
            conversions::dateText(now.date()) + u' ' + conversions::timeText(now.time());
    }
    send(copy);
}

void ReceiptPrinting::send(const printing::Receipt& receipt)
{
    if (!m_printer) {
        m_printer = new ReceiptPrinter(this);
        connect(m_printer, &ReceiptPrinter::printed, this, &ReceiptPrinting::printed);
    }
    printing::Job job{receipt, m_settings.values, printing::printerTimeoutMs};
    if (timeoutForTesting() > 0)
        job.timeoutMs = timeoutForTesting();
    const int number = m_printer->print(std::move(job));
    m_sent.insert(number, {receipt.saleNumber, receipt.copy});
}

void ReceiptPrinting::printed(int job, const QString& failure)
{
    const Sent sent = m_sent.take(job);
    if (!failure.isEmpty())
        MessageBox::error(m_window, notPrinted(sent.saleNumber, sent.copy, failure));
    emit receiptDone(failure);
}
