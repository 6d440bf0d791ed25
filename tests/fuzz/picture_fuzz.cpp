// Small arbitrary pictures through TRegion::makeRgnFromBitmap on the
// headless backend: the region covers exactly the pixels that are not the
// transparent colour, and no region outlives the input.
//
// The input: width (0 to 100) and height (0 to 16) from the first two
// bytes, the transparent colour chosen by the third, then one byte a pixel,
// row by row (missing bytes are transparent). A byte below 0x80 is the
// transparent colour; others are that colour with one bit flipped (the
// closest a pixel can be and still be opaque), or, with 0x40 set too, any
// colour from the next three bytes.
#include "fuzz/region_check.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

using namespace platform;

namespace {

constexpr TColor kTransparent[] = {clWhite, clBlack, 0x00FFFFFE, 0x007F7F7F};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int width = data[0] % 101, height = data[1] % 17;
    const TColor transparent = kTransparent[data[2] % 4];
    size_t at = 3;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

    const int live = LiveRegionCount();
    {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetWidth(width);
        picture.SetHeight(height);
        std::vector<bool> opaque(static_cast<size_t>(width) * height);
        // A picture without columns has no scan lines.
        for (int y = 0; width > 0 && y < height; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const uint8_t b = next();
                TColor colour = transparent;
                if (b & 0x80)
                    colour = (b & 0x40) ? TColor(next() | next() << 8 | next() << 16)
                                        : TColor(transparent ^ (1u << (b % 24)));
                row[3 * x] = static_cast<uint8_t>(colour >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(colour);
                opaque[static_cast<size_t>(y) * width + x] = colour != transparent;
            }
        }

        TRegion region;
        region.makeRgnFromBitmap(picture, transparent);
        std::vector<bool> covered(opaque.size());
        for (const RECT& r : fuzz::banded_rects(region.Handle())) {
            if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
                fuzz::fail("the region lies within the picture");
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    covered[static_cast<size_t>(y) * width + x] = true;
        }
        if (covered != opaque)
            fuzz::fail("the region is the picture's opaque pixels");
    }
    if (LiveRegionCount() != live)
        fuzz::fail("no region outlives the picture");
    return 0;
}
