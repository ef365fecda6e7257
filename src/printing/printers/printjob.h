#pragma once

#include "receipts/paper.h"
#include "receipts/printedreceipt.h"
#include "receipts/receiptlayout.h"
#include "receipts/report.h"
#include "values/settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One receipt for the printer the settings name, and what becomes of it. A job runs on the
// printing thread, never on the window's: every wait in it is bounded by its timeout.
namespace printing {

// How long a printer may keep the register waiting at any one step: to connect, to answer, to
// take the next part of the receipt.
inline constexpr int printerTimeoutMs = 5000;

struct Job
{
    Receipt receipt;
    Settings::Values settings;
    int timeoutMs = printerTimeoutMs;
    // A report of the takings, printed instead of the receipt: once, whatever the receipts'
    // copies, and never with a drawer pulse.
    std::optional<Report> report;
    // Only the drawer pulse, nothing printed: the cash drawer opened by hand, for the change of
    // a sale whose receipt did not print.
    bool drawerOnly = false;
};

// What became of a job.
struct Printed
{
    // Why it did not go out, as a clause for the cashier; empty when it did.
    QString failure;
    // It went out to a printer that does not answer status requests, so whether it printed
    // cannot be told.
    bool unconfirmed = false;
};

// What the cashier is told, once, of a printer that does not answer status requests.
inline constexpr char16_t unansweredStatus[] =
    u"the printer does not answer status requests, so the register cannot tell whether it printed";

// Prints the receipt: its copies, and for a paid sale (a receipt that is no copy) the drawer
// pulse after the last of them; or the report; or only the drawer pulse. Gives why it could not,
// as a clause for the cashier ("the receipt printer at 192.168.1.50:9100 refused the connection;
// ..."), or an empty failure.
Printed run(const Job& job);

// What the job prints, laid out `columns` cells wide.
ReceiptLayout layoutOf(const Job& job, int columns);
// What the reasons call it: "receipt", "report", "drawer command".
QString documentKind(const Job& job);
// Its name for a PDF's title or a print queue: "Receipt 42", "Z report 3".
QString documentName(const Job& job);
// How many times it is printed.
int copiesOf(const Job& job);
// What a receipt printer is sent for it: each copy initialised, fed and cut, and for a paid sale
// the drawer pulse after the last; for a printer on a link of its own or behind a raw print queue.
QByteArray receiptPrinterStream(const Job& job, const PaperWidth& paper);

// The file a PDF receipt is written to in its folder: receipt-<sale number>.pdf, and
// receipt-<sale number>-copy.pdf for a copy, so that the first one is never overwritten.
QString pdfFileName(const Receipt& receipt);
// The same for the job: a report goes into <its file stem>.pdf.
QString pdfFileName(const Job& job);

// A wait as the cashier reads it: "5 seconds", "1 second", "0.3 seconds".
QString secondsText(int ms);

} // namespace printing
