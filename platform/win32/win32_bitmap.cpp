// Bitmaps as DIB sections, filled and drawn on by GDI.
#include "platform/common/call_checks.h"
#include "platform/win32/win32_internal.h"

#include <cstring>
#include <map>
#include <new>
#include <utility>

namespace platform {

namespace {

// A BITMAPINFO with room for a full colour table.
struct BitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// The 3-3-2 table of 8-bit bitmaps: each index spreads its three, three and
// two bits over the whole range of red, green and blue.
void fill_332_table(RGBQUAD (&colors)[256])
{
    for (unsigned i = 0; i < 256; ++i) {
        colors[i].rgbRed = static_cast<BYTE>(((i >> 5) & 7u) * 255 / 7);
        colors[i].rgbGreen = static_cast<BYTE>(((i >> 2) & 7u) * 255 / 7);
        colors[i].rgbBlue = static_cast<BYTE>((i & 3u) * 255 / 3);
        colors[i].rgbReserved = 0;
    }
}

// Geometric pens with round ends and joins, the line DrawLine promises,
// kept for reuse: a clock tick draws with the same few pens every time. A
// program that draws with many colours would keep many; past kMaxPens the
// cache starts over, which is safe because no cached pen stays selected.
constexpr std::size_t kMaxPens = 32;

std::map<std::pair<ColorRef, int>, win32::UniquePen>& pen_cache()
{
    static std::map<std::pair<ColorRef, int>, win32::UniquePen> pens;
    return pens;
}

::HPEN cached_pen(ColorRef color, int width)
{
    auto& pens = pen_cache();
    const auto key = std::make_pair(color & 0xFFFFFFu, width);
    if (auto found = pens.find(key); found != pens.end())
        return found->second.get();
    const LOGBRUSH brush{BS_SOLID, win32::colorref(color), 0};
    win32::UniquePen pen(::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                        static_cast<DWORD>(width), &brush, 0, nullptr));
    if (!pen)
        return nullptr;
    if (pens.size() >= kMaxPens)
        pens.clear();
    return pens.emplace(key, std::move(pen)).first->second.get();
}

}  // namespace

int win32::cached_pen_count()
{
    return static_cast<int>(pen_cache().size());
}

HBITMAP CreateBitmap(int width, int height, PixelFormat format)
{
    const int64_t bytes = bitmap_bytes(width, height, format);
    if (bytes < 0)
        return nullptr;
    const int64_t stride = bitmap_stride(width, format);
    std::unique_ptr<BitmapObject> bitmap(new (std::nothrow) BitmapObject);
    if (!bitmap)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = static_cast<int>(stride);
    bitmap->format = format;
    if (bytes == 0)
        return bitmap.release();

    auto info = std::make_unique<BitmapInfo>();
    info->header.biSize = sizeof(BITMAPINFOHEADER);
    info->header.biWidth = width;
    info->header.biHeight = -height;  // negative: row 0 is the top row
    info->header.biPlanes = 1;
    info->header.biBitCount = static_cast<WORD>(8 * bytes_per_pixel(format));
    info->header.biCompression = BI_RGB;
    if (format == PixelFormat::pf8bit) {
        info->header.biClrUsed = 256;
        fill_332_table(info->colors);
    }
    void* bits = nullptr;
    bitmap->dib.reset(::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.get()), DIB_RGB_COLORS,
                                         &bits, nullptr, 0));
    if (!bitmap->dib || !bits)
        return nullptr;
    bitmap->dc.reset(::CreateCompatibleDC(nullptr));
    if (!bitmap->dc)
        return nullptr;
    const HGDIOBJ original = ::SelectObject(bitmap->dc.get(), bitmap->dib.get());
    if (!original || original == HGDI_ERROR)
        return nullptr;
    bitmap->original_bitmap = original;
    bitmap->bits = static_cast<uint8_t*>(bits);
    std::memset(bitmap->bits, 0, static_cast<size_t>(bytes));
    return bitmap.release();
}

void DeleteBitmap(HBITMAP bitmap)
{
    delete bitmap;
}

uint8_t* BitmapRow(HBITMAP bitmap, int y)
{
    return bitmap->bits + static_cast<ptrdiff_t>(y) * bitmap->stride;
}

int BitmapStride(HBITMAP bitmap)
{
    return bitmap->stride;
}

// GDI may batch drawing calls; each one below ends with GdiFlush, so that
// the pixels are in the DIB by the time anyone reads them through BitmapRow.

void FillRect(HBITMAP bitmap, const RECT& rect, ColorRef color)
{
    if (!bitmap || !bitmap->dc)
        return;
    ::HDC dc = bitmap->dc.get();
    // The context's own brush takes any colour without a new GDI object.
    if (::SetDCBrushColor(dc, win32::colorref(color)) == CLR_INVALID)
        return;
    const ::RECT area{rect.left, rect.top, rect.right, rect.bottom};
    if (::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH))))
        ::GdiFlush();
}

void DrawLine(HBITMAP bitmap, int x0, int y0, int x1, int y1, ColorRef color, int width)
{
    if (!bitmap || !bitmap->dc)
        return;
    ::HPEN pen = cached_pen(color, width < 1 ? 1 : width);
    if (!pen)
        return;
    ::HDC dc = bitmap->dc.get();
    const win32::ScopedSelection selected(dc, pen);
    if (!selected)
        return;
    if (!::MoveToEx(dc, x0, y0, nullptr) || !::LineTo(dc, x1, y1))
        return;
    // LineTo leaves out the last pixel of a thin line, and GDI draws a
    // geometric pen one pixel wide as a thin line; a round end covers that
    // pixel at every other width.
    if (width <= 1)
        ::SetPixelV(dc, x1, y1, win32::colorref(color));
    ::GdiFlush();
}

}  // namespace platform
