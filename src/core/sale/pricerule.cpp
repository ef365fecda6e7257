#include "sale/amountrule.h"
#include "sale/catalogue.h"

#include "values/plainamount.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sale {

std::optional<Refusal> refuseAmount(const QString& text, Refusal::Reason reason,
                                    const QString& what, const QString& example)
{
    if (isPlainAmount(text))
        return std::nullopt;
    // Written as an amount, yet beyond what the register's currency holds.
    static const QRegularExpression amountForm(u"^[0-9]+(\\.[0-9]{1,2})?$"_s);
    if (amountForm.match(text).hasMatch())
        return Refusal::because(reason, u"%1 is too large for the register."_s.arg(what));
    return Refusal::because(reason, u"%1 must be a plain amount such as %2: digits, with a point "
                                    u"and one or two decimals if it has any."_s.arg(what, example));
}

std::optional<Refusal> refusePrice(const QString& price)
{
    // The register reads a number from the start of a price and sells at it to the cent, so
    // "1,50" would sell at 1 and "12.345" at 12.35: a price must be written as it sells.
    return refuseAmount(price, Refusal::Reason::BadPrice, u"The price"_s, u"12.50 or 12"_s);
}

} // namespace sale
