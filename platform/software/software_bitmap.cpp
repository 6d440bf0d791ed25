/*
 * Makes, frees and fills pixel buffers. CreateBitmap gives up ownership as a raw pointer, which
 * DeleteBitmap takes back; until that release a unique_ptr frees a half-made bitmap. FillRect
 * clips to the bitmap, lets fill_span paint the top row and copies it down. fill_span checks no
 * bounds, so a direct caller must clip first.
 */
#include "platform/software/software_bitmap.h"

#include "platform/common/call_checks.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

uint8_t palette_index_332(ColorRef color)
{
    // Red is the low byte of the colour. Red 255, green 128, blue 64 give 0xE0 | 0x10 | 0x01,
    // index 0xF1.
    const unsigned red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    return static_cast<uint8_t>((red & 0xE0) | ((green & 0xE0) >> 3) | (blue >> 6));
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, PixelFormat format)
{
    const int64_t bytes = bitmap_bytes(width, height, format);
    if (bytes < 0)
        return nullptr;
    const int64_t stride = bitmap_stride(width, format);
    auto bitmap = std::unique_ptr<BitmapObject>(new (std::nothrow) BitmapObject);
    if (!bitmap)
        return nullptr;
    // Asks for at least one byte, so a size of zero still gets a buffer; the trailing () zeroes
    // the pixels.
    bitmap->bits.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]());
    if (!bitmap->bits)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = static_cast<int>(stride);
    bitmap->format = format;
    return bitmap.release();
}

void DeleteBitmap(HBITMAP bitmap)
{
    delete bitmap;
}

uint8_t* BitmapRow(HBITMAP bitmap, int y)
{
    return bitmap->row(y);
}

int BitmapStride(HBITMAP bitmap)
{
    return bitmap->stride;
}

void FillRect(HBITMAP bitmap, const RECT& rect, ColorRef color)
{
    // Right and bottom are exclusive: left -5, right 10 on a width of 8 fills 0 to 7. Empty,
    // inverted or outside rectangles leave before any row is touched.
    const int x0 = rect.left < 0 ? 0 : rect.left;
    const int x1 = rect.right > bitmap->width ? bitmap->width : rect.right;
    const int y0 = rect.top < 0 ? 0 : rect.top;
    const int y1 = rect.bottom > bitmap->height ? bitmap->height : rect.bottom;
    if (x0 >= x1 || y0 >= y1)
        return;
    // Fill one row, then copy it: every row of the rectangle is the same bytes.
    software::fill_span(*bitmap, y0, x0, x1, color);
    const int bpp = bytes_per_pixel(bitmap->format);
    const uint8_t* first = bitmap->row(y0) + x0 * bpp;
    const size_t bytes = static_cast<size_t>(x1 - x0) * bpp;
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(bitmap->row(y) + x0 * bpp, first, bytes);
}

namespace software {

void fill_span(BitmapObject& bitmap, int y, int x0, int x1, ColorRef color)
{
    uint8_t* p = bitmap.row(y);
    const uint8_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    switch (bitmap.format) {
    case PixelFormat::pf8bit:
        std::memset(p + x0, palette_index_332(color), static_cast<size_t>(x1 - x0));
        break;
    case PixelFormat::pf24bit:
        // Greys have three equal bytes, so one memset covers the span.
        if (red == green && green == blue) {
            std::memset(p + 3 * x0, red, static_cast<size_t>(x1 - x0) * 3);
            break;
        }
        for (uint8_t* q = p + 3 * x0; q < p + 3 * x1; q += 3) {
            q[0] = blue;
            q[1] = green;
            q[2] = red;
        }
        break;
    case PixelFormat::pf32bit: {
        // On a little-endian machine this lands in memory as blue, green, red, 0.
        const uint32_t pixel = blue | (green << 8) | (red << 16);
        for (int x = x0; x < x1; ++x)
            std::memcpy(p + 4 * x, &pixel, 4);
        break;
    }
    }
}

}  // namespace software
}  // namespace platform
