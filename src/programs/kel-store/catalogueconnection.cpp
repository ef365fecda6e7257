#include "catalogueconnection.h"

#include "storetool.h"

#include "store/connection.h"
#include "store/upgrade.h"

using namespace Qt::StringLiterals;

namespace storetool {

CatalogueConnection::CatalogueConnection(const QString& store)
{
    if (onServer(store)) {
        m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"kel-store-items"_s);
        m_error = StoreConnection::openServer(m_db, store);
        return;
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-store-items"_s);
    m_error = StoreConnection::openPath(m_db, store);
    if (!m_error.isValid())
        m_error = StoreUpgrade::bringUpToDate(m_db, store);
}

CatalogueConnection::~CatalogueConnection()
{
    m_db.close();
    m_db = {};
    QSqlDatabase::removeDatabase(u"kel-store-items"_s);
}

} // namespace storetool
