#include "receipts/receiptimage.h"

#include "receipts/layoutpainter.h"

#include <QPainter>

#include <algorithm>

namespace printing {
namespace {

int cellWidth(const PaperWidth& paper)
{
    return std::max(paper.dots / std::max(paper.columns, 1), 1);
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
    const int height = int(layoutHeight(layout, lineHeight));

    QImage drawing(std::max(paper.dots, 1), std::max(height, 1), QImage::Format_RGB32);
    drawing.fill(Qt::white);
    {
        QPainter painter(&drawing);
        painter.setPen(Qt::black);
        paintLayout(painter, layout, QPointF(0, 0), cell, lineHeight,
                    cellFont(&drawing, cell, lineHeight, false, false),
                    cellFont(&drawing, cell, lineHeight, true, false));
    }
    return monochrome(drawing);
}

} // namespace printing
