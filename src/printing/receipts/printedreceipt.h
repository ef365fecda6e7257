#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace printing {

// One line of a paid sale, as the receipt list shows it.
struct ReceiptLine
{
    QString quantity;
    QString name;
    QString price;
    QString total;
};

// One tender of a payment ("Card", "27.40"), or of the money a refund gave back.
struct ReceiptTender
{
    QString name;
    QString amount;
};

// What the receipt of a paid sale or a refund holds. Every figure is the text the register shows or
// the store keeps, handed in as it stands: printing lays texts out and never computes money, so the
// paper can never disagree with the screen or the store. It only writes each amount in the amount
// format, so that "12.5" and "0.0300000000000011" print as 12.50 and 0.03.
struct Receipt
{
    QStringList header;
    QString saleNumber;
    // The date and time of the payment, as the register writes them.
    QString date;
    QString time;
    // The store keeps no time for the payment (a sale paid before it kept times): the receipt
    // says so where the date and time stand, instead of printing a time it cannot vouch for.
    bool paymentTimeUnknown = false;
    // The till that took the payment; empty when the shop has only one.
    QString till;
    QList<ReceiptLine> lines;
    QString total;
    QString paid;
    QString change;
    // The tenders of a payment by card or in parts (or the money a refund gave back, negative),
    // printed in place of the one Paid line; empty for a sale paid in cash alone, which prints as
    // it always has.
    QList<ReceiptTender> tenders;
    QStringList footer;
    // A reprint, marked "COPY" so that it cannot pass for a second sale.
    bool copy = false;
    // A refund: headed "REFUND", with the number of the sale it takes back from ("Refund of sale
    // 17"); refundOf is empty for a refund without the original receipt. Its lines, total and
    // tenders are negative as handed in.
    bool refund = false;
    QString refundOf;
};

} // namespace printing
