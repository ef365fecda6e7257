#include "sale/sale.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/selections.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {
namespace {

bool holdsNothing(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

Outcome<std::optional<QString>> saleLeftOpen(QSqlDatabase store,
                                             const std::optional<QString>& noted)
{
    if (!noted && StoreEngine::of(store).sharedByTills())
        return std::optional<QString>();
    RecordSet transactions(store);
    if (const QSqlError error = transactions.open(noted ? selections::transactionByNumber(*noted)
                                                        : selections::lastTransaction());
        error.isValid())
        return Refusal::storeFailed(store, u"The sale left open could not be read."_s, error);
    if (transactions.eof())
        return std::optional<QString>();
    // A sale is open until its payment is saved: paid, change and total are written together.
    const bool unpaid = holdsNothing(transactions.field(column::paid)) &&
                        holdsNothing(transactions.field(column::Change)) &&
                        holdsNothing(transactions.field(column::totalamount));
    const auto transid = conversions::textOfValue(transactions.field(column::transid));
    if (!unpaid || !transid || transid->isEmpty())
        return std::optional<QString>();
    // A sale voided since (from the takings of another till, say) is over: it is not opened
    // again.
    RecordSet voided(store);
    if (const QSqlError error = voided.open(selections::voidOfSale(*transid)); error.isValid())
        return Refusal::storeFailed(store, u"The sale left open could not be read."_s, error);
    if (!voided.eof())
        return std::optional<QString>();
    // A parked sale waits to be recalled, at this till or another: it is not left open here.
    RecordSet parked(store);
    if (const QSqlError error = parked.open(selections::parkOfSale(*transid)); error.isValid())
        return Refusal::storeFailed(store, u"The sale left open could not be read."_s, error);
    if (!parked.eof())
        return std::optional<QString>();
    return std::optional<QString>(*transid);
}

} // namespace sale
