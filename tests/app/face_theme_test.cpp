// The face's themes and its rim: what DrawFace draws with each, and how a
// clock on the automatic theme follows the desktop.
#include "app/Main1.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Forms made while it lives take the look; the classic one after.
class LookOfNewForms {
public:
    explicit LookOfNewForms(FaceLook look) { TForm1::SetLookOfNewForms(look); }
    ~LookOfNewForms() { TForm1::SetLookOfNewForms(FaceLook{}); }
    LookOfNewForms(const LookOfNewForms&) = delete;
    LookOfNewForms& operator=(const LookOfNewForms&) = delete;
};

// The desktop's preference while it lives; none after.
class DesktopPrefers {
public:
    explicit DesktopPrefers(ColorScheme scheme) { headless::set_color_scheme(scheme); }
    ~DesktopPrefers() { headless::set_color_scheme(ColorScheme::no_preference); }
    DesktopPrefers(const DesktopPrefers&) = delete;
    DesktopPrefers& operator=(const DesktopPrefers&) = delete;
};

std::set<TColor> colours_of(const FacePalette& p)
{
    return {p.minute_ticks, p.hour_marks, p.date, p.hands, p.second_hand};
}

std::set<TColor> colours_in(const TBitmap& face)
{
    std::set<TColor> seen;
    for (int y = 0; y < face.Height(); ++y)
        for (int x = 0; x < face.Width(); ++x)
            seen.insert(test::pixel(face, x, y));
    return seen;
}

const char* name_of(FaceTheme theme)
{
    switch (theme) {
    case FaceTheme::classic:
        return "classic";
    case FaceTheme::light:
        return "light";
    case FaceTheme::dark:
        return "dark";
    case FaceTheme::automatic:
        break;
    }
    return "auto";
}

void save_on_failure(const TBitmap& face, const std::string& name)
{
    if (testing::Test::HasFailure())
        std::printf("face saved as %s\n", test::save_picture(face, name).c_str());
}

// 17:42:05.300, the hands apart from each other and from the date line.
const LocalTime kTime = test::at(2026, 12, 15, 17, 42, 5, 300);

}  // namespace

TEST(FaceTheme, NamesOnTheCommandLine)
{
    EXPECT_EQ(ThemeFromName("classic"), FaceTheme::classic);
    EXPECT_EQ(ThemeFromName("light"), FaceTheme::light);
    EXPECT_EQ(ThemeFromName("dark"), FaceTheme::dark);
    EXPECT_EQ(ThemeFromName("auto"), FaceTheme::automatic);
    for (const char* bad : {"", "Dark", "automatic", "classic ", "none"})
        EXPECT_EQ(ThemeFromName(bad), std::nullopt) << "'" << bad << "'";
}

TEST(FaceTheme, EachThemeDrawsItsFiveColoursAndNeverWhite)
{
    FixedClock clock(kTime);
    const std::set<TColor> classic = {clAqua, clGreen, clFuchsia, clNavy, clBlue};
    EXPECT_EQ(colours_of(PaletteOf(FaceTheme::classic)), classic) << "the face's own colours";
    for (FaceTheme theme : {FaceTheme::classic, FaceTheme::light, FaceTheme::dark}) {
        SCOPED_TRACE(name_of(theme));
        const std::set<TColor> palette = colours_of(PaletteOf(theme));
        EXPECT_EQ(palette.size(), 5u) << "five parts, five colours";
        EXPECT_EQ(palette.count(clWhite), 0u) << "white is cut out";
        LookOfNewForms look({theme, FaceRim::none});
        FormPtr<TForm1> form = NewForm<TForm1>();
        EXPECT_EQ(form->ShownTheme(), theme);
        std::set<TColor> expected = palette;
        expected.insert(clWhite);
        EXPECT_EQ(colours_in(*form->BackBuffer()), expected);
        save_on_failure(*form->BackBuffer(), std::string("theme-") + name_of(theme));
    }
    EXPECT_NE(colours_of(PaletteOf(FaceTheme::light)), colours_of(PaletteOf(FaceTheme::dark)));
}

TEST(FaceTheme, OnlyTheAutomaticThemeAsksTheDesktop)
{
    DesktopPrefers dark(ColorScheme::dark);
    for (FaceTheme theme : {FaceTheme::classic, FaceTheme::light, FaceTheme::dark}) {
        SCOPED_TRACE(name_of(theme));
        LookOfNewForms look({theme, FaceRim::none});
        const int reads = headless::color_scheme_reads();
        FormPtr<TForm1> form = NewForm<TForm1>();
        form->DrawFace();
        EXPECT_EQ(headless::color_scheme_reads(), reads);
        EXPECT_EQ(form->ShownTheme(), theme) << "the desktop's dark preference changes nothing";
    }
}

