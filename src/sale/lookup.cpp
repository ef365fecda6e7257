#include "sale/sale.h"

#include "core/conversions.h"
#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Item> lookUp(QSqlDatabase store, const QString& itemcode)
{
    // An unknown code, an item without a name or price, and a catalogue the store cannot read
    // get the same answer: either way the cashier has no item to sell and tries the code again.
    const Refusal invalid =
        Refusal::because(Refusal::Reason::InvalidItemCode, u"Invalid item code"_s);
    RecordSet items(store);
    if (items.open(selections::itemByCode(itemcode)).isValid() || items.eof())
        return invalid;
    const auto name = conversions::textOfValue(items.field(column::itemname));
    const auto price = conversions::textOfValue(items.field(column::price));
    if (!name || !price)
        return invalid;
    return Item{*name, *price};
}

} // namespace sale
