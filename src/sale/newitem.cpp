#include "sale/catalogue.h"
#include "sale/sale.h"

#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {
namespace {

// SQLite's result code for a broken constraint; the only constraint on the catalogue is the
// unique item code.
bool isDuplicateCode(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == u"19"_s || code == u"2067"_s || code == u"1555"_s;
}

} // namespace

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
        return Refusal::storeFailed(failed, error);
    if (!items.eof())
        return duplicate;
    items.addNew();
    items.setField(column::itemcode, itemcode);
    items.setField(column::itemname, itemname);
    items.setField(column::price, price);
    if (const QSqlError error = items.update(); error.isValid())
        return isDuplicateCode(error) ? duplicate : Refusal::storeFailed(failed, error);
    return Done{};
}

} // namespace sale
