#pragma once

#include <optional>

namespace printing {

// The code pages a receipt printer is told to print its text in. The tables are written out
// here, so that the bytes sent never depend on which conversions the system happens to offer.
enum class CodePage {
    Pc437, // USA, standard Europe: the printers' default, without the euro sign
    Pc858, // Western Europe: PC850 with the euro sign
};

// The byte that prints the character in the code page, or nothing when the code page lacks it.
// Control characters have no byte: in a printer's stream they would be commands.
std::optional<char> codePageByte(CodePage page, char32_t character);

// The character that the byte prints in the code page; 0 for a control byte.
char32_t codePageCharacter(CodePage page, unsigned char byte);

} // namespace printing
