#include "store/itemstore.h"

#include "store/connection.h"
#include "store/durablefile.h"
#include "store/engine.h"
#include "store/preparedstatement.h"
#include "store/sql.h"
#include "store/writetransaction.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace itemstore {
namespace {

QSqlError readRows(QSqlQuery& query, const std::function<void(const StoredItem&)>& take)
{
    while (query.next()) {
        take({query.value(0).toLongLong(), query.value(1), query.value(2), query.value(3),
              query.value(4).toBool()});
    }
    return query.lastError().isValid() ? query.lastError() : QSqlError();
}

// As many places as one read of the items at places binds; a shorter list repeats its last place,
// so that one prepared statement serves every read.
constexpr int placesPerRead = 128;

} // namespace

QSqlError readAll(QSqlDatabase db, QList<StoredItem>& items)
{
    items.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error =
            sql::run(query, sql::items::everyItem(StoreEngine::of(db).storeOrder()), {});
        error.isValid())
        return error;
    return readRows(query, [&](const StoredItem& item) { items.append(item); });
}

QSqlError readSearchable(QSqlDatabase db,
                         const std::function<void(qint64 place, const QVariant& storedCode,
                                                  const QVariant& itemname)>& take,
                         QList<qint64>& retired)
{
    retired.clear();
    const QString storeOrder = StoreEngine::of(db).storeOrder();
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (const QSqlError error = sql::run(query, sql::items::retiredPlaces(storeOrder), {});
            error.isValid())
            return error;
        while (query.next())
            retired.append(query.value(0).toLongLong());
        if (query.lastError().isValid())
            return query.lastError();
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, sql::items::searchableItems(storeOrder), {});
        error.isValid())
        return error;
    while (query.next())
        take(query.value(0).toLongLong(), query.value(1), query.value(2));
    return query.lastError().isValid() ? query.lastError() : QSqlError();
}

QSqlError readAt(QSqlDatabase db, const QList<qint64>& places, QList<StoredItem>& items)
{
    items.clear();
    const QString statement = sql::items::itemsAt(StoreEngine::of(db).storeOrder(), placesPerRead);
    for (qsizetype first = 0; first < places.size(); first += placesPerRead) {
        QVariantList bound;
        bound.reserve(placesPerRead);
        for (qsizetype i = first; i < first + placesPerRead; ++i)
            bound.append(places[std::min(i, places.size() - 1)]);
        PreparedStatement read(db, statement);
        if (const QSqlError error = sql::run(read, bound); error.isValid())
            return error;
        if (const QSqlError error =
                readRows(read.query(), [&](const StoredItem& item) { items.append(item); });
            error.isValid())
            return error;
    }
    return {};
}

QSqlError isRetired(QSqlDatabase db, const QVariant& storedCode, bool& retired)
{
    PreparedStatement statement(db, sql::items::isRetired());
    if (const QSqlError error = sql::run(statement, {storedCode}); error.isValid())
        return error;
    retired = statement.query().next();
    return {};
}

QSqlError markSold(QSqlDatabase db, const QVariant& storedCode, bool sold)
{
    return sql::run(db, sold ? sql::items::sellAgain() : StoreEngine::of(db).retireItem(),
                    {storedCode});
}

QSqlError setSold(QSqlDatabase db, const QVariant& storedCode, bool sold)
{
    return WriteTransaction::run(db, [&] { return markSold(db, storedCode, sold); });
}

QSqlError removeItem(QSqlDatabase db, qint64 rowid, const QVariant& storedCode)
{
    return WriteTransaction::run(db, [&] {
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
    int written = 0;
    QSqlQuery update(db);
    if (!update.prepare(sql::items::changeItem(StoreEngine::of(db).storeOrder())))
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
    if (!insert.prepare(sql::items::addItem()))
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

QSqlError storeFiles(QSqlDatabase db, QStringList& paths)
{
    paths.clear();
    if (StoreLocation::of(db).isServer())
        return {};
    QSqlQuery query(db);
    if (!query.exec(u"PRAGMA database_list"_s))
        return query.lastError();
    while (query.next()) {
        const QString file = query.value(2).toString();
        if (query.value(1).toString() != u"main"_s || file.isEmpty())
            continue;
        paths << file;
        for (const char* suffix : DurableFile::sidecarSuffixes)
            paths << file + QString::fromLatin1(suffix);
    }
    return query.lastError().isValid() ? query.lastError() : QSqlError();
}

} // namespace itemstore
