#pragma once

#include "receipts/receiptlayout.h"

#include <QFont>
#include <QPointF>

class QPainter;
class QPaintDevice;

// Draws the receipt's lines as the printer's text mode prints them, for the renderers that draw
// (the picture a receipt printer prints, a PDF, a page for a system printer): one span in its own
// cells, so that the figures line up down the receipt whatever the face.
namespace printing {

// A fixed-pitch face as large as fits a cell of that width and a line of that height, in the
// device's pixels. Without antialiasing for a thermal printer, which prints a dot or none.
QFont cellFont(const QPaintDevice* device, qreal cell, qreal lineHeight, bool bold,
               bool antialiased);

// Draws the lines from `origin` down, one line height for each line and two for a double-height
// one, with `regular` and `bold` faces from cellFont. Gives the height drawn.
qreal paintLayout(QPainter& painter, const ReceiptLayout& layout, QPointF origin, qreal cell,
                  qreal lineHeight, const QFont& regular, const QFont& bold);

// The height of the lines, as paintLayout draws them.
qreal layoutHeight(const ReceiptLayout& layout, qreal lineHeight);

} // namespace printing
