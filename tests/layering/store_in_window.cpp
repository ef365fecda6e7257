// A window that reaches the store past the sale layer. The layering test runs the windows' check
// over it, which passes only when the check refuses it for that reason.
#include "store/connection.h"

bool storeIsOpen()
{
    return StoreConnection::get().isOpen();
}
