// The form's icon as rows of pixels, and those rows as a PNG file. The rows
// are kept apart from any one file format because the same picture is
// written as a PNG for the desktop and as an icon file for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tools {

// One row of a picture, left to right, four bytes a pixel: red, green, blue
// and alpha (0 transparent, 255 opaque).
using RgbaRow = std::vector<std::uint8_t>;

// Raised for a form without a usable icon, or for a picture that cannot be
// written as a PNG.
class IconError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The rows of the root object's Icon.Pixels in a form resource, top row
// first: '.' becomes a transparent pixel, '0' to 'F' an opaque pixel of that
// standard colour. Raises platform::EFormResourceError for text that is not a
// form resource, IconError for a missing, empty or ragged icon or a character
// outside the palette.
std::vector<RgbaRow> icon_rgba_rows(std::string_view form_text);

// The CRC-32 of PNG chunks and gzip (reflected polynomial 0xEDB88320),
// continued from a previous result so a chunk's type and data can be fed
// separately.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous = 0);

// The Adler-32 checksum that ends a zlib stream.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

// A complete PNG file of the rows: 8-bit RGBA, not interlaced, the pixels
// stored without compression. Raises IconError when there are no rows, the
// rows differ in length or a row is not a whole number of pixels.
std::vector<std::uint8_t> encode_png(const std::vector<RgbaRow>& rows);

}  // namespace tools
