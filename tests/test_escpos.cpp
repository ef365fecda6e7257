#include "receipts/codepages.h"
#include "receipts/escpos.h"
#include "receipts/escposreceipt.h"
#include "receipts/paper.h"
#include "receipts/receiptlayout.h"
#include "support/escposdecoder.h"

#include <QTest>

#include <initializer_list>

using namespace printing;
using printing::escpos::DrawerKick;

// addColumn and QFETCH carry values through Qt's meta-type system, so the project's own types used
// as columns are declared to it here, at global scope as the macro requires. A QFETCH must name
// the same type as the addColumn it reads, which is checked only when the test runs.
Q_DECLARE_METATYPE(printing::CodePage)
Q_DECLARE_METATYPE(printing::escpos::DrawerKick)
Q_DECLARE_METATYPE(printing::escpos::Picture)
Q_DECLARE_METATYPE(printing::escpos::Stop)
Q_DECLARE_METATYPE(std::optional<char>)

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

namespace {

// Takes ints because a braced list of char would reject a constant such as 0xD5 as narrowing where
// char is signed. The cast keeps the low eight bits, so values belong in 0 to 255.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

// A receipt laid out for 32 columns. Its accented letters all exist in PC858, which is why
// textReceipt() can expect no replacements, and its first sale line fills the width exactly: 4
// cells of quantity, 12 of name, then two figures right-aligned in 8 cells each.
ReceiptLayout sampleLayout()
{
    Receipt receipt;
    receipt.header = {QStringLiteral("Café Müller")};
    receipt.saleNumber = QStringLiteral("42");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("14:03:05");
    receipt.lines = {
        {QStringLiteral("2"), QStringLiteral("Crème brûlée"), QStringLiteral("3.50"), QStringLiteral("7.00")},
        {QStringLiteral("1"), QStringLiteral("Espresso"), QStringLiteral("1.80"), QStringLiteral("1.80")},
    };
    receipt.total = QStringLiteral("8.80");
    receipt.paid = QStringLiteral("10.00");
    receipt.change = QStringLiteral("1.2");
    receipt.footer = {QStringLiteral("Thank you")};
    return layoutReceipt(receipt, 32);
}

// A white image with the given pixels black.
QImage imageWith(int width, int height, std::initializer_list<QPoint> dark)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without the fill the pixels not listed could
    // come out dark.
    image.fill(Qt::white);
    for (const QPoint& point : dark)
        image.setPixel(point, qRgb(0, 0, 0));
    return image;
}

} // namespace

class TestEscPos : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void codePageTablesAreOneToOne_data();
    void codePageTablesAreOneToOne();
    void encodeText_data();
    void encodeText();
    void textReceipt_data();
    void textReceipt();
    void textReceiptCountsReplacements();
    void refundReceiptText();
    void rasterHeader_data();
    void rasterHeader();
    void rasterDarkPixelBit_data();
    void rasterDarkPixelBit();
    void rasterTallImageInBands();
    void imageReceipt_data();
    void imageReceipt();
    void statusRequests_data();
    void statusRequests();
    void statusBytes_data();
    void statusBytes();
    void stopCause_data();
    void stopCause();
    void receiptStream_data();
    void receiptStream();
};

