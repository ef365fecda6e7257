#include "sale/catalogue.h"

#include "store/itemstore.h"
#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Done> deleteItem(QSqlDatabase store, const QString& itemcode)
{
    const QString failed = u"The item could not be deleted."_s;
    RecordSet items(store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (items.eof())
        return Refusal::because(Refusal::Reason::NoSuchItem,
                                u"There is no item with the code %1."_s.arg(itemcode));
    // A sold item stays, so that the sales it was in still name an item of the catalogue; the
    // lines are found by the code in whatever form a program wrote it.
    RecordSet lines(store);
    if (const QSqlError error = lines.open(selections::linesOfItem(itemcode)); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (!lines.eof())
        return Refusal::because(Refusal::Reason::ItemWasSold,
                                u"The item %1 has been sold, so it stays in the catalogue; take it "
                                u"out of sale instead."_s.arg(itemcode));
    if (const QSqlError error =
            itemstore::removeItem(store, *items.bookmark(), items.field(column::itemcode));
        error.isValid())
        return Refusal::storeFailed(store, failed, error);
    return Done{};
}

} // namespace sale
