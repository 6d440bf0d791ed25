#include "app/face_theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

// A colour given as red, green, blue, in the TColor order (blue highest).
constexpr TColor Rgb(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

// The face's own five colours.
constexpr FacePalette kClassic{clAqua, clGreen, clFuchsia, clNavy, clBlue};
// For light desktops: every part at least 3.5:1 against a light grey
// (#F0F0F0) ground, and more against white. The second hand, of a middle
// lightness, also stands out 3.5:1 from the hands it passes over.
constexpr FacePalette kLight{Rgb(0x1F, 0x6E, 0x8C), Rgb(0x1E, 0x7A, 0x1E), Rgb(0xA3, 0x13, 0x7A),
                             Rgb(0x10, 0x1A, 0x4A), Rgb(0xD3, 0x54, 0x00)};
// For dark desktops: light strokes, every part at least 3.5:1 against a
// dark slate (#202830) ground and the second hand against the hands as
// above. The hands are a light grey, not white, which would be cut out.
constexpr FacePalette kDark{Rgb(0x7F, 0xD8, 0xF0), Rgb(0x8E, 0xE0, 0x8E), Rgb(0xF5, 0x9A, 0xD9),
                            Rgb(0xF5, 0xF5, 0xF5), Rgb(0xE6, 0x4A, 0x19)};

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::optional<FaceTheme> ThemeFromName(std::string_view name)
{
    if (name == "classic")
        return FaceTheme::classic;
    if (name == "light")
        return FaceTheme::light;
    if (name == "dark")
        return FaceTheme::dark;
    if (name == "auto")
        return FaceTheme::automatic;
    return std::nullopt;
}

const FacePalette& PaletteOf(FaceTheme shown)
{
    switch (shown) {
    case FaceTheme::light:
        return kLight;
    case FaceTheme::dark:
        return kDark;
    case FaceTheme::classic:
    case FaceTheme::automatic:
        break;
    }
    return kClassic;
}

FaceTheme ThemeToShow(FaceTheme chosen, ColorScheme desktop)
{
    if (chosen != FaceTheme::automatic)
        return chosen;
    return desktop == ColorScheme::dark ? FaceTheme::dark : FaceTheme::light;
}

void LookOfErrorReports(FaceTheme shown, FaceRim rim)
{
    SetErrorReportLook(shown == FaceTheme::dark ? ReportScheme::dark : ReportScheme::light,
                       rim == FaceRim::outline ? ReportRim::outline : ReportRim::none);
}

double RelativeLuminance(TColor colour)
{
    return 0.2126 * Linear(colour & 0xFF) + 0.7152 * Linear((colour >> 8) & 0xFF) +
           0.0722 * Linear((colour >> 16) & 0xFF);
}

double ContrastRatio(TColor a, TColor b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor RimColourFor(TColor stroke)
{
    return ContrastRatio(stroke, kDarkRim) >= ContrastRatio(stroke, kLightRim) ? kDarkRim : kLightRim;
}

TColor FaceOutliner::RimFor(TColor stroke)
{
    for (int i = 0; i < m_known; ++i)
        if (m_rims[i].stroke == stroke)
            return m_rims[i].rim;
    const TColor rim = RimColourFor(stroke);
    if (m_known < kKnownRims)
        m_rims[m_known++] = KnownRim{stroke, rim};
    return rim;
}

void FaceOutliner::Apply(TBitmap& picture, TColor ground, int width, const TRect& area)
{
    const int w = picture.Width(), h = picture.Height();
    const int left = std::max(0, area.Left), top = std::max(0, area.Top), right = std::min(w, area.Right),
              bottom = std::min(h, area.Bottom);
    const uint8_t blue = static_cast<uint8_t>(ground >> 16), green = static_cast<uint8_t>(ground >> 8),
                  red = static_cast<uint8_t>(ground);
    auto colour_at = [](const uint8_t* p) { return TColor{p[2]} | (TColor{p[1]} << 8) | (TColor{p[0]} << 16); };

    // First every run of one colour other than the ground, row by row, so
    // that the rim painted next is never taken for a stroke. Most of a
    // picture is ground: eight pixels of it at a time are passed over.
    m_runs.clear();
    // Eight pixels of ground are 24 bytes: three words, the same three at
    // every pixel whose x is a multiple of eight.
    uint64_t ground_words[3];
    {
        uint8_t block[24];
        for (int i = 0; i < 24; i += 3) {
            block[i] = blue;
            block[i + 1] = green;
            block[i + 2] = red;
        }
        std::memcpy(ground_words, block, sizeof block);
    }
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = picture.ScanLine(y);
        int x = left;
        while (x < right) {
            if (x % 8 == 0 && x + 8 <= right) {
                uint64_t words[3];
                std::memcpy(words, row + 3 * x, sizeof words);
                if (words[0] == ground_words[0] && words[1] == ground_words[1] && words[2] == ground_words[2]) {
                    x += 8;
                    continue;
                }
            }
            const uint8_t* p = row + 3 * x;
            if (p[0] == blue && p[1] == green && p[2] == red) {
                ++x;
                continue;
            }
            const TColor colour = colour_at(p);
            int end = x + 1;
            while (end < right && colour_at(row + 3 * end) == colour)
                ++end;
            if (colour == kDarkRim || colour == kLightRim) {
                x = end;
                continue;
            }
            m_runs.push_back(Run{y, x, end, RimFor(colour)});
            x = end;
        }
    }

    // Then the rim: ground pixels around each run. A pixel near strokes of
    // both rim colours keeps the first it gets.
    for (const Run& run : m_runs) {
        const uint8_t rim[3] = {static_cast<uint8_t>(run.rim >> 16), static_cast<uint8_t>(run.rim >> 8),
                                static_cast<uint8_t>(run.rim)};
        const int x0 = std::max(0, run.x - width), x1 = std::min(w, run.end + width);
        for (int y = std::max(0, run.y - width); y <= std::min(h - 1, run.y + width); ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = row + 3 * x;
                if (p[0] == blue && p[1] == green && p[2] == red)
                    std::memcpy(p, rim, 3);
            }
        }
    }
}
