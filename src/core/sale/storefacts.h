#pragma once

#include <QSqlDatabase>
#include <QString>

// What a window may ask about the store behind its connection, answered by that connection's
// own engine.
namespace sale {

// The store the connection has open, as the takings and the Z backups name it: the store file's
// path, or the store URL of a server's store.
QString storeNamed(const QSqlDatabase& store);

} // namespace sale
