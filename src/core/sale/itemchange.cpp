#include "sale/catalogue.h"

#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Done> changeItem(QSqlDatabase store, const QString& itemcode, const QString& itemname,
                         const QString& price)
{
    if (itemname.isEmpty() || price.isEmpty())
        return Refusal::because(Refusal::Reason::EmptyField, u"Fill up all fields"_s);
    if (const auto badPrice = refusePrice(price))
        return *badPrice;

    const QString failed = u"The item could not be changed."_s;
    RecordSet items(store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (items.eof())
        return Refusal::because(Refusal::Reason::NoSuchItem,
                                u"There is no item with the code %1."_s.arg(itemcode));
    // A sale line holds its own copy of the name and price, so no posted line moves.
    items.setField(column::itemname, itemname);
    items.setField(column::price, price);
    if (const QSqlError error = items.update(); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    return Done{};
}

} // namespace sale
