#include "sale/numbering.h"

#include "core/conversions.h"
#include "store/recordset.h"
#include "store/schema.h"

#include <QSqlQuery>

#include <cmath>

namespace sale {
namespace {

std::optional<double> numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        if (!conversions::isNumber(value.toString()))
            return std::nullopt;
        return conversions::numberValue(value.toString());
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool isTaken(QSqlDatabase store, const QString& transid, double number)
{
    RecordSet records(store);
    // A store that cannot tell counts as taken, so the safer number is used.
    if (records.open(selections::transactionByNumber(transid)).isValid())
        return true;
    if (!records.eof())
        return true;
    // A store written by another program may hold the numbers as numbers, not as text.
    QSqlQuery query(store);
    if (!query.prepare(QStringLiteral("SELECT 1 FROM tbltrans WHERE transid = ? LIMIT 1")))
        return true;
    query.addBindValue(number);
    return !query.exec() || query.next();
}

QString afterHighestWholeNumber(QSqlDatabase store)
{
    QSqlQuery query(store);
    const bool ok = query.exec(QStringLiteral(
        "SELECT MAX(CAST(transid AS INTEGER)) FROM tbltrans WHERE typeof(transid) = 'integer'"
        " OR (typeof(transid) = 'real' AND transid = CAST(transid AS INTEGER))"
        " OR (typeof(transid) = 'text' AND length(transid) BETWEEN 1 AND 18"
        "     AND transid NOT GLOB '*[^0-9]*')"));
    if (!ok || !query.next() || query.value(0).isNull())
        return QStringLiteral("1");
    return QString::number(query.value(0).toLongLong() + 1);
}

} // namespace

QString nextTransactionNumber(QSqlDatabase store)
{
    RecordSet last(store);
    if (!last.open(selections::lastTransaction()).isValid() && !last.eof()) {
        last.moveLast();
        if (const auto number = numberOf(last.field(schema::column::transid))) {
            const QString next = conversions::generalNumberText(*number + 1);
            if (!isTaken(store, next, *number + 1))
                return next;
        }
    }
    return afterHighestWholeNumber(store);
}

} // namespace sale
