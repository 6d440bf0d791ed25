// Pixel values of colours on the screen.
//
// On a TrueColor visual a pixel is the colour itself, each channel scaled
// to its mask. Other visuals (an 8-bit PseudoColor screen, say) show a
// pixel through the colormap, so each colour is allocated there once, or,
// when the colormap is full, the nearest colour it already holds is used.
// The clock draws in a handful of colours, so the table stays small.
#include "platform/platform_error.h"
#include "platform/x11/x11_internal.h"

#include <limits>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

namespace {

struct ColourTable {
    std::unordered_map<ColorRef, unsigned long> pixels;
    std::vector<XColor> colormap;  // the colormap's cells, read when first needed
};

ColourTable& table()
{
    static auto* t = new ColourTable;  // never destroyed, like the connection
    return *t;
}

unsigned long scaled(unsigned long value, unsigned long mask)
{
    int shift = 0;
    while (mask && !((mask >> shift) & 1))
        ++shift;
    return ((value * (mask >> shift) / 255) << shift) & mask;
}

unsigned long nearest_cell(const XColor& want)
{
    Connection& c = connection();
    std::vector<XColor>& cells = table().colormap;
    if (cells.empty()) {
        cells.resize(static_cast<size_t>(c.visual->map_entries));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].pixel = i;
        XQueryColors(c.display, DefaultColormap(c.display, c.screen), cells.data(), static_cast<int>(cells.size()));
    }
    unsigned long best = 0;
    double best_distance = std::numeric_limits<double>::max();
    for (const XColor& cell : cells) {
        const double dr = double(cell.red) - want.red, dg = double(cell.green) - want.green,
                     db = double(cell.blue) - want.blue;
        const double distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = cell.pixel;
        }
    }
    return best;
}

}  // namespace

bool is_true_colour()
{
    return connection().visual->c_class == TrueColor;
}

void check_colours()
{
    const Visual* v = connection().visual;
    if (v->c_class != TrueColor && v->map_entries <= 0)
        throw PlatformError("the screen's visual has no colormap the clock can draw with");
}

unsigned long pixel_of(ColorRef colour)
{
    const unsigned long red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    Connection& c = connection();
    if (is_true_colour())
        return scaled(red, c.visual->red_mask) | scaled(green, c.visual->green_mask) |
               scaled(blue, c.visual->blue_mask);
    auto& pixels = table().pixels;
    if (const auto found = pixels.find(colour); found != pixels.end())
        return found->second;
    // 8-bit channels to the colormap's 16 bits: 0xFF becomes 0xFFFF.
    XColor want{};
    want.red = static_cast<unsigned short>(red * 257);
    want.green = static_cast<unsigned short>(green * 257);
    want.blue = static_cast<unsigned short>(blue * 257);
    want.flags = DoRed | DoGreen | DoBlue;
    XColor allocated = want;
    const unsigned long pixel = XAllocColor(c.display, DefaultColormap(c.display, c.screen), &allocated)
                                    ? allocated.pixel
                                    : nearest_cell(want);
    pixels.emplace(colour, pixel);
    return pixel;
}

}  // namespace platform::x11
