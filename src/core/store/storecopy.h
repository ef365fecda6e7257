#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QStringView>

#include <functional>

// Copies a whole store from one connection to another, whatever the engine of each: a store
// file onto a server (kel-store migrate) and a server's store into a new file (kel-store backup).
// Every record keeps its place in the store, so store order (the order the receipt lists a sale's
// lines, the last record) and the session numbers come across as they were, and every value the
// form the destination's engine keeps it in, which shows the same text.
namespace StoreCopy {

struct TableCount
{
    QStringView table;
    qint64 records = 0;
};

// Told after each group of records written: the table, and how many of its records are written.
using Progress = std::function<void(QStringView table, qint64 written)>;

// The store's tables in the order they are copied. The sale lines go before the sessions and the
// times of the sales, so that the guard of a closed day's sales, which a server keeps, finds no
// closed day while they are added.
const QList<QStringView>& tablesInOrder();

// How many records each table of the store holds.
[[nodiscard]] QSqlError countRecords(QSqlDatabase db, QList<TableCount>& counts);

// Copies every record of the store's tables on from into the same tables on to, which must be
// empty, each at its place. Runs inside the callers' transactions, one on each connection: a
// reading one on from, a writing one on to. The counts of what it copied.
[[nodiscard]] QSqlError copyRecords(QSqlDatabase from, QSqlDatabase to, QList<TableCount>& copied,
                                    const Progress& progress = {});

// Reads both stores through and tells how they differ, one text per difference, at most limit of
// them: a table's count of records, a record's place, or a value that does not show the same
// text on both. Empty when every record arrived as it was. An error when either store could not
// be read.
[[nodiscard]] QSqlError differences(QSqlDatabase from, QSqlDatabase to, QStringList& found,
                                    int limit = 20);

} // namespace StoreCopy
