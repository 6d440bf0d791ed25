/*
 * Pairs the sixteen standard colours with their identifiers by index, so a name's place in one
 * table finds its value in the other.
 */
#include "classlib/colors.h"

namespace platform {

const TColor kStandardColors[16] = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
    clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite,
};

std::optional<TColor> ColorFromIdent(std::string_view ident)
{
    static constexpr std::string_view names[16] = {
        "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
        "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
    };
    // The match is exact, case included; an unlisted name gives nullopt.
    for (int i = 0; i < 16; ++i)
        if (names[i] == ident)
            return kStandardColors[i];
    return std::nullopt;
}

}  // namespace platform
