#include "sale/catalogue.h"

#include "core/plainamount.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sale {

std::optional<Refusal> refusePrice(const QString& price)
{
    // The register reads a number from the start of a price and sells at it to the cent, so
    // "1,50" would sell at 1 and "12.345" at 12.35: a price must be written as it sells.
    if (isPlainAmount(price))
        return std::nullopt;
    // Written as an amount, yet beyond what the register's currency holds.
    static const QRegularExpression amountForm(u"^[0-9]+(\\.[0-9]{1,2})?$"_s);
    if (amountForm.match(price).hasMatch())
        return Refusal::because(Refusal::Reason::BadPrice,
                                u"The price is too large for the register."_s);
    return Refusal::because(Refusal::Reason::BadPrice,
                            u"The price must be a plain amount such as 12.50 or 12: digits, "
                            u"with a point and one or two decimals if it has any."_s);
}

} // namespace sale
