/*
 * Turns the catalogue, as readCatalogue gives it, into the bytes of an item file; whether an item
 * is sold is left out.
 */
#include "sale/catalogue.h"

namespace sale {

Outcome<QByteArray> exportItems(QSqlDatabase store)
{
    const auto items = readCatalogue(store);
    if (!items)
        return items.refusal();
    QList<itemfile::Item> rows;
    rows.reserve(items->size());
    for (const CatalogueItem& item : items.value())
        rows.append({item.itemcode, item.itemname, item.price});
    return itemfile::write(rows);
}

} // namespace sale
