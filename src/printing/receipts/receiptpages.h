#pragma once

#include "receipts/paper.h"
#include "receipts/receiptlayout.h"

class QPagedPaintDevice;

// The receipt on pages as wide as its paper, for a PDF file or a system print queue. The lines
// are drawn as text, which a PDF reader selects and searches, in the cells of the receipt
// printer's grid: 80 mm paper is printed 72 mm wide, 48 cells of 1.5 mm; 58 mm paper 48 mm, 32
// cells. A page is as long as the receipt with a margin above and below, up to a metre; a
// longer receipt goes on as many pages as it needs.
namespace printing {

// Sets the device's pages and draws the receipt on them; false when the device could not be
// drawn on (a file that cannot be written, a printer that refused).
bool drawReceiptPages(QPagedPaintDevice& device, const ReceiptLayout& layout,
                      const PaperWidth& paper);

} // namespace printing
