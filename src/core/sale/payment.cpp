#include "sale/amountrule.h"
#include "sale/limits.h"
#include "sale/moneyamounts.h"
#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "store/writetransaction.h"
#include "values/conversions.h"
#include "values/tenders.h"

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

namespace {

// The cash and the tenders of a payment checked against the running total: what tbltrans keeps
// as paid and as change, and the tender rows saved with them (none for cash alone).
struct Settlement
{
    QString paid;
    QString change;
    QList<TenderAmount> tenders;
};

Outcome<Settlement> settleCashAlone(const Payment& payment)
{
    if (payment.paid.isEmpty())
        return Refusal::because(Refusal::Reason::NoAmountPaid, u"Please entere a amount paid"_s);
    // Read from its start, "20,50" would pay 20 and "20abc" would be kept as paid: the amount is
    // taken only when it is written as the register counts money.
    if (const auto bad = refuseAmount(payment.paid, Refusal::Reason::BadAmount,
                                      u"The amount paid"_s, u"20.00 or 20"_s))
        return *bad;
    // Counted in the register's currency, so that 5.00 paid on 4.95 gives 0.05 and not the
    // nearest double to it.
    const auto paid = Currency::fromText(payment.paid);
    const auto total = Currency::fromText(payment.runningTotal);
    const auto difference = paid && total ? paid->minus(*total) : std::nullopt;
    if (!difference)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    if (*paid < *total)
        return Refusal::because(Refusal::Reason::InsufficientFunds, u"Insufficient funds"_s);
    // In the amount format, as the total and the amount paid are shown, kept and printed.
    return Settlement{payment.paid, conversions::amountFormat(difference->toText()), {}};
}

// A split payment: the tenders taken before, which together may not pass the total (only cash
// gives change), and the cash in the paid box, which may be empty once they cover the sale.
Outcome<Settlement> settleSplit(const Payment& payment)
{
    const auto total = Currency::fromText(payment.runningTotal);
    const auto others = sumOf(payment.tendered);
    if (!total || !others)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    for (const TenderAmount& tender : payment.tendered) {
        if (tender.tender == Tenders::cashId || !Currency::fromText(tender.amount) ||
            *Currency::fromText(tender.amount) <= Currency())
            return Refusal::because(Refusal::Reason::BadAmount,
                                    u"A tender taken before the cash is not an amount above 0."_s);
    }
    if (*others > *total) {
        return Refusal::because(
            Refusal::Reason::AboveAmountDue,
            u"The tenders taken (%1) are more than the sale's total of %2 now; only cash gives "
            "change. Void the sale or start its payment again."_s.arg(amountText(*others),
                                                                      amountText(*total)));
    }
    Currency cash;
    if (!payment.paid.isEmpty()) {
        if (const auto bad = refuseAmount(payment.paid, Refusal::Reason::BadAmount,
                                          u"The amount paid"_s, u"20.00 or 20"_s))
            return *bad;
        cash = *Currency::fromText(payment.paid);
    }
    const auto tendered = others->plus(cash);
    const auto change = tendered ? tendered->minus(*total) : std::nullopt;
    if (!change)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    if (*change < Currency()) {
        if (payment.paid.isEmpty())
            return Refusal::because(Refusal::Reason::NoAmountPaid,
                                    u"Please entere a amount paid"_s);
        return Refusal::because(Refusal::Reason::InsufficientFunds, u"Insufficient funds"_s);
    }
    Settlement settlement{amountText(*tendered), amountText(*change), payment.tendered};
    if (cash > Currency())
        settlement.tenders.append({Tenders::cashId.toString(), amountText(cash)});
    return settlement;
}

} // namespace

Outcome<Paid> pay(QSqlDatabase store, const Payment& payment)
{
    const Outcome<Settlement> settled =
        payment.tendered.isEmpty() ? settleCashAlone(payment) : settleSplit(payment);
    if (!settled)
        return settled.refusal();

    const QString notSaved = u"The payment could not be saved; the sale is still open."_s;
    // The payment, its tenders and the time it was made are saved in one transaction, so a sale
    // that counts as paid always has the hour it counts in, and the whole of a split payment is
    // in the store or none of it.
    QDateTime now;
    const QSqlError failed = WriteTransaction::run(store, [&] {
        RecordSet transactions(store);
        QSqlError error = transactions.open(selections::transactionByNumber(payment.transid));
        if (!error.isValid()) {
            // A transaction record that has gone from the store is written anew, so the payment
            // is kept and the sale can close.
            if (transactions.eof()) {
                transactions.addNew();
                transactions.setField(column::transid, payment.transid);
            }
            transactions.setField(column::paid, settled->paid);
            transactions.setField(column::Change, settled->change);
            transactions.setField(column::totalamount, payment.runningTotal);
            error = transactions.update();
        }
        for (const TenderAmount& tender : settled->tenders) {
            if (error.isValid())
                break;
            error = addTender(store, payment.transid, tender);
        }
        if (!error.isValid())
            error = StoreEngine::of(store).timeNow(store, now);
        if (!error.isValid())
            error = Sessions::recordPaid(store, payment.transid, now);
        return error;
    });
    if (failed.isValid())
        return Refusal::storeFailed(store, notSaved, failed);
    return Paid{settled->change, now.toUTC(), settled->paid, settled->tenders};
}

} // namespace sale