void TestEscPos::commands_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("initialise") << escpos::initialise() << bytes({0x1B, 0x40});
    QTest::newRow("cancel Chinese character mode") << escpos::cancelChineseMode() << bytes({0x1C, 0x2E});
    QTest::newRow("start of every stream") << escpos::start() << bytes({0x1B, 0x40, 0x1C, 0x2E});
    QTest::newRow("code page 437") << escpos::selectCodePage(CodePage::Pc437) << bytes({0x1B, 0x74, 0});
    QTest::newRow("code page 858") << escpos::selectCodePage(CodePage::Pc858) << bytes({0x1B, 0x74, 19});
    QTest::newRow("bold on") << escpos::bold(true) << bytes({0x1B, 0x45, 1});
    QTest::newRow("bold off") << escpos::bold(false) << bytes({0x1B, 0x45, 0});
    QTest::newRow("double height on") << escpos::doubleHeight(true) << bytes({0x1D, 0x21, 0x01});
    QTest::newRow("double height off") << escpos::doubleHeight(false) << bytes({0x1D, 0x21, 0x00});
    QTest::newRow("align left") << escpos::alignment(Align::Left) << bytes({0x1B, 0x61, 0});
    QTest::newRow("align centre") << escpos::alignment(Align::Centre) << bytes({0x1B, 0x61, 1});
    QTest::newRow("align right") << escpos::alignment(Align::Right) << bytes({0x1B, 0x61, 2});
    QTest::newRow("feed 3 lines") << escpos::feedLines(3) << bytes({0x1B, 0x64, 3});
    QTest::newRow("feed 255 lines") << escpos::feedLines(255) << bytes({0x1B, 0x64, 255});
    QTest::newRow("feed 300 lines") << escpos::feedLines(300) << bytes({0x1B, 0x64, 255, 0x1B, 0x64, 45});
    QTest::newRow("feed no lines") << escpos::feedLines(0) << QByteArray();
    QTest::newRow("feed negative") << escpos::feedLines(-2) << QByteArray();
    QTest::newRow("partial cut after feed") << escpos::cut() << bytes({0x1D, 0x56, 66, 0});
    QTest::newRow("drawer on pin 2") << escpos::drawerPulse(DrawerKick::Pin2) << bytes({0x1B, 0x70, 0, 25, 250});
    QTest::newRow("drawer on pin 5") << escpos::drawerPulse(DrawerKick::Pin5) << bytes({0x1B, 0x70, 1, 25, 250});
    QTest::newRow("no drawer") << escpos::drawerPulse(DrawerKick::None) << QByteArray();
}

void TestEscPos::commands()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex so that a failure prints readable bytes, such as "1b 64 ff 1b 64 2d"
    // for the feed of 300 lines.
    QCOMPARE(actual.toHex(' '), expected.toHex(' '));
}

void TestEscPos::codePageTablesAreOneToOne_data()
{
    QTest::addColumn<printing::CodePage>("page");
    QTest::newRow("PC437") << CodePage::Pc437;
    QTest::newRow("PC858") << CodePage::Pc858;
}

// Walks all 256 byte values with an int counter, because an unsigned char would wrap to 0 and
// never end the loop. Each byte goes to its character and back, so two bytes sharing one character
// cannot both pass: the way back can name only one of them.
void TestEscPos::codePageTablesAreOneToOne()
{
    QFETCH(printing::CodePage, page);
    // Every printable byte stands for one character that encodes back to that byte; a table
    // with a character twice or a hole would fail here.
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t character = codePageCharacter(page, static_cast<unsigned char>(byte));
        // The 33 control bytes, 0x00 to 0x1F and 0x7F, must have no character, which the table
        // reports as 0. The other 223 must all have one, the upper half included.
        if (byte < 0x20 || byte == 0x7F) {
            QCOMPARE(static_cast<uint>(character), 0u);
            continue;
        }
        QVERIFY2(character != 0, qPrintable(QString::number(byte, 16)));
        const std::optional<char> back = codePageByte(page, character);
        QVERIFY2(back.has_value(), qPrintable(QString::number(byte, 16)));
        // Both sides are made unsigned char, since a plain char may be signed and would turn a
        // byte such as 0xE9 negative.
        QCOMPARE(static_cast<unsigned char>(*back), static_cast<unsigned char>(byte));
    }
    // The printer's commands are never reachable through text.
    for (char32_t control : {U'\x00', U'\x0A', U'\x1B', U'\x1D', U'\x7F', U'\x85', U'\x9B'})
        QVERIFY(!codePageByte(page, control).has_value());
}

