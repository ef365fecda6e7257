#pragma once

#include "sale/outcome.h"
#include "sale/receiptrows.h"
#include "values/conversions.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Sales parked at the counter: a customer who forgot something steps aside with an open sale,
// the next one pays, and the sale is recalled (at this till or another one on the same store) to
// be paid, corrected or voided as any open sale. A parked sale keeps its lines in the store, and
// nothing changes them until it is recalled.
namespace sale {

// A parked sale as the recall list and the takings show it.
struct ParkedSale
{
    QString transid;
    QDateTime parkedAt; // UTC
    // The rows its receipt lists, and their sum.
    qint64 lines = 0;
    conversions::Currency total;
};

// Parks the open sale under the write lock, with the store's time and the open session. Refused,
// with nothing written, for a number no sale has (NoSuchSale), a sale paid (a refund is paid as it
// is made), voided or parked already, and one without lines, which is no customer's basket to put
// aside (NotDone).
Outcome<ParkedSale> parkSale(QSqlDatabase store, const QString& transid);

// Every parked sale, the one parked last first, read in one state of the store.
Outcome<QList<ParkedSale>> parkedSales(QSqlDatabase store);

// A sale recalled: its lines as readSale gives them, and their sum as the running total shows it.
struct Recalled
{
    QString transid;
    QList<ReceiptRow> lines;
    QString total;
};

// Takes the park mark off the sale under the write lock and hands the sale back, open again. Of
// two tills that recall the same sale at once, one gets it and the other is refused ("Sale N was
// recalled at another till."); a sale voided while parked is refused as voided, one of no such
// number as NoSuchSale. Nothing is written when it is refused.
Outcome<Recalled> recallSale(QSqlDatabase store, const QString& transid);

} // namespace sale
