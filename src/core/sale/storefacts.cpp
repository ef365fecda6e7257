#include "sale/storefacts.h"

#include "store/storelocation.h"

namespace sale {

QString storeNamed(const QSqlDatabase& store)
{
    return StoreLocation::of(store).text();
}

} // namespace sale