// The plain literals in the text column become QStrings read as UTF-8. The last column is the
// number of question marks put in for characters the page lacks, which is not always the number of
// code points lost.
void TestEscPos::encodeText_data()
{
    QTest::addColumn<printing::CodePage>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("replaced");
    QTest::newRow("437 ascii") << CodePage::Pc437 << "Milk 1.50" << QByteArray("Milk 1.50") << 0;
    QByteArray printableAscii;
    // Covers 0x20 to 0x7E, 95 characters. Stopping before 0x7F leaves out delete and also keeps a
    // signed char from overflowing.
    for (char c = 0x20; c < 0x7F; ++c)
        printableAscii.append(c);
    QTest::newRow("437 all of printable ascii") << CodePage::Pc437 << QString::fromLatin1(printableAscii) << printableAscii << 0;
    QTest::newRow("858 all of printable ascii") << CodePage::Pc858 << QString::fromLatin1(printableAscii) << printableAscii << 0;
    // The literal is split because b is a hex digit: written in one piece, the escape would run on
    // and swallow it.
    QTest::newRow("delete never reaches the printer") << CodePage::Pc437 << "a\x7f" "b" << QByteArray("a?b") << 1;
    QTest::newRow("437 empty") << CodePage::Pc437 << "" << QByteArray() << 0;
    QTest::newRow("437 e acute") << CodePage::Pc437 << "é" << bytes({0x82}) << 0;
    QTest::newRow("437 u umlaut") << CodePage::Pc437 << "ü" << bytes({0x81}) << 0;
    QTest::newRow("437 pound") << CodePage::Pc437 << "£" << bytes({0x9C}) << 0;
    QTest::newRow("437 n tilde") << CodePage::Pc437 << "ñ" << bytes({0xA4}) << 0;
    // The euro is what tells the two pages apart here: it is lost on PC437 but is byte 0xD5 on
    // PC858.
    QTest::newRow("437 has no euro") << CodePage::Pc437 << "€" << QByteArray("?") << 1;
    QTest::newRow("437 greek small alpha") << CodePage::Pc437 << "α" << bytes({0xE0}) << 0;
    QTest::newRow("858 e acute") << CodePage::Pc858 << "é" << bytes({0x82}) << 0;
    QTest::newRow("858 u umlaut") << CodePage::Pc858 << "ü" << bytes({0x81}) << 0;
    QTest::newRow("858 pound") << CodePage::Pc858 << "£" << bytes({0x9C}) << 0;
    QTest::newRow("858 n tilde") << CodePage::Pc858 << "ñ" << bytes({0xA4}) << 0;
    QTest::newRow("858 euro") << CodePage::Pc858 << "€" << bytes({0xD5}) << 0;
    QTest::newRow("858 has no dotless i, where 850 has it") << CodePage::Pc858 << "ı" << QByteArray("?") << 1;
    QTest::newRow("858 has no greek alpha") << CodePage::Pc858 << "α" << QByteArray("?") << 1;
    QTest::newRow("437 ideograph") << CodePage::Pc437 << "茶" << QByteArray("?") << 1;
    QTest::newRow("858 ideograph") << CodePage::Pc858 << "茶" << QByteArray("?") << 1;
    QTest::newRow("858 mixed") << CodePage::Pc858 << "Tee 茶 2€" << QByteArray("Tee ? 2\xD5") << 1;
    // The letter and its combining accent are joined before the lookup, so six code points give
    // five bytes and the e with grave becomes 0x8A instead of an e followed by a question mark.
    QTest::newRow("combining accent composed") << CodePage::Pc858 << "Cre\u0300me" << bytes({'C', 'r', 0x8A, 'm', 'e'}) << 0;
    // No single character exists for q with a tilde, so the pair is replaced as a whole; the bare
    // q is not kept.
    QTest::newRow("accent without a composed form is one ?") << CodePage::Pc858 << "q\u0303" << QByteArray("?") << 1;
    // Two code points, four UTF-16 units, but one visible symbol: it costs one question mark and
    // counts once.
    QTest::newRow("flag is one ?") << CodePage::Pc858 << "\U0001F1E9\U0001F1EA!" << QByteArray("?!") << 1;
    // Only the escape is replaced. The @ stays as ordinary text, so the printer never sees the
    // pair 1B 40, which would reset it in the middle of a receipt.
    QTest::newRow("escape never reaches the printer") << CodePage::Pc437 << "a\x1b@b" << QByteArray("a?@b") << 1;
    QTest::newRow("line feed never reaches the printer") << CodePage::Pc437 << "a\nb" << QByteArray("a?b") << 1;
    QTest::newRow("cyrillic, every letter counted") << CodePage::Pc858 << "Сыр" << QByteArray("???") << 3;
}

void TestEscPos::encodeText()
{
    QFETCH(printing::CodePage, page);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(int, replaced);
    const escpos::EncodedText encoded = escpos::encodeText(text, page);
    QCOMPARE(encoded.bytes.toHex(' '), expected.toHex(' '));
    QCOMPARE(encoded.replaced, replaced);
}

