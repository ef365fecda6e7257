#include "sale/items.h"

#include "sale/logmove.h"

#include "sale/sale.h"

namespace sale {

Outcome<QList<qint64>> Items::readSearchable(
    const std::function<void(qint64 place, const QString& itemcode, const QString& itemname)>& take)
    const
{
    return sale::readSearchable(m_store, take);
}

Outcome<QList<PlacedItem>> Items::readAt(const QList<qint64>& places) const
{
    return readCatalogueAt(m_store, places);
}

Outcome<Done> Items::add(const QString& itemcode, const QString& itemname,
                         const QString& price) const
{
    return addItem(m_store, itemcode, itemname, price);
}

Outcome<Done> Items::change(const QString& itemcode, const QString& itemname,
                            const QString& price) const
{
    return changeItem(m_store, itemcode, itemname, price);
}

Outcome<Done> Items::setSold(const QString& itemcode, bool sold) const
{
    return setItemSold(m_store, itemcode, sold);
}

Outcome<Done> Items::remove(const QString& itemcode) const
{
    return deleteItem(m_store, itemcode);
}

Outcome<ImportPlan> Items::planImport(const QByteArray& file) const
{
    return sale::planImport(m_store, file);
}

Outcome<ImportPlan> Items::import(const QByteArray& file, ImportRows rows) const
{
    Outcome<ImportPlan> imported = importItems(m_store, file, rows);
    if (imported && m_logMove)
        m_logMove->afterLargeWrite();
    return imported;
}

Outcome<qsizetype> Items::exportTo(const QString& path, ExportFormat format, bool overwrite) const
{
    return exportItemsTo(m_store, path, format, overwrite);
}

} // namespace sale
