// Text through GDI fonts, drawn without anti-aliasing: a blended edge pixel
// would be neither the text's colour nor the background's, and on the
// clock's face it would become a pale halo in the window's outline.
#include "platform/common/font_key.h"
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <tuple>

namespace platform {

namespace {

// Point sizes are drawn at this many dots per inch, whatever the screen's.
constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

// Fonts are kept for reuse, as pens are; past kMaxFonts the cache starts
// over, which is safe because no cached font stays selected.
constexpr std::size_t kMaxFonts = 16;

struct Font {
    win32::UniqueFont handle;
    int height = 0;  // pixels of a line: the height of the cell TextOutW fills
};

// A memory context for measuring text and reading font metrics, where no
// bitmap is at hand.
::HDC measuring_dc()
{
    static const win32::UniqueDc dc(::CreateCompatibleDC(nullptr));
    return dc.get();
}

// The face the system shows its messages in, which is what a form's text
// uses when it names none.
std::wstring default_face()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0')
        return metrics.lfMessageFont.lfFaceName;
    return L"MS Shell Dlg 2";
}

Font make_font(const FontSpec& request)
{
    std::wstring face = request.name.empty() ? default_face() : win32::to_utf16(request.name);
    // A face name longer than the system's limit could never match one.
    face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    const int height = -::MulDiv(request.size_points, kDotsPerInch, kPointsPerInch);
    Font font;
    font.handle.reset(::CreateFontW(height, 0, 0, 0, request.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    if (!font.handle)
        throw PlatformError("Cannot create the font " + win32::to_utf8(face));
    TEXTMETRICW metrics{};
    ::HDC dc = measuring_dc();
    const win32::ScopedSelection selected(dc, font.handle.get());
    if (!dc || !selected || !::GetTextMetricsW(dc, &metrics))
        throw PlatformError("Cannot read the metrics of the font " + win32::to_utf8(face));
    font.height = metrics.tmHeight;
    return font;
}

std::map<FontKey, Font, FontKeyLess>& font_cache()
{
    static std::map<FontKey, Font, FontKeyLess> fonts;
    return fonts;
}

const Font& cached_font(const FontSpec& request)
{
    auto& fonts = font_cache();
    if (auto found = fonts.find(request); found != fonts.end())
        return found->second;
    Font font = make_font(request);
    if (fonts.size() >= kMaxFonts)
        fonts.clear();
    return fonts.emplace(FontKey(request), std::move(font)).first->second;
}

// The text in UTF-16, in storage kept from call to call, so that drawing
// the same line every tick allocates nothing.
const std::wstring& utf16_text(std::string_view utf8)
{
    static std::wstring text;
    win32::to_utf16(utf8, text);
    return text;
}

int clamped_length(const std::wstring& text)
{
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

}  // namespace

int win32::cached_font_count()
{
    return static_cast<int>(font_cache().size());
}

void DrawText(HBITMAP bitmap, int x, int y, std::string_view utf8, const FontSpec& font, ColorRef color,
              ColorRef background)
{
    const Font& chosen = cached_font(font);
    if (!bitmap || !bitmap->dc)
        return;
    const std::wstring& text = utf16_text(utf8);
    ::HDC dc = bitmap->dc.get();
    const win32::ScopedSelection selected(dc, chosen.handle.get());
    if (!selected)
        return;
    // An opaque background fills the text's cell, advance by line height,
    // before the glyphs are drawn over it.
    if (::SetBkMode(dc, OPAQUE) && ::SetBkColor(dc, win32::colorref(background)) != CLR_INVALID &&
        ::SetTextColor(dc, win32::colorref(color)) != CLR_INVALID &&
        ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP) != GDI_ERROR &&
        ::TextOutW(dc, x, y, text.data(), clamped_length(text)))
        ::GdiFlush();
}

TextExtent MeasureText(std::string_view utf8, const FontSpec& font)
{
    const Font& chosen = cached_font(font);
    const std::wstring& text = utf16_text(utf8);
    ::HDC dc = measuring_dc();
    const win32::ScopedSelection selected(dc, chosen.handle.get());
    SIZE size{};
    if (!selected || !::GetTextExtentPoint32W(dc, text.data(), clamped_length(text), &size))
        return TextExtent{0, chosen.height};
    return TextExtent{size.cx, chosen.height};
}

}  // namespace platform
