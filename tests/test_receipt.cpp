#include "receipts/paper.h"
#include "receipts/receiptimage.h"
#include "receipts/receiptlayout.h"
#include "receipts/textcells.h"
#include "values/conversions.h"

#include <QRegularExpression>
#include <QTest>

#include <initializer_list>
#include <optional>

using namespace printing;

Q_DECLARE_METATYPE(printing::Align)
Q_DECLARE_METATYPE(printing::Receipt)

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

namespace {

// Lines of text as the tables write them, in UTF-8.
QStringList utf8(std::initializer_list<const char*> lines)
{
    QStringList result;
    for (const char* line : lines)
        result.append(QString::fromUtf8(line));
    return result;
}

// The figures are consistent with each other: 25.00 + 0.99 + 4.5 = 30.49, and 50.00 less that is
// 19.51. They are texts, though, and the mix of "0.99" and "4.5" shows that the layout prints them
// as given, without padding decimals.
Receipt sampleReceipt()
{
    Receipt receipt;
    receipt.header = {QStringLiteral("KEL System"), QStringLiteral("Access and Orvik")};
    receipt.saleNumber = QStringLiteral("42");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("14:03:05");
    // In order: quantity, name, price, total. The first name is too long for the name column on
    // both papers, the second fits, and the third has letters of more than one byte in UTF-8.
    receipt.lines = {
        {QStringLiteral("2"), QStringLiteral("Ground coffee, dark roast, 500 g"), QStringLiteral("12.50"), QStringLiteral("25.00")},
        {QStringLiteral("1"), QStringLiteral("Milk"), QStringLiteral("0.99"), QStringLiteral("0.99")},
        {QStringLiteral("3"), QStringLiteral("Crème brûlée"), QStringLiteral("1.5"), QStringLiteral("4.5")},
    };
    receipt.total = QStringLiteral("30.49");
    receipt.paid = QStringLiteral("50.00");
    receipt.change = QStringLiteral("19.51");
    receipt.footer = {QStringLiteral("Thank you")};
    return receipt;
}

// A receipt of one sale line, for the cases that are about that line.
Receipt oneLine(const QString& quantity, const QString& name, const QString& price,
                const QString& total)
{
    // Header, footer, date, time and till stay empty, so the layout starts with the sale number
    // and ends with the change. The tests that count rows from the start or to the end rely on
    // that.
    Receipt receipt;
    receipt.saleNumber = QStringLiteral("7");
    receipt.lines = {{quantity, name, price, total}};
    receipt.total = total;
    receipt.paid = total;
    receipt.change = QStringLiteral("0");
    return receipt;
}

// Drops spans and styles, so a comparison of texts says nothing about bold, height or alignment
// boxes; those need checks of their own.
QStringList texts(const ReceiptLayout& layout)
{
    QStringList result;
    for (const LayoutLine& line : layout)
        result.append(line.text);
    return result;
}

// The lines between the rule under the column captions and the rule above the total.
QStringList saleRows(const ReceiptLayout& layout)
{
    const QStringList all = texts(layout);
    const qsizetype first = all.indexOf(QRegularExpression(QStringLiteral("^-+$")));
    const qsizetype last = all.lastIndexOf(QRegularExpression(QStringLiteral("^-+$")));
    // With no rule both indexes are -1, and with a single rule they are equal. The marker text
    // then makes the caller's comparison fail with a readable message instead of cutting out a
    // meaningless stretch.
    if (first < 0 || last <= first)
        return {QStringLiteral("(no rules)")};
    return all.mid(first + 1, last - first - 1);
}

// A sale of 27.40, for the ways of paying it.
Receipt saleOf2740()
{
    Receipt receipt;
    receipt.header = {QStringLiteral("KEL System")};
    receipt.saleNumber = QStringLiteral("42");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("14:03:05");
    receipt.lines = {
        {QStringLiteral("2"), QStringLiteral("Ground coffee, dark roast, 500 g"), QStringLiteral("12.50"), QStringLiteral("25.00")},
        {QStringLiteral("1"), QStringLiteral("Rye bread"), QStringLiteral("2.4"), QStringLiteral("2.4")},
    };
    receipt.total = QStringLiteral("27.40");
    receipt.footer = {QStringLiteral("Thank you")};
    return receipt;
}

Receipt paidInCash()
{
    Receipt receipt = saleOf2740();
    receipt.paid = QStringLiteral("30.00");
    receipt.change = QStringLiteral("2.6");
    return receipt;
}

// Voucher 10.00, then the rest and more in cash.
Receipt splitPayment()
{
    Receipt receipt = paidInCash();
    receipt.tenders = {{QStringLiteral("Voucher"), QStringLiteral("10.00")}, {QStringLiteral("Cash"), QStringLiteral("20")}};
    return receipt;
}

Receipt paidByCard()
{
    Receipt receipt = saleOf2740();
    receipt.paid = QStringLiteral("27.40");
    receipt.change = QStringLiteral("0");
    receipt.tenders = {{QStringLiteral("Card"), QStringLiteral("27.4")}};
    return receipt;
}

// Sale 42's coffee taken back in sale 43, the money back to the card, every figure as handed in.
Receipt refundOfSale42()
{
    Receipt receipt;
    receipt.header = {QStringLiteral("KEL System")};
    receipt.saleNumber = QStringLiteral("43");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("16:40:12");
    receipt.refund = true;
    receipt.refundOf = QStringLiteral("42");
    receipt.lines = {{QStringLiteral("-2"), QStringLiteral("Ground coffee, dark roast, 500 g"), QStringLiteral("12.50"), QStringLiteral("-25")}};
    receipt.total = QStringLiteral("-25");
    receipt.paid = QStringLiteral("-25");
    receipt.change = QStringLiteral("0");
    receipt.tenders = {{QStringLiteral("Card"), QStringLiteral("-25.00")}};
    receipt.footer = {QStringLiteral("Thank you")};
    return receipt;
}

// Milk taken back at today's price without the receipt of its sale, cash back from the drawer.
Receipt refundWithoutReceipt()
{
    Receipt receipt;
    receipt.saleNumber = QStringLiteral("44");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("16:45:00");
    receipt.till = QStringLiteral("Front");
    receipt.refund = true;
    receipt.lines = {{QStringLiteral("-1"), QStringLiteral("Milk"), QStringLiteral("1.05"), QStringLiteral("-1.05")}};
    receipt.total = QStringLiteral("-1.05");
    receipt.paid = QStringLiteral("-1.05");
    receipt.change = QStringLiteral("0.00");
    receipt.tenders = {{QStringLiteral("Cash"), QStringLiteral("-1.05")}};
    return receipt;
}

// The line whose text starts with the label, or an empty text.
LayoutLine lineStarting(const ReceiptLayout& layout, const QString& label)
{
    // The first match wins, so the label should be one that no earlier line, such as a header or
    // an item name, starts with.
    for (const LayoutLine& line : layout) {
        if (line.text.startsWith(label))
            return line;
    }
    return {};
}

// A receipt with everything that can go wrong in a text at once.
Receipt hostileReceipt()
{
    Receipt receipt;
    receipt.header = {QStringLiteral("A header line far longer than any paper is wide, with words"),
                      QString(), QStringLiteral("Tab\there, escape\x1b@ and\nnewline")};
    receipt.saleNumber = QStringLiteral("123456789012345678901234567890");
    receipt.date = QStringLiteral("Wednesday, 22 December 2026");
    receipt.time = QStringLiteral("14:03:05");
    receipt.till = QStringLiteral("Front counter by the door");
    receipt.lines = {
        {QStringLiteral("2"), QStringLiteral("Schokoladenpuddingpulver mit Vanillegeschmack"), QStringLiteral("12.50"), QStringLiteral("25.00")},
        {QStringLiteral("1000000"), QStringLiteral("北京烤鸭北京烤鸭北京烤鸭北京烤鸭北京烤鸭"), QStringLiteral("0.0099999999999998"), QStringLiteral("9999.99999999998")},
        {QStringLiteral("1"), QStringLiteral("Cre\u0300me bru\u0302le\u0301e \U0001F1E9\U0001F1EA"), QStringLiteral("123456789012345678901234567890123456789"), QStringLiteral("123456789012345678901234567890123456789")},
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("3"), QStringLiteral("Line\x1b" "d\x05 break\r\nname"), QStringLiteral("1.5"), QStringLiteral("4.5")},
    };
    receipt.total = QStringLiteral("123456789012345678901234567890123456789012345678901234567890");
    // The paid amount is free text with blanks in it, unlike the other figures, so it can also be
    // broken between words.
    receipt.paid = QStringLiteral("twenty euros and fifty cents in small coins");
    receipt.change = QStringLiteral("0.00999999999999979");
    receipt.footer = {QStringLiteral("Thank you"), QStringLiteral("Please come again soon, we look forward to it")};
    receipt.copy = true;
    return receipt;
}

