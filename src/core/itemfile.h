#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

// The catalogue as a file for spreadsheets and other tills: one item a line under a header line
// naming the columns itemcode, itemname and price. Knows the file only, neither the store nor a
// window; the caller turns stored values into texts and back.
//
// Reading takes what shops' spreadsheets write:
// - UTF-8 with or without a byte-order mark; a file that is not valid UTF-8 is read as
//   Windows-1252 (Latin-1 with its letters and signs in 0x80-0x9F, such as the euro sign).
// - ',' or ';' as the separator, whichever occurs more often in the header line outside quotes.
// - The columns in any order, found by their names in the header line, ignoring case and blanks
//   around them; other columns are ignored. Lines with no text in any field are skipped.
// - A price with a decimal point or a decimal comma (a comma in a ','-separated file must be in
//   quotes); the comma is turned into a point, the price is otherwise kept as written. Where the
//   file's separator says that the other mark is its thousands separator (a point in a
//   ';'-separated file, a comma in a ','-separated one), a price such as 1.500 that could mean
//   either is refused rather than guessed.
namespace itemfile {

struct Item
{
    QString itemcode;
    QString itemname;
    QString price;

    friend bool operator==(const Item&, const Item&) = default;
};

// A line of the file and what it holds; line is the physical line of the file the item starts
// on, counted from 1, a line break inside a quoted field included.
struct Row
{
    int line = 0;
    Item item;
};

// A line that cannot be taken, with the reason to show the user.
struct Refusal
{
    int line = 0;
    QString reason;
};

enum class Encoding { Utf8, Utf8WithBom, Windows1252 };

enum class Outcome {
    // The header line was found: the rows and refusals tell the rest (a file with only its header
    // line holds neither).
    Read,
    // No bytes, or only blanks and line ends.
    Empty,
    // Not a text file: a binary file, UTF-16 text, control characters, bytes that are no
    // character in UTF-8 or Windows-1252.
    NotText,
    // The first line does not name each of the three columns exactly once.
    BadHeader,
};

struct Contents
{
    Outcome outcome = Outcome::Empty;
    // For every outcome but Read, what is wrong with the file, for the user.
    QString problem;
    Encoding encoding = Encoding::Utf8;
    QChar separator = u',';
    // The items that can be taken, in file order, their prices with a decimal point; and the
    // lines that cannot, in file order, at most one refusal a line.
    QList<Row> rows;
    QList<Refusal> refusals;
};

Contents read(const QByteArray& bytes);

// The items under the header line "itemcode,itemname,price", in UTF-8 without a byte-order mark,
// each line ended by CR LF, fields quoted as RFC 4180 asks. Reading the bytes and writing the
// rows read gives the same bytes again.
QByteArray write(const QList<Item>& items);

} // namespace itemfile
