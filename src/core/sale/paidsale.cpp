#include "sale/paidsale.h"
#include "sale/moneyamounts.h"

#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

namespace {

// The paid sale of the transaction record the first one of the selection gives; none when the
// selection gives none or the record holds no payment.
Outcome<std::optional<PaidSale>> paidSaleOf(QSqlDatabase store, const Selection& selection,
                                            const QString& notRead)
{
    RecordSet transactions(store);
    if (const QSqlError error = transactions.open(selection); error.isValid())
        return Refusal::readFailed(store, notRead, error);
    if (transactions.eof() || transactions.field(column::paid).isNull())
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
    const auto tenders = readTenders(store, paid.transid);
    if (!tenders)
        return tenders.refusal();
    paid.tenders = *tenders;
    RecordSet refund(store);
    if (const QSqlError error = refund.open(selections::refundRecord(paid.transid));
        error.isValid())
        return Refusal::readFailed(store, notRead, error);
    if (!refund.eof()) {
        paid.refund = true;
        paid.refundOf =
            conversions::textOfValue(refund.field(column::original)).value_or(QString());
    }
    return std::optional<PaidSale>(std::move(paid));
}

} // namespace

Outcome<std::optional<PaidSale>> lastPaidSale(QSqlDatabase store)
{
    return paidSaleOf(store, selections::lastPaidTransaction(),
                      u"The last paid sale could not be read."_s);
}

Outcome<std::optional<PaidSale>> paidSale(QSqlDatabase store, const QString& transid)
{
    return paidSaleOf(store, selections::transactionByNumber(transid),
                      u"Sale %1 could not be read."_s.arg(transid));
}

Outcome<QDateTime> paymentTime(QSqlDatabase store, const QString& transid)
{
    QDateTime paidAt;
    if (const QSqlError error = Sessions::paidTime(store, transid, paidAt); error.isValid())
        return Refusal::readFailed(
            store, u"The time sale %1 was paid could not be read."_s.arg(transid), error);
    return paidAt;
}

} // namespace sale
