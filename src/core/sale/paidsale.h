#pragma once

#include "sale/outcome.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// A paid sale read back from the store, for its receipt to be printed again.
namespace sale {

struct PaidSale
{
    QString transid;
    // The figures its transaction record holds, as the register showed them when it was paid.
    QString total;
    QString paid;
    QString change;
    // Its lines as the receipt list shows them.
    QList<ReceiptRow> lines;
    // When it was paid, in UTC, as the store keeps it for the day's takings; an invalid time for
    // a sale paid before the store kept times.
    QDateTime paidAt;
    // Its tenders when it was paid by any but cash alone (empty for cash alone), the money a
    // refund gave back.
    QList<TenderAmount> tenders = {};
    // A refund: the sale it took back from (empty for one without the receipt).
    bool refund = false;
    QString refundOf = {};
};

// The sale of the last transaction record, in store order, that holds a payment: the one paid
// last, by this register or another on the same store. None when no sale has been paid; the
// store's error when it cannot be read.
Outcome<std::optional<PaidSale>> lastPaidSale(QSqlDatabase store);

// The sale as a paid sale when its transaction record holds a payment; none while it is open.
Outcome<std::optional<PaidSale>> paidSale(QSqlDatabase store, const QString& transid);

// When the sale was paid, in UTC, as the store keeps it; an invalid time when it keeps none.
Outcome<QDateTime> paymentTime(QSqlDatabase store, const QString& transid);

} // namespace sale
