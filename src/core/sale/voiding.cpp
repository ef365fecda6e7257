#include "sale/money.h"
#include "sale/moneyamounts.h"
#include "sale/writelock.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Voided> voidSale(QSqlDatabase store, const QString& transid, const QString& reason)
{
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return Refusal::because(Refusal::Reason::NoReasonGiven,
                                u"Say why sale %1 is voided."_s.arg(transid));
    const QString notSaved = u"The void could not be saved; sale %1 is still open."_s.arg(transid);
    // Checked under the write lock: a sale paid at this moment at another till is never voided.
    return underWriteLock<Voided>(store, notSaved, [&]() -> Outcome<Voided> {
        RecordSet record(store);
        if (const QSqlError error = record.open(selections::transactionByNumber(transid));
            error.isValid())
            return storeError(error);
        if (record.eof())
            return Refusal::because(Refusal::Reason::NoSuchSale,
                                    u"There is no sale %1 in the store."_s.arg(transid));
        if (!record.field(column::paid).isNull())
            return Refusal::because(
                Refusal::Reason::NotVoidable,
                u"Sale %1 is paid: a paid sale is refunded, never voided."_s.arg(transid));
        RecordSet marks(store);
        if (const QSqlError error = marks.open(selections::voidOfSale(transid)); error.isValid())
            return storeError(error);
        if (!marks.eof())
            return Refusal::because(Refusal::Reason::NotVoidable,
                                    u"Sale %1 was voided already."_s.arg(transid));
        const auto stored = readSale(store, transid);
        if (!stored)
            return stored.refusal();

        QDateTime now;
        qint64 session = 0;
        QSqlError error = StoreEngine::of(store).timeNow(store, now);
        // The void counts in the day it was made, as the open sale it ends does.
        if (!error.isValid())
            error = Sessions::sessionForNewSale(store, now, session);
        // A parked sale is voided where it waits: its mark goes with the void, in the same
        // transaction, so it is never listed as parked and void at once.
        if (!error.isValid()) {
            RecordSet parked(store);
            error = parked.open(selections::parkOfSale(transid));
            if (!error.isValid() && !parked.eof())
                error = parked.deleteCurrent();
        }
        if (!error.isValid()) {
            RecordSet voids(store);
            error = voids.open(selections::newRecords(schema::table::tblvoid));
            if (!error.isValid()) {
                voids.addNew();
                voids.setField(column::transid, transid);
                voids.setField(column::session, session);
                voids.setField(column::voidedat, Sessions::storedTime(now));
                voids.setField(column::reason, why);
                error = voids.update();
            }
        }
        if (error.isValid())
            return storeError(error);
        return Voided{transid, amountText(stored->total.value_or(conversions::Currency())),
                      now.toUTC()};
    });
}

} // namespace sale
