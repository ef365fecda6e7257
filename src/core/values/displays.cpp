#include "values/displays.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace Displays {
namespace {

const QString escposScheme = u"escpos:"_s;

// The speeds a serial pole display is set to.
bool isBaudRate(int baud)
{
    for (const int each : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        if (baud == each)
            return true;
    }
    return false;
}

} // namespace

Rules read(const QString& settingsPath)
{
    Rules rules;
    if (!QFileInfo(settingsPath).isFile())
        return rules;
    const QSettings file(settingsPath, QSettings::IniFormat);

    const QString screen = file.value(u"display/screen"_s).toString().trimmed();
    if (!screen.isEmpty() && screen.compare(u"none"_s, Qt::CaseInsensitive) != 0) {
        bool number = false;
        const int which = screen.toInt(&number);
        // Screen 1 is the cashier's: the customer's window there would hide the register.
        if (number && which >= 2)
            rules.screen = which;
        else
            rules.problems
                << u"[display] screen=%1: none, or the customer's screen, 2 or more."_s.arg(screen);
    }

    const QString pole = file.value(u"display/pole"_s).toString().trimmed();
    if (!pole.isEmpty() && pole.compare(u"none"_s, Qt::CaseInsensitive) != 0) {
        const QString device = pole.startsWith(escposScheme, Qt::CaseInsensitive)
                                   ? pole.mid(escposScheme.size()).trimmed()
                                   : QString();
        if (device.isEmpty())
            rules.problems << u"[display] pole=%1: none, or escpos: and the display's serial "
                              "port (escpos:/dev/ttyUSB1)."_s.arg(pole);
        else
            rules.pole = QDir::cleanPath(
                QDir(QFileInfo(settingsPath).absolutePath()).absoluteFilePath(device));
    }

    const QString baud = file.value(u"display/pole_baud"_s).toString().trimmed();
    if (!baud.isEmpty()) {
        bool number = false;
        const int speed = baud.toInt(&number);
        if (number && isBaudRate(speed))
            rules.poleBaud = speed;
        else
            rules.problems << u"[display] pole_baud=%1: a serial speed, such as 9600."_s.arg(baud);
    }
    return rules;
}

} // namespace Displays
