#pragma once

#include <QString>
#include <QStringList>

// A receipt printer's text mode prints one character in each cell of a fixed grid, so a receipt
// is laid out in cells: one character as a reader sees it (a grapheme cluster: a letter with its
// accents, "e" followed by a combining accent, a flag) takes one cell, in whatever script.
namespace printing {

// The grapheme clusters of a text, in order.
QStringList graphemeClusters(const QString& text);

// How many cells the text takes.
int cellCount(const QString& text);

// The text with every control character (tab, line break, escape, ...) and every line or
// paragraph separator turned into a blank, so that a name from the catalogue can neither break
// a receipt line nor reach the printer as a command.
QString printableText(const QString& text);

// The text broken into pieces of at most `cells` cells (at least 1): between words where it can,
// inside a word only where the word alone is longer than a line. The blanks at a break and
// around the text are dropped, nothing else is: the pieces together hold every other character.
// An empty text gives one empty piece.
QStringList wrapToCells(const QString& text, int cells);

// The same for a figure, whose words only blanks part: "0.00999999999999979" is one word, broken
// between its characters only where it is wider than a line.
QStringList wrapFigure(const QString& text, int cells);

} // namespace printing
