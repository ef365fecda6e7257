#include "catalogueconnection.h"

#include "storetool.h"

#include "store/connection.h"
#include "store/upgrade.h"

using namespace Qt::StringLiterals;

namespace storetool {

CatalogueConnection::CatalogueConnection(const QString& store)
{
    const StoreLocation location = StoreLocation::fromText(store);
    m_db = StoreConnection::add(location, u"kel-store-items"_s);
    m_error = StoreConnection::open(m_db, location);
    if (location.isServer())
        return;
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
