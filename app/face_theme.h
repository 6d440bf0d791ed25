// The face's looks: the colours of its themes, the theme a form shows, and
// the rim --outline draws around every stroke and glyph.
#pragma once

#include "classlib/graphics.h"
#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The theme the command line chooses. `automatic` shows `light` or `dark`
// as the desktop prefers, and follows the preference while the clock runs.
enum class FaceTheme { classic, light, dark, automatic };
// Whether every stroke and glyph gets a rim of the opposite lightness.
enum class FaceRim { none, outline };

// Whether the face has its second hand (--no-seconds leaves it out).
enum class SecondHand { shown, hidden };

struct FaceLook {
    FaceTheme theme = FaceTheme::classic;
    FaceRim rim = FaceRim::none;
    SecondHand seconds = SecondHand::shown;
    // A line of the user's own, drawn above the hub in the date line's
    // font and colour; empty for none.
    std::string label = {};
};

// The most characters --label takes: a city's name or a short note fits.
constexpr int kMaxLabelCharacters = 32;

// The theme named on the command line ("classic", "light", "dark", "auto"),
// or none for any other name.
std::optional<FaceTheme> ThemeFromName(std::string_view name);

// The five colours of the face's parts. No theme draws pure white, which is
// the colour cut out of the window.
struct FacePalette {
    platform::TColor minute_ticks;
    platform::TColor hour_marks;
    platform::TColor date;
    platform::TColor hands;  // the hour and minute hands
    platform::TColor second_hand;
};

// The colours of a shown theme: classic, light or dark (automatic is never
// shown itself; see ThemeToShow).
const FacePalette& PaletteOf(FaceTheme shown);

// The theme drawn for the one chosen: automatic becomes dark where the
// desktop prefers dark, else light (also when it says nothing).
FaceTheme ThemeToShow(FaceTheme chosen, platform::ColorScheme desktop);

// Gives the error report, where the program draws it, the look of a face
// shown in `shown` with `rim`: dark for the dark theme, else light.
void LookOfErrorReports(FaceTheme shown, FaceRim rim);

// The two rim colours, near black and near white; neither is pure white.
constexpr platform::TColor kDarkRim = 0x141414;
constexpr platform::TColor kLightRim = 0xFAFAFA;
// The rim a stroke of this colour gets: of the two, the one that differs
// more from it in WCAG contrast.
platform::TColor RimColourFor(platform::TColor stroke);

// The WCAG relative luminance of a colour (0 for black, 1 for white) and
// the contrast ratio of two colours (1 to 21).
double RelativeLuminance(platform::TColor colour);
double ContrastRatio(platform::TColor a, platform::TColor b);

// Draws the rim around what is drawn in an area of a 24-bit picture: every
// pixel of `ground` within `width` pixels (across, down or diagonally) of a
// pixel of another colour in the area takes that pixel's rim colour.
// Pixels of a rim colour make no rim, nor do those the rim paints. The
// memory it works in is kept from one call to the next, so that a face of
// the same size allocates nothing.
class FaceOutliner {
public:
    void Apply(platform::TBitmap& picture, platform::TColor ground, int width, const platform::TRect& area);
    // RimColourFor, worked out once for each of the few colours of a face.
    platform::TColor RimFor(platform::TColor stroke);

private:
    // One run of pixels of one colour in one row, from x to end (exclusive).
    struct Run {
        int y, x, end;
        platform::TColor rim;
    };
    std::vector<Run> m_runs;
    struct KnownRim {
        platform::TColor stroke, rim;
    };
    static constexpr int kKnownRims = 16;
    KnownRim m_rims[kKnownRims]{};
    int m_known = 0;
};
