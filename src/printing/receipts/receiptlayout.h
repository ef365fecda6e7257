#pragma once

#include "receipts/printedreceipt.h"
#include "receipts/report.h"

#include <QList>
#include <QString>

// The receipt as lines of text in a grid of character cells, the same grid for every printer:
// a receipt printer's text mode prints the lines as they stand, and a renderer that draws
// (the raster image, a PDF) places each span of a line in its cells.
//
// At 48 columns (80 mm paper), a receipt reads:
//
//                        KEL System
//                     Access and Orvik
//
//     Sale 42                      22/12/2026 14:03:05
//     QTY  ITEM                        PRICE     TOTAL
//     ------------------------------------------------
//     2    Ground coffee, dark         12.50     25.00
//          roast, 500 g
//     1    Milk                         0.99      0.99
//     3    Crème brûlée                 1.50      4.50
//     ------------------------------------------------
//     Total                                      30.49     (bold, double height)
//     Paid                                       50.00
//     Change                                     19.51
//
//                        Thank you
//
// A sale paid by card or in parts lists each tender in place of the Paid line, and a refund is
// headed "REFUND" and names the sale it takes back from, its figures negative:
//
//                          REFUND                          (bold)
//     Sale 43                      22/12/2026 16:40:12
//     Refund of sale 42
//     QTY  ITEM                        PRICE     TOTAL
//     ------------------------------------------------
//     -2   Ground coffee, dark         12.50    -25.00
//          roast, 500 g
//     ------------------------------------------------
//     Total                                     -25.00     (bold, double height)
//     Voucher                                   -10.00
//     Cash                                      -15.00
//     Change                                      0.00
//
// - Header and footer lines are centred, each wrapped when it is longer than the paper is wide.
// - The sale number stands on the left and the date and time of the payment on the right of one
//   line, or on two lines when they do not fit on one; an optional till line follows. A sale
//   whose time of payment the store does not keep has "Time of payment not recorded" there.
// - Sale lines are a table: quantity on the left, the name beside it, price and line total
//   right-aligned in columns of their own at the right, so that the figures line up down the
//   receipt. Quantity, price and total take 4, 8 and 9 cells from 40 columns on, 3, 6 and 7 on
//   narrower paper, and the name what is left (24 cells at 48 columns, 13 at 32), one blank
//   between columns. A long name wraps onto further lines in the name column, between words
//   where it can. The column captions are those of the register's receipt list.
// - A sale line whose quantity, price or line total is wider than its column is never cut: that
//   line alone is laid out in two parts instead, the name on its own lines in the name column,
//   then "quantity x price" on the left and the line total on the right of the line below (or
//   each on lines of its own when even that does not fit). Paper too narrow for the table
//   (under 27 columns) has every sale line in that form.
// - Every amount (a line's price and total, Total, Paid, a tender, Change) is printed in the
//   amount format, two decimals, whatever form it was handed in: "4.5" prints as 4.50, an
//   unrounded change "0.0300000000000011" as 0.03. A text that is no number is printed as it
//   stands.
// - Total, Paid, the tenders and Change carry the register's texts on the left and right; the
//   total line is bold and double height. A figure longer than the whole width goes onto
//   further lines, broken between characters: shown in full, never cut.
// - With tenders, one line for each under the total, its name on the left and its amount at the
//   right as Paid has it, then Change; a sale paid in cash alone has no tenders and prints Paid
//   and Change as it always has.
// - A refund has "REFUND", centred and bold, between the header and the sale number, and
//   "Refund of sale N" under the sale number and date when it names the sale it takes back from
//   (a refund without the original receipt does not). Its quantities, totals and tenders are
//   printed as they were handed in, negative: the amounts in the amount format, -25.00.
// - A reprint carries "COPY", centred and bold, above the header and again below the footer.
// - Control characters in any text are printed as blanks. No line ends in a blank.
namespace printing {

enum class Align { Left, Centre, Right };

// A text in the cells [column, column + width) of its line, aligned within them. The text takes
// at most `width` cells; the spans of one line never share a cell.
struct Span
{
    int column = 0;
    int width = 0;
    Align align = Align::Left;
    QString text;

    friend bool operator==(const Span&, const Span&) = default;
};

struct LineStyle
{
    bool bold = false;
    bool doubleHeight = false;

    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

struct LayoutLine
{
    // The spans placed in their cells with blanks between them, for a printer's text mode.
    QString text;
    QList<Span> spans;
    LineStyle style;
};

using ReceiptLayout = QList<LayoutLine>;

// The receipt laid out `columns` cells wide (at least 1).
ReceiptLayout layoutReceipt(const Receipt& receipt, int columns);

// The line that names the till: "Till Front" for a till named "Front", and a name that begins
// with the word Till ("Till 2") as it stands.
QString tillText(const QString& name);

// A report of the takings in the same grid: the header lines centred, the title centred and
// bold, the time it was printed, a rule, then each line with its text on the left and its figure
// on the right (each on lines of its own when they do not fit on one), and a rule at the end.
ReceiptLayout layoutReport(const Report& report, int columns);

} // namespace printing
