// A receipt printer's answers to the status requests, as they come over the network or a serial
// line: from an ESC/POS printer, from a clone that sets bits it should not, or from a device that
// is no printer at all. What the register makes of them, worked out again here from the bits the
// ESC/POS manual gives, must agree, and must not change when asked again.

#include "fuzzinput.h"
#include "receipts/escpos.h"

#include <optional>

using namespace fuzz;
using printing::escpos::Stop;

namespace {

bool bit(unsigned char byte, int n)
{
    return ((byte >> n) & 1) != 0;
}

// Every status byte has bit 1 and bit 4 set and bit 0 and bit 7 clear.
bool statusByte(unsigned char byte)
{
    return bit(byte, 1) && bit(byte, 4) && !bit(byte, 0) && !bit(byte, 7);
}

// Roll paper: bits 5 and 6 say the paper has run out (bits 2 and 3 that it is nearly out, which
// stops nothing). Offline cause: bit 5 printing stopped at the paper end, bit 2 the cover open,
// bit 6 an error. A byte that is no status byte says nothing.
Stop expectedStop(std::optional<unsigned char> cause, std::optional<unsigned char> paper)
{
    if (paper && statusByte(*paper) && (bit(*paper, 5) || bit(*paper, 6)))
        return Stop::PaperOut;
    if (cause && statusByte(*cause)) {
        if (bit(*cause, 5))
            return Stop::PaperOut;
        if (bit(*cause, 2))
            return Stop::CoverOpen;
        if (bit(*cause, 6))
            return Stop::Error;
    }
    return Stop::Unknown;
}

QString stopName(Stop stop)
{
    switch (stop) {
    case Stop::Unknown:
        return QStringLiteral("unknown");
    case Stop::PaperOut:
        return QStringLiteral("paper out");
    case Stop::CoverOpen:
        return QStringLiteral("cover open");
    case Stop::Error:
        return QStringLiteral("error");
    }
    return QStringLiteral("(no known stop) ") + QString::number(int(stop));
}

QString hex(std::optional<unsigned char> byte)
{
    return byte ? QString::number(*byte, 16).rightJustified(2, u'0') : QStringLiteral("none");
}

std::optional<char> asChar(std::optional<unsigned char> byte)
{
    return byte ? std::optional<char>(static_cast<char>(*byte)) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace escpos = printing::escpos;
    // The first byte says which answers came: the printer status, the offline cause and the roll
    // paper status, each in its own byte after it (a missing one is a printer that kept silent).
    const uint8_t* rest = data;
    size_t left = size;
    const auto present = take<uint8_t>(rest, left);
    std::optional<unsigned char> answers[3];
    for (int i = 0; i < 3; ++i) {
        const auto byte = take<uint8_t>(rest, left);
        if (bit(present, i))
            answers[i] = byte;
    }
    const QString given = hex(answers[0]) + u' ' + hex(answers[1]) + u' ' + hex(answers[2]);

    for (const auto& answer : answers) {
        if (!answer)
            continue;
        const char byte = static_cast<char>(*answer);
        check(escpos::isStatusByte(byte) == statusByte(*answer),
              "a status byte is told from any other byte by its fixed bits", given, hex(answer));
        check(escpos::reportsOffline(byte) == (statusByte(*answer) && bit(*answer, 3)),
              "a printer is offline when its status byte has bit 3 set", given, hex(answer));
    }

    const Stop stop = escpos::stopCause(asChar(answers[1]), asChar(answers[2]));
    check(stop == Stop::Unknown || stop == Stop::PaperOut || stop == Stop::CoverOpen ||
              stop == Stop::Error,
          "the cause of a stop is one of the known ones", given, stopName(stop));
    check(stop == expectedStop(answers[1], answers[2]),
          "the cause of a stop is what the status bits say", given, stopName(stop),
          stopName(expectedStop(answers[1], answers[2])));
    check(escpos::stopCause(asChar(answers[1]), asChar(answers[2])) == stop,
          "the same answers give the same cause", given, stopName(stop));

    // An answer that is no status byte is as good as none.
    const auto heard = [](std::optional<unsigned char> answer) {
        return answer && statusByte(*answer) ? asChar(answer) : std::nullopt;
    };
    check(escpos::stopCause(heard(answers[1]), heard(answers[2])) == stop,
          "an answer that is no status byte tells nothing", given, stopName(stop));

    // The question is the three bytes DLE EOT n, for each of the three statuses.
    for (const auto status :
         {escpos::Status::Printer, escpos::Status::OfflineCause, escpos::Status::RollPaper}) {
        const QByteArray request = escpos::statusRequest(status);
        check(request.size() == 3 && request[0] == 0x10 && request[1] == 0x04 &&
                  request[2] == char(status),
              "a status request is DLE EOT n", given, QString::fromLatin1(request.toHex(' ')));
    }
    return 0;
}
