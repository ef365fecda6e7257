#include "receipts/paper.h"

#include "values/settings.h"

namespace printing {

std::optional<PaperWidth> paperWidth(int millimetres)
{
    return paperWidth(millimetres, 0, 0);
}

std::optional<PaperWidth> paperWidth(int millimetres, int columns, int dots)
{
    const auto standard = Settings::paperFigures(millimetres);
    if (!standard)
        return std::nullopt;
    return PaperWidth{millimetres, columns > 0 ? columns : standard->columns,
                      dots > 0 ? dots : standard->dots};
}

} // namespace printing
