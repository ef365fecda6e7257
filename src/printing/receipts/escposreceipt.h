#pragma once

#include "receipts/codepages.h"
#include "receipts/escpos.h"
#include "receipts/paper.h"
#include "receipts/printedreceipt.h"
#include "receipts/receiptlayout.h"

#include <QByteArray>

// The bytes a receipt printer is sent for one receipt, in its copies.
namespace printing::escpos {

// How the receipt is printed: as text in the printer's code page (a character the code page
// lacks printed as "?"), always as a picture, or as a picture only when the text would need a "?".
enum class Picture { Never, Always, WhenTextLacks };

struct StreamOptions
{
    CodePage page = CodePage::Pc437;
    Picture picture = Picture::Never;
    int copies = 1;
    DrawerKick kick = DrawerKick::None;
};

// Each copy as a receipt of its own, initialised, fed and cut; the drawer pulse once, after the
// last copy's cut, when the cashier has the receipt to hand over.
QByteArray receiptStream(const Receipt& receipt, const PaperWidth& paper,
                         const StreamOptions& options);
// The same for lines laid out already (a report of the takings).
QByteArray layoutStream(const ReceiptLayout& layout, const PaperWidth& paper,
                        const StreamOptions& options);

} // namespace printing::escpos
