#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// What a window may ask about the store behind its connection, answered by that connection's
// own engine.
namespace sale {

// The store the connection has open, as the takings and the Z backups name it: the store file's
// path, or the store URL of a server's store.
QString storeNamed(const QSqlDatabase& store);

// The disk under the store failed a read, a write or a flush: the window cannot take its own
// word for what the store holds.
bool isDiskFailure(const QSqlDatabase& store, const QSqlError& error);

// The store's server said that an earlier action, whose outcome was not known, was saved after
// all, and the action that failed with error was not done.
bool isSavedAfterAll(const QSqlDatabase& store, const QSqlError& error);

} // namespace sale
