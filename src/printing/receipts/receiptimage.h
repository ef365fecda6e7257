#pragma once

#include "receipts/paper.h"
#include "receipts/receiptlayout.h"

#include <QImage>

// The receipt drawn as a picture, for printers whose code pages lack the characters of a name:
// the system's fonts draw any script that they cover.
namespace printing {

// The height of a line of the picture, in dots: twice the width of a cell, as in the printer's
// own font (12 x 24 dots on both papers).
int imageLineHeight(const PaperWidth& paper);

// The layout drawn in black on white, paper.dots wide and one line height for each line (two
// for a double-height one) tall. Each span is drawn in its own cells, so that the figures line
// up as in the printer's text mode; a text drawn wider than its cells (an ideograph takes about
// two) is narrowed to fit them. The image is monochrome: index 0 white, index 1 black.
QImage receiptImage(const ReceiptLayout& layout, const PaperWidth& paper);

} // namespace printing
