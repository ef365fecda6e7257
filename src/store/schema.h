#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QStringView>

// The store's three tables and their columns, named once. The program addresses columns by
// name only, never by position.
namespace schema {

namespace table {
inline constexpr QStringView tblitem = u"tblitem";
inline constexpr QStringView tbltrans = u"tbltrans";
inline constexpr QStringView tbltrans2 = u"tbltrans2";
} // namespace table

namespace column {
inline constexpr QStringView itemcode = u"itemcode";
inline constexpr QStringView itemname = u"itemname";
inline constexpr QStringView price = u"price";
inline constexpr QStringView transid = u"transid";
inline constexpr QStringView paid = u"paid";
inline constexpr QStringView Change = u"Change";
inline constexpr QStringView totalamount = u"totalamount";
inline constexpr QStringView qty = u"qty";
inline constexpr QStringView total = u"total";
} // namespace column

// The columns of a table, or an empty list for a name that is no table of the store.
QStringList columnsOf(QStringView table);

// Creates the three tables and the indexes the record selections use, in an empty database.
// Only the store tool and test fixtures call this; the register never creates a table.
[[nodiscard]] QSqlError create(QSqlDatabase db);

// True when the database holds the three tables with all their columns.
bool isComplete(QSqlDatabase db);

} // namespace schema
