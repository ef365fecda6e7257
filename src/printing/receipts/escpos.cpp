#include "receipts/escpos.h"

#include "receipts/textcells.h"

#include <algorithm>

namespace printing::escpos {
namespace {

constexpr char dle = 0x10;
constexpr char eot = 0x04;
constexpr char esc = 0x1B;
constexpr char fs = 0x1C;
constexpr char gs = 0x1D;
constexpr char lineFeed = 0x0A;

QByteArray command(std::initializer_list<int> bytes)
{
    QByteArray result;
    result.reserve(static_cast<qsizetype>(bytes.size()));
    for (int byte : bytes)
        result.append(static_cast<char>(byte));
    return result;
}

// Blank lines between the last line of the receipt and the cut, so that the footer does not end
// right at the edge of the paper.
constexpr int linesBeforeCut = 2;

// The end of every receipt: feed, cut, and the drawer opens once the receipt is off the printer.
QByteArray finish(DrawerKick kick)
{
    return feedLines(linesBeforeCut) + cut() + drawerPulse(kick);
}

// A pixel prints when it is closer to black than to white.
constexpr int darkBelow = 128;

} // namespace

QByteArray initialise()
{
    return command({esc, '@'});
}

QByteArray cancelChineseMode()
{
    return command({fs, '.'});
}

QByteArray start()
{
    return initialise() + cancelChineseMode();
}

QByteArray selectCodePage(CodePage page)
{
    return command({esc, 't', page == CodePage::Pc858 ? 19 : 0});
}

QByteArray bold(bool on)
{
    return command({esc, 'E', on ? 1 : 0});
}

QByteArray doubleHeight(bool on)
{
    return command({gs, '!', on ? 0x01 : 0x00});
}

QByteArray alignment(Align align)
{
    const int n = align == Align::Centre ? 1 : align == Align::Right ? 2 : 0;
    return command({esc, 'a', n});
}

QByteArray feedLines(int lines)
{
    QByteArray result;
    for (int left = std::max(lines, 0); left > 0; left -= 255)
        result += command({esc, 'd', std::min(left, 255)});
    return result;
}

// Function B of GS V (66) first feeds the paper from the print head to the cutter and then
// cuts: with function A (GS V 0) the cut falls at the print head and the receipt's last lines
// would stay behind on the roll. A partial cut leaves a small hinge, so the receipt hangs from
// the printer until the cashier tears it off instead of falling onto the counter; printers with
// a full cutter only cut fully.
QByteArray cut()
{
    return command({gs, 'V', 66, 0});
}

// ESC p m t1 t2: m is 0 for pin 2 and 1 for pin 5; the pulse is on for t1 x 2 ms and off for
// t2 x 2 ms. 50 ms opens every drawer solenoid, and the printer waits the 500 ms off-time
// before a next pulse so that the solenoid cannot overheat.
QByteArray drawerPulse(DrawerKick kick)
{
    if (kick == DrawerKick::None)
        return {};
    return command({esc, 'p', kick == DrawerKick::Pin5 ? 1 : 0, 25, 250});
}

EncodedText encodeText(const QString& text, CodePage page)
{
    EncodedText result;
    // Printable ASCII is one character a cluster and composes to itself.
    if (std::all_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; })) {
        result.bytes.reserve(text.size());
        for (QChar c : text) {
            const std::optional<char> byte = codePageByte(page, c.unicode());
            result.bytes.append(byte ? *byte : '?');
            result.replaced += byte ? 0 : 1;
        }
        return result;
    }
    // Composed characters first, so that "e" with a combining accent prints as the code page's
    // "é".
    const QString composed = text.normalized(QString::NormalizationForm_C);
    for (const QString& cluster : graphemeClusters(composed)) {
        const auto characters = cluster.toUcs4();
        std::optional<char> byte;
        if (characters.size() == 1)
            byte = codePageByte(page, characters.first());
        if (byte) {
            result.bytes.append(*byte);
        } else {
            result.bytes.append('?');
            ++result.replaced;
        }
    }
    return result;
}

QByteArray rasterImage(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int bytesPerRow = (width + 7) / 8;

    QByteArray result;
    for (int top = 0; top < grey.height(); top += rasterBandRows) {
        const int rows = std::min(rasterBandRows, grey.height() - top);
        // GS v 0 m xL xH yL yH: m 0 is normal size; x is the width in bytes, y in dots.
        result += command(
            {gs, 'v', '0', 0, bytesPerRow & 0xFF, bytesPerRow >> 8, rows & 0xFF, rows >> 8});
        for (int y = top; y < top + rows; ++y) {
            const uchar* pixels = grey.constScanLine(y);
            // Eight pixels a byte, the leftmost in the highest bit; a 1 prints a dot.
            for (int x0 = 0; x0 < width; x0 += 8) {
                int byte = 0;
                for (int bit = 0; bit < 8 && x0 + bit < width; ++bit) {
                    if (pixels[x0 + bit] < darkBelow)
                        byte |= 0x80 >> bit;
                }
                result.append(static_cast<char>(byte));
            }
        }
    }
    return result;
}

EncodedText textReceipt(const ReceiptLayout& layout, CodePage page, DrawerKick kick)
{
    EncodedText result;
    result.bytes = start() + selectCodePage(page);
    for (const LayoutLine& line : layout) {
        if (line.style.bold)
            result.bytes += bold(true);
        if (line.style.doubleHeight)
            result.bytes += doubleHeight(true);
        const EncodedText text = encodeText(line.text, page);
        result.bytes += text.bytes;
        result.replaced += text.replaced;
        result.bytes += lineFeed;
        // Styles go off after the line feed has printed the line, which takes the height of
        // its tallest character.
        if (line.style.doubleHeight)
            result.bytes += doubleHeight(false);
        if (line.style.bold)
            result.bytes += bold(false);
    }
    result.bytes += finish(kick);
    return result;
}

QByteArray imageReceipt(const QImage& image, DrawerKick kick)
{
    return start() + rasterImage(image) + finish(kick);
}

QByteArray drawerOnly(DrawerKick kick)
{
    return start() + drawerPulse(kick);
}

QByteArray statusRequest(Status status)
{
    return command({dle, eot, static_cast<int>(status)});
}

bool isStatusByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0x93) == 0x12;
}

bool reportsOffline(char printerStatus)
{
    return isStatusByte(printerStatus) && (printerStatus & 0x08) != 0;
}

Stop stopCause(std::optional<char> offlineCause, std::optional<char> rollPaper)
{
    // Roll paper: bits 5 and 6 are the paper-end sensor. Offline cause: bit 5 is printing stopped
    // at the paper end, bit 2 the cover open, bit 6 an error (a jam, the cutter, the head too hot).
    if (rollPaper && isStatusByte(*rollPaper) && (*rollPaper & 0x60) != 0)
        return Stop::PaperOut;
    if (offlineCause && isStatusByte(*offlineCause)) {
        if ((*offlineCause & 0x20) != 0)
            return Stop::PaperOut;
        if ((*offlineCause & 0x04) != 0)
            return Stop::CoverOpen;
        if ((*offlineCause & 0x40) != 0)
            return Stop::Error;
    }
    return Stop::Unknown;
}

} // namespace printing::escpos
