#include "receipts/escposreceipt.h"

#include "receipts/receiptimage.h"
#include "receipts/receiptlayout.h"

#include <algorithm>

namespace printing::escpos {

QByteArray receiptStream(const Receipt& receipt, const PaperWidth& paper,
                         const StreamOptions& options)
{
    return layoutStream(layoutReceipt(receipt, paper.columns), paper, options);
}

QByteArray layoutStream(const ReceiptLayout& layout, const PaperWidth& paper,
                        const StreamOptions& options)
{
    const int copies = std::max(options.copies, 1);
    const auto kickAfter = [&](int copy) {
        return copy == copies - 1 ? options.kick : DrawerKick::None;
    };

    if (options.picture != Picture::Always) {
        const EncodedText first = textReceipt(layout, options.page, kickAfter(0));
        if (first.replaced == 0 || options.picture == Picture::Never) {
            QByteArray stream = first.bytes;
            for (int copy = 1; copy < copies; ++copy)
                stream += textReceipt(layout, options.page, kickAfter(copy)).bytes;
            return stream;
        }
    }
    const QImage image = receiptImage(layout, paper);
    QByteArray stream;
    for (int copy = 0; copy < copies; ++copy)
        stream += imageReceipt(image, kickAfter(copy));
    return stream;
}

} // namespace printing::escpos