// The dark pixels of a monochrome image inside the rectangle, and the box that holds them all.
struct DarkPixels
{
    // A count of zero goes with a null box; callers check the count before they read anything into
    // the box.
    int count = 0;
    QRect bounds;
};

// Coordinates are in dots of the whole image, and the box comes back in the same coordinates, not
// relative to the area.
DarkPixels darkPixels(const QImage& image, const QRect& area)
{
    DarkPixels result;
    // Clipping keeps pixel() within the image. If nothing is left, bottom is less than top and the
    // loops do not run. QRect's bottom and right are the last dots inside, hence the <= in both
    // loops.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The images are pure black and white, with greys of 0 and 255, so the middle value
            // parts them whichever palette index is the dark one.
            if (qGray(image.pixel(x, y)) < 128) {
                ++result.count;
                // Uniting with a null rectangle gives the other one, so the box begins at the
                // first dark dot and not at the origin.
                result.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return result;
}

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

private slots:
    void paperWidths_data();
    void paperWidths();
    void cellsOfText_data();
    void cellsOfText();
    void controlCharactersBecomeBlanks_data();
    void controlCharactersBecomeBlanks();
    void figureWrapping_data();
    void figureWrapping();
    void wrapping_data();
    void wrapping();
    void layoutOfASale_data();
    void layoutOfASale();
    void longNamesWrap_data();
    void longNamesWrap();
    void wideFiguresAreNeverCut_data();
    void wideFiguresAreNeverCut();
    void paymentFigures_data();
    void paymentFigures();
    void tenders_data();
    void tenders();
    void refunds_data();
    void refunds();
    void saleNumberDateAndTill_data();
    void saleNumberDateAndTill();
    void copyWithoutTimeOfPayment_data();
    void copyWithoutTimeOfPayment();
    void takingsReport_data();
    void takingsReport();
    void slips_data();
    void slips();
    void copyMark_data();
    void copyMark();
    void everyLineFitsItsPaper_data();
    void everyLineFitsItsPaper();
    void imageSize_data();
    void imageSize();
    void imageDrawsEachSpanInItsCells_data();
    void imageDrawsEachSpanInItsCells();
    void imageDoublesTheTotal();
};

// The order of the addColumn calls is the order of the values streamed into a row, and the types
// must agree. 57 mm stands beside 58 mm to show that a width is matched exactly, not rounded to
// the nearest known one.
void TestReceipt::paperWidths_data()
{
    QTest::addColumn<int>("millimetres");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("dots");
    QTest::newRow("80 mm") << 80 << true << 48 << 576;
    QTest::newRow("58 mm") << 58 << true << 32 << 384;
    QTest::newRow("57 mm") << 57 << false << 0 << 0;
    QTest::newRow("112 mm") << 112 << false << 0 << 0;
    QTest::newRow("zero") << 0 << false << 0 << 0;
    QTest::newRow("negative") << -80 << false << 0 << 0;
}

void TestReceipt::paperWidths()
{
    QFETCH(int, millimetres);
    QFETCH(bool, known);
    QFETCH(int, columns);
    QFETCH(int, dots);
    const std::optional<PaperWidth> paper = paperWidth(millimetres);
    QCOMPARE(paper.has_value(), known);
    // The zeros in the rows of unknown widths are fillers; returning here keeps the empty optional
    // from being dereferenced below.
    if (!known)
        return;
    QCOMPARE(paper->millimetres, millimetres);
    QCOMPARE(paper->columns, columns);
    QCOMPARE(paper->dots, dots);
    // The printer's font is 12 dots a character on both papers.
    QCOMPARE(paper->dots, 12 * paper->columns);
}

// A cell is one grapheme cluster, whatever its number of code points: a flag is two code points
// and four UTF-16 units but one cell, and "a" with two marks is one cell too. An ideograph also
// counts one, like a Latin letter.
void TestReceipt::cellsOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cells");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ascii") << "Milk 1 l" << 8;
    QTest::newRow("composed accent") << "Crème" << 5;
    QTest::newRow("combining accent") << "Cre\u0300me" << 5;
    QTest::newRow("two combining marks") << "a\u0301\u0323" << 1;
    QTest::newRow("greek") << "Ελληνικά" << 8;
    QTest::newRow("cyrillic") << "Сыр" << 3;
    QTest::newRow("ideographs") << "北京烤鸭" << 4;
    QTest::newRow("hangul jamo") << "\u1100\u1161\u11A8" << 1;
    QTest::newRow("flag") << "\U0001F1E9\U0001F1EA" << 1;
    QTest::newRow("emoji with skin tone") << "\U0001F44D\U0001F3FD" << 1;
    QTest::newRow("crlf") << "\r\n" << 1;
}

