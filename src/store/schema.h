#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QStringView>

// The store's three tables, their columns and their indexes, named once. The program addresses
// columns by name only, never by position.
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

// The three tables, in the order they are created.
const QList<QStringView>& tables();

// The columns of a table, or an empty list for a name that is no table of the store.
QStringList columnsOf(QStringView table);

// An index of the store and the columns it keeps in order.
struct Index
{
    QStringView name;
    QStringView table;
    QList<QStringView> columns;
    bool unique = false;
};

// Every index of the store, in the order they are created.
const QList<Index>& indexes();

// Creates the three tables and their indexes in an empty database. Only the store tool and test
// fixtures call this; the register never creates a table.
[[nodiscard]] QSqlError create(QSqlDatabase db);

// True when the database holds the three tables with all their columns.
bool isComplete(QSqlDatabase db);

} // namespace schema
