#pragma once

#include <optional>

namespace printing {

// What fits across a receipt paper: its width, the characters and the dots a line (see
// Settings::paperFigures for the standard figures).
struct PaperWidth
{
    int millimetres = 0;
    int columns = 0;
    int dots = 0;
};

// The paper of that width, or nothing for a width that receipt printers do not take, so that a
// mistyped width is refused with a message instead of printing a receipt that does not fit.
std::optional<PaperWidth> paperWidth(int millimetres);
// The same with the characters and dots a line that the settings give, where they give them
// (not 0): a printer that prints narrower than its paper's standard.
std::optional<PaperWidth> paperWidth(int millimetres, int columns, int dots);

} // namespace printing
