#include "sale/paidsale.h"

#include "core/conversions.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<std::optional<PaidSale>> lastPaidSale(QSqlDatabase store)
{
    RecordSet transactions(store);
    if (const QSqlError error = transactions.open(selections::lastPaidTransaction());
        error.isValid())
        return Refusal::readFailed(u"The last paid sale could not be read."_s, error);
    if (transactions.eof())
        return std::optional<PaidSale>();

    auto text = [&transactions](QStringView name) {
        return conversions::textOfValue(transactions.field(name)).value_or(QString());
    };
    PaidSale paid{text(column::transid),
                  text(column::totalamount),
                  text(column::paid),
                  text(column::Change),
                  {},
                  {}};
    const auto stored = readSale(store, paid.transid);
    if (!stored)
        return stored.refusal();
    paid.lines = stored->lines;
    const auto paidAt = paymentTime(store, paid.transid);
    if (!paidAt)
        return paidAt.refusal();
    paid.paidAt = paidAt.value();
    return std::optional<PaidSale>(std::move(paid));
}

Outcome<QDateTime> paymentTime(QSqlDatabase store, const QString& transid)
{
    QDateTime paidAt;
    if (const QSqlError error = Sessions::paidTime(store, transid, paidAt); error.isValid())
        return Refusal::readFailed(u"The time sale %1 was paid could not be read."_s.arg(transid),
                                   error);
    return paidAt;
}

} // namespace sale