// The tail lists the commands that must follow the last text line, in the decoder's notation. The
// drawer pulse comes after the cut, and without a drawer the cut ends the stream.
void TestEscPos::textReceipt_data()
{
    QTest::addColumn<printing::escpos::DrawerKick>("kick");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("no drawer") << DrawerKick::None << QStringList{QStringLiteral("ESC d 2"), QStringLiteral("GS V 66 0")};
    QTest::newRow("drawer on pin 2") << DrawerKick::Pin2 << QStringList{QStringLiteral("ESC d 2"), QStringLiteral("GS V 66 0"), QStringLiteral("ESC p 0 25 250")};
    QTest::newRow("drawer on pin 5") << DrawerKick::Pin5 << QStringList{QStringLiteral("ESC d 2"), QStringLiteral("GS V 66 0"), QStringLiteral("ESC p 1 25 250")};
}

void TestEscPos::textReceipt()
{
    QFETCH(printing::escpos::DrawerKick, kick);
    QFETCH(QStringList, tail);
    const ReceiptLayout layout = sampleLayout();
    const escpos::EncodedText stream = escpos::textReceipt(layout, CodePage::Pc858, kick);
    QCOMPARE(stream.replaced, 0);
    const Decoded decoded = decode(stream.bytes);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));

    QStringList expectedLines;
    for (const LayoutLine& line : layout)
        expectedLines.append(line.text);
    QCOMPARE(decoded.lines, expectedLines);
    QVERIFY(decoded.lines.contains(QStringLiteral("2   Crème brûlée    3.50    7.00")));

    // Initialise, out of Chinese character mode (or "é" prints as half an ideograph on clone
    // printers) and code page first; after the last line, the feed, one cut and the pulse.
    QCOMPARE(decoded.commands.mid(0, 3), (QStringList{QStringLiteral("ESC @"), QStringLiteral("FS ."), QStringLiteral("ESC t 19")}));
    QCOMPARE(decoded.commands.mid(decoded.commands.size() - tail.size()), tail);
    QCOMPARE(decoded.commands.count(QStringLiteral("GS V 66 0")), 1);
    QCOMPARE(decoded.commands.filter(QStringLiteral("ESC p")).size(), kick == DrawerKick::None ? 0 : 1);
    QCOMPARE(decoded.commands.lastIndexOf(QStringLiteral("LF")), decoded.commands.size() - tail.size() - 1);

    // Only the total is set off, bold and double height, both switched off after its line.
    QCOMPARE(decoded.commands.count(QStringLiteral("ESC E 1")), 1);
    QCOMPARE(decoded.commands.count(QStringLiteral("GS ! 1")), 1);
    const qsizetype on = decoded.commands.indexOf(QStringLiteral("ESC E 1"));
    QCOMPARE(decoded.commands.mid(on, 5), (QStringList{QStringLiteral("ESC E 1"), QStringLiteral("GS ! 1"), QStringLiteral("LF"), QStringLiteral("GS ! 0"), QStringLiteral("ESC E 0")}));
    const qsizetype totalLine = decoded.commands.mid(0, on).count(QStringLiteral("LF"));
    QVERIFY(decoded.lines.at(totalLine).startsWith(QStringLiteral("Total ")));
    QVERIFY(decoded.lines.at(totalLine).endsWith(QStringLiteral(" 8.80")));
}

// The same layout is sent through both pages. The two ideographs are lost on each, and the euro on
// PC437 only, which gives 2 and 3.
void TestEscPos::textReceiptCountsReplacements()
{
    Receipt receipt;
    receipt.saleNumber = QStringLiteral("7");
    receipt.lines = {{QStringLiteral("1"), QStringLiteral("緑茶 €"), QStringLiteral("2.00"), QStringLiteral("2.00")}};
    receipt.total = QStringLiteral("2.00");
    receipt.paid = QStringLiteral("2.00");
    receipt.change = QStringLiteral("0");
    const ReceiptLayout layout = layoutReceipt(receipt, 48);
    // PC858 has the euro but no ideographs; PC437 has neither.
    QCOMPARE(escpos::textReceipt(layout, CodePage::Pc858, DrawerKick::None).replaced, 2);
    const escpos::EncodedText pc437 = escpos::textReceipt(layout, CodePage::Pc437, DrawerKick::None);
    QCOMPARE(pc437.replaced, 3);
    // The replacements keep their cells: the figures stay in their columns.
    const Decoded decoded = decode(pc437.bytes);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QVERIFY(decoded.lines.contains(QStringLiteral("1    ?? ?                         2.00      2.00")));
}

