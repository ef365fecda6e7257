#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace storetool {

// The catalogue commands work on the store as the register does: an earlier version's store
// file is first brought up to date, after a copy of it; a server's store opens only at the
// register's version.
class CatalogueConnection
{
public:
    explicit CatalogueConnection(const QString& store);
    ~CatalogueConnection();
    CatalogueConnection(const CatalogueConnection&) = delete;
    CatalogueConnection& operator=(const CatalogueConnection&) = delete;

    QSqlDatabase db() const { return m_db; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QSqlError m_error;
};

} // namespace storetool
