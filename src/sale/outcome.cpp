#include "sale/outcome.h"

namespace sale {

Refusal Refusal::because(Reason reason, const QString& message)
{
    return {reason, message, {}};
}

Refusal Refusal::storeFailed(const QString& what, const QSqlError& error)
{
    return {Reason::StoreFailed, what + QStringLiteral("\n\n") + storeReason(error), error};
}

QString storeReason(const QSqlError& error)
{
    QString text = error.databaseText();
    const QString driver = error.driverText();
    if (!driver.isEmpty() && driver != text)
        text = text.isEmpty() ? driver : text + QStringLiteral(" (") + driver + u')';
    return text.isEmpty() ? QStringLiteral("unknown store failure") : text;
}

} // namespace sale
