// The clock's small icon as rows of pixels, and rows of pixels as a PNG
// file: every picture the tools write is a PNG, for the desktop's icons, and
// for the Windows icon file, which the build assembles from them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tools {

// One row of a picture, left to right, four bytes a pixel: red, green, blue
// and alpha (0 transparent, 255 opaque).
using RgbaRow = std::vector<std::uint8_t>;

// Raised for a picture that cannot be scaled or written as a PNG.
class IconError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The clock's small icon (app/small_icon.h) drawn at `size` x `size`
// pixels, top row first.
std::vector<RgbaRow> small_icon_rows(int size);

// A complete PNG file of the rows, 8-bit RGBA, written by libpng (its
// pixels compressed). Raises IconError when there are no rows, the rows
// differ in length, a row is not a whole number of pixels or libpng refuses
// the picture.
std::vector<std::uint8_t> encode_png(const std::vector<RgbaRow>& rows);

}  // namespace tools
