#include "receipts/textcells.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace printing {
namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Printable ASCII, as most of a receipt is: each character is a cluster of its own, so the text
// is measured and split without the boundary finder.
bool isPlainAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// The text without the blanks at its end.
QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

// The text in pieces of `cells` cells, the last one shorter.
QStringList splitToCells(const QString& text, int cells)
{
    const QStringList clusters = graphemeClusters(text);
    QStringList pieces;
    for (qsizetype at = 0; at < clusters.size(); at += cells)
        pieces.append(clusters.mid(at, cells).join(QString()));
    return pieces;
}

// Lines of at most `cells` cells filled with the segments in turn, each a word and the blanks
// after it: as many words a line as fit, a word longer than a line broken between its
// characters. The blanks at a break and at either end are dropped.
QStringList fillLines(const QStringList& segments, int cells)
{
    cells = std::max(cells, 1);
    QStringList pieces;
    // The line being filled (never ending in a blank), and the blanks after it, which stay
    // only when another word joins it.
    QString line;
    int lineCells = 0;
    QString blanks;
    int blankCells = 0;
    for (const QString& segment : segments) {
        QString word = withoutTrailingBlanks(segment);
        const QString trailing = segment.mid(word.size());
        if (word.isEmpty()) {
            if (!line.isEmpty()) {
                blanks += trailing;
                blankCells += cellCount(trailing);
            }
            continue;
        }
        int wordCells = cellCount(word);
        if (!line.isEmpty() && lineCells + blankCells + wordCells <= cells) {
            line += blanks + word;
            lineCells += blankCells + wordCells;
        } else {
            if (!line.isEmpty())
                pieces.append(line);
            if (wordCells > cells) {
                QStringList parts = splitToCells(word, cells);
                word = parts.takeLast();
                wordCells = cellCount(word);
                pieces.append(parts);
            }
            line = word;
            lineCells = wordCells;
        }
        blanks = trailing;
        blankCells = cellCount(trailing);
    }
    if (!line.isEmpty() || pieces.isEmpty())
        pieces.append(line);
    return pieces;
}

} // namespace

QStringList graphemeClusters(const QString& text)
{
    QStringList clusters;
    if (isPlainAscii(text)) {
        clusters.reserve(text.size());
        for (QChar c : text)
            clusters.append(QString(c));
        return clusters;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

int cellCount(const QString& text)
{
    if (isPlainAscii(text))
        return int(text.size());
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            ++count;
        start = end;
    }
    return count;
}

QString printableText(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return result;
}

QStringList wrapToCells(const QString& text, int cells)
{
    // Words as the line-breaking rules of Unicode see them: each segment runs from one place
    // where a line may break to the next. Between two ideographs, for example, a line may
    // always break.
    QStringList segments;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            segments.append(text.mid(start, end - start));
        start = end;
    }
    return fillLines(segments, cells);
}

QStringList wrapFigure(const QString& text, int cells)
{
    // Only blanks part the words of a figure: "0.75" stays one word, where the line breaking
    // of text finds a break after the point.
    QStringList segments;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (isBlank(text.at(i - 1)) && !isBlank(text.at(i)))) {
            segments.append(text.mid(start, i - start));
            start = i;
        }
    }
    return fillLines(segments, cells);
}

} // namespace printing
