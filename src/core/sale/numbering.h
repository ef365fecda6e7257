#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace sale {

// A transaction number, or the store's reason why there is none.
struct TransactionNumber
{
    QString transid;
    QSqlError error;
};

// The number for a new transaction: the store's counter where it keeps one (a store on a
// server). Otherwise one more than the last transaction record's number; when the last record
// gives no number, or its successor is already in use, one more than the highest whole number
// in use, so a new sale never shares a number with an old one. A number is
// in use when a transaction record or a sale line carries it, as that text or as the number it
// spells: lines can outlive their transaction record (another program's purge), and a sale
// opened under their number would take them over. A store that cannot tell which numbers are in
// use gives no number rather than a guess. The caller holds the store's write lock, so the
// number stays free until its record is saved.
TransactionNumber nextTransactionNumber(QSqlDatabase store);

} // namespace sale
