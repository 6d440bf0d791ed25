// Windows icon files: a directory of pictures of one icon at several sizes,
// each stored as a device-independent bitmap (colours and a one-bit mask)
// or, for the large ones, as a whole PNG file.
#pragma once

#include "tools/icon_image.h"

#include <cstdint>
#include <vector>

namespace tools {

// One picture of an icon file, as the file stores it.
struct IcoPicture {
    int width = 0;  // 1 to 256 pixels, as is the height
    int height = 0;
    int colors = 0;  // entries of its palette; 0 for none
    int bits_per_pixel = 0;
    // A bitmap (header, palette, colours bottom row first, mask) or a PNG
    // file.
    std::vector<std::uint8_t> data;
};

// A bitmap in the sixteen standard colours, four bits a pixel. Raises
// IconError for an opaque pixel of any other colour.
IcoPicture ico_picture_16_colors(const std::vector<RgbaRow>& rows);
// A bitmap of 32 bits a pixel, blue, green, red and alpha; its mask marks
// the fully transparent pixels for systems that ignore the alpha.
IcoPicture ico_picture_32_bits(const std::vector<RgbaRow>& rows);
// A PNG file stored as it is; its size comes from its header. Raises
// IconError when it is not a PNG file of 1 to 256 pixels each way.
IcoPicture ico_picture_png(const std::vector<std::uint8_t>& png);

// The icon file of the pictures, smallest first. Raises IconError when
// there are none or two have the same size.
std::vector<std::uint8_t> encode_ico(std::vector<IcoPicture> pictures);

}  // namespace tools
