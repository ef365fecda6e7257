#include "store/schema.h"

#include "store/upgrade.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace schema {
namespace {

// The columns have no declared type on purpose: a column without one keeps each value in the
// form it was written, a text as text and a number as a number, and the receipt shows them so.
// The indexes serve the selections: a line by transaction and code or name, a transaction by
// number, an item by code. The unique index on item codes keeps the catalogue sound even when
// another program writes to it.
const char* const statements[] = {
    "CREATE TABLE tblitem (itemcode, itemname, price)",
    "CREATE UNIQUE INDEX tblitem_by_itemcode ON tblitem (itemcode)",
    "CREATE TABLE tbltrans (transid, paid, \"Change\", totalamount)",
    "CREATE INDEX tbltrans_by_transid ON tbltrans (transid)",
    "CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, price, total)",
    "CREATE INDEX tbltrans2_by_transid_itemcode ON tbltrans2 (transid, itemcode)",
    "CREATE INDEX tbltrans2_by_transid_itemname ON tbltrans2 (transid, itemname)",
};

} // namespace

QStringList columnsOf(QStringView table)
{
    using namespace column;
    if (table == table::tblitem)
        return {itemcode.toString(), itemname.toString(), price.toString()};
    if (table == table::tbltrans)
        return {transid.toString(), paid.toString(), Change.toString(), totalamount.toString()};
    if (table == table::tbltrans2)
        return {transid.toString(), itemcode.toString(), itemname.toString(),
                qty.toString(),     price.toString(),    total.toString()};
    return {};
}

QSqlError create(QSqlDatabase db)
{
    if (!db.transaction())
        return db.lastError();
    // A new store is made at the current version: the three tables, then what every later
    // version adds to them.
    QStringList all;
    for (const char* statement : statements)
        all << QString::fromLatin1(statement);
    all << StoreUpgrade::statementsSince(0)
        << QStringLiteral("PRAGMA user_version = %1").arg(StoreUpgrade::currentVersion());
    QSqlQuery query(db);
    for (const QString& statement : std::as_const(all)) {
        if (!query.exec(statement)) {
            const QSqlError error = query.lastError();
            db.rollback();
            return error;
        }
    }
    if (!db.commit())
        return db.lastError();
    return {};
}

bool isComplete(QSqlDatabase db)
{
    for (const QStringView table : {table::tblitem, table::tbltrans, table::tbltrans2}) {
        const QSqlRecord record = db.record(table.toString());
        if (record.isEmpty())
            return false;
        for (const QString& name : columnsOf(table)) {
            if (record.indexOf(name) < 0)
                return false;
        }
    }
    return true;
}

} // namespace schema
