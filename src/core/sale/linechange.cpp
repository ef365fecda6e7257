#include "sale/amountrule.h"
#include "sale/limits.h"
#include "sale/pick.h"
#include "sale/sale.h"

#include "store/schema.h"
#include "values/conversions.h"

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

Outcome<Line> readPickedLine(QSqlDatabase store, const QString& transid, const Pick& pick)
{
    RecordSet lines(store);
    if (const QSqlError error = openPickedLine(lines, transid, pick); error.isValid())
        return Refusal::readFailed(store, u"The line could not be read."_s, error);
    if (lines.eof())
        return Refusal::because(Refusal::Reason::NoLinePicked, u"Please choose an item to edit"_s);
    auto text = [&lines](QStringView name) {
        return conversions::textOfValue(lines.field(name)).value_or(QString());
    };
    return Line{*lines.bookmark(), text(column::itemcode), text(column::itemname),
                text(column::qty), text(column::total),    text(column::price)};
}

namespace {

// A quantity of a line: digits only, and at least one item.
bool isWholeQuantity(const QString& text)
{
    if (text.isEmpty())
        return false;
    bool someItem = false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        someItem = someItem || c != u'0';
    }
    return someItem;
}

} // namespace

Outcome<std::optional<QString>> changeLine(QSqlDatabase store, const LineChange& change)
{
    // The line is kept as typed, so only what the register can count goes in: "abc" would show
    // as the quantity of a line worth 0, and a negative total would pay money out of the drawer.
    if (!isWholeQuantity(change.qty))
        return Refusal::because(Refusal::Reason::BadQuantity,
                                u"The new quantity must be a whole number greater than 0, such "
                                u"as 2."_s);
    if (const auto bad = refuseAmount(change.newTotal, Refusal::Reason::BadAmount,
                                      u"The new total"_s, u"25.00 or 25"_s))
        return *bad;
    const double running = conversions::numberValue(change.runningTotal);
    const bool totalMoves = change.oldTotal != change.newTotal;
    const double newRunning = running + (conversions::numberValue(change.newTotal) -
                                         conversions::numberValue(change.oldTotal));
    const double computed =
        conversions::numberValue(change.qty) * conversions::numberValue(change.price);
    if (!std::isfinite(computed) || !Currency::fromDouble(computed) ||
        !Currency::fromDouble(conversions::numberValue(change.newTotal)) ||
        (totalMoves && !Currency::fromDouble(newRunning)))
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());

    const QString failed = u"The change could not be saved."_s;
    RecordSet lines(store);
    if (const QSqlError error =
            lines.open(selections::lineAt(change.place, change.transid, change.itemname));
        error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (lines.eof())
        return Refusal::because(Refusal::Reason::LineGone, u"The line is no longer in the sale."_s);
    lines.setField(column::qty, change.qty);
    lines.setField(column::total, change.newTotal);
    if (const QSqlError error = lines.update(); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (!totalMoves)
        return std::optional<QString>();
    return std::optional<QString>(conversions::generalNumberText(newRunning));
}

} // namespace sale
