// The software canvas: bitmaps as pixels in client memory, shared by the
// backends that have no drawing service of their own (x11, headless).
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A bitmap made by CreateBitmap. Rows are top-down and start at 4-byte
// boundaries; a 24-bit pixel is blue, green, red; a 32-bit one blue, green,
// red, 0; an 8-bit one an index into the 3-3-2 palette (red in the top three
// bits, blue in the bottom two).
struct platform::BitmapObject {
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelFormat format = PixelFormat::pf24bit;
    std::unique_ptr<uint8_t[]> bits;

    uint8_t* row(int y) { return bits.get() + static_cast<ptrdiff_t>(y) * stride; }
};

namespace platform::software {

// Fills pixels x0 .. x1 - 1 of row y. The span must lie inside the bitmap.
void fill_span(BitmapObject& bitmap, int y, int x0, int x1, ColorRef color);

}  // namespace platform::software
