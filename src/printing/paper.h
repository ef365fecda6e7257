#pragma once

#include <optional>

namespace printing {

// What fits across a receipt paper. Receipt printers print at 203 dots per inch, and their
// standard font (font A) is 12 x 24 dots a character: 80 mm paper has 72 mm of it printed,
// 576 dots or 48 characters; 58 mm paper has 48 mm, 384 dots or 32 characters.
struct PaperWidth
{
    int millimetres = 0;
    int columns = 0;
    int dots = 0;
};

// The paper of that width, or nothing for a width that receipt printers do not take, so that a
// mistyped width is refused with a message instead of printing a receipt that does not fit.
std::optional<PaperWidth> paperWidth(int millimetres);

} // namespace printing
