#pragma once

#include <QString>

#include <sys/stat.h>

// What may stand behind an escpos: device path. The register writes receipts there with the
// rights of the cashier who runs it, so it writes only to a character device that can be a
// printer: a serial port or a printer device such as /dev/usb/lp0. A regular file (another
// cashier's .bashrc), a folder, a named pipe, a socket or a disk is never written to, nor a
// device that takes whatever is written and prints nothing (/dev/null), where every receipt
// would be lost without a word.
namespace PrinterDevice {

// Why the file that stat describes cannot be a receipt printer, as the end of a sentence about
// it ("is a regular file, not a printer device: ..."), or an empty text when it can.
QString refusal(const struct stat& status);

// The same for the file a path names, following links (a serial adapter's name under
// /dev/serial/by-id is a link to its tty): an empty text also when nothing is there or it
// cannot be looked at, which the print says in its own words.
QString refusalOf(const QString& path);

} // namespace PrinterDevice