void TestReceipt::cellsOfText()
{
    QFETCH(QString, text);
    QFETCH(int, cells);
    QCOMPARE(cellCount(text), cells);
    // The count and the split have to agree, since everyLineFitsItsPaper uses cell numbers as
    // indexes into the list of clusters.
    QCOMPARE(graphemeClusters(text).size(), cells);
    // Joining the clusters gives back the text unchanged, so splitting neither loses nor
    // normalises anything: a combining accent stays a separate code point.
    QCOMPARE(graphemeClusters(text).join(QString()), text);
}

// In these rows each control character becomes one blank instead of vanishing, so words do not run
// together: "a\tb\nc\r" keeps its six characters as "a b c ". The zero-width joiner stays, as it
// is part of the text's shaping.
void TestReceipt::controlCharactersBecomeBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Milk" << "Milk";
    QTest::newRow("tab and newline") << "a\tb\nc\r" << "a b c ";
    QTest::newRow("escape and group separator") << "\x1b@\x1d" "V" << " @ V";
    // The literal is split because b is a hexadecimal digit and would otherwise extend the \x7f
    // escape.
    QTest::newRow("delete and c1") << "a\x7f" "b\u0085" << "a b ";
    QTest::newRow("line and paragraph separators") << "a\u2028b\u2029" << "a b ";
    QTest::newRow("marks and joiners stay") << "e\u0301\u200d" << "e\u0301\u200d";
}

void TestReceipt::controlCharactersBecomeBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(printableText(text), expected);
}

// A figure breaks at a blank where it can and is cut inside a word only if that word is longer
// than a whole line. "12.5 0.0099" in 6 cells thus gives two whole figures.
void TestReceipt::figureWrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QStringList>("expected");
    // An empty text gives one empty piece, not an empty list, so a caller gets a line for it.
    QTest::newRow("empty") << "" << 8 << utf8({""});
    QTest::newRow("fits") << "12.50" << 8 << utf8({"12.50"});
    // The 19 characters fall into 8 + 8 + 3; read one after another, the pieces give the full
    // figure.
    QTest::newRow("figure") << "0.00999999999999979" << 8 << utf8({"0.009999", "99999999", "979"});
    QTest::newRow("between words") << "20 in cash" << 5 << utf8({"20 in", "cash"});
    QTest::newRow("figure with a point never parted there") << "12.5 0.0099" << 6 << utf8({"12.5", "0.0099"});
    // "in 0" would fill the 4 cells, but a figure that has to be cut starts on a fresh line.
    QTest::newRow("long word after a short one") << "in 0.00999999" << 4 << utf8({"in", "0.00", "9999", "99"});
    QTest::newRow("blanks around dropped") << "  7.5  " << 8 << utf8({"7.5"});
    QTest::newRow("accents stay with their letters") << "e\u0301e\u0301e\u0301" << 2 << utf8({"e\u0301e\u0301", "e\u0301"});
    // Zero cells are taken as one; otherwise no piece could hold anything and the wrapping would
    // have no way forward.
    QTest::newRow("zero cells counts as one") << "12" << 0 << utf8({"1", "2"});
}

void TestReceipt::figureWrapping()
{
    QFETCH(QString, text);
    QFETCH(int, cells);
    QFETCH(QStringList, expected);
    QCOMPARE(wrapFigure(text, cells), expected);
}

// Names and labels have more places to break than figures: after a hyphen and between ideographs
// as well as at blanks. The blanks at a break and at both ends go, while those inside a line stay,
// as in "padded   text".
void TestReceipt::wrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << 10 << utf8({""});
    QTest::newRow("blanks only") << "   " << 10 << utf8({""});
    QTest::newRow("fits") << "Milk" << 10 << utf8({"Milk"});
    QTest::newRow("exactly fits") << "Milk 1 l" << 8 << utf8({"Milk 1 l"});
    // "Ground coffee," needs 14 cells, so "Ground" stands alone; "coffee, dark" then fills the 12
    // cells exactly.
    QTest::newRow("between words") << "Ground coffee, dark roast" << 12 << utf8({"Ground", "coffee, dark", "roast"});
    QTest::newRow("blanks around dropped") << "  padded   text  " << 20 << utf8({"padded   text"});
    QTest::newRow("blanks at a break dropped") << "one   two" << 4 << utf8({"one", "two"});
    QTest::newRow("long word broken") << "Schokoladenpudding" << 8 << utf8({"Schokola", "denpuddi", "ng"});
    QTest::newRow("long word after a short one") << "Big Schokoladenpudding" << 8 << utf8({"Big", "Schokola", "denpuddi", "ng"});
    QTest::newRow("combining accents count once") << "Cre\u0300me bru\u0302le\u0301e" << 6 << utf8({"Cre\u0300me", "bru\u0302le\u0301e"});
    QTest::newRow("accent never parted from its letter") << "abcde\u0301f" << 5 << utf8({"abcde\u0301", "f"});
    QTest::newRow("ideographs break anywhere") << "北京烤鸭店" << 2 << utf8({"北京", "烤鸭", "店"});
    // Three flags are six code points. A break by code points could part a pair and turn it into
    // other symbols, so the cut falls after two whole flags.
    QTest::newRow("flags stay whole") << "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9" << 2 << utf8({"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", "\U0001F1EE\U0001F1F9"});
    QTest::newRow("hyphen is a break") << "extra-long-name" << 11 << utf8({"extra-long-", "name"});
    QTest::newRow("zero cells counts as one") << "ab" << 0 << utf8({"a", "b"});
}

void TestReceipt::wrapping()
{
    QFETCH(QString, text);
    QFETCH(int, cells);
    QFETCH(QStringList, expected);
    // The pieces are kept for a second check that does not depend on the expected list: none is
    // wider than the limit, with zero cells again counting as one.
    const QStringList pieces = wrapToCells(text, cells);
    QCOMPARE(pieces, expected);
    for (const QString& piece : pieces)
        QVERIFY2(cellCount(piece) <= std::max(cells, 1), qPrintable(piece));
}

void TestReceipt::layoutOfASale_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("80 mm") << 48 << utf8({
        "                   KEL System",
        "                Access and Orvik",
        "",
        "Sale 42                      22/12/2026 14:03:05",
        "QTY  ITEM                        PRICE     TOTAL",
        "------------------------------------------------",
        "2    Ground coffee, dark         12.50     25.00",
        "     roast, 500 g",
        "1    Milk                         0.99      0.99",
        "3    Crème brûlée                 1.50      4.50",
        "------------------------------------------------",
        "Total                                      30.49",
        "Paid                                       50.00",
        "Change                                     19.51",
        "",
        "                   Thank you",
    });
    QTest::newRow("58 mm") << 32 << utf8({
        "           KEL System",
        "        Access and Orvik",
        "",
        "Sale 42      22/12/2026 14:03:05",
        "QTY ITEM           PRICE   TOTAL",
        "--------------------------------",
        "2   Ground         12.50   25.00",
        "    coffee, dark",
        "    roast, 500 g",
        "1   Milk            0.99    0.99",
        "3   Crème brûlée    1.50    4.50",
        "--------------------------------",
        "Total                      30.49",
        "Paid                       50.00",
        "Change                     19.51",
        "",
        "           Thank you",
    });
}

