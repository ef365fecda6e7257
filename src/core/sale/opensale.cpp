#include "sale/numbering.h"
#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "store/writetransaction.h"

using namespace Qt::StringLiterals;

namespace sale {

Outcome<QString> openSale(QSqlDatabase store)
{
    const QString notOpened = u"The new transaction could not be saved, so it was not opened."_s;
    // The write lock is taken before the numbers are read, so the number stays free until the
    // record that carries it is saved; another register waits for the lock (up to the busy
    // timeout) and then reads this register's record.
    TransactionNumber opened;
    const QSqlError failed = WriteTransaction::run(store, [&] {
        opened = nextTransactionNumber(store);
        if (opened.error.isValid())
            return opened.error;
        RecordSet transactions(store);
        if (const QSqlError error =
                transactions.open(selections::newRecords(schema::table::tbltrans));
            error.isValid())
            return error;
        transactions.addNew();
        transactions.setField(schema::column::transid, opened.transid);
        if (const QSqlError error = transactions.update(); error.isValid())
            return error;
        // The sale joins the open session (the first sale after a close opens the next one) and
        // keeps the time it was opened, in the same transaction as its record.
        QDateTime now;
        qint64 session = 0;
        QSqlError error = StoreEngine::of(store).timeNow(store, now);
        if (!error.isValid())
            error = Sessions::sessionForNewSale(store, now, session);
        if (!error.isValid())
            error = Sessions::recordOpened(store, opened.transid, session, now);
        return error;
    });
    if (failed.isValid())
        return Refusal::storeFailed(store, notOpened, failed);
    return opened.transid;
}

} // namespace sale
