#include "receipts/receiptpages.h"

#include "receipts/layoutpainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace printing {
namespace {

// Receipt printers print 8 dots a millimetre (203 dots per inch).
constexpr qreal dotsPerMillimetre = 8.0;
constexpr qreal marginAboveAndBelow = 4.0; // mm
constexpr qreal longestPage = 1000.0;      // mm

// The lines of each page, in order, none of them split.
QList<ReceiptLayout> pagesOf(const ReceiptLayout& layout, qreal lineHeight, qreal pageText)
{
    QList<ReceiptLayout> pages{{}};
    qreal used = 0;
    for (const LayoutLine& line : layout) {
        const qreal height = line.style.doubleHeight ? 2 * lineHeight : lineHeight;
        if (used + height > pageText && !pages.last().isEmpty()) {
            pages.append(ReceiptLayout());
            used = 0;
        }
        pages.last().append(line);
        used += height;
    }
    return pages;
}

} // namespace

bool drawReceiptPages(QPagedPaintDevice& device, const ReceiptLayout& layout,
                      const PaperWidth& paper)
{
    const qreal printed = paper.dots / dotsPerMillimetre;
    const qreal side = (paper.millimetres - printed) / 2;
    const qreal cell = printed / std::max(paper.columns, 1);
    const qreal lineHeight = 2 * cell;
    const qreal text = std::min(layoutHeight(layout, lineHeight), longestPage);
    const QList<ReceiptLayout> pages = pagesOf(layout, lineHeight, text);

    const QPageSize size(
        QSizeF(paper.millimetres, text + 2 * marginAboveAndBelow), QPageSize::Millimeter,
        QStringLiteral("Receipt %1 mm").arg(paper.millimetres), QPageSize::ExactMatch);
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Millimetres to the device's pixels.
    const qreal scale = device.logicalDpiX() / 25.4;
    painter.setPen(Qt::black);
    const QFont regular = cellFont(&device, cell * scale, lineHeight * scale, false, true);
    const QFont bold = cellFont(&device, cell * scale, lineHeight * scale, true, true);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0 && !device.newPage())
            return false;
        paintLayout(painter, pages[page], QPointF(side * scale, marginAboveAndBelow * scale),
                    cell * scale, lineHeight * scale, regular, bold);
    }
    return painter.end();
}

} // namespace printing
