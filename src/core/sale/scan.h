#pragma once

#include "sale/outcome.h"
#include "values/barcode.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace sale {

// --- A scan or a code with its quantity before it (scan.cpp) ---

// What the item code box held when the cashier pressed Enter (or the scanner sent it).
struct Scan
{
    QString transid;
    QString typed;
    QString runningTotal;
    // As for a posting: a quantity typed before the code above this is asked about first.
    qint64 quantityLimit = 0;
};

// Posts at once what needs no quantity step: a barcode that carries its item's price (one line
// at that price) or weight (one line at the weight times the item's price per kilogram, rounded
// to the cent, its name saying both), and, where the shop multiplies, a quantity typed before
// the code as "3*". Gives the new running total; none when the text is an ordinary item code,
// for the window to look up as it always has, and then nothing was written.
Outcome<std::optional<QString>> postScan(QSqlDatabase store, const Barcodes::Rules& rules,
                                         const Scan& scan);

// The message for a barcode whose check digit is wrong.
inline QString misreadMessage()
{
    return QStringLiteral("The barcode is misread: scan it again");
}

} // namespace sale