void TestReceipt::layoutOfASale()
{
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    const ReceiptLayout layout = layoutReceipt(sampleReceipt(), columns);
    QCOMPARE(texts(layout), expected);
    // Only the total is set off, bold and double height.
    for (const LayoutLine& line : layout) {
        // The blank after the word matters: the label is padded up to its figure.
        const bool isTotal = line.text.startsWith(QStringLiteral("Total "));
        QCOMPARE(line.style, (LineStyle{isTotal, isTotal}));
    }
}

// The figures stand on the first row of the name, and the later rows are indented to the name
// column. "Organic whole milk from" takes 23 of the 24 cells and "the" no longer fits, so it moves
// down. An empty name still gives one row, to carry the figures.
void TestReceipt::longNamesWrap_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("48, two lines") << 48 << "Organic whole milk from the farm, 1 l" << utf8({
        "1    Organic whole milk from      1.20      1.20",
        "     the farm, 1 l"});
    QTest::newRow("32, three lines") << 32 << "Organic whole milk from the farm, 1 l" << utf8({
        "1   Organic whole   1.20    1.20",
        "    milk from the",
        "    farm, 1 l"});
    QTest::newRow("32, a word longer than the column") << 32 << "Schokoladenpuddingpulver" << utf8({
        "1   Schokoladenpu   1.20    1.20",
        "    ddingpulver"});
    // Fourteen ideographs against a column of 13 cells leave one for the second row. The row looks
    // wider on screen than the others because editors draw ideographs wider, but it counts 32
    // cells.
    QTest::newRow("32, ideographs") << 32 << "北京烤鸭北京烤鸭北京烤鸭北京" << utf8({
        "1   北京烤鸭北京烤鸭北京烤鸭北   1.20    1.20",
        "    京"});
    QTest::newRow("48, exactly the column") << 48 << "Twenty-four letters long" << utf8({
        "1    Twenty-four letters long     1.20      1.20"});
    QTest::newRow("48, empty name") << 48 << "" << utf8({
        "1                                 1.20      1.20"});
}

void TestReceipt::longNamesWrap()
{
    QFETCH(int, columns);
    QFETCH(QString, name);
    QFETCH(QStringList, rows);
    const Receipt receipt = oneLine(QStringLiteral("1"), name, QStringLiteral("1.20"), QStringLiteral("1.20"));
    QCOMPARE(saleRows(layoutReceipt(receipt, columns)), rows);
}

void TestReceipt::wideFiguresAreNeverCut_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("48, widest total that fits") << 48 << "2" << "0.99" << "123456.78" << utf8({
        "2    Milk                         0.99 123456.78"});
    QTest::newRow("48, total wider than its column") << 48 << "2" << "0.99" << "1234567.80" << utf8({
        "     Milk",
        "2 x 0.99                              1234567.80"});
    QTest::newRow("32, total wider than its column") << 32 << "2" << "0.99" << "12345.67" << utf8({
        "    Milk",
        "2 x 0.99                12345.67"});
    QTest::newRow("32, price wider than its column") << 32 << "2" << "1234.50" << "2469" << utf8({
        "    Milk",
        "2 x 1234.50              2469.00"});
    QTest::newRow("32, quantity wider than its column") << 32 << "1000" << "0.99" << "990" << utf8({
        "    Milk",
        "1000 x 0.99               990.00"});
    // Amounts print in the amount format, whatever form the store kept them in.
    QTest::newRow("32, unrounded total") << 32 << "3" << "0.1" << "0.30000000000000004" << utf8({
        "3   Milk            0.10    0.30"});
    QTest::newRow("48, whole and one-decimal figures") << 48 << "2" << "5" << "10" << utf8({
        "2    Milk                         5.00     10.00"});
    QTest::newRow("48, figures with blanks around them") << 48 << "2" << " 2.4 " << "4.8 " << utf8({
        "2    Milk                         2.40      4.80"});
    QTest::newRow("48, a price that is no number stands as it is") << 48 << "1" << "n/a" << "1.5" << utf8({
        "1    Milk                          n/a      1.50"});
    QTest::newRow("32, figures that fill a line each") << 32 << "1000" << "12345678901234567890" << "12345678901234567890000" << utf8({
        "    Milk",
        "1000 x 12345678901234567890.00",
        "      12345678901234567890000.00"});
    QTest::newRow("32, total longer than the line") << 32 << "1" << "1" << "123456789012345678901234567890123456" << utf8({
        "    Milk",
        "1 x 1.00",
        "12345678901234567890123456789012",
        "                         3456.00"});
    QTest::newRow("16, too narrow for the table") << 16 << "2" << "0.99" << "1.98" << utf8({
        "Milk",
        "2 x 0.99    1.98"});
}

void TestReceipt::wideFiguresAreNeverCut()
{
    QFETCH(int, columns);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, total);
    QFETCH(QStringList, rows);
    const Receipt receipt = oneLine(quantity, QStringLiteral("Milk"), price, total);
    QCOMPARE(saleRows(layoutReceipt(receipt, columns)), rows);
}

void TestReceipt::paymentFigures_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("48, a change the register shows as 7.5") << 48 << "12.50" << "20.00" << "7.5" << utf8({
        "Total                                      12.50",
        "Paid                                       20.00",
        "Change                                      7.50"});
    QTest::newRow("32, unrounded change") << 32 << "9.99" << "10.00" << "0.00999999999999979" << utf8({
        "Total                       9.99",
        "Paid                       10.00",
        "Change                      0.01"});
    QTest::newRow("32, unrounded change of 0.03") << 32 << "4.97" << "5" << "0.0300000000000011" << utf8({
        "Total                       4.97",
        "Paid                        5.00",
        "Change                      0.03"});
    QTest::newRow("32, paid text as typed, too long for one line") << 32 << "0" << "twenty euros in coins, thanks" << "0" << utf8({
        "Total                       0.00",
        "Paid",
        "   twenty euros in coins, thanks",
        "Change                      0.00"});
    QTest::newRow("32, empty change") << 32 << "0" << "0" << "" << utf8({
        "Total                       0.00",
        "Paid                        0.00",
        "Change"});
}

