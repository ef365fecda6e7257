#include "sale/catalogue.h"

#include "core/conversions.h"
#include "store/itemstore.h"

using namespace Qt::StringLiterals;

namespace sale {

Outcome<QList<CatalogueItem>> readCatalogue(QSqlDatabase store)
{
    QList<itemstore::StoredItem> stored;
    if (const QSqlError error = itemstore::readAll(store, stored); error.isValid())
        return Refusal::readFailed(u"The catalogue could not be read."_s, error);
    QList<CatalogueItem> items;
    items.reserve(stored.size());
    // A value another program left empty shows as nothing rather than hiding its item.
    const auto text = [](const QVariant& value) {
        return conversions::textOfValue(value).value_or(QString());
    };
    for (const itemstore::StoredItem& item : std::as_const(stored))
        items.append({text(item.storedCode), text(item.itemname), text(item.price), item.sold});
    return items;
}

} // namespace sale
