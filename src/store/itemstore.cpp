#include "store/itemstore.h"

#include <QSqlQuery>

#include <functional>

using namespace Qt::StringLiterals;

namespace itemstore {
namespace {

// The mark is joined by the code in its stored form: a text code and a number code are never
// the same code here, as they never are in tblitem's unique index.
const QString selectAll = u"SELECT i.rowid, i.itemcode, i.itemname, i.price, "
                          "r.itemcode IS NULL FROM tblitem AS i "
                          "LEFT JOIN tblitemretired AS r ON r.itemcode = i.itemcode "
                          "ORDER BY i.rowid"_s;
const QString selectRetired = u"SELECT 1 FROM tblitemretired WHERE itemcode = ?"_s;
const QString insertRetired = u"INSERT OR IGNORE INTO tblitemretired (itemcode) VALUES (?)"_s;
const QString deleteRetired = u"DELETE FROM tblitemretired WHERE itemcode = ?"_s;
const QString deleteItem = u"DELETE FROM tblitem WHERE rowid = ?"_s;
const QString insertItem = u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s;
const QString updateItem = u"UPDATE tblitem SET itemname = ?, price = ? WHERE rowid = ?"_s;

QSqlError run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        return query.lastError();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    return {};
}

QSqlError runOnce(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    return run(query, sql, values);
}

} // namespace

QSqlError inWriteTransaction(QSqlDatabase db, const std::function<QSqlError()>& work)
{
    if (const QSqlError error = runOnce(db, u"BEGIN IMMEDIATE"_s); error.isValid())
        return error;
    QSqlError error = work();
    if (!error.isValid())
        error = runOnce(db, u"COMMIT"_s);
    if (error.isValid())
        static_cast<void>(runOnce(db, u"ROLLBACK"_s));
    return error;
}

QSqlError readAll(QSqlDatabase db, QList<StoredItem>& items)
{
    items.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = run(query, selectAll, {}); error.isValid())
        return error;
    while (query.next()) {
        items.append({query.value(0).toLongLong(), query.value(1), query.value(2), query.value(3),
                      query.value(4).toBool()});
    }
    return query.lastError().isValid() ? query.lastError() : QSqlError();
}

QSqlError isRetired(QSqlDatabase db, const QVariant& storedCode, bool& retired)
{
    QSqlQuery query(db);
    if (const QSqlError error = run(query, selectRetired, {storedCode}); error.isValid())
        return error;
    retired = query.next();
    return {};
}

QSqlError setSold(QSqlDatabase db, const QVariant& storedCode, bool sold)
{
    return runOnce(db, sold ? deleteRetired : insertRetired, {storedCode});
}

QSqlError removeItem(QSqlDatabase db, qint64 rowid, const QVariant& storedCode)
{
    return inWriteTransaction(db, [&] {
        QSqlError error = runOnce(db, deleteRetired, {storedCode});
        if (!error.isValid())
            error = runOnce(db, deleteItem, {rowid});
        return error;
    });
}

QSqlError writeImport(QSqlDatabase db, const QList<NewItem>& added,
                      const QList<ChangedItem>& changed,
                      const std::function<void(int written)>& afterWrite)
{
    int written = 0;
    QSqlQuery update(db);
    if (!update.prepare(updateItem))
        return update.lastError();
    for (const ChangedItem& item : changed) {
        update.addBindValue(item.itemname);
        update.addBindValue(item.price);
        update.addBindValue(item.rowid);
        if (!update.exec())
            return update.lastError();
        if (afterWrite)
            afterWrite(++written);
    }
    QSqlQuery insert(db);
    if (!insert.prepare(insertItem))
        return insert.lastError();
    for (const NewItem& item : added) {
        insert.addBindValue(item.itemcode);
        insert.addBindValue(item.itemname);
        insert.addBindValue(item.price);
        if (!insert.exec())
            return insert.lastError();
        if (afterWrite)
            afterWrite(++written);
    }
    return QSqlError();
}

} // namespace itemstore