void TestReceipt::paymentFigures()
{
    QFETCH(int, columns);
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    // oneLine sets total, paid and change too, so the row's values have to be assigned after it.
    Receipt receipt = oneLine(QStringLiteral("1"), QStringLiteral("Milk"), QStringLiteral("1"), QStringLiteral("1"));
    receipt.total = total;
    receipt.paid = paid;
    receipt.change = change;
    const ReceiptLayout layout = layoutReceipt(receipt, columns);
    const QStringList all = texts(layout);
    // Without a rule, lastIndexOf gives -1 and the start becomes 0, so the whole layout is
    // compared and the mismatch shows it. With no footer set, the payment lines run to the end of
    // the list.
    const qsizetype start = all.lastIndexOf(QRegularExpression(QStringLiteral("^-+$"))) + 1;
    QCOMPARE(all.mid(start), rows);
    // The comparison of rows above has shown both labels to be there, so these two styles belong
    // to real lines and not to the empty line that lineStarting gives when it finds nothing.
    QCOMPARE(lineStarting(layout, QStringLiteral("Total")).style, (LineStyle{true, true}));
    QCOMPARE(lineStarting(layout, QStringLiteral("Paid")).style, LineStyle{});
}

void TestReceipt::tenders_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<printing::Receipt>("receipt");
    QTest::addColumn<QStringList>("rows");
    // Paid in cash alone, the receipt is as it always was: one Paid line.
    QTest::newRow("48, cash") << 48 << paidInCash() << utf8({
        "Total                                      27.40",
        "Paid                                       30.00",
        "Change                                      2.60",
        "",
        "                   Thank you"});
    QTest::newRow("32, cash") << 32 << paidInCash() << utf8({
        "Total                      27.40",
        "Paid                       30.00",
        "Change                      2.60",
        "",
        "           Thank you"});
    // Each tender where the Paid line stood, in the amount format, then the change.
    QTest::newRow("48, voucher and cash") << 48 << splitPayment() << utf8({
        "Total                                      27.40",
        "Voucher                                    10.00",
        "Cash                                       20.00",
        "Change                                      2.60",
        "",
        "                   Thank you"});
    QTest::newRow("32, voucher and cash") << 32 << splitPayment() << utf8({
        "Total                      27.40",
        "Voucher                    10.00",
        "Cash                       20.00",
        "Change                      2.60",
        "",
        "           Thank you"});
    QTest::newRow("48, card") << 48 << paidByCard() << utf8({
        "Total                                      27.40",
        "Card                                       27.40",
        "Change                                      0.00",
        "",
        "                   Thank you"});
    QTest::newRow("32, card") << 32 << paidByCard() << utf8({
        "Total                      27.40",
        "Card                       27.40",
        "Change                      0.00",
        "",
        "           Thank you"});
}

void TestReceipt::tenders()
{
    QFETCH(int, columns);
    QFETCH(printing::Receipt, receipt);
    QFETCH(QStringList, rows);
    const ReceiptLayout layout = layoutReceipt(receipt, columns);
    const QStringList all = texts(layout);
    const qsizetype start = all.lastIndexOf(QRegularExpression(QStringLiteral("^-+$"))) + 1;
    QCOMPARE(all.mid(start), rows);
    for (const LayoutLine& line : layout) {
        const bool isTotal = line.text.startsWith(QStringLiteral("Total "));
        QCOMPARE(line.style, (LineStyle{isTotal, isTotal}));
    }
}

void TestReceipt::refunds_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<printing::Receipt>("receipt");
    QTest::addColumn<QStringList>("expected");
    // "REFUND" above the sale number, the sale it takes back from under it, the figures negative.
    QTest::newRow("48, refund of sale 42") << 48 << refundOfSale42() << utf8({
        "                   KEL System",
        "",
        "                     REFUND",
        "Sale 43                      22/12/2026 16:40:12",
        "Refund of sale 42",
        "QTY  ITEM                        PRICE     TOTAL",
        "------------------------------------------------",
        "-2   Ground coffee, dark         12.50    -25.00",
        "     roast, 500 g",
        "------------------------------------------------",
        "Total                                     -25.00",
        "Card                                      -25.00",
        "Change                                      0.00",
        "",
        "                   Thank you"});
    QTest::newRow("32, refund of sale 42") << 32 << refundOfSale42() << utf8({
        "           KEL System",
        "",
        "             REFUND",
        "Sale 43      22/12/2026 16:40:12",
        "Refund of sale 42",
        "QTY ITEM           PRICE   TOTAL",
        "--------------------------------",
        "-2  Ground         12.50  -25.00",
        "    coffee, dark",
        "    roast, 500 g",
        "--------------------------------",
        "Total                     -25.00",
        "Card                      -25.00",
        "Change                      0.00",
        "",
        "           Thank you"});
    // Without the original receipt there is no sale to name; the till line follows the date.
    QTest::newRow("48, refund without the receipt") << 48 << refundWithoutReceipt() << utf8({
        "                     REFUND",
        "Sale 44                      22/12/2026 16:45:00",
        "Till Front",
        "QTY  ITEM                        PRICE     TOTAL",
        "------------------------------------------------",
        "-1   Milk                         1.05     -1.05",
        "------------------------------------------------",
        "Total                                      -1.05",
        "Cash                                       -1.05",
        "Change                                      0.00"});
    QTest::newRow("32, refund without the receipt") << 32 << refundWithoutReceipt() << utf8({
        "             REFUND",
        "Sale 44      22/12/2026 16:45:00",
        "Till Front",
        "QTY ITEM           PRICE   TOTAL",
        "--------------------------------",
        "-1  Milk            1.05   -1.05",
        "--------------------------------",
        "Total                      -1.05",
        "Cash                       -1.05",
        "Change                      0.00"});
}

void TestReceipt::refunds()
{
    QFETCH(int, columns);
    QFETCH(printing::Receipt, receipt);
    QFETCH(QStringList, expected);
    const ReceiptLayout layout = layoutReceipt(receipt, columns);
    QCOMPARE(texts(layout), expected);
    // The heading bold, the total bold and double height, every other line plain.
    for (const LayoutLine& line : layout) {
        const bool isTotal = line.text.startsWith(QStringLiteral("Total "));
        const bool isHeading = line.text.trimmed() == QStringLiteral("REFUND");
        QCOMPARE(line.style, (LineStyle{isTotal || isHeading, isTotal}));
    }
    // A reprint of a refund is still headed "REFUND", between the copy marks.
    receipt.copy = true;
    const QStringList copy = texts(layoutReceipt(receipt, columns));
    QCOMPARE(copy.mid(1, copy.size() - 2), expected);
}

