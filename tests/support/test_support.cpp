/*
 * Turns bitmaps and regions into the same kind of row-by-row mask, so that a test can compare what
 * was drawn with what a region covers. A bitmap is prepared by white, drawn on by the test and
 * read by opaque_pixels through pixel; a region passes through region_rects and rect_pixels, which
 * region_pixels joins. The code that reads scan lines takes three bytes a pixel in blue, green,
 * red order, so it needs a 24-bit bitmap such as white makes.
 */
#include "support/test_support.h"

#include "platform/common/region_rects.h"

#include <cstdio>
#include <filesystem>

namespace test {

platform::TBitmap& white(platform::TBitmap& bitmap, int width, int height)
{
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    bitmap.Canvas().Brush.Color = platform::clWhite;
    bitmap.Canvas().FillRect(platform::TRect{0, 0, width, height});
    return bitmap;
}

platform::TColor pixel(const platform::TBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    // The colour value holds red in its low byte, the reverse of the bytes in memory: bytes 128,
    // 0, 0 give 0x800000, navy.
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

Mask opaque_pixels(const platform::TBitmap& bitmap, platform::TColor colour)
{
    Mask mask(static_cast<size_t>(bitmap.Width()) * bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            mask[static_cast<size_t>(y) * bitmap.Width() + x] = pixel(bitmap, x, y) != colour;
    return mask;
}

std::vector<platform::RECT> region_rects(platform::HRGN region)
{
    std::vector<uint8_t> block;
    std::vector<platform::RECT> rects;
    platform::read_region_rects(region, block, rects);
    return rects;
}

Mask rect_pixels(const std::vector<platform::RECT>& rects, int width, int height, bool* outside)
{
    Mask mask(static_cast<size_t>(width) * height);
    if (outside)
        *outside = false;
    for (const platform::RECT& r : rects) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Tested before the index is formed: with a width of 10, the point (10, 0) would
                // otherwise mark index 10, the first pixel of row 1.
                if (x < 0 || y < 0 || x >= width || y >= height) {
                    if (outside)
                        *outside = true;
                    continue;
                }
                mask[static_cast<size_t>(y) * width + x] = true;
            }
        }
    }
    return mask;
}

Mask region_pixels(platform::HRGN region, int width, int height, bool* outside)
{
    return rect_pixels(region_rects(region), width, height, outside);
}

std::string save_picture(const platform::TBitmap& bitmap, const std::string& name)
{
    std::filesystem::create_directories(TEST_OUTPUT_DIR);
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name + ".ppm";
    // When the file cannot be opened nothing is written, yet the path is still returned, so a path
    // is no proof of a picture.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", bitmap.Width(), bitmap.Height());
        for (int y = 0; y < bitmap.Height(); ++y) {
            const uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                const uint8_t rgb[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
                std::fwrite(rgb, 1, 3, f);
            }
        }
        std::fclose(f);
    }
    return path;
}

platform::LocalTime at(int year, int month, int day, int hour, int minute, int second, int ms)
{
    platform::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = ms;
    return t;
}

}  // namespace test
