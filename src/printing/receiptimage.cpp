#include "printing/receiptimage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace printing {
namespace {

int cellWidth(const PaperWidth& paper)
{
    return std::max(paper.dots / std::max(paper.columns, 1), 1);
}

// A fixed-pitch face as large as fits a cell, drawn without antialiasing: a thermal printer
// prints a dot or none, and grey edges would only come out as ragged black ones.
QFont cellFont(int cell, int lineHeight, bool bold)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setBold(bold);
    for (int size = lineHeight; size > 4; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(u'0') <= cell && metrics.height() <= lineHeight)
            break;
    }
    return font;
}

// Dark pixels of the drawing as the set bits of a monochrome image.
QImage monochrome(const QImage& drawing)
{
    const QImage grey = drawing.convertToFormat(QImage::Format_Grayscale8);
    QImage result(grey.size(), QImage::Format_Mono);
    result.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    result.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = result.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
            if (in[x] < 128)
                out[x / 8] = static_cast<uchar>(out[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return result;
}

} // namespace

int imageLineHeight(const PaperWidth& paper)
{
    return 2 * cellWidth(paper);
}

QImage receiptImage(const ReceiptLayout& layout, const PaperWidth& paper)
{
    const int cell = cellWidth(paper);
    const int lineHeight = imageLineHeight(paper);
    int height = 0;
    for (const LayoutLine& line : layout)
        height += line.style.doubleHeight ? 2 * lineHeight : lineHeight;

    QImage drawing(std::max(paper.dots, 1), std::max(height, 1), QImage::Format_RGB32);
    drawing.fill(Qt::white);
    {
        QPainter painter(&drawing);
        painter.setPen(Qt::black);
        const QFont regular = cellFont(cell, lineHeight, false);
        const QFont bold = cellFont(cell, lineHeight, true);
        int top = 0;
        for (const LayoutLine& line : layout) {
            const QFont& font = line.style.bold ? bold : regular;
            const QFontMetricsF metrics(font);
            const qreal yScale = line.style.doubleHeight ? 2.0 : 1.0;
            const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
            // The face's characters widened to exactly one cell, so that a text of n
            // characters takes n cells, as in the printer's text mode.
            const qreal digitAdvance = metrics.horizontalAdvance(u'0');
            const qreal pitchScale = digitAdvance > 0 ? cell / digitAdvance : 1.0;
            painter.setFont(font);
            for (const Span& span : line.spans) {
                const qreal boxLeft = span.column * cell;
                const qreal boxWidth = span.width * cell;
                // A text drawn wider than its cells (ideographs, or a face that stands in for a
                // script the fixed-pitch one lacks) is narrowed to fit them.
                const qreal advance = metrics.horizontalAdvance(span.text);
                const qreal xScale =
                    advance * pitchScale > boxWidth ? boxWidth / advance : pitchScale;
                const qreal drawn = advance * xScale;
                qreal left = boxLeft;
                if (span.align == Align::Right)
                    left += boxWidth - drawn;
                else if (span.align == Align::Centre)
                    // On the grid of cells, where the printer's text mode centres it too.
                    left += std::floor((boxWidth - drawn) / 2 / cell) * cell;
                painter.save();
                painter.translate(left, top);
                painter.scale(xScale, yScale);
                painter.drawText(QPointF(0, baseline), span.text);
                painter.restore();
            }
            top += static_cast<int>(lineHeight * yScale);
        }
    }
    return monochrome(drawing);
}

} // namespace printing