void TestReceipt::saleNumberDateAndTill_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("till");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("48, no till") << 48 << "" << utf8({
        "Sale 1042                    22/12/2026 14:03:05"});
    QTest::newRow("48, till") << 48 << "Front" << utf8({
        "Sale 1042                    22/12/2026 14:03:05",
        "Till Front"});
    // A name that already says it is a till is printed as it is set, the word not doubled.
    QTest::newRow("48, till named Till 2") << 48 << "Till 2" << utf8({
        "Sale 1042                    22/12/2026 14:03:05",
        "Till 2"});
    QTest::newRow("48, till named TILL-3") << 48 << "TILL-3" << utf8({
        "Sale 1042                    22/12/2026 14:03:05",
        "TILL-3"});
    QTest::newRow("48, a name that only begins with the letters") << 48 << "Tillside" << utf8({
        "Sale 1042                    22/12/2026 14:03:05",
        "Till Tillside"});
    QTest::newRow("28, date and time on a line of their own") << 28 << "" << utf8({
        "Sale 1042",
        "         22/12/2026 14:03:05"});
    QTest::newRow("28, long till name") << 28 << "Front counter by the main door" << utf8({
        "Sale 1042",
        "         22/12/2026 14:03:05",
        "Till Front counter by the",
        "main door"});
}

void TestReceipt::saleNumberDateAndTill()
{
    QFETCH(int, columns);
    QFETCH(QString, till);
    QFETCH(QStringList, rows);
    Receipt receipt = oneLine(QStringLiteral("1"), QStringLiteral("Milk"), QStringLiteral("1"), QStringLiteral("1"));
    receipt.saleNumber = QStringLiteral("1042");
    receipt.date = QStringLiteral("22/12/2026");
    receipt.time = QStringLiteral("14:03:05");
    receipt.till = till;
    const QStringList all = texts(layoutReceipt(receipt, columns));
    QCOMPARE(all.mid(0, rows.size()), rows);
    // The column captions must follow at once, which shows that no further line, such as an empty
    // till, slipped in after the expected ones.
    QVERIFY(all.at(rows.size()).startsWith(QStringLiteral("QTY")));
}

void TestReceipt::copyWithoutTimeOfPayment_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");
    // A copy of a sale whose time of payment the store does not keep says so where the time
    // stands, and shows no other time in its place.
    QTest::newRow("48") << 48 << utf8({
        "Sale 1042           Time of payment not recorded"});
    // The note has 28 cells, and 9 + 1 + 28 = 38 is more than 32, so it goes down a line and keeps
    // to the right edge.
    QTest::newRow("32, the note on a line of its own") << 32 << utf8({
        "Sale 1042",
        "    Time of payment not recorded"});
}

void TestReceipt::copyWithoutTimeOfPayment()
{
    QFETCH(int, columns);
    QFETCH(QStringList, rows);
    // Date and time stay empty, and the flag alone brings the note.
    Receipt receipt = oneLine(QStringLiteral("1"), QStringLiteral("Milk"), QStringLiteral("1"), QStringLiteral("1"));
    receipt.saleNumber = QStringLiteral("1042");
    receipt.paymentTimeUnknown = true;
    receipt.copy = true;
    const QStringList all = texts(layoutReceipt(receipt, columns));
    // The mark takes the first line, so the expected rows start at index 1. It is centred, hence
    // the trimming.
    QCOMPARE(all.first().trimmed(), QStringLiteral("COPY"));
    QCOMPARE(all.mid(1, rows.size()), rows);
    QVERIFY(all.at(1 + rows.size()).startsWith(QStringLiteral("QTY")));
}

void TestReceipt::takingsReport_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");
    // Each figure at the right edge; a label too long for the paper wraps, and its figure goes on
    // a line of its own, whole.
    QTest::newRow("48") << 48 << utf8({
        "                   KEL System",
        "",
        "                   Z report 3",
        "Printed                      22/12/2026 18:02:11",
        "------------------------------------------------",
        "Takings                                  1234.50",
        "Cash that should be in the drawer        1284.50",
        "",
        "Takings per hour",
        "22/12/2026 09:00-10:00  12 sales          310.20",
        "------------------------------------------------"});
    // "Cash that should be in the drawer" has 33 cells and wraps after 26. The line of the hour
    // fills all 32 cells, so it stays whole and its figure moves down.
    QTest::newRow("32") << 32 << utf8({
        "           KEL System",
        "",
        "           Z report 3",
        "Printed      22/12/2026 18:02:11",
        "--------------------------------",
        "Takings                  1234.50",
        "Cash that should be in the",
        "drawer",
        "                         1284.50",
        "",
        "Takings per hour",
        "22/12/2026 09:00-10:00  12 sales",
        "                          310.20",
        "--------------------------------"});
}

void TestReceipt::takingsReport()
{
    QFETCH(int, columns);
    QFETCH(QStringList, rows);
    Report report;
    report.header = {QStringLiteral("KEL System")};
    report.title = QStringLiteral("Z report 3");
    report.printed = QStringLiteral("22/12/2026 18:02:11");
    // Pairs of label and figure. An empty pair gives a blank line, and a label without a figure
    // stands alone as a subheading. The two blanks leading the last label do not appear in the
    // expected rows, while the two inside it do.
    report.lines = {{QStringLiteral("Takings"), QStringLiteral("1234.50")},
                    {QStringLiteral("Cash that should be in the drawer"), QStringLiteral("1284.50")},
                    {},
                    {QStringLiteral("Takings per hour"), {}},
                    {QStringLiteral("  22/12/2026 09:00-10:00  12 sales"), QStringLiteral("310.20")}};
    const ReceiptLayout layout = layoutReport(report, columns);
    QCOMPARE(texts(layout), rows);
    // The title alone is bold; nothing is printed double height.
    for (const LayoutLine& line : layout) {
        // Compares two truth values, so it fails both for a plain title and for any other line in
        // bold. The title is centred, hence the trimming.
        QCOMPARE(line.style.bold, line.text.trimmed() == QStringLiteral("Z report 3"));
        QVERIFY(!line.style.doubleHeight);
    }
}

void TestReceipt::slips_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    // The reason as the figure of the line "Reason", or under "Reason" as a heading.
    QTest::addColumn<bool>("underHeading");
    QTest::addColumn<QStringList>("rows");
    // A drawer slip is a report: a reason too long for the paper goes onto further lines, whole.
    QTest::newRow("48, paid out") << 48 << "PAID OUT" << "20.00" << "Window cleaner" << false << utf8({
        "Amount                                     20.00",
        "Reason                            Window cleaner",
        "------------------------------------------------"});
    QTest::newRow("32, long reason") << 32 << "PAID OUT" << "20.00" << "Window cleaner for December, paid from the drawer" << false << utf8({
        "Amount                     20.00",
        "Reason",
        "    Window cleaner for December,",
        "            paid from the drawer",
        "--------------------------------"});
    QTest::newRow("32, a word longer than the paper") << 32 << "PAID IN" << "150.00" << "Float-for-the-weekend-market-stall-at-the-station" << false << utf8({
        "Amount                    150.00",
        "Reason",
        "Float-for-the-weekend-market-sta",
        "               ll-at-the-station",
        "--------------------------------"});
    QTest::newRow("32, long reason under its heading") << 32 << "PAID OUT" << "20.00" << "Window cleaner for December, paid from the drawer" << true << utf8({
        "Amount                     20.00",
        "Reason",
        "Window cleaner for December,",
        "paid from the drawer",
        "--------------------------------"});
    QTest::newRow("32, no sale") << 32 << "NO SALE" << "" << "Customer\tneeded change for the parking-meter-by-the-door" << true << utf8({
        "Reason",
        "Customer needed change for the",
        "parking-meter-by-the-door",
        "--------------------------------"});
}