void TestEscPos::refundReceiptText()
{
    Receipt receipt;
    receipt.saleNumber = QStringLiteral("43");
    receipt.refund = true;
    receipt.refundOf = QStringLiteral("42");
    receipt.lines = {{QStringLiteral("-1"), QStringLiteral("Espresso"), QStringLiteral("1.80"), QStringLiteral("-1.8")}};
    receipt.total = QStringLiteral("-1.8");
    receipt.tenders = {{QStringLiteral("Voucher"), QStringLiteral("-1.00")}, {QStringLiteral("Cash"), QStringLiteral("-0.8")}};
    receipt.change = QStringLiteral("0");
    const PaperWidth paper = *paperWidth(58);
    const Decoded decoded = decode(escpos::receiptStream(receipt, paper, {CodePage::Pc858, escpos::Picture::Never, 1, DrawerKick::Pin2}));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, (QStringList{
        QStringLiteral("             REFUND"),
        QStringLiteral("Sale 43"),
        QStringLiteral("Refund of sale 42"),
        QStringLiteral("QTY ITEM           PRICE   TOTAL"),
        QStringLiteral("--------------------------------"),
        QStringLiteral("-1  Espresso        1.80   -1.80"),
        QStringLiteral("--------------------------------"),
        QStringLiteral("Total                      -1.80"),
        QStringLiteral("Voucher                    -1.00"),
        QStringLiteral("Cash                       -0.80"),
        QStringLiteral("Change                      0.00")}));
    // The heading bold and no taller, switched off after its own line; the total as on a sale.
    QCOMPARE(decoded.commands.mid(decoded.commands.indexOf(QStringLiteral("ESC E 1")), 3), (QStringList{QStringLiteral("ESC E 1"), QStringLiteral("LF"), QStringLiteral("ESC E 0")}));
    QCOMPARE(decoded.commands.count(QStringLiteral("ESC E 1")), 2);
    QCOMPARE(decoded.commands.count(QStringLiteral("GS ! 1")), 1);
}

// After four fixed bytes the header gives the width in bytes, then the height in rows, each as two
// bytes with the low one first. 576 dots are 72 bytes, 10 dots round up to 2, and 256 rows are
// written as 0, 1.
void TestEscPos::rasterHeader_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("80 mm line") << 576 << 24 << bytes({0x1D, 0x76, 0x30, 0, 72, 0, 24, 0});
    QTest::newRow("58 mm line") << 384 << 24 << bytes({0x1D, 0x76, 0x30, 0, 48, 0, 24, 0});
    QTest::newRow("one dot") << 1 << 1 << bytes({0x1D, 0x76, 0x30, 0, 1, 0, 1, 0});
    QTest::newRow("width not a multiple of 8") << 10 << 3 << bytes({0x1D, 0x76, 0x30, 0, 2, 0, 3, 0});
    QTest::newRow("full band") << 576 << 256 << bytes({0x1D, 0x76, 0x30, 0, 72, 0, 0, 1});
}

void TestEscPos::rasterHeader()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, header);
    const QByteArray raster = escpos::rasterImage(imageWith(width, height, {}));
    QCOMPARE(raster.left(8).toHex(' '), header.toHex(' '));
    // Whole bytes per row times the rows, after one header of 8 bytes: an image of 10 by 3 gives 8
    // + 2 * 3 = 14. This holds only up to 256 rows, since a taller image is sent in several bands,
    // each with a header of its own.
    QCOMPARE(raster.size(), 8 + (width + 7) / 8 * height);
    // A white image prints no dot.
    QCOMPARE(raster.mid(8).count('\0'), raster.size() - 8);
}

