#include "sale/numbering.h"
#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"

using namespace Qt::StringLiterals;

namespace sale {

Outcome<QString> openSale(QSqlDatabase store)
{
    const QString notOpened = u"The new transaction could not be saved, so it was not opened."_s;
    // The write lock is taken before the numbers are read, so the number stays free until the
    // record that carries it is saved; another register waits for the lock (up to the busy
    // timeout) and then reads this register's record.
    const StoreEngine& engine = StoreEngine::of(store);
    if (const QSqlError error = engine.beginWriting(store); error.isValid())
        return Refusal::storeFailed(notOpened, error);
    TransactionNumber opened = nextTransactionNumber(store);
    if (!opened.error.isValid()) {
        RecordSet transactions(store);
        opened.error = transactions.open(selections::newRecords(schema::table::tbltrans));
        if (!opened.error.isValid()) {
            transactions.addNew();
            transactions.setField(schema::column::transid, opened.transid);
            opened.error = transactions.update();
        }
    }
    // The sale joins the open session (the first sale after a close opens the next one) and
    // keeps the time it was opened, in the same transaction as its record.
    if (!opened.error.isValid()) {
        QDateTime now;
        qint64 session = 0;
        opened.error = engine.timeNow(store, now);
        if (!opened.error.isValid())
            opened.error = Sessions::sessionForNewSale(store, now, session);
        if (!opened.error.isValid())
            opened.error = Sessions::recordOpened(store, opened.transid, session, now);
    }
    if (!opened.error.isValid())
        opened.error = engine.commit(store);
    if (opened.error.isValid()) {
        engine.endFailedWrite(store, opened.error);
        return Refusal::storeFailed(notOpened, opened.error);
    }
    return opened.transid;
}

} // namespace sale
