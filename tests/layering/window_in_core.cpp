// A file of the core that names a window class. It is built under the core's rule by the layering
// test, which passes only when the compiler refuses it for that reason.
#include "sale/sale.h"

#include <QtWidgets/QWidget>

int windowWidth(const QWidget& window)
{
    return window.width();
}
