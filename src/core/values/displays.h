#pragma once

#include <QString>
#include <QStringList>

// What the customer sees beside the register, from kel.ini:
//
//     [display]
//     screen=none              none | 2 | 3 ...: the screen the customer's window fills, counted
//                              as the system counts them (1 is the cashier's own); on a
//                              computer with fewer screens, no window is shown
//     pole=none                none | escpos:DEVICE: a 2 x 20 character pole display on a serial
//                              port or USB-serial adapter (escpos:/dev/ttyUSB1)
//     pole_baud=9600           the pole display's speed
//
// A shop that sets none of these has no customer display, as the register always had.
namespace Displays {

struct Rules
{
    // The screen's number, counted from 1; 0 for none.
    int screen = 0;
    // The pole display's device; empty for none.
    QString pole;
    int poleBaud = 9600;
    // One message each for a value that could not be used (that display is then left out).
    QStringList problems;
};

// Reads the rules from the settings file; a file that is not there gives no display. A relative
// device is taken from the folder of the settings file.
Rules read(const QString& settingsPath);

} // namespace Displays
