#include "store/schema.h"

#include "store/engine.h"
#include "store/sql.h"
#include "store/upgrade.h"
#include "store/writetransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace schema {

const QList<QStringView>& tables()
{
    static const QList<QStringView> all{table::tblitem, table::tbltrans, table::tbltrans2};
    return all;
}

const QList<QStringView>& laterTables()
{
    static const QList<QStringView> all{
        table::tblsession, table::tbltranstime, table::tblitemretired, table::tblcarryover,
        table::tbltender,  table::tblrefund,    table::tblrefundline,  table::tblvoid,
        table::tbldrawer,  table::tblparked};
    return all;
}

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
    if (table == table::tblsession)
        return {session.toString(), opened.toString(),  openingfloat.toString(),
                closed.toString(),  znumber.toString(), cashcounted.toString()};
    if (table == table::tbltranstime)
        return {transid.toString(), session.toString(), openedat.toString(), paidat.toString()};
    if (table == table::tblitemretired)
        return {itemcode.toString()};
    if (table == table::tblcarryover)
        return {transid.toString(), session.toString(), carriedto.toString()};
    if (table == table::tbltender)
        return {transid.toString(), tender.toString(), amount.toString()};
    if (table == table::tblrefund)
        return {transid.toString(), original.toString()};
    if (table == table::tblrefundline)
        return {transid.toString(), line.toString(), qty.toString()};
    if (table == table::tblvoid)
        return {transid.toString(), session.toString(), voidedat.toString(), reason.toString()};
    if (table == table::tbldrawer)
        return {session.toString(), kind.toString(), amount.toString(), reason.toString(),
                movedat.toString()};
    if (table == table::tblparked)
        return {transid.toString(), session.toString(), parkedat.toString()};
    return {};
}

// The indexes serve the selections: a line by transaction and code or name, a transaction by
// number, an item by code. The unique index on item codes keeps the catalogue sound even when
// another program writes to it. The numbering indexes give the highest transaction number in
// use in one step where the index by number would have to be read from end to end.
const QList<Index>& indexes()
{
    using Key = Index::Key;
    static const QList<Index> all{
        {.name = u"tblitem_by_itemcode",
         .table = table::tblitem,
         .columns = {column::itemcode},
         .unique = true},
        {.name = u"tbltrans_by_transid", .table = table::tbltrans, .columns = {column::transid}},
        {.name = u"tbltrans_by_transid_number",
         .table = table::tbltrans,
         .columns = {column::transid},
         .key = Key::DigitsAsNumber,
         .since = 3},
        {.name = u"tbltrans2_by_transid_itemcode",
         .table = table::tbltrans2,
         .columns = {column::transid, column::itemcode}},
        {.name = u"tbltrans2_by_transid_itemname",
         .table = table::tbltrans2,
         .columns = {column::transid, column::itemname}},
        {.name = u"tbltrans2_by_transid_number",
         .table = table::tbltrans2,
         .columns = {column::transid},
         .key = Key::DigitsAsNumber,
         .since = 3},
    };
    return all;
}

QList<Index> indexesAddedIn(int version)
{
    QList<Index> added;
    for (const Index& index : indexes()) {
        if (index.since == version)
            added << index;
    }
    return added;
}

QStringList fileStatements()
{
    // A new store is made at the current version: the three tables, each followed by the
    // indexes the first stores had, then what every later version adds to them.
    QStringList statements;
    for (const QStringView table : tables()) {
        statements << sql::createTable(table);
        for (const Index& index : indexesAddedIn(0)) {
            if (index.table == table)
                statements << sql::createIndex(index);
        }
    }
    return statements << StoreUpgrade::statementsSince(0);
}

QSqlError create(QSqlDatabase db)
{
    const StoreEngine& engine = StoreEngine::of(db);
    return WriteTransaction::run(db, [&] {
        // The server prepares no statement that makes a table, and none of these has a value.
        QSqlQuery query(db);
        for (const QString& statement : engine.creationStatements()) {
            if (!query.exec(statement))
                return query.lastError();
        }
        return engine.writeVersion(db, StoreUpgrade::currentVersion());
    });
}

bool isComplete(QSqlDatabase db)
{
    for (const QStringView table : tables()) {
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
