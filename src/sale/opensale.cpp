#include "sale/numbering.h"
#include "sale/sale.h"

#include "core/clock.h"

#include "store/connection.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace sale {

Outcome<QString> openSale(QSqlDatabase store)
{
    const QString notOpened = u"The new transaction could not be saved, so it was not opened."_s;
    // The write lock is taken before the numbers are read, so the number stays free until the
    // record that carries it is saved; another register waits for the lock (up to the busy
    // timeout) and then reads this register's record.
    QSqlQuery begin(store);
    if (!begin.exec(u"BEGIN IMMEDIATE"_s))
        return Refusal::storeFailed(notOpened, begin.lastError());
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
        const QDateTime now = Clock::now();
        qint64 session = 0;
        opened.error = Sessions::sessionForNewSale(store, now, session);
        if (!opened.error.isValid())
            opened.error = Sessions::recordOpened(store, opened.transid, session, now);
    }
    if (!opened.error.isValid()) {
        QSqlQuery commit(store);
        if (!commit.exec(u"COMMIT"_s))
            opened.error = commit.lastError();
    }
    if (opened.error.isValid()) {
        // A failed commit may have ended the transaction already; then this does nothing.
        QSqlQuery(store).exec(u"ROLLBACK"_s);
        if (StoreConnection::isIoError(opened.error))
            StoreConnection::discardFailedWrite(store);
        return Refusal::storeFailed(notOpened, opened.error);
    }
    return opened.transid;
}

} // namespace sale
