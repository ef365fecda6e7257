#include "sale/amountrule.h"
#include "sale/limits.h"
#include "sale/money.h"
#include "sale/moneyamounts.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sql.h"
#include "values/conversions.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

std::optional<Currency> sumOf(const QList<TenderAmount>& tenders)
{
    Currency sum;
    for (const TenderAmount& tender : tenders) {
        const auto amount = Currency::fromText(tender.amount);
        const auto total = amount ? sum.plus(*amount) : std::nullopt;
        if (!total)
            return std::nullopt;
        sum = *total;
    }
    return sum;
}

QString amountText(Currency amount)
{
    return conversions::amountFormat(amount.toText());
}

std::optional<QString> amountDue(const QString& runningTotal, const QList<TenderAmount>& tendered)
{
    const auto total = Currency::fromText(runningTotal);
    const auto taken = sumOf(tendered);
    const auto due = total && taken ? total->minus(*taken) : std::nullopt;
    if (!due)
        return std::nullopt;
    return amountText(*due);
}

Outcome<TenderStep> takeTender(const Tenders::Rules& rules, const QString& runningTotal,
                               const QList<TenderAmount>& before, const QString& tenderId,
                               const QString& amount)
{
    const Tenders::Tender* tender = rules.find(tenderId);
    if (!tender || tender->isCash()) {
        return Refusal::because(
            Refusal::Reason::UnknownTender,
            tender ? u"Cash is taken in the paid box, with Compute."_s
                   : u"The tender \"%1\" is not one this register takes: kel.ini's [tenders] "
                     "does not name it."_s.arg(tenderId));
    }
    const auto total = Currency::fromText(runningTotal);
    const auto taken = sumOf(before);
    const auto due = total && taken ? total->minus(*taken) : std::nullopt;
    if (!due)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    if (*due <= Currency())
        return Refusal::because(Refusal::Reason::AboveAmountDue,
                                u"Nothing is due any more: the tenders taken cover the sale."_s);

    Currency take = *due;
    if (!amount.isEmpty()) {
        if (const auto bad =
                refuseAmount(amount, Refusal::Reason::BadAmount,
                             u"The amount by %1"_s.arg(tender->name.toLower()), u"20.00 or 20"_s))
            return *bad;
        take = *Currency::fromText(amount);
        if (take <= Currency())
            return Refusal::because(Refusal::Reason::BadAmount,
                                    u"The amount by %1 must be above 0."_s.arg(tender->name));
        // Only cash gives change: a card or a voucher above what is due would leave the shop
        // owing the difference in cash it never took.
        if (take > *due)
            return Refusal::because(
                Refusal::Reason::AboveAmountDue,
                u"%1 %2 is more than the %3 still due; only cash gives change."_s.arg(
                    tender->name, amountText(take), amountText(*due)));
    }

    TenderStep step;
    step.tendered = before;
    step.tendered.append({tender->id, amountText(take)});
    const auto left = due->minus(take);
    step.due = amountText(*left);
    step.covered = *left == Currency();
    return step;
}

bool opensDrawer(const Tenders::Rules& rules, const QList<TenderAmount>& tenders)
{
    // A sale paid in cash alone carries no tender rows, and opens the drawer as it always has.
    if (tenders.isEmpty())
        return true;
    for (const TenderAmount& tender : tenders) {
        const auto amount = Currency::fromText(tender.amount);
        if (!amount || *amount == Currency())
            continue;
        if (tender.tender == Tenders::cashId)
            return true;
        if (const Tenders::Tender* known = rules.find(tender.tender); known && known->opensDrawer)
            return true;
    }
    return false;
}

Outcome<QList<TenderAmount>> readTenders(QSqlDatabase store, const QString& transid)
{
    const QString notRead = u"The tenders of sale %1 could not be read."_s.arg(transid);
    QSqlQuery rows(store);
    rows.setForwardOnly(true);
    if (const QSqlError error =
            sql::run(rows, sql::money::tendersOf(StoreEngine::of(store).storeOrder()), {transid});
        error.isValid())
        return Refusal::readFailed(store, notRead, error);
    QList<TenderAmount> tenders;
    while (rows.next()) {
        tenders.append({conversions::textOfValue(rows.value(0)).value_or(QString()),
                        conversions::textOfValue(rows.value(1)).value_or(QString())});
    }
    if (rows.lastError().isValid())
        return Refusal::readFailed(store, notRead, rows.lastError());
    return tenders;
}

QSqlError addTender(QSqlDatabase store, const QString& transid, const TenderAmount& tender)
{
    RecordSet rows(store);
    if (const QSqlError error = rows.open(selections::newRecords(schema::table::tbltender));
        error.isValid())
        return error;
    rows.addNew();
    rows.setField(column::transid, transid);
    rows.setField(column::tender, tender.tender);
    rows.setField(column::amount, tender.amount);
    return rows.update();
}

Outcome<QList<TenderAmount>> tendersOfSale(QSqlDatabase store, const QString& transid)
{
    const auto rows = readTenders(store, transid);
    if (!rows || !rows->isEmpty())
        return rows;
    RecordSet transactions(store);
    if (const QSqlError error = transactions.open(selections::transactionByNumber(transid));
        error.isValid())
        return Refusal::readFailed(store, u"Sale %1 could not be read."_s.arg(transid), error);
    if (transactions.eof() || transactions.field(column::paid).isNull())
        return QList<TenderAmount>();
    const QString paid =
        conversions::textOfValue(transactions.field(column::paid)).value_or(QString());
    return QList<TenderAmount>{{Tenders::cashId.toString(), conversions::amountFormat(paid)}};
}

} // namespace sale
