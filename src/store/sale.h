#pragma once

#include "store/recordset.h"
#include "toolkit/conversions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>
#include <vector>

// Store steps of a sale that more than one window needs.
namespace Sale {

// A transaction number, or the store's reason why there is none.
struct TransactionNumber
{
    QString transid;
    QSqlError error;
};

// The number for a new transaction: one more than the last transaction record's number. When
// the last record gives no number, or its successor is already in use, one more than the
// highest whole number in use, so a new sale never shares a number with an old one. A number is
// in use when a transaction record or a sale line carries it, as that text or as the number it
// spells: lines can outlive their transaction record (another program's purge), and a sale
// opened under their number would take them over. A store that cannot tell which numbers are in
// use gives no number rather than a guess.
TransactionNumber nextTransactionNumber(QSqlDatabase store);

// Opens a new transaction: takes the next number and saves a transaction record that carries
// it, in one write transaction of the store. Registers that share a store wait for each other
// there, so no two of them ever take the same number. Gives the number once it is saved, or the
// store's reason with nothing saved.
TransactionNumber openTransaction(QSqlDatabase store);

// A line of a sale as the receipt shows it: the texts of its stored quantity, name, price and
// total, and where it lies in the store.
struct ReceiptLine
{
    QString qty;
    QString itemname;
    QString price;
    QString total;
    qint64 bookmark = 0;
    friend bool operator==(const ReceiptLine&, const ReceiptLine&) = default;
};

// A sale as the store holds it: the lines the receipt shows, in store order, and the sum of the
// totals of all its lines in currency arithmetic (none when it leaves the range of amounts). A
// line without a quantity is not shown; a missing name, price or total shows as an empty text.
struct StoredSale
{
    std::vector<ReceiptLine> lines;
    std::optional<conversions::Currency> total;
};

[[nodiscard]] QSqlError readSale(QSqlDatabase store, const QString& transid, StoredSale& sale);

// Opens the picked line of the open sale: the line of the clicked row when it is still in the
// sale under that name. A row clicked in an earlier sale stands for its item, so then the first
// line of the sale with that name. A clicked line that has left this sale (deleted) stands for
// nothing, even when another line carries the same name: the record set is left empty.
[[nodiscard]] QSqlError openPickedLine(RecordSet& lines, const QString& transid,
                                       const QString& itemname, std::optional<qint64> bookmark);

// The store's own reason for a failure, for the cashier's message.
QString reason(const QSqlError& error);

} // namespace Sale
