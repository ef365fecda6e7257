#include "sale/outcome.h"

#include "store/connection.h"

namespace {

// How the connection was lost, as the cashier reads it: the server went silent, or it went.
QString lossOfConnection()
{
    if (const int seconds = StoreConnection::secondsWithoutAnswer(); seconds > 0)
        return QStringLiteral("The store's server did not answer within %1 seconds, so the "
                              "register stopped waiting")
            .arg(seconds);
    return QStringLiteral("The connection to the store's server was lost");
}

} // namespace

// The core's refusals of the store's errors are worded here, with the sale layer's words for the
// store's failures.
namespace kel {

Refusal Refusal::storeFailed(const QString& what, const QSqlError& error)
{
    // Whether an earlier action was saved is the news here, not this action's failure, which
    // would say the wrong thing ("could not be added") of an action that may be in the store.
    if (StoreConnection::isOutcomeUnknown(error) || StoreConnection::isSavedAfterAll(error))
        return {Reason::StoreFailed, sale::storeReason(error), error, {}};
    return {
        Reason::StoreFailed, what + QStringLiteral("\n\n") + sale::storeReason(error), error, {}};
}

Refusal Refusal::readFailed(const QString& what, const QSqlError& error)
{
    if (StoreConnection::isConnectionLost(error))
        return {Reason::StoreFailed,
                what + QStringLiteral("\n\n") + lossOfConnection() +
                    QStringLiteral(", so the store could not be read. The register connects "
                                   "again at the next action."),
                error,
                {}};
    return storeFailed(what, error);
}

} // namespace kel

namespace sale {

QString storeReason(const QSqlError& error)
{
    if (StoreConnection::isOutcomeUnknown(error))
        return QStringLiteral(
            "The connection to the store's server was lost before it answered, so whether the "
            "last action was saved is not known yet. The register asks the server at the next "
            "action, before it does anything else, and then shows the sale as the store holds "
            "it: do not do the action again until then.");
    if (StoreConnection::isSavedAfterAll(error))
        return QStringLiteral(
            "The store's server now says that the last action, whose outcome was not known, was "
            "saved after all, so this action was not done: look at what the window shows before "
            "going on.");
    // The server's own words for a lost connection are many and say little to a cashier.
    if (StoreConnection::isConnectionLost(error))
        return lossOfConnection() +
               QStringLiteral(" and this was not done; nothing of it is in the store. The "
                              "register connects again at the next action.");
    // The engine's words ("database is locked") do not say that it is another program that holds
    // the store, nor what to do.
    if (StoreConnection::isLocked(error) && StoreConnection::get().driverName() == u"QSQLITE")
        return lockedByAnotherProgram() + QStringLiteral(", then try again.");
    QString text = error.databaseText();
    const QString driver = error.driverText();
    if (!driver.isEmpty() && driver != text)
        text = text.isEmpty() ? driver : text + QStringLiteral(" (") + driver + u')';
    return text.isEmpty() ? QStringLiteral("unknown store failure") : text;
}

QString lockedByAnotherProgram()
{
    return QStringLiteral("The store kel.mdb is locked by another program. Close that program");
}

} // namespace sale
