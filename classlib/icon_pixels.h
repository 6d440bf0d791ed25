// A form's icon as it is written in the form resource: rows of characters,
// one a pixel, '.' transparent and '0' to 'F' the sixteen standard colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The picture the rows stand for: width x height pixels of red, green, blue
// and alpha bytes, row by row from the top; a transparent pixel is all zero.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// What stops rows from being read as a picture; each caller words its own
// error from it.
struct IconPixelsFault {
    enum class Kind { none, ragged, bad_character };
    Kind kind = Kind::none;
    char character = 0;  // the character outside the palette, for bad_character
};

// Decodes the rows into `out`, which is complete only when the result's kind
// is none. A row longer or shorter than the first is found before a bad
// character later in that row.
IconPixelsFault DecodeIconPixels(const std::vector<std::string>& rows, IconPixels& out);

}  // namespace platform
