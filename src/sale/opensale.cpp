#include "sale/numbering.h"
#include "sale/sale.h"

#include "store/recordset.h"
#include "store/schema.h"

using namespace Qt::StringLiterals;

namespace sale {

Outcome<QString> openSale(QSqlDatabase store)
{
    const QString number = nextTransactionNumber(store);
    RecordSet transactions(store);
    QSqlError error = transactions.open(selections::newRecords(schema::table::tbltrans));
    if (!error.isValid()) {
        transactions.addNew();
        transactions.setField(schema::column::transid, number);
        error = transactions.update();
    }
    if (error.isValid())
        return Refusal::storeFailed(
            u"The new transaction could not be saved, so it was not opened."_s, error);
    return number;
}

} // namespace sale
