#pragma once

#include "receipts/codepages.h"
#include "receipts/receiptlayout.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The commands of the ESC/POS language that receipt printers speak, as bytes, and the byte
// stream of a whole receipt.
namespace printing::escpos {

// The cash drawer hangs on the printer's drawer port; its solenoid is wired to pin 2 or pin 5.
enum class DrawerKick { None, Pin2, Pin5 };

// ESC @: back to the printer's power-on state (code page, styles, alignment).
QByteArray initialise();
// FS .: leaves Chinese character mode. Clone printers sold for Chinese text start in it and print
// every byte above 0x7F as half of a Chinese character; ESC @ does not leave it.
QByteArray cancelChineseMode();
// What every stream begins with: ESC @ and FS ., so that a receipt prints the same whatever the
// printer was left in and whatever its power-on mode.
QByteArray start();
// ESC t n: PC437 is table 0, PC858 table 19.
QByteArray selectCodePage(CodePage page);
// ESC E n.
QByteArray bold(bool on);
// GS ! n, height doubled and width kept, so that the line keeps its columns.
QByteArray doubleHeight(bool on);
// ESC a n: 0 left, 1 centre, 2 right.
QByteArray alignment(Align align);
// ESC d n: prints what is buffered and feeds n lines (0 to 255; more are sent as several).
QByteArray feedLines(int lines);
// GS V 66 0: feeds the paper up to the cutter and cuts it partially (see escpos.cpp).
QByteArray cut();
// ESC p m t1 t2: one pulse on the drawer pin, 50 ms on, 500 ms off; nothing for None.
QByteArray drawerPulse(DrawerKick kick);

// Text in a code page. A character the code page lacks is printed as "?" and counted, never
// dropped: a caller that finds replacements can print the receipt as an image instead.
struct EncodedText
{
    QByteArray bytes;
    int replaced = 0;
};

// One byte per grapheme cluster, so that the text keeps the columns it was laid out in.
EncodedText encodeText(const QString& text, CodePage page);

// GS v 0: the image as raster bit images, one dot a bit, dark pixels printed. Tall images go as
// several commands of at most rasterBandRows rows each, printed one below the other.
constexpr int rasterBandRows = 256;
QByteArray rasterImage(const QImage& image);

// The stream of a receipt in the printer's text mode: start, code page, the lines with
// their styles, feed, one cut, then the drawer pulse if one is asked for.
EncodedText textReceipt(const ReceiptLayout& layout, CodePage page, DrawerKick kick);

// The same for a receipt drawn as an image (names in any script): start, the image, feed,
// one cut, the drawer pulse.
QByteArray imageReceipt(const QImage& image, DrawerKick kick);

// Only the drawer pulse, for the cash drawer opened by hand: start, the pulse, nothing printed.
QByteArray drawerOnly(DrawerKick kick);

// --- The printer's status ---
//
// DLE EOT n asks for one status byte, which the printer sends at once, between whatever it is
// printing: so an answer also tells that the printer has read everything sent before the
// question.
enum class Status {
    Printer = 1,      // online or offline
    OfflineCause = 2, // why it is offline
    RollPaper = 4,    // the paper sensors
};
QByteArray statusRequest(Status status);

// A status byte has bits 1 and 4 set and bits 0 and 7 clear; anything else is no answer to a
// status request.
bool isStatusByte(char byte);
// The printer status says the printer is offline: out of paper, its cover open, in error, or
// the paper being fed.
bool reportsOffline(char printerStatus);

// Why an offline printer stopped, from its offline-cause and roll-paper answers (either may be
// missing when the printer did not give it).
enum class Stop { Unknown, PaperOut, CoverOpen, Error };
Stop stopCause(std::optional<char> offlineCause, std::optional<char> rollPaper);

} // namespace printing::escpos
