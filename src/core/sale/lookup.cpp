#include "sale/sale.h"

#include "store/engine.h"
#include "store/itemstore.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Item> lookUp(QSqlDatabase store, const QString& itemcode)
{
    // An unknown code, an item without a name or price, and a catalogue the store cannot read
    // get the same answer: either way the cashier has no item to sell and tries the code again.
    // A connection to the store's server that was lost is no fault of the code, and the
    // cashier must not go looking for a better one: that is said as it is.
    const Refusal invalid =
        Refusal::because(Refusal::Reason::InvalidItemCode, u"Invalid item code"_s);
    const StoreEngine& engine = StoreEngine::of(store);
    const auto failed = [&](const QSqlError& error) -> std::optional<Refusal> {
        if (engine.isConnectionLost(error) || engine.isOutcomeUnknown(error) ||
            engine.isSavedAfterAll(error))
            return Refusal::readFailed(
                store, u"The item %1 could not be looked up."_s.arg(itemcode), error);
        return std::nullopt;
    };
    RecordSet items(store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid())
        return failed(error).value_or(invalid);
    if (items.eof())
        return invalid;
    const auto name = conversions::textOfValue(items.field(column::itemname));
    const auto price = conversions::textOfValue(items.field(column::price));
    if (!name || !price)
        return invalid;
    // An item taken out of sale is still in the catalogue: the cashier is told so, not that the
    // code is wrong.
    bool retired = false;
    if (const QSqlError error = itemstore::isRetired(store, items.field(column::itemcode), retired);
        error.isValid())
        return failed(error).value_or(invalid);
    if (retired)
        return Refusal::because(Refusal::Reason::NoLongerSold,
                                u"%1 (%2) is no longer sold."_s.arg(*name, itemcode));
    return Item{*name, *price};
}

} // namespace sale
