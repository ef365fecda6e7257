#pragma once

#include "sale/sale.h"
#include "store/recordset.h"

namespace sale {

// Opens the picked line of the open sale: the line of the clicked row when it is still in the
// sale under that name. A row clicked in an earlier sale stands for its item, so then the first
// line of the sale with that name. A clicked line that has left this sale (deleted) stands for
// nothing, even when another line carries the same name: the record set is left empty.
[[nodiscard]] QSqlError openPickedLine(RecordSet& lines, const QString& transid, const Pick& pick);

} // namespace sale
