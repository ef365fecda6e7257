#include "sale/catalogue.h"
#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Done> addItem(QSqlDatabase store, const QString& itemcode, const QString& itemname,
                      const QString& price)
{
    if (itemcode.isEmpty() || itemname.isEmpty() || price.isEmpty())
        return Refusal::because(Refusal::Reason::EmptyField, u"Fill up all fields"_s);
    if (const auto badPrice = refusePrice(price))
        return *badPrice;

    const QString failed = u"The item could not be added."_s;
    const Refusal duplicate =
        Refusal::because(Refusal::Reason::DuplicateCode, u"Itemcode already exists"_s);
    RecordSet items(store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (!items.eof())
        return duplicate;
    items.addNew();
    items.setField(column::itemcode, itemcode);
    items.setField(column::itemname, itemname);
    items.setField(column::price, price);
    // Another register may have added the code since it was looked up; the catalogue's unique
    // index refuses it then.
    if (const QSqlError error = items.update(); error.isValid())
        return StoreEngine::of(store).isDuplicateKey(error)
                   ? duplicate
                   : Refusal::storeFailed(store, failed, error);
    return Done{};
}

} // namespace sale
