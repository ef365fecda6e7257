#include "sale/storefacts.h"

#include "store/engine.h"
#include "store/storelocation.h"

namespace sale {

QString storeNamed(const QSqlDatabase& store)
{
    return StoreLocation::of(store).text();
}

bool isDiskFailure(const QSqlDatabase& store, const QSqlError& error)
{
    return StoreEngine::of(store).isIoError(error);
}

bool isSavedAfterAll(const QSqlDatabase& store, const QSqlError& error)
{
    return StoreEngine::of(store).isSavedAfterAll(error);
}

} // namespace sale
