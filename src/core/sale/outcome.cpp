#include "sale/outcome.h"

#include "store/engine.h"

namespace {

// How the connection was lost, as the cashier reads it: the server went silent, or it went.
QString lossOfConnection(const StoreEngine& engine)
{
    if (const int seconds = (engine.answerWaitGivenUp() + 999) / 1000; seconds > 0)
        return QStringLiteral("The store's server did not answer within %1 seconds, so the "
                              "register stopped waiting")
            .arg(seconds);
    return QStringLiteral("The connection to the store's server was lost");
}

} // namespace

// The core's refusals of the store's errors are worded here, with the sale layer's words for the
// store's failures.
namespace kel {

Refusal Refusal::storeFailed(const QSqlDatabase& store, const QString& what, const QSqlError& error)
{
    // Whether an earlier action was saved is the news here, not this action's failure, which
    // would say the wrong thing ("could not be added") of an action that may be in the store.
    const StoreEngine& engine = StoreEngine::of(store);
    if (engine.isOutcomeUnknown(error) || engine.isSavedAfterAll(error))
        return {Reason::StoreFailed, sale::storeReason(store, error), error, {}};
    return {Reason::StoreFailed,
            what + QStringLiteral("\n\n") + sale::storeReason(store, error),
            error,
            {}};
}

Refusal Refusal::readFailed(const QSqlDatabase& store, const QString& what, const QSqlError& error)
{
    const StoreEngine& engine = StoreEngine::of(store);
    if (engine.isConnectionLost(error))
        return {Reason::StoreFailed,
                what + QStringLiteral("\n\n") + lossOfConnection(engine) +
                    QStringLiteral(", so the store could not be read. The register connects "
                                   "again at the next action."),
                error,
                {}};
    return storeFailed(store, what, error);
}

} // namespace kel

namespace sale {

QString storeReason(const QSqlDatabase& store, const QSqlError& error)
{
    const StoreEngine& engine = StoreEngine::of(store);
    if (engine.isOutcomeUnknown(error))
        return QStringLiteral(
            "The connection to the store's server was lost before it answered, so whether the "
            "last action was saved is not known yet. The register asks the server at the next "
            "action, before it does anything else, and then shows the sale as the store holds "
            "it: do not do the action again until then.");
    if (engine.isSavedAfterAll(error))
        return QStringLiteral(
            "The store's server now says that the last action, whose outcome was not known, was "
            "saved after all, so this action was not done: look at what the window shows before "
            "going on.");
    // The server's own words for a lost connection are many and say little to a cashier.
    if (engine.isConnectionLost(error))
        return lossOfConnection(engine) +
               QStringLiteral(" and this was not done; nothing of it is in the store. The "
                              "register connects again at the next action.");
    // The engine's words ("database is locked") do not say that it is another program that holds
    // the store file, nor what to do; a server's tills wait for each other's locks.
    if (engine.isLocked(error) && !engine.sharedByTills())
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
