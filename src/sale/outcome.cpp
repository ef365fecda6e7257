#include "sale/outcome.h"

#include "store/connection.h"

namespace sale {

Refusal Refusal::because(Reason reason, const QString& message)
{
    return {reason, message, {}};
}

Refusal Refusal::storeFailed(const QString& what, const QSqlError& error)
{
    return {Reason::StoreFailed, what + QStringLiteral("\n\n") + storeReason(error), error};
}

Refusal Refusal::readFailed(const QString& what, const QSqlError& error)
{
    if (StoreConnection::isConnectionLost(error))
        return {Reason::StoreFailed,
                what + QStringLiteral("\n\nThe connection to the store's server was lost, so the "
                                      "store could not be read. The register connects again at "
                                      "the next action."),
                error};
    return storeFailed(what, error);
}

QString storeReason(const QSqlError& error)
{
    // The server's own words for a lost connection are many and say little to a cashier.
    if (StoreConnection::isConnectionLost(error))
        return QStringLiteral("The connection to the store's server was lost and this was not "
                              "done; nothing of it is in the store. The register connects again "
                              "at the next action.");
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
