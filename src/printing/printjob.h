#pragma once

#include "core/settings.h"
#include "printing/receipt.h"

#include <QString>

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
};

// Prints the receipt: its copies, and for a paid sale (a receipt that is no copy) the drawer
// pulse after the last of them. Gives why it could not, as a clause for the cashier ("the
// receipt printer at 192.168.1.50:9100 refused the connection; ..."), or an empty text.
QString run(const Job& job);

// The file a PDF receipt is written to in its folder: receipt-<sale number>.pdf, and
// receipt-<sale number>-copy.pdf for a copy, so that the first one is never overwritten.
QString pdfFileName(const Receipt& receipt);

// A wait as the cashier reads it: "5 seconds", "1 second", "0.3 seconds".
QString secondsText(int ms);

} // namespace printing