void TestReceipt::slips()
{
    QFETCH(int, columns);
    QFETCH(QString, title);
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(bool, underHeading);
    QFETCH(QStringList, rows);
    Report slip;
    slip.header = {QStringLiteral("KEL System")};
    slip.title = title;
    slip.printed = QStringLiteral("22/12/2026 11:20:00");
    if (!amount.isEmpty())
        slip.lines.append({QStringLiteral("Amount"), amount});
    if (underHeading)
        slip.lines += {{QStringLiteral("Reason"), {}}, {reason, {}}};
    else
        slip.lines.append({QStringLiteral("Reason"), reason});
    const ReceiptLayout layout = layoutReport(slip, columns);
    const QStringList all = texts(layout);
    const qsizetype start = all.indexOf(QRegularExpression(QStringLiteral("^-+$"))) + 1;
    QCOMPARE(all.mid(start), rows);
    QCOMPARE(all.at(2), QString((columns - title.size()) / 2, u' ') + title);
    QVERIFY(layout.at(2).style.bold);
}

void TestReceipt::copyMark_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("copy");
    QTest::newRow("48, sale") << 48 << false;
    QTest::newRow("48, reprint") << 48 << true;
    QTest::newRow("32, reprint") << 32 << true;
}

void TestReceipt::copyMark()
{
    QFETCH(int, columns);
    QFETCH(bool, copy);
    Receipt receipt = sampleReceipt();
    receipt.copy = copy;
    const ReceiptLayout layout = layoutReceipt(receipt, columns);
    // 22 blanks on 48 columns and 14 on 32. There are none after the word, in line with the rule
    // that no line ends in a blank.
    const QString mark = QString((columns - 4) / 2, u' ') + QStringLiteral("COPY");
    qsizetype marks = 0;
    for (const LayoutLine& line : layout)
        marks += line.text.contains(QStringLiteral("COPY")) ? 1 : 0;
    // A first print must not carry the mark at all, and the checks of the first and last line
    // below would not apply to it.
    if (!copy) {
        QCOMPARE(marks, 0);
        return;
    }
    // Above the header and below the footer, so that either half of a torn reprint shows it.
    QCOMPARE(marks, 2);
    QCOMPARE(layout.first().text, mark);
    QCOMPARE(layout.last().text, mark);
    QCOMPARE(layout.first().style, (LineStyle{true, false}));
    QCOMPARE(layout.last().style, (LineStyle{true, false}));
    // Apart from the marks, a reprint is the receipt as first printed.
    Receipt original = receipt;
    // Lays the same receipt out again without the flag and compares it with everything between the
    // two marks, so the flag can change neither wrapping nor figures.
    original.copy = false;
    QCOMPARE(texts(layout).mid(1, layout.size() - 2), texts(layoutReceipt(original, columns)));
}

void TestReceipt::everyLineFitsItsPaper_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("refund");
    for (int columns : {1, 8, 16, 19, 20, 24, 32, 40, 48, 64})
        QTest::addRow("%d columns", columns) << columns << false;
    // A refund by tenders whose names and amounts are as hostile as the rest.
    for (int columns : {1, 8, 20, 32, 48})
        QTest::addRow("%d columns, refund", columns) << columns << true;
}

void TestReceipt::everyLineFitsItsPaper()
{
    QFETCH(int, columns);
    QFETCH(bool, refund);
    Receipt receipt = hostileReceipt();
    if (refund) {
        receipt.refund = true;
        receipt.refundOf = QStringLiteral("1234567890123456789012345678901234567890\x1b@");
        receipt.tenders = {{QStringLiteral("Gift voucher of the shop next door, kept\tfor years"), QStringLiteral("-123456789012345678901234567890123456789")},
                           {QStringLiteral("Cash"), QStringLiteral("-0.00999999999999979")}};
    }
    const ReceiptLayout layout = layoutReceipt(receipt, columns);
    QString everything;
    for (const LayoutLine& line : layout) {
        const QString& text = line.text;
        QVERIFY2(cellCount(text) <= columns, qPrintable(text));
        QVERIFY2(!text.endsWith(u' '), qPrintable(text));
        QVERIFY2(printableText(text) == text, qPrintable(text));
        // Each span is where its line's text has it, so a renderer that draws spans and one
        // that prints the text put everything in the same cells.
        const QStringList cells = graphemeClusters(text);
        int previousEnd = 0;
        for (const Span& span : line.spans) {
            const int width = cellCount(span.text);
            QVERIFY2(width <= span.width, qPrintable(span.text));
            int start = span.column;
            if (span.align == Align::Right)
                start += span.width - width;
            else if (span.align == Align::Centre)
                start += (span.width - width) / 2;
            QVERIFY2(start >= previousEnd, qPrintable(text));
            QCOMPARE(cells.mid(start, width).join(QString()), span.text);
            previousEnd = start + width;
        }
        everything += text.simplified().remove(u' ');
    }
    // Every figure is there in full, even one that had to go onto several lines; the amounts in
    // the amount format.
    QStringList figures{receipt.lines.at(1).quantity};
    for (const QString& amount : {receipt.total, receipt.change, receipt.lines.at(1).price,
                                  receipt.lines.at(1).total, receipt.lines.at(2).price,
                                  receipt.lines.at(2).total})
        figures << conversions::amountFormat(amount);
    for (const ReceiptTender& tender : std::as_const(receipt.tenders))
        figures << conversions::amountFormat(tender.amount);
    if (refund)
        figures << QStringLiteral("1234567890123456789012345678901234567890");
    for (const QString& figure : std::as_const(figures))
        QVERIFY2(everything.contains(figure), qPrintable(figure));
}

void TestReceipt::imageSize_data()
{
    QTest::addColumn<int>("millimetres");
    QTest::addColumn<int>("dots");
    QTest::newRow("58 mm") << 58 << 384;
    QTest::newRow("80 mm") << 80 << 576;
}

