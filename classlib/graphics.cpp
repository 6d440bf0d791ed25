/*
 * Draws on an off-screen bitmap through a canvas that holds only a reference to it. Each drawing
 * call asks the bitmap for its current handle, so the canvas stays usable after a size or format
 * change replaces the picture, and draws nothing while there is none. The size and format setters
 * share one routine, which discards the old pixels.
 */
#include "classlib/graphics.h"

#include <stdexcept>

namespace platform {

FontSpec TCanvas::font_spec() const
{
    return FontSpec{Font.Name, Font.Size, Font.Style == TFontStyle::fsBold};
}

void TCanvas::FillRect(const TRect& rect)
{
    if (HBITMAP h = m_owner.Handle())
        platform::FillRect(h, RECT{rect.Left, rect.Top, rect.Right, rect.Bottom},
                           static_cast<ColorRef>(Brush.Color));
}

void TCanvas::MoveTo(int x, int y)
{
    m_pen_pos = {x, y};
}

void TCanvas::LineTo(int x, int y)
{
    if (HBITMAP h = m_owner.Handle())
        DrawLine(h, m_pen_pos.x, m_pen_pos.y, x, y, static_cast<ColorRef>(Pen.Color), Pen.Width);
    // The position moves even when there is no bitmap to draw on.
    m_pen_pos = {x, y};
}

void TCanvas::TextOut(int x, int y, std::string_view utf8)
{
    if (HBITMAP h = m_owner.Handle()) {
        try {
            DrawText(h, x, y, utf8, font_spec(), static_cast<ColorRef>(Font.Color),
                     static_cast<ColorRef>(Brush.Color));
        } catch (const Exception&) {
            // Caught ahead of std::exception, its base, so that a derived type reaches the caller
            // unchanged instead of being rewrapped.
            throw;
        } catch (const PlatformError& e) {
            throw Exception(e);
        } catch (const std::exception& e) {
            throw Exception(e.what());
        }
    }
}

int TCanvas::TextWidth(std::string_view utf8)
{
    return MeasureText(utf8, font_spec()).cx;
}

int TCanvas::TextHeight(std::string_view utf8)
{
    return MeasureText(utf8, font_spec()).cy;
}

// ---------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

void TBitmap::recreate(int width, int height, PixelFormat format)
{
    // Made before any member changes, so a failure leaves the old picture and size intact. With a
    // side of 0 no picture is made but the size is kept: on a new bitmap SetWidth(16) stores 16x0,
    // then SetHeight(9) creates 16x9.
    UniqueBitmap fresh;
    if (width > 0 && height > 0) {
        fresh.reset(CreateBitmap(width, height, format));
        if (!fresh)
            throw EOutOfResources("Out of system resources");
    }
    m_handle = std::move(fresh);
    m_width = width;
    m_height = height;
    m_format = format;
}

void TBitmap::SetPixelFormat(PixelFormat format)
{
    if (format != m_format)
        recreate(m_width, m_height, format);
}

void TBitmap::SetWidth(int width)
{
    if (width != m_width)
        recreate(width, m_height, m_format);
}

void TBitmap::SetHeight(int height)
{
    if (height != m_height)
        recreate(m_width, height, m_format);
}

uint8_t* TBitmap::ScanLine(int y)
{
    if (!m_handle || y < 0 || y >= m_height)
        throw EInvalidGraphicOperation("Scan line index out of range");
    return BitmapRow(m_handle.get(), y);
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    return const_cast<TBitmap*>(this)->ScanLine(y);
}

}  // namespace platform
