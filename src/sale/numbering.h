#pragma once

#include <QSqlDatabase>
#include <QString>

namespace sale {

// The number for a new transaction: one more than the last transaction record's number. When
// the last record gives no number, or its successor is already taken, one more than the
// highest whole number in the store, so a new sale never shares a number with an old one.
QString nextTransactionNumber(QSqlDatabase store);

} // namespace sale
