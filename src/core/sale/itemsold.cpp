#include "sale/catalogue.h"

#include "store/itemstore.h"
#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {

Outcome<Done> setItemSold(QSqlDatabase store, const QString& itemcode, bool sold)
{
    const QString failed = sold ? u"The item could not be put back on sale."_s
                                : u"The item could not be taken out of sale."_s;
    RecordSet items(store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    if (items.eof())
        return Refusal::because(Refusal::Reason::NoSuchItem,
                                u"There is no item with the code %1."_s.arg(itemcode));
    if (const QSqlError error = itemstore::setSold(store, items.field(column::itemcode), sold);
        error.isValid())
        return Refusal::storeFailed(store, failed, error);
    return Done{};
}

} // namespace sale
