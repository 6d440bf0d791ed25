#include "classlib/icon_pixels.h"

#include "classlib/colors.h"

namespace platform {

namespace {

// The palette index a character stands for, -1 for '.', the transparent
// pixel, or -2 for a character outside the palette.
int palette_index(char c)
{
    if (c == '.')
        return -1;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -2;
}

}  // namespace

IconPixelsFault DecodeIconPixels(const std::vector<std::string>& rows, IconPixels& out)
{
    out.height = static_cast<int>(rows.size());
    out.width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    out.rgba.clear();
    out.rgba.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    for (const std::string& row : rows) {
        if (static_cast<int>(row.size()) != out.width)
            return {IconPixelsFault::Kind::ragged};
        for (char c : row) {
            const int index = palette_index(c);
            if (index == -2)
                return {IconPixelsFault::Kind::bad_character, c};
            // A standard colour is written 0x00BBGGRR, red in the low byte.
            const TColor color = index < 0 ? 0 : kStandardColors[index];
            out.rgba.push_back(static_cast<uint8_t>(color & 0xFF));
            out.rgba.push_back(static_cast<uint8_t>((color >> 8) & 0xFF));
            out.rgba.push_back(static_cast<uint8_t>((color >> 16) & 0xFF));
            out.rgba.push_back(index < 0 ? 0 : 255);
        }
    }
    return {};
}

}  // namespace platform
