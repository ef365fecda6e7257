#include "values/printerdevice.h"

#include <QFile>

#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace PrinterDevice {
namespace {

// The memory devices of Linux (major 1): the null device and its kin take any write and print
// nothing. /dev/full (minor 7) refuses every write, which the print reports, so it loses nothing
// unseen.
constexpr unsigned memoryDevices = 1;
constexpr unsigned nullDevice = 3;
constexpr unsigned fullDevice = 7;

const QString whatToWrite =
    u"receipts go only to a serial port or a printer device, as in /dev/ttyUSB0 or /dev/usb/lp0"_s;

} // namespace

QString refusal(const struct stat& status)
{
    const auto notADevice = [](const QString& what) {
        return u"is %1, not a printer device: "_s.arg(what) + whatToWrite;
    };
    if (S_ISREG(status.st_mode))
        return notADevice(u"a regular file"_s);
    if (S_ISDIR(status.st_mode))
        return notADevice(u"a folder"_s);
    if (S_ISFIFO(status.st_mode))
        return notADevice(u"a named pipe"_s);
    if (S_ISSOCK(status.st_mode))
        return notADevice(u"a socket"_s);
    if (S_ISBLK(status.st_mode))
        return notADevice(u"a disk"_s);
    if (!S_ISCHR(status.st_mode))
        return notADevice(u"no device"_s);
    if (major(status.st_rdev) == memoryDevices && minor(status.st_rdev) != fullDevice) {
        const QString which = minor(status.st_rdev) == nullDevice
                                  ? u"the null device"_s
                                  : u"one of the system's memory devices"_s;
        return u"is %1, which throws away whatever is written to it: no receipt would ever be "
               "printed; "_s.arg(which) +
               whatToWrite;
    }
    return {};
}

QString refusalOf(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return refusal(status);
}

} // namespace PrinterDevice
