#include "sale/catalogue.h"

#include "store/itemstore.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;

namespace sale {

namespace {

const QString unreadable = u"The catalogue could not be read."_s;

// A value another program left empty shows as nothing rather than hiding its item.
QString text(const QVariant& value)
{
    return conversions::textOfValue(value).value_or(QString());
}

CatalogueItem shown(const itemstore::StoredItem& item)
{
    return {text(item.storedCode), text(item.itemname), text(item.price), item.sold};
}

} // namespace

Outcome<QList<CatalogueItem>> readCatalogue(QSqlDatabase store)
{
    QList<itemstore::StoredItem> stored;
    if (const QSqlError error = itemstore::readAll(store, stored); error.isValid())
        return Refusal::readFailed(store, unreadable, error);
    QList<CatalogueItem> items;
    items.reserve(stored.size());
    for (const itemstore::StoredItem& item : std::as_const(stored))
        items.append(shown(item));
    return items;
}

Outcome<QList<qint64>> readSearchable(
    QSqlDatabase store,
    const std::function<void(qint64 place, const QString& itemcode, const QString& itemname)>& take)
{
    QList<qint64> retired;
    const QSqlError error = itemstore::readSearchable(
        store,
        [&](qint64 place, const QVariant& code, const QVariant& name) {
            take(place, text(code), text(name));
        },
        retired);
    if (error.isValid())
        return Refusal::readFailed(store, unreadable, error);
    return retired;
}

Outcome<QList<PlacedItem>> readCatalogueAt(QSqlDatabase store, const QList<qint64>& places)
{
    QList<itemstore::StoredItem> stored;
    if (const QSqlError error = itemstore::readAt(store, places, stored); error.isValid())
        return Refusal::readFailed(store, unreadable, error);
    QList<PlacedItem> items;
    items.reserve(stored.size());
    for (const itemstore::StoredItem& item : std::as_const(stored))
        items.append({item.rowid, shown(item)});
    return items;
}

} // namespace sale
