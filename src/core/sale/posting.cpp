#include "sale/limits.h"
#include "sale/sale.h"

#include "store/recordset.h"
#include "store/schema.h"
#include "values/conversions.h"

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

Outcome<QString> post(QSqlDatabase store, const Posting& posting)
{
    if (posting.itemname.isEmpty() || posting.itemcode != posting.lookedUpCode)
        return Refusal::because(Refusal::Reason::NoItemChosen, u"Please choose a itemcode first"_s);
    if (posting.qty.isEmpty())
        return Refusal::because(Refusal::Reason::NoQuantity, u"Please enter quantity"_s);
    if (posting.quantityLimit > 0 &&
        conversions::numberValue(posting.qty) > double(posting.quantityLimit))
        return Refusal::because(Refusal::Reason::QuantityAboveLimit,
                                u"Post %1 x %2?"_s.arg(posting.qty, posting.itemname));

    const Refusal tooLarge = Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    const double quantity = conversions::numberValue(posting.qty);
    const double posted = quantity * conversions::numberValue(posting.price);
    const auto postedAmount = Currency::fromDouble(posted);
    const auto shownTotal = Currency::fromText(posting.runningTotal);
    const auto newTotal =
        postedAmount && shownTotal ? shownTotal->plus(*postedAmount) : std::nullopt;
    if (!std::isfinite(quantity) || !newTotal)
        return tooLarge;

    const QString failed = u"The item could not be added."_s;
    RecordSet lines(store);
    // A posting joins the line of its item only at that line's price: when the price has changed
    // during the sale, the new price makes a line of its own, so that each line's quantity times
    // its price is its total.
    if (const QSqlError error =
            lines.open(posting.ownLine ? selections::newRecords(schema::table::tbltrans2)
                                       : selections::lineByCodeAt(posting.transid, posting.itemcode,
                                                                  posting.price));
        error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (lines.eof()) {
        lines.addNew();
        lines.setField(column::transid, posting.transid);
        lines.setField(column::itemcode, posting.itemcode);
        lines.setField(column::itemname, posting.itemname);
        lines.setField(column::qty, posting.qty);
        lines.setField(column::price, posting.price);
        lines.setField(column::total, posted);
    } else {
        // A repeated item grows its line by the same amount the running total grows by.
        const double mergedQuantity =
            conversions::numberOfValue(lines.field(column::qty)) + quantity;
        const double mergedTotal =
            conversions::numberOfValue(lines.field(column::total)) + postedAmount->toDouble();
        if (!std::isfinite(mergedQuantity) || !Currency::fromDouble(mergedTotal))
            return tooLarge;
        lines.setField(column::qty, mergedQuantity);
        lines.setField(column::total, mergedTotal);
    }
    if (const QSqlError error = lines.update(); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    return newTotal->toText();
}

} // namespace sale
