#pragma once

#include "store/recordset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

// Store steps of a sale that more than one window needs.
namespace Sale {

// The number for a new transaction: one more than the last transaction record's number. When
// the last record gives no number, or its successor is already taken, one more than the
// highest whole number in the store, so a new sale never shares a number with an old one.
QString nextTransactionNumber(QSqlDatabase store);

// Opens the picked line of the open sale: the line of the clicked row when it is still in the
// sale under that name. A row clicked in an earlier sale stands for its item, so then the first
// line of the sale with that name. A clicked line that has left this sale (deleted) stands for
// nothing, even when another line carries the same name: the record set is left empty.
[[nodiscard]] QSqlError openPickedLine(RecordSet& lines, const QString& transid,
                                       const QString& itemname, std::optional<qint64> bookmark);

// The store's own reason for a failure, for the cashier's message.
QString reason(const QSqlError& error);

} // namespace Sale
