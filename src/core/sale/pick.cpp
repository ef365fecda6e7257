#include "sale/pick.h"

#include "store/schema.h"
#include "values/conversions.h"

namespace sale {

QSqlError openPickedLine(RecordSet& lines, const QString& transid, const Pick& pick)
{
    if (pick.line) {
        if (const QSqlError error =
                lines.open(selections::lineAt(*pick.line, transid, pick.itemname));
            error.isValid() || !lines.eof())
            return error;
        RecordSet clicked(lines.store());
        if (const QSqlError error = clicked.open(selections::lineAt(*pick.line)); error.isValid())
            return error;
        const bool fromEarlierSale =
            !clicked.eof() &&
            conversions::textOfValue(clicked.field(schema::column::transid)) != transid;
        if (!fromEarlierSale)
            return lines.open(selections::newRecords(schema::table::tbltrans2));
    }
    return lines.open(selections::lineByName(transid, pick.itemname));
}

} // namespace sale