// A pixel at x, y belongs in byte y * bytesPerRow + x / 8 of the data, as 0x80 >> (x % 8), so the
// leftmost pixel is the highest bit. For 9, 1 in an image 16 wide that is byte 1 * 2 + 1 = 3 with
// the value 0x40.
void TestEscPos::rasterDarkPixelBit_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("byteValue");
    QTest::newRow("top left") << imageWith(16, 2, {{0, 0}}) << 0 << 0x80;
    QTest::newRow("eighth pixel") << imageWith(16, 2, {{7, 0}}) << 0 << 0x01;
    QTest::newRow("ninth pixel") << imageWith(16, 2, {{8, 0}}) << 1 << 0x80;
    QTest::newRow("second row") << imageWith(16, 2, {{9, 1}}) << 3 << 0x40;
    // Ten pixels still take two bytes a row, so the index is the same as for a width of 16; the
    // six bits left over must stay 0.
    QTest::newRow("last pixel of a short last byte") << imageWith(10, 2, {{9, 1}}) << 3 << 0x40;
    QTest::newRow("last dot of an 80 mm line") << imageWith(576, 24, {{575, 23}}) << 72 * 24 - 1 << 0x01;

    // Pins the threshold from both sides: grey 127 prints and grey 128 does not. The one darker
    // pixel is at x = 3, hence 0x80 >> 3 = 0x10.
    QImage grey(8, 1, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.setPixel(3, 0, qRgb(127, 127, 127));
    QTest::newRow("just darker than mid grey prints, mid grey does not") << grey << 0 << 0x10;

    // A monochrome image whose index 0 is black: darkness is the colour, not the index.
    QImage inverted(8, 1, QImage::Format_Mono);
    inverted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    inverted.fill(1);
    // In a monochrome image setPixel takes an index into the colour table, not a colour. Only x =
    // 6 is black, so 0x02 is expected, whereas copying the raw bits would give 0xFD.
    inverted.setPixel(6, 0, 0);
    QTest::newRow("monochrome with black at index 0") << inverted << 0 << 0x02;
}

void TestEscPos::rasterDarkPixelBit()
{
    QFETCH(QImage, image);
    QFETCH(int, byteIndex);
    QFETCH(int, byteValue);
    const QByteArray data = escpos::rasterImage(image).mid(8);
    QCOMPARE(data.size(), (image.width() + 7) / 8 * image.height());
    for (qsizetype i = 0; i < data.size(); ++i) {
        // All other bytes must be 0, so a dot that is misplaced, doubled or left in the padding
        // fails as surely as a missing one.
        const int expected = i == byteIndex ? byteValue : 0;
        QCOMPARE(static_cast<unsigned char>(data.at(i)), static_cast<unsigned char>(expected));
    }
}

void TestEscPos::rasterTallImageInBands()
{
    // 600 rows go as bands of 256, 256 and 88, the rows in order and none lost.
    const QImage image = imageWith(20, 600, {{0, 0}, {19, 255}, {10, 256}, {5, 599}});
    const Decoded decoded = decode(escpos::rasterImage(image));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.commands, (QStringList{QStringLiteral("GS v 0 0 3x256"), QStringLiteral("GS v 0 0 3x256"), QStringLiteral("GS v 0 0 3x88")}));
    QCOMPARE(decoded.rasterRows.size(), 600);
    QCOMPARE(decoded.rasterRows.at(0), bytes({0x80, 0, 0}));
    // Each row is three bytes for 20 pixels. Pixel 19 falls in byte 2 as 0x80 >> 3 = 0x10, pixel
    // 10 in byte 1 as 0x20 and pixel 5 in byte 0 as 0x04.
    QCOMPARE(decoded.rasterRows.at(255), bytes({0, 0, 0x10}));
    QCOMPARE(decoded.rasterRows.at(256), bytes({0, 0x20, 0}));
    QCOMPARE(decoded.rasterRows.at(599), bytes({0x04, 0, 0}));
    int darkRows = 0;
    for (const QByteArray& row : decoded.rasterRows)
        darkRows += row.count('\0') < row.size() ? 1 : 0;
    // One row for each of the four dark pixels. A row sent twice at the seam would raise the
    // count, and a lost one would lower it.
    QCOMPARE(darkRows, 4);
}

void TestEscPos::imageReceipt_data()
{
    QTest::addColumn<printing::escpos::DrawerKick>("kick");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("no drawer") << DrawerKick::None << QStringList{QStringLiteral("ESC @"), QStringLiteral("FS ."), QStringLiteral("GS v 0 0 48x256"), QStringLiteral("GS v 0 0 48x44"), QStringLiteral("ESC d 2"), QStringLiteral("GS V 66 0")};
    QTest::newRow("drawer on pin 5") << DrawerKick::Pin5 << QStringList{QStringLiteral("ESC @"), QStringLiteral("FS ."), QStringLiteral("GS v 0 0 48x256"), QStringLiteral("GS v 0 0 48x44"), QStringLiteral("ESC d 2"), QStringLiteral("GS V 66 0"), QStringLiteral("ESC p 1 25 250")};
}

