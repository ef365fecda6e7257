#pragma once

#include "sale/outcome.h"

#include "store/writetransaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

// An operation whose checks must see the store as no other till can change it meanwhile (a
// refund, a void, a park or a recall): its checks and its writes in one write transaction.
namespace sale {

// A failure of the store inside such work, for underWriteLock to word with what was not saved.
inline Refusal storeError(const QSqlError& error)
{
    Refusal refusal = Refusal::because(Refusal::Reason::StoreFailed, {});
    refusal.error = error;
    return refusal;
}

// Runs the work under the store's write lock and commits what it wrote. A refusal of the work's
// own ends the transaction with nothing written; a failure of the store (storeError, or the
// begin or the commit) is told as `notSaved` with the store's reason.
template <typename Value>
Outcome<Value> underWriteLock(QSqlDatabase store, const QString& notSaved,
                              const std::function<Outcome<Value>()>& work)
{
    WriteTransaction transaction(store);
    if (const QSqlError error = transaction.begin(); error.isValid())
        return Refusal::storeFailed(store, notSaved, error);
    Outcome<Value> done = work();
    if (!done) {
        transaction.abandon(done.refusal().error);
        if (done.refusal().reason == Refusal::Reason::StoreFailed &&
            done.refusal().message.isEmpty())
            return Refusal::storeFailed(store, notSaved, done.refusal().error);
        return done;
    }
    if (const QSqlError error = transaction.commit(); error.isValid())
        return Refusal::storeFailed(store, notSaved, error);
    return done;
}

} // namespace sale