TEST(FaceTheme, AutomaticStartsAsTheDesktopPrefersAndFollowsItAtTheNextTick)
{
    FixedClock clock(kTime);
    LookOfNewForms look({FaceTheme::automatic, FaceRim::none});
    const struct {
        ColorScheme desktop;
        FaceTheme shown;
        const char* why;
    } starts[] = {
        {ColorScheme::dark, FaceTheme::dark, "a dark desktop"},
        {ColorScheme::light, FaceTheme::light, "a light desktop"},
        {ColorScheme::no_preference, FaceTheme::light, "no preference, or none that can be read"},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.why);
        DesktopPrefers prefers(c.desktop);
        FormPtr<TForm1> form = NewForm<TForm1>();
        EXPECT_EQ(form->ShownTheme(), c.shown) << "from the first picture on";
        std::set<TColor> expected = colours_of(PaletteOf(c.shown));
        expected.insert(clWhite);
        EXPECT_EQ(colours_in(*form->BackBuffer()), expected);
    }

    // While it runs: each tick asks, and the tick after a change draws the
    // new theme, the outline taken from the new picture.
    DesktopPrefers prefers(ColorScheme::light);
    FormPtr<TForm1> form = NewForm<TForm1>();
    form->Show();
    for (ColorScheme desktop : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        const FaceTheme expected = desktop == ColorScheme::dark ? FaceTheme::dark : FaceTheme::light;
        SCOPED_TRACE(name_of(expected));
        headless::set_color_scheme(desktop);
        headless::fire_timers();
        EXPECT_EQ(form->ShownTheme(), expected);
        std::set<TColor> expected_colours = colours_of(PaletteOf(expected));
        expected_colours.insert(clWhite);
        EXPECT_EQ(colours_in(*form->BackBuffer()), expected_colours);
        const headless::WindowRecord& window = headless::record(form->Handle());
        EXPECT_EQ(test::region_pixels(window.region, 600, 600), test::opaque_pixels(*form->BackBuffer(), clWhite));
    }
}

// The rim rings every stroke and glyph: no pixel of a stroke has a white
// one within the rim's width across or down (a stroke's rim is the stroke
// drawn wider, so a pixel diagonally off a corner may be ground), the rims
// are of the strokes' rim colours, and the window's outline takes the rim
// in. Checked at the designed size, where the rim is one pixel, and at
// twice it, where it is two.
TEST(FaceOutline, RingsEveryStrokeWithTheRimOfOppositeLightness)
{
    FixedClock clock(kTime);
    for (FaceTheme theme : {FaceTheme::classic, FaceTheme::light, FaceTheme::dark}) {
        for (int size : {600, 1200}) {
            SCOPED_TRACE(testing::Message() << name_of(theme) << " at " << size);
            clock.set(kTime);
            TForm1::SetFaceSizeOfNewForms(size);
            LookOfNewForms look({theme, FaceRim::outline});
            FormPtr<TForm1> form = NewForm<TForm1>();
            TForm1::SetFaceSizeOfNewForms(kBackBufferSize);
            const TBitmap& face = *form->BackBuffer();
            const int rim = size / 600;
            const std::set<TColor> strokes = colours_of(PaletteOf(theme));
            auto is_stroke = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < size && y < size && strokes.count(test::pixel(face, x, y)) > 0;
            };
            int stroke_pixels = 0, rim_pixels = 0, bare = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const TColor colour = test::pixel(face, x, y);
                    if (colour == clWhite || is_stroke(x, y)) {
                        // No white pixel lies within the rim's width of a
                        // stroke, across or down.
                        if (colour == clWhite)
                            for (int d = -rim; d <= rim; ++d)
                                bare += is_stroke(x + d, y) + is_stroke(x, y + d);
                        stroke_pixels += colour != clWhite;
                        continue;
                    }
                    ++rim_pixels;
                }
            EXPECT_GT(stroke_pixels, 0);
            EXPECT_GT(rim_pixels, stroke_pixels / 4) << "a rim around everything";
            EXPECT_EQ(bare, 0) << "white pixels touching a stroke";
            std::set<TColor> expected = strokes;
            expected.insert(clWhite);
            for (TColor stroke : strokes)
                expected.insert(RimColourFor(stroke));
            EXPECT_EQ(colours_in(face), expected);

            TRegion region;
            region.makeRgnFromBitmap(face, kTransparentColor);
            EXPECT_EQ(test::region_pixels(region.Handle(), size, size), test::opaque_pixels(face, clWhite))
                << "the rim is part of the outline";
            save_on_failure(face, std::string("outline-") + name_of(theme) + "-" + std::to_string(size));

            // The second hand lying along the minute hand keeps its rim
            // there too: it used to touch the hand under it, and a blue
            // hand on a navy one is lost.
            clock.set(test::at(2026, 12, 15, 22, 13, 13, 200));
            form->DrawFace();
            const FacePalette& colours = PaletteOf(theme);
            int touching = 0, second_hand = 0;
            for (int y = 1; y + 1 < size; ++y)
                for (int x = 1; x + 1 < size; ++x) {
                    if (test::pixel(face, x, y) != colours.second_hand)
                        continue;
                    ++second_hand;
                    // Across and down; a diagonal corner may touch, which
                    // the rim beside it outweighs.
                    touching += test::pixel(face, x - 1, y) == colours.hands;
                    touching += test::pixel(face, x + 1, y) == colours.hands;
                    touching += test::pixel(face, x, y - 1) == colours.hands;
                    touching += test::pixel(face, x, y + 1) == colours.hands;
                }
            EXPECT_GT(second_hand, 0);
            EXPECT_EQ(touching, 0) << "second-hand pixels beside the minute hand";
            save_on_failure(face, std::string("outline-crossing-") + name_of(theme) + "-" + std::to_string(size));
        }
    }
}

