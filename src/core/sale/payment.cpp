#include "sale/amountrule.h"
#include "sale/limits.h"
#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "store/writetransaction.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

Outcome<Paid> pay(QSqlDatabase store, const Payment& payment)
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
    const QString change = conversions::amountFormat(difference->toText());

    const QString notSaved = u"The payment could not be saved; the sale is still open."_s;
    // The payment and the time it was made are saved in one transaction, so a sale that counts
    // as paid always has the hour it counts in.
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
            transactions.setField(column::paid, payment.paid);
            transactions.setField(column::Change, change);
            transactions.setField(column::totalamount, payment.runningTotal);
            error = transactions.update();
        }
        if (!error.isValid())
            error = StoreEngine::of(store).timeNow(store, now);
        if (!error.isValid())
            error = Sessions::recordPaid(store, payment.transid, now);
        return error;
    });
    if (failed.isValid())
        return Refusal::storeFailed(store, notSaved, failed);
    return Paid{change, now.toUTC()};
}

} // namespace sale
