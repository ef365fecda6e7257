#include "store/itemstore.h"

#include "store/engine.h"
#include "store/preparedstatement.h"
#include "store/sql.h"

#include <QSqlQuery>

#include <functional>

using namespace Qt::StringLiterals;

namespace itemstore {
QSqlError inWriteTransaction(QSqlDatabase db, const std::function<QSqlError()>& work)
{
    const StoreEngine& engine = StoreEngine::of(db);
    if (const QSqlError error = engine.beginWriting(db); error.isValid())
        return error;
    QSqlError error = work();
    if (!error.isValid())
        error = engine.commit(db);
    if (error.isValid()) {
        engine.rollback(db);
        // A commit the disk failed is kept out of the store for good, after a crash too, as the
        // caller reports it not done.
        if (engine.isIoError(error))
            engine.discardFailedWrite(db);
    }
    return error;
}

QSqlError readAll(QSqlDatabase db, QList<StoredItem>& items)
{
    // Items from an earlier call are dropped even if the read fails; a failure part-way leaves the
    // rows read so far.
    items.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error =
            sql::run(query, sql::items::everyItem(StoreEngine::of(db).storeOrder()), {});
        error.isValid())
        return error;
    // Values are taken by position, so the columns of everyItem must stay in the order of
    // StoredItem's fields.
    while (query.next()) {
        items.append({query.value(0).toLongLong(), query.value(1), query.value(2), query.value(3),
                      query.value(4).toBool()});
    }
    // next() gives false both at the last row and on a failed read; only the query's error tells
    // them apart.
    return query.lastError().isValid() ? query.lastError() : QSqlError();
}

QSqlError isRetired(QSqlDatabase db, const QVariant& storedCode, bool& retired)
{
    PreparedStatement statement(db, sql::items::isRetired());
    if (const QSqlError error = sql::run(statement, {storedCode}); error.isValid())
        return error;
    // Finding a row is the answer, its content is not read. If the statement fails, retired keeps
    // the caller's value.
    retired = statement.query().next();
    return {};
}

QSqlError setSold(QSqlDatabase db, const QVariant& storedCode, bool sold)
{
    return sql::run(db, sold ? sql::items::sellAgain() : StoreEngine::of(db).retireItem(),
                    {storedCode});
}

QSqlError removeItem(QSqlDatabase db, qint64 rowid, const QVariant& storedCode)
{
    // The mark and the item go together: if removing the item fails, the rollback brings the mark
    // back.
    return inWriteTransaction(db, [&] {
        QSqlError error = sql::run(db, sql::items::sellAgain(), {storedCode});
        if (!error.isValid())
            error = sql::run(db, sql::items::removeItem(StoreEngine::of(db).storeOrder()), {rowid});
        return error;
    });
}

QSqlError writeImport(QSqlDatabase db, const QList<NewItem>& added,
                      const QList<ChangedItem>& changed,
                      const std::function<void(int written)>& afterWrite)
{
    // Runs on through both loops: with 2 changed and 3 added items, afterWrite gets 1 to 5.
    int written = 0;
    QSqlQuery update(db);
    if (!update.prepare(sql::items::changeItem(StoreEngine::of(db).storeOrder())))
        return update.lastError();
    // Prepared once and bound anew for each row; the values go by position, the rowid last.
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
    if (!insert.prepare(sql::items::addItem()))
        return insert.lastError();
    for (const NewItem& item : added) {
        insert.addBindValue(item.itemcode);
        insert.addBindValue(item.itemname);
        insert.addBindValue(item.price);
        // One refused row ends the import; the rows written before it stay until the caller's
        // transaction is rolled back.
        if (!insert.exec())
            return insert.lastError();
        if (afterWrite)
            afterWrite(++written);
    }
    return QSqlError();
}

} // namespace itemstore
