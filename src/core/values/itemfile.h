#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The catalogue as a file for spreadsheets and other tills: one item a line under a header line
// naming the columns itemcode, itemname, price and, optionally, sold. Knows the file only,
// neither the store nor a window; the caller turns stored values into texts and back.
//
// Reading takes what shops' spreadsheets write:
// - UTF-8 with or without a byte-order mark. A file that is not valid UTF-8 as a whole is read as
//   Windows-1252 (Latin-1 with its letters and signs in 0x80-0x9F, such as the euro sign) only
//   when it holds no UTF-8 character of two bytes or more and no byte Windows-1252 leaves
//   undefined: a file that holds both UTF-8 text and bytes that are not UTF-8 was broken on its
//   way (a line pasted from elsewhere), and reading all of it as Windows-1252 would garble every
//   accented name, so it is refused with the line of the first bad byte.
// - ',' or ';' as the separator, whichever occurs more often in the header line outside quotes.
// - The columns in any order, found by their names in the header line, ignoring case and blanks
//   around them: the export's names (itemcode, itemname, price, sold) or the items window's
//   (Code, Name, Price, On sale); other columns are ignored. Lines with no text in any field are
//   skipped.
// - A price with a decimal point or a decimal comma (a comma in a ','-separated file must be in
//   quotes); the comma is turned into a point. A ';'-separated file is a decimal-comma file, a
//   ','-separated one a decimal-point file: where that says that the other mark is the
//   thousands separator, a price such as 1.500 that could mean either is refused rather than
//   guessed, and one that holds both marks (1.234,50 in a decimal-comma file) is taken with its
//   grouping dropped. A currency sign (€, $ or £) before or after the price is dropped.
// - A field written with a leading apostrophe because it starts with a sign a spreadsheet would
//   run as a formula (see write) is read back without that apostrophe.
// - A code as a spreadsheet shows a number it made of it (4,00638E+12) is refused: its digits are
//   lost.
namespace itemfile {

struct Item
{
    QString itemcode;
    QString itemname;
    QString price;
    // Whether the item is on sale; none where the file has no sold column or leaves it empty.
    std::optional<bool> sold;

    friend bool operator==(const Item&, const Item&) = default;
};

// A line of the file and what it holds; line is the physical line of the file the item starts
// on, counted from 1, a line break inside a quoted field included.
struct Row
{
    int line = 0;
    Item item;
    // The line's fields as the file holds them, for the file of refused lines.
    QStringList fields;
};

// A line of the file that cannot be taken, with the reason to show the user.
struct RefusedLine
{
    int line = 0;
    QString reason;
    // The line's fields as the file holds them, for the file of refused lines.
    QStringList fields;
};

enum class Encoding { Utf8, Utf8WithBom, Windows1252 };

// The encoding as the preview and the store tool name it: "UTF-8", "UTF-8 with a byte-order
// mark", "Windows-1252".
QString encodingName(Encoding encoding);

// What reading a file found.
enum class ReadResult {
    // The header line was found: the rows and refused lines tell the rest (a file with only its
    // header
    // line holds neither).
    Read,
    // No bytes, or only blanks and line ends.
    Empty,
    // Not a text file: a binary file, UTF-16 text, control characters, bytes that are no
    // character in UTF-8 or Windows-1252, UTF-8 text mixed with bytes that are not UTF-8.
    NotText,
    // The first line does not name each of the three columns exactly once, or names sold twice.
    BadHeader,
};

struct Contents
{
    ReadResult result = ReadResult::Empty;
    // For every result but Read, what is wrong with the file, for the user.
    QString problem;
    Encoding encoding = Encoding::Utf8;
    QChar separator = u',';
    // The header line's fields, for the file of refused lines.
    QStringList header;
    // Whether the file says for each item whether it is on sale.
    bool hasSoldColumn = false;
    // The items that can be taken, in file order, their prices with a decimal point; and the
    // lines that cannot, in file order, at most one a line.
    QList<Row> rows;
    QList<RefusedLine> refusedLines;
};

Contents read(const QByteArray& bytes);

// The decimal mark of a file with this separator: ',' for ';', '.' for ','.
QChar decimalMarkOf(QChar separator);

// The items under the header line "itemcode,itemname,price,sold", in UTF-8 without a byte-order
// mark, each line ended by CR LF, fields quoted as RFC 4180 asks, sold as yes or no (empty where
// an item has none). A field that starts with =, +, -, @, a tab or a CR, which a spreadsheet
// would take for a formula and run, is written with an apostrophe before it, as spreadsheets
// themselves mark a text; so is a field that starts with apostrophes and then one of those, so
// that reading gives back every field exactly. Reading the bytes and writing the rows read gives
// the same bytes again.
QByteArray write(const QList<Item>& items);

// The refused lines as a file of their own, to correct and import again: the header line and
// each refused line's fields as the file held them, after a first column "refused" that says
// why (an import passes it over); in UTF-8, with the file's separator, fields marked against
// formulas as write does.
QByteArray writeRefused(const QStringList& header, const QList<RefusedLine>& refusedLines,
                        QChar separator);

// A field as write puts it, and a field read back as it was meant.
QString neutralised(const QString& field);
QString restored(const QString& field);

} // namespace itemfile
