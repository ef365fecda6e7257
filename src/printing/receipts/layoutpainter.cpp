#include "receipts/layoutpainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace printing {

QFont cellFont(const QPaintDevice* device, qreal cell, qreal lineHeight, bool bold,
               bool antialiased)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    if (!antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    font.setBold(bold);
    for (int size = int(lineHeight); size > 4; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font, device);
        if (metrics.horizontalAdvance(u'0') <= cell && metrics.height() <= lineHeight)
            break;
    }
    return font;
}

qreal layoutHeight(const ReceiptLayout& layout, qreal lineHeight)
{
    qreal height = 0;
    for (const LayoutLine& line : layout)
        height += line.style.doubleHeight ? 2 * lineHeight : lineHeight;
    return height;
}

qreal paintLayout(QPainter& painter, const ReceiptLayout& layout, QPointF origin, qreal cell,
                  qreal lineHeight, const QFont& regular, const QFont& bold)
{
    qreal top = origin.y();
    for (const LayoutLine& line : layout) {
        const QFont& font = line.style.bold ? bold : regular;
        const QFontMetricsF metrics(font, painter.device());
        const qreal yScale = line.style.doubleHeight ? 2.0 : 1.0;
        const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
        // The face's characters widened to exactly one cell, so that a text of n characters
        // takes n cells, as in the printer's text mode.
        const qreal digitAdvance = metrics.horizontalAdvance(u'0');
        const qreal pitchScale = digitAdvance > 0 ? cell / digitAdvance : 1.0;
        painter.setFont(font);
        for (const Span& span : line.spans) {
            const qreal boxLeft = origin.x() + span.column * cell;
            const qreal boxWidth = span.width * cell;
            // A text drawn wider than its cells (ideographs, or a face that stands in for a
            // script the fixed-pitch one lacks) is narrowed to fit them.
            const qreal advance = metrics.horizontalAdvance(span.text);
            const qreal xScale = advance * pitchScale > boxWidth ? boxWidth / advance : pitchScale;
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
        top += lineHeight * yScale;
    }
    return top - origin.y();
}

} // namespace printing