TEST(FaceOutline, TheRimIsOfTheOppositeLightness)
{
    for (FaceTheme theme : {FaceTheme::classic, FaceTheme::light, FaceTheme::dark}) {
        const FacePalette& p = PaletteOf(theme);
        for (TColor stroke : {p.minute_ticks, p.hour_marks, p.date, p.hands, p.second_hand}) {
            SCOPED_TRACE(testing::Message() << name_of(theme) << " " << std::hex << stroke);
            const TColor rim = RimColourFor(stroke);
            // Lighter than a mid grey (a luminance of about 0.18, which
            // contrasts equally with both rims) takes the dark rim.
            EXPECT_EQ(rim == kDarkRim, RelativeLuminance(stroke) > 0.18)
                << "dark rims for light strokes, light ones for dark strokes";
            EXPECT_GE(ContrastRatio(stroke, rim), 3.0);
        }
    }
    EXPECT_EQ(RimColourFor(clWhite - 0x010101), kDarkRim);
    EXPECT_EQ(RimColourFor(clBlack), kLightRim);
}

// A tick in which only the second hand moved draws it over the saved dial.
// Whatever the look, the size and the way the time went, the picture is
// the one a whole new drawing at that time makes: the second hand's old
// place (its rim included) is restored, and a dial that changed (the
// minute or hour hand, the date, the theme) is drawn anew.
TEST(FaceFromTheSavedDial, IsTheWholeFaceAtEveryTick)
{
    const struct {
        FaceLook look;
        int size;
    } looks[] = {
        {{FaceTheme::classic, FaceRim::none}, 600},
        {{FaceTheme::classic, FaceRim::outline}, 600},
        {{FaceTheme::automatic, FaceRim::outline}, 1000},
        {{FaceTheme::dark, FaceRim::none}, 240},
    };
    // Ticks of 200 ms across a minute-hand step (at :40), a jump back in
    // time, midnight (a new date and hour), and the desktop turning dark.
    std::vector<LocalTime> times;
    for (int tick = 0; tick < 60; ++tick)
        times.push_back(test::at(2026, 12, 15, 10, 8, 30 + tick / 5, 200 * (tick % 5)));
    times.push_back(test::at(2026, 12, 15, 9, 0, 0, 0));
    times.push_back(test::at(2026, 12, 15, 23, 59, 59, 800));
    times.push_back(test::at(2026, 12, 16, 0, 0, 0, 0));
    times.push_back(test::at(2026, 12, 16, 0, 0, 0, 200));
    const size_t turns_dark = times.size();
    times.push_back(test::at(2026, 12, 16, 0, 0, 0, 400));
    times.push_back(test::at(2026, 12, 16, 0, 0, 0, 600));
    // Then the display's scale doubles: a picture of twice the side.
    const size_t doubles = times.size();
    times.push_back(test::at(2026, 12, 16, 0, 0, 0, 800));
    times.push_back(test::at(2026, 12, 16, 0, 0, 1, 0));

    for (const auto& l : looks) {
        SCOPED_TRACE(testing::Message() << name_of(l.look.theme) << (l.look.rim == FaceRim::outline ? " outlined" : "")
                                        << " at " << l.size);
        const LookOfNewForms look(l.look);
        TForm1::SetFaceSizeOfNewForms(l.size);
        FixedClock clock(times.front());
        DesktopPrefers light(ColorScheme::light);
        FormPtr<TForm1> ticking = NewForm<TForm1>();
        for (size_t i = 0; i < times.size(); ++i) {
            clock.set(times[i]);
            if (i == turns_dark)
                headless::set_color_scheme(ColorScheme::dark);
            if (i == doubles)
                headless::change_display_scale(DisplayScale{2.0, 2.0});
            ticking->DrawFace();
            const FormPtr<TForm1> fresh = NewForm<TForm1>();
            const TBitmap& got = *ticking->BackBuffer();
            const TBitmap& whole = *fresh->BackBuffer();
            ASSERT_EQ(got.Width(), whole.Width());
            bool same = true;
            for (int y = 0; y < got.Height() && same; ++y)
                same = std::equal(got.ScanLine(y), got.ScanLine(y) + 3 * got.Width(), whole.ScanLine(y));
            if (!same) {
                ADD_FAILURE() << "tick " << i << " differs from the whole face; saved as "
                              << test::save_picture(got, "from-dial") << " and " << test::save_picture(whole, "whole");
                break;
            }
        }
        headless::set_display_scale(DisplayScale{});
        TForm1::SetFaceSizeOfNewForms(kBackBufferSize);
    }
}
