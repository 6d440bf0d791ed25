// Bitmaps and the canvas that draws on them; the colours they take.
#pragma once

#include "classlib/colors.h"
#include "platform/handles.h"
#include "platform/platform.h"
#include "classlib/sysutils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using platform::PixelFormat;
constexpr PixelFormat pf8bit = PixelFormat::pf8bit;
constexpr PixelFormat pf24bit = PixelFormat::pf24bit;
constexpr PixelFormat pf32bit = PixelFormat::pf32bit;

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(TPoint a, TPoint b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(TPoint a, TPoint b) { return !(a == b); }
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Raised when the system runs out of bitmaps, timers or windows.
class EOutOfResources : public Exception {
    using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
    using Exception::Exception;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
};

enum class TFontStyle { fsNormal, fsBold };
constexpr TFontStyle fsBold = TFontStyle::fsBold;

struct TFont {
    std::string Name;  // empty: the system's default sans-serif face
    int Size = 8;      // points
    TColor Color = clBlack;
    TFontStyle Style = TFontStyle::fsNormal;
};

class TBitmap;

// Draws on a bitmap with a pen, a brush and a font.
class TCanvas {
public:
    explicit TCanvas(TBitmap& owner) : m_owner(owner) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // Fills the rectangle (right and bottom exclusive) with the brush colour.
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    // A solid line with the pen from the current position to (x, y), which
    // becomes the current position.
    void LineTo(int x, int y);
    // The text with its top-left corner at (x, y), in the font, on a
    // background of the brush colour.
    void TextOut(int x, int y, std::string_view utf8);
    int TextWidth(std::string_view utf8);
    int TextHeight(std::string_view utf8);

    TPoint PenPos() const { return m_pen_pos; }

private:
    FontSpec font_spec() const;

    TBitmap& m_owner;
    TPoint m_pen_pos;
};

// An off-screen picture. Changing its format or size makes a new, zeroed
// picture of the new shape.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    PixelFormat GetPixelFormat() const { return m_format; }
    void SetPixelFormat(PixelFormat format);
    int Width() const { return m_width; }
    void SetWidth(int width);
    int Height() const { return m_height; }
    void SetHeight(int height);

    // The pixels of row y, row 0 being the top row. A 24-bit row stores each
    // pixel as blue, green, red, pixel x at byte 3x.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;

    TCanvas& Canvas() { return m_canvas; }
    HBITMAP Handle() const { return m_handle.get(); }

private:
    void recreate(int width, int height, PixelFormat format);

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = pf24bit;
    UniqueBitmap m_handle;
    TCanvas m_canvas{*this};
};

// A small picture with transparency: rows of red, green, blue, alpha bytes.
struct TIcon {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

}  // namespace platform