void TestReceipt::imageSize()
{
    QFETCH(int, millimetres);
    QFETCH(int, dots);
    // The rows use only widths that paperWidths shows to be known, so the optional holds a value.
    const PaperWidth paper = *paperWidth(millimetres);
    // The sample gives 16 lines on 48 columns, hence an image 24 * 17 = 408 dots high; on 32
    // columns the first name takes one row more, which makes 17 lines and 432 dots.
    const ReceiptLayout layout = layoutReceipt(sampleReceipt(), paper.columns);
    const QImage image = receiptImage(layout, paper);
    QCOMPARE(imageLineHeight(paper), 24);
    QCOMPARE(image.format(), QImage::Format_Mono);
    QCOMPARE(image.width(), dots);
    // One line height a line, and one more for the double-height total.
    QCOMPARE(image.height(), 24 * (layout.size() + 1));
    // Fixes the palette as well as the format: a clear bit is white paper and a set bit a black
    // dot. With the two swapped the image would look the same to a viewer, but its raw bits would
    // be inverted.
    QCOMPARE(qGray(image.color(0)), 255);
    QCOMPARE(qGray(image.color(1)), 0);
}

// The last two columns are the first and last cell the text should touch, worked out from box and
// alignment: "25.00" in the box 39 to 47 ends up in cells 43 to 47. The Arabic word runs from
// right to left but still starts its box at the left, as the alignment says.
void TestReceipt::imageDrawsEachSpanInItsCells_data()
{
    QTest::addColumn<int>("millimetres");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    QTest::addColumn<printing::Align>("align");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("lastCell");
    QTest::newRow("58, latin at the left") << 58 << 0 << 4 << Align::Left << "Milk" << 0 << 3;
    QTest::newRow("58, figure at the right edge") << 58 << 29 << 3 << Align::Right << "7.5" << 29 << 31;
    QTest::newRow("80, figure at the right edge") << 80 << 39 << 9 << Align::Right << "25.00" << 43 << 47;
    QTest::newRow("80, cyrillic in the name column") << 80 << 5 << 24 << Align::Left << "Сыр" << 5 << 7;
    QTest::newRow("80, greek") << 80 << 5 << 24 << Align::Left << "Ελληνικά" << 5 << 12;
    QTest::newRow("58, arabic") << 58 << 4 << 13 << Align::Left << "قهوة" << 4 << 7;
    // Six letters in a box of two cells: the drawing is squeezed into cells 10 and 11 and does not
    // spill over its neighbours.
    QTest::newRow("58, text wider than its box is narrowed") << 58 << 10 << 2 << Align::Left << "WWWWWW" << 10 << 11;
    QTest::newRow("80, centred") << 80 << 0 << 48 << Align::Centre << "Thank you" << 19 << 27;
    QTest::newRow("80, a rule across the paper") << 80 << 0 << 48 << Align::Left << "------------------------------------------------" << 0 << 47;
}

void TestReceipt::imageDrawsEachSpanInItsCells()
{
    QFETCH(int, millimetres);
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(printing::Align, align);
    QFETCH(QString, text);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    const PaperWidth paper = *paperWidth(millimetres);
    // 384 / 32 and 576 / 48 both give 12 dots.
    const int cell = paper.dots / paper.columns;
    // The span on the second of three lines, so that a drawing in the wrong line shows too.
    LayoutLine line;
    // The line's own text stays empty, so whatever is drawn comes from the span.
    line.spans = {Span{column, width, align, text}};
    const QImage image = receiptImage({LayoutLine{}, line, LayoutLine{}}, paper);
    const DarkPixels all = darkPixels(image, image.rect());
    // The box allowed for the drawing, in dots. For cells 29 to 31 it starts at 29 * 12 = 348 and
    // is 36 wide; the second line of the image covers rows 24 to 47.
    const QRect cells(firstCell * cell, 24, (lastCell - firstCell + 1) * cell, 24);
    // Comes first so that a blank image is reported as such and not as a drawing in the wrong
    // place.
    QVERIFY2(all.count > 0, "nothing drawn");
    QVERIFY2(cells.contains(all.bounds), qPrintable(QStringLiteral("drawn in %1,%2 %3x%4").arg(all.bounds.x()).arg(all.bounds.y()).arg(all.bounds.width()).arg(all.bounds.height())));
    // The text reaches into its first and its last cell, not only somewhere in between.
    QVERIFY(darkPixels(image, QRect(firstCell * cell, 24, cell, 24)).count > 0);
    // Together with the check of the first cell this catches text that is drawn too narrow or with
    // the wrong alignment, which would still lie within the allowed box.
    QVERIFY(darkPixels(image, QRect(lastCell * cell, 24, cell, 24)).count > 0);
}

// Needs no table of rows: one paper is enough, since the doubling depends on the style of the
// line.
void TestReceipt::imageDoublesTheTotal()
{
    const PaperWidth paper = *paperWidth(58);
    const ReceiptLayout layout = layoutReceipt(sampleReceipt(), paper.columns);
    const QImage image = receiptImage(layout, paper);
    // The image does not tell where a line begins, so the tops are added up from the layout, 48
    // dots for a double-height line and 24 for another. The -1 marks a label not found.
    int top = 0;
    int paidTop = -1;
    int totalTop = -1;
    for (const LayoutLine& line : layout) {
        if (line.text.startsWith(QStringLiteral("Total ")))
            totalTop = top;
        if (line.text.startsWith(QStringLiteral("Paid ")))
            paidTop = top;
        top += line.style.doubleHeight ? 48 : 24;
    }
    // Both lines have to be there, with Paid directly below the Total. Otherwise the areas cut out
    // next would show the wrong lines.
    QVERIFY(totalTop >= 0 && paidTop == totalTop + 48);
    // The figures at the right of the two lines: the total's stand twice as tall.
    const QRect figures(26 * 12, 0, 6 * 12, 0);
    // The rectangle has no height of its own; adjusting top and bottom by different amounts gives
    // it 48 rows here and 24 below. It covers cells 26 to 31, which hold the five characters of
    // either figure.
    const DarkPixels total = darkPixels(image, figures.adjusted(0, totalTop, 0, totalTop + 48));
    const DarkPixels paid = darkPixels(image, figures.adjusted(0, paidTop, 0, paidTop + 24));
    QVERIFY(paid.count > 0);
    // Two dots of tolerance, as scaling and rounding to whole dots may cost a row at either edge.
    QVERIFY2(total.bounds.height() >= 2 * paid.bounds.height() - 2, qPrintable(QStringLiteral("%1 against %2").arg(total.bounds.height()).arg(paid.bounds.height())));
    // Taller than a whole single line, so the figure cannot have been drawn at normal size.
    QVERIFY2(total.bounds.height() > 24, qPrintable(QString::number(total.bounds.height())));
}

// Drawing text needs Qt's fonts and with them an application object, which the main function made
// by this macro creates before it runs the tests. The class with Q_OBJECT is declared in a source
// file, so the code moc generates for it is included after it.
QTEST_MAIN(TestReceipt)
#include "test_receipt.moc"
