#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QStringView>

// The store's three tables, their columns and their indexes, and the tables later store versions
// keep beside them, named once. The program addresses columns by name only, never by position.
namespace schema {

namespace table {
inline constexpr QStringView tblitem = u"tblitem";
inline constexpr QStringView tbltrans = u"tbltrans";
inline constexpr QStringView tbltrans2 = u"tbltrans2";
// Added by later store versions (StoreUpgrade): the cash sessions, the times and session of each
// sale, the items no longer sold, the sales a close carried into the next session.
inline constexpr QStringView tblsession = u"tblsession";
inline constexpr QStringView tbltranstime = u"tbltranstime";
inline constexpr QStringView tblitemretired = u"tblitemretired";
inline constexpr QStringView tblcarryover = u"tblcarryover";
// The money beyond cash (version 5): each tender's amount of a sale or a refund, the sale a
// refund takes back from and the quantities it took of each line, the sales abandoned, and the
// cash put into or taken from the drawer without a sale.
inline constexpr QStringView tbltender = u"tbltender";
inline constexpr QStringView tblrefund = u"tblrefund";
inline constexpr QStringView tblrefundline = u"tblrefundline";
inline constexpr QStringView tblvoid = u"tblvoid";
inline constexpr QStringView tbldrawer = u"tbldrawer";
// The sales put aside at the counter (version 6): an open sale parked while the next customer
// pays, with the session and the time it was parked, until a till recalls it.
inline constexpr QStringView tblparked = u"tblparked";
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
inline constexpr QStringView session = u"session";
inline constexpr QStringView opened = u"opened";
inline constexpr QStringView openingfloat = u"openingfloat";
inline constexpr QStringView closed = u"closed";
inline constexpr QStringView znumber = u"znumber";
inline constexpr QStringView cashcounted = u"cashcounted";
inline constexpr QStringView openedat = u"openedat";
inline constexpr QStringView paidat = u"paidat";
inline constexpr QStringView carriedto = u"carriedto";
inline constexpr QStringView tender = u"tender";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView original = u"original";
inline constexpr QStringView line = u"line";
inline constexpr QStringView voidedat = u"voidedat";
inline constexpr QStringView reason = u"reason";
inline constexpr QStringView kind = u"kind";
inline constexpr QStringView movedat = u"movedat";
inline constexpr QStringView parkedat = u"parkedat";
} // namespace column

// What a store on a database server keeps beyond the tables above (PostgresEngine).
namespace server {
// Every table's ordering key there: its records in the order they were added. SQLite's rowid
// does this for a store file.
inline constexpr QStringView storeOrder = u"kelorder";
// The one row that holds the next transaction number.
inline constexpr QStringView tblcounter = u"tblcounter";
inline constexpr QStringView nexttransid = u"nexttransid";
// The one row that holds the store's version, which a store file keeps in its header.
inline constexpr QStringView tblstoreversion = u"tblstoreversion";
inline constexpr QStringView version = u"version";
} // namespace server

// The three tables, in the order they are created.
const QList<QStringView>& tables();
// The tables later store versions add; a store of an earlier version lacks them.
const QList<QStringView>& laterTables();

// The columns of a table, or an empty list for a name that is no table of the store.
QStringList columnsOf(QStringView table);

// An index of the store and what it keeps in order.
struct Index
{
    enum class Key {
        // The columns' values as they are stored.
        Values,
        // The whole-number value of the one column, for the records where it holds a text of 1
        // to 18 digits only, as the register writes transaction numbers; the other records are
        // not in the index. It finds the highest number in use without reading every one.
        DigitsAsNumber,
    };

    QStringView name;
    QStringView table;
    QList<QStringView> columns;
    Key key = Key::Values;
    bool unique = false;
    // The store version that first has the index (StoreUpgrade), 0 for the first stores. A store
    // of an earlier version lacks it: the register works without it, only slower, until the
    // store upgrade adds it.
    int since = 0;
};

// Every index of the store, in the order they are created, each after its table.
const QList<Index>& indexes();

// The indexes that the store version adds (since); 0 gives those of the first stores.
QList<Index> indexesAddedIn(int version);

// What makes a new store file: the tables and their indexes at the current store version.
QStringList fileStatements();

// Creates a new store in an empty database, in one write transaction: the tables and their
// indexes at the current store version, as the connection's engine makes them (a server's store
// has its counter, its version row and its reporting views too), and the version. Only the store
// tool and test fixtures call this; the register never creates a table.
[[nodiscard]] QSqlError create(QSqlDatabase db);

// True when the database holds the three tables with all their columns.
bool isComplete(QSqlDatabase db);

} // namespace schema
