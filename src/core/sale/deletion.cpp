#include "sale/pick.h"
#include "sale/sale.h"

#include "store/schema.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;

namespace sale {

Outcome<Deletion> deleteLine(QSqlDatabase store, const QString& transid, const Pick& pick,
                             const QString& runningTotal)
{
    const double running = conversions::numberValue(runningTotal);
    const Refusal noPick =
        Refusal::because(Refusal::Reason::NoLinePicked, u"Please choose a item first"_s);
    if (pick.itemname.isEmpty())
        return noPick;

    const QString failed = u"The line could not be deleted."_s;
    RecordSet lines(store);
    if (const QSqlError error = openPickedLine(lines, transid, pick); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    // A picked row that is no line of this sale (a banner row, a line already deleted, a name
    // from an earlier sale) has nothing to delete.
    if (lines.eof())
        return noPick;
    const double lineTotal = conversions::numberOfValue(lines.field(schema::column::total));
    const bool pickedRow = pick.line && lines.bookmark() == pick.line;
    if (const QSqlError error = lines.deleteCurrent(); error.isValid())
        return Refusal::storeFailed(store, failed, error);
    return Deletion{conversions::generalNumberText(running - lineTotal), pickedRow};
}

} // namespace sale
