#include "register/registerwindow.h"
#include "startup/modmain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kel"));
    const auto window = modmain::Main();
    if (!window)
        return 1;
    return QApplication::exec();
}