void TestEscPos::imageReceipt()
{
    QFETCH(printing::escpos::DrawerKick, kick);
    QFETCH(QStringList, commands);
    const Decoded decoded = decode(escpos::imageReceipt(imageWith(384, 300, {{100, 150}}), kick));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.commands, commands);
    // Pixel 100 is in byte 12 of its row, as 0x80 >> 4 = 0x08.
    QCOMPARE(decoded.rasterRows.at(150).at(100 / 8), static_cast<char>(0x80 >> (100 % 8)));
}

// The request numbers are 1, 2 and 4, so they cannot be derived by counting up.
void TestEscPos::statusRequests_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("printer status") << escpos::statusRequest(escpos::Status::Printer) << bytes({0x10, 0x04, 1});
    QTest::newRow("offline cause") << escpos::statusRequest(escpos::Status::OfflineCause) << bytes({0x10, 0x04, 2});
    QTest::newRow("roll paper") << escpos::statusRequest(escpos::Status::RollPaper) << bytes({0x10, 0x04, 4});
}

void TestEscPos::statusRequests()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual.toHex(' '), expected.toHex(' '));
}

// A status byte has bits 1 and 4 set and bits 0 and 7 clear, that is, byte & 0x93 equals 0x12. Bit
// 3 then says offline: 0x1A has it, 0x16 does not.
void TestEscPos::statusBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("offline");
    QTest::newRow("online, drawer closed") << 0x12 << true << false;
    QTest::newRow("online, drawer pin 3 high") << 0x16 << true << false;
    QTest::newRow("offline") << 0x1A << true << true;
    QTest::newRow("offline, waiting for recovery") << 0x3A << true << true;
    // This row and the next three have the offline bit set, yet must not report offline, because a
    // byte that is no status says nothing about the printer.
    QTest::newRow("bit 1 clear: no status") << 0x18 << false << false;
    QTest::newRow("bit 4 clear: no status") << 0x0A << false << false;
    QTest::newRow("bit 0 set: no status") << 0x1B << false << false;
    QTest::newRow("bit 7 set: no status") << 0x9A << false << false;
    QTest::newRow("nothing") << 0x00 << false << false;
}

void TestEscPos::statusBytes()
{
    QFETCH(int, byte);
    QFETCH(bool, status);
    QFETCH(bool, offline);
    QCOMPARE(escpos::isStatusByte(static_cast<char>(byte)), status);
    QCOMPARE(escpos::reportsOffline(static_cast<char>(byte)), offline);
}

// The first column is the answer about the offline cause, the second the answer about the roll; an
// empty optional stands for an answer that never came. Over the fixed 0x12, the cause byte adds
// 0x04 for the cover, 0x20 for a stop at the paper end and 0x40 for an error, while the roll byte
// adds 0x60 when the paper is out.
void TestEscPos::stopCause_data()
{
    QTest::addColumn<std::optional<char>>("cause");
    QTest::addColumn<std::optional<char>>("paper");
    QTest::addColumn<printing::escpos::Stop>("stop");
    const auto byte = [](int value) { return std::optional<char>(static_cast<char>(value)); };
    QTest::newRow("paper end sensor") << byte(0x12) << byte(0x72) << escpos::Stop::PaperOut;
    QTest::newRow("stopped at the paper end") << byte(0x32) << byte(0x12) << escpos::Stop::PaperOut;
    // The cause alone is enough to name the paper, so a missing second answer must not hide it.
    QTest::newRow("stopped at the paper end, no paper answer") << byte(0x32) << std::optional<char>() << escpos::Stop::PaperOut;
    // 0x1E adds only the near-end bits, 0x0C. Paper running low does not stop a printer, so it
    // must not be given as the reason.
    QTest::newRow("paper near its end only") << byte(0x12) << byte(0x1E) << escpos::Stop::Unknown;
    QTest::newRow("cover open") << byte(0x16) << byte(0x12) << escpos::Stop::CoverOpen;
    QTest::newRow("error") << byte(0x52) << byte(0x12) << escpos::Stop::Error;
    // 0x36 carries both the cover bit and the paper-end bit, which fixes the order in which the
    // causes are tested.
    QTest::newRow("paper out outweighs the cover") << byte(0x36) << byte(0x72) << escpos::Stop::PaperOut;
    QTest::newRow("feed button") << byte(0x1A) << byte(0x12) << escpos::Stop::Unknown;
    // Both bytes have the cover, paper and error bits set, but also bit 0, which no status has, so
    // none of those bits may be believed.
    QTest::newRow("answers that are no status") << byte(0x7F) << byte(0xFF) << escpos::Stop::Unknown;
    QTest::newRow("no answers") << std::optional<char>() << std::optional<char>() << escpos::Stop::Unknown;
}

