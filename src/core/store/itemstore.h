#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The catalogue's upkeep in the store: the whole catalogue read at once, the items no longer sold
// (tblitemretired), and the writes of an import. An item's code is handed around in the form
// tblitem holds it (storedCode), so the mark of an item no longer sold names exactly that item.
namespace itemstore {

struct StoredItem
{
    qint64 rowid = 0;
    QVariant storedCode;
    QVariant itemname;
    QVariant price;
    bool sold = true;
};

// Every item in store order, each with whether it is still sold.
[[nodiscard]] QSqlError readAll(QSqlDatabase db, QList<StoredItem>& items);

// What a search needs of every item, handed over one at a time in store order and kept nowhere
// (its place, code and name), and the places of the items no longer sold.
[[nodiscard]] QSqlError readSearchable(
    QSqlDatabase db,
    const std::function<void(qint64 place, const QVariant& storedCode, const QVariant& itemname)>&
        take,
    QList<qint64>& retired);

// The items at the places, in store order; a place that holds no item any more gives none.
[[nodiscard]] QSqlError readAt(QSqlDatabase db, const QList<qint64>& places,
                               QList<StoredItem>& items);

// Whether the item whose code tblitem holds as storedCode is no longer sold.
[[nodiscard]] QSqlError isRetired(QSqlDatabase db, const QVariant& storedCode, bool& retired);

// Marks the item as no longer sold, or as sold again; either is a no-op when it already is. One
// transaction of its own.
[[nodiscard]] QSqlError setSold(QSqlDatabase db, const QVariant& storedCode, bool sold);

// The same inside a write transaction the caller holds (an import marks many items in one).
[[nodiscard]] QSqlError markSold(QSqlDatabase db, const QVariant& storedCode, bool sold);

// Removes the item at rowid and its mark, in one transaction.
[[nodiscard]] QSqlError removeItem(QSqlDatabase db, qint64 rowid, const QVariant& storedCode);

// The writes of an import: every new item added and every changed one rewritten. Run it inside
// a WriteTransaction, so the store holds the old catalogue or the new one and never part of it.
struct NewItem
{
    QString itemcode;
    QString itemname;
    QString price;
};
struct ChangedItem
{
    qint64 rowid = 0;
    QString itemname;
    QString price;
};
// afterWrite, when set, runs after each row is written (tests use it to stop the program
// half-way).
[[nodiscard]] QSqlError writeImport(QSqlDatabase db, const QList<NewItem>& added,
                                    const QList<ChangedItem>& changed,
                                    const std::function<void(int written)>& afterWrite = {});

// The files that hold the store a connection works on: the store file and the names of its
// journal, log and shared index beside it; none for a store on a server. An export is never
// written over one of them.
[[nodiscard]] QSqlError storeFiles(QSqlDatabase db, QStringList& paths);

} // namespace itemstore
