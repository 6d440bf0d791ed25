// Colours by name: the sixteen standard colours and their identifiers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A colour as red + 256 * green + 65536 * blue.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// The sixteen standard colours, in the order of the 16-colour palette.
extern const TColor kStandardColors[16];

// The colour a name such as "clGreen" stands for.
std::optional<TColor> ColorFromIdent(std::string_view ident);

}  // namespace platform
