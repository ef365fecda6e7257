#include "sale/limits.h"
#include "sale/sale.h"

#include "core/conversions.h"
#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"

#include <cmath>

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<QString> pay(QSqlDatabase store, const Payment& payment)
{
    if (payment.paid.isEmpty())
        return Refusal::because(Refusal::Reason::NoAmountPaid, u"Please entere a amount paid"_s);
    const double paid = conversions::numberValue(payment.paid);
    const double total = conversions::numberValue(payment.runningTotal);
    if (!std::isfinite(paid))
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    if (paid < total)
        return Refusal::because(Refusal::Reason::InsufficientFunds, u"Insufficient funds"_s);
    const QString change = conversions::generalNumberText(paid - total);

    const QString notSaved = u"The payment could not be saved; the sale is still open."_s;
    // The payment and the time it was made are saved in one transaction, so a sale that counts
    // as paid always has the hour it counts in.
    const StoreEngine& engine = StoreEngine::of(store);
    if (const QSqlError begun = engine.beginWriting(store); begun.isValid())
        return Refusal::storeFailed(notSaved, begun);
    RecordSet transactions(store);
    QSqlError error = transactions.open(selections::transactionByNumber(payment.transid));
    if (!error.isValid()) {
        // A transaction record that has gone from the store is written anew, so the payment is
        // kept and the sale can close.
        if (transactions.eof()) {
            transactions.addNew();
            transactions.setField(column::transid, payment.transid);
        }
        transactions.setField(column::paid, payment.paid);
        transactions.setField(column::Change, change);
        transactions.setField(column::totalamount, payment.runningTotal);
        error = transactions.update();
    }
    QDateTime now;
    if (!error.isValid())
        error = engine.timeNow(store, now);
    if (!error.isValid())
        error = Sessions::recordPaid(store, payment.transid, now);
    if (!error.isValid())
        error = engine.commit(store);
    if (error.isValid()) {
        // A failed commit may have ended the transaction already; then this does nothing.
        engine.rollback(store);
        if (engine.isIoError(error))
            engine.discardFailedWrite(store);
        return Refusal::storeFailed(notSaved, error);
    }
    return change;
}

} // namespace sale