void TestEscPos::stopCause()
{
    QFETCH(std::optional<char>, cause);
    QFETCH(std::optional<char>, paper);
    QFETCH(printing::escpos::Stop, stop);
    QCOMPARE(escpos::stopCause(cause, paper), stop);
}

// The last column says whether the receipt must arrive as a picture. With WhenTextLacks that
// depends on the name: the ideographs are not in PC858, the e with grave is.
void TestEscPos::receiptStream_data()
{
    QTest::addColumn<printing::escpos::Picture>("picture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("copies");
    QTest::addColumn<printing::escpos::DrawerKick>("kick");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("text, one copy") << escpos::Picture::Never << "Milk" << 1 << DrawerKick::Pin2 << false;
    QTest::newRow("text, three copies") << escpos::Picture::Never << "Milk" << 3 << DrawerKick::Pin5 << false;
    QTest::newRow("text with ? for a missing character") << escpos::Picture::Never << "緑茶" << 1 << DrawerKick::Pin2 << false;
    QTest::newRow("picture, two copies") << escpos::Picture::Always << "Milk" << 2 << DrawerKick::Pin2 << true;
    QTest::newRow("picture for a missing character") << escpos::Picture::WhenTextLacks << "緑茶" << 2 << DrawerKick::Pin2 << true;
    QTest::newRow("text when nothing is missing") << escpos::Picture::WhenTextLacks << "Crème" << 1 << DrawerKick::Pin2 << false;
    QTest::newRow("no drawer") << escpos::Picture::Never << "Milk" << 2 << DrawerKick::None << false;
}

void TestEscPos::receiptStream()
{
    QFETCH(printing::escpos::Picture, picture);
    QFETCH(QString, name);
    QFETCH(int, copies);
    QFETCH(printing::escpos::DrawerKick, kick);
    QFETCH(bool, drawn);
    Receipt receipt;
    receipt.saleNumber = QStringLiteral("9");
    receipt.lines = {{QStringLiteral("1"), name, QStringLiteral("2.00"), QStringLiteral("2")}};
    receipt.total = QStringLiteral("2.00");
    receipt.paid = QStringLiteral("2.00");
    receipt.change = QStringLiteral("0");
    const PaperWidth paper = *paperWidth(58);
    const Decoded decoded = decode(escpos::receiptStream(receipt, paper, {CodePage::Pc858, picture, copies, kick}));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));

    // Each copy a receipt of its own, initialised and cut; the pulse once, after the last cut.
    QCOMPARE(decoded.commands.count(QStringLiteral("ESC @")), copies);
    QCOMPARE(decoded.commands.count(QStringLiteral("FS .")), copies);
    QCOMPARE(decoded.commands.count(QStringLiteral("GS V 66 0")), copies);
    const QString pulse = kick == DrawerKick::Pin2 ? QStringLiteral("ESC p 0 25 250") : QStringLiteral("ESC p 1 25 250");
    QCOMPARE(decoded.commands.filter(QStringLiteral("ESC p")), kick == DrawerKick::None ? QStringList() : QStringList{pulse});
    QCOMPARE(decoded.commands.last(), kick == DrawerKick::None ? QStringLiteral("GS V 66 0") : pulse);

    QCOMPARE(!decoded.rasterRows.isEmpty(), drawn);
    if (drawn) {
        QVERIFY(decoded.lines.isEmpty());
        QCOMPARE(decoded.rasterRows.first().size(), paper.dots / 8);
        return;
    }
    QStringList once;
    for (const LayoutLine& line : layoutReceipt(receipt, paper.columns))
        once.append(line.text);
    QCOMPARE(decoded.lines.size(), once.size() * copies);
    QStringList printed = once;
    if (name == QStringLiteral("緑茶"))
        printed.replaceInStrings(name, QStringLiteral("??"));
    QCOMPARE(decoded.lines.mid(0, once.size()), printed);
}

// Supplies main(). As the class with Q_OBJECT is defined in a .cpp file, the code moc generates
// for it has to be included after the definition, or the program would not link.
QTEST_MAIN(TestEscPos)
#include "test_escpos.moc"
