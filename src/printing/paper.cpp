/*
 * Looks up the supported paper widths; both rows keep 12 dots to a column.
 */
#include "printing/paper.h"

namespace printing {

std::optional<PaperWidth> paperWidth(int millimetres)
{
    switch (millimetres) {
    case 80:
        return PaperWidth{80, 48, 576};
    case 58:
        return PaperWidth{58, 32, 384};
    default:
        return std::nullopt;
    }
}

} // namespace printing
