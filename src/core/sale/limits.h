#pragma once

#include <QString>

namespace sale {

// The message for an amount beyond what the register's currency holds.
inline QString tooLargeMessage()
{
    return QStringLiteral("The amount is too large for the register.");
}

} // namespace sale
