#pragma once

#include "sale/outcome.h"
#include "sale/sale.h"
#include "values/conversions.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

// What the money operations share: amounts of tenders summed in the register's currency, and
// the tender rows of a transaction as the store keeps them.
namespace sale {

// The sum of the tenders' amounts; none when one is no amount or the sum leaves the range.
std::optional<conversions::Currency> sumOf(const QList<TenderAmount>& tenders);
// An amount in the amount format: 12.50, -3.00.
QString amountText(conversions::Currency amount);
// The tender rows of a transaction, in the order they were saved; none for a sale paid in cash
// alone.
Outcome<QList<TenderAmount>> readTenders(QSqlDatabase store, const QString& transid);
// Under the caller's write lock: a tender row of the transaction.
[[nodiscard]] QSqlError addTender(QSqlDatabase store, const QString& transid,
                                  const TenderAmount& tender);

} // namespace sale
