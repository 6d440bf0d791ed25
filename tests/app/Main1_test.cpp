// The dial's geometry and the face DrawFace draws.
#include "app/Main1.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace platform;

TEST(PointOnDial, KnownPoints)
{
    const struct {
        TPoint centre;
        int radius, angle;
        TPoint expected;
    } cases[] = {
        {{300, 300}, 283, 6, {330, 19}},
        {{300, 300}, 230, 90, {530, 300}},
        {{300, 300}, 293, 180, {300, 593}},
        {{300, 300}, 230, 1, {304, 70}},
        {{300, 300}, 293, 1, {305, 7}},
        {{300, 300}, 230, 359, {296, 70}},
        {{300, 300}, 293, 359, {295, 7}},
        {{300, 300}, 180, 90, {480, 300}},
        {{300, 300}, 265, 0, {300, 35}},
        {{300, 300}, 285, 0, {300, 15}},
        {{100, 200}, 50, 90, {150, 200}},
        {{100, 200}, 50, 0, {100, 150}},
        {{0, 0}, 10, 270, {-10, 0}},
        {{0, 0}, 0, 123, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", angle " << c.angle);
        EXPECT_EQ(PointOnDial(c.centre, c.radius, c.angle), c.expected);
    }
}

TEST(PointOnDial, AnglesAboveAFullTurnLandOnTheSamePixel)
{
    for (int angle = 0; angle < 360; ++angle)
        ASSERT_EQ(PointOnDial({300, 300}, 180, angle + 360), PointOnDial({300, 300}, 180, angle)) << angle;
}

TEST(AnglesOfHands, StepInWholeDegrees)
{
    const struct {
        int h, m, s, ms;
        int hour, minute, second;
    } cases[] = {
        {3, 0, 0, 0, 90, 0, 0},
        {23, 59, 59, 999, 719, 359, 359},
        {12, 30, 0, 0, 375, 180, 0},
        {0, 1, 59, 999, 0, 11, 359},
        {0, 2, 9, 999, 1, 12, 59},
        {0, 0, 0, 166, 0, 0, 0},
        {0, 0, 0, 167, 0, 0, 1},
        {13, 0, 0, 0, 390, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.ms);
        const HandAngles a = AnglesOfHands(c.h, c.m, c.s, c.ms);
        EXPECT_EQ((std::vector<int>{a.hour, a.minute, a.second}), (std::vector<int>{c.hour, c.minute, c.second}));
    }
}

// ---------------------------------------------------------------------------

namespace {

class DrawFaceTest : public ::testing::Test {
protected:
    void SetUp() override { m_form = NewForm<TForm1>(); }

    // Draws the face at a fixed time; a failing test saves it.
    const TBitmap& draw_at(int h, int m, int s, int ms)
    {
        FixedClock clock(test::at(2026, 12, 15, h, m, s, ms));
        m_form->DrawFace();
        return *m_form->BackBuffer();
    }

    void TearDown() override
    {
        if (HasFailure() && m_form->BackBuffer())
            std::printf("face saved as %s\n",
                        test::save_picture(*m_form->BackBuffer(),
                                           testing::UnitTest::GetInstance()->current_test_info()->name())
                            .c_str());
    }

    TBitmap& scribble()
    {
        return *const_cast<TBitmap*>(m_form->BackBuffer());
    }

    FormPtr<TForm1> m_form;
};

// Makes the picture white, 600 x 600, with the date line's font and colour
// on its canvas: text drawn on it alone is what the face should show.
TCanvas& in_the_dates_font(TBitmap& picture)
{
    picture.SetPixelFormat(pf24bit);
    picture.SetWidth(600);
    picture.SetHeight(600);
    TCanvas& canvas = picture.Canvas();
    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect{0, 0, 600, 600});
    canvas.Font.Size = 20;
    canvas.Font.Color = clFuchsia;
    canvas.Font.Style = fsBold;
    return canvas;
}

// Pixel at `along` of the way from a to b, moved `across` pixels sideways.
TPoint beside(TPoint a, TPoint b, double along, double across)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return TPoint{static_cast<int>(std::lround(a.x + along * dx - across * dy / len)),
                  static_cast<int>(std::lround(a.y + along * dy + across * dx / len))};
}

}  // namespace

TEST_F(DrawFaceTest, StrokesHaveTheirColoursAndWidths)
{
    // 01:47:16.667: hands at 53, 283 and 100 degrees, apart from each other,
    // from the hour marks and from the date line.
    const TBitmap& face = draw_at(1, 47, 16, 667);
    const TPoint c{300, 300};
    struct Stroke {
        const char* what;
        TPoint from, to;
        TColor color;
        int width;
    };
    std::vector<Stroke> strokes;
    for (int i = 1; i <= 59; ++i)
        if (i % 5 != 0)
            strokes.push_back({"minute tick", PointOnDial(c, 283, 6 * i), PointOnDial(c, 293, 6 * i), clAqua, 3});
    for (int i = 1; i <= 11; ++i)
        strokes.push_back({"hour mark", PointOnDial(c, 230, 30 * i), PointOnDial(c, 293, 30 * i), clGreen,
                           i % 3 == 0 ? 10 : 7});
    strokes.push_back({"hour hand", c, PointOnDial(c, 180, 53), clNavy, 12});
    strokes.push_back({"minute hand", c, PointOnDial(c, 265, 283), clNavy, 6});
    strokes.push_back({"second hand", c, PointOnDial(c, 285, 100), clBlue, 3});

    for (const Stroke& s : strokes) {
        SCOPED_TRACE(testing::Message() << s.what << " from (" << s.from.x << ", " << s.from.y << ") to ("
                                        << s.to.x << ", " << s.to.y << ")");
        // Centre line, and just inside the edges, in the stroke's colour;
        // two pixels beyond the edge, white. Sample away from the centre,
        // where the hands meet.
        for (double along : {0.55, 0.75, 0.95}) {
            const TPoint mid = beside(s.from, s.to, along, 0);
            EXPECT_EQ(test::pixel(face, mid.x, mid.y), s.color) << "centre at " << along;
            for (double side : {-1.0, 1.0}) {
                const TPoint inside = beside(s.from, s.to, along, side * (s.width / 2.0 - 1.0));
                EXPECT_EQ(test::pixel(face, inside.x, inside.y), s.color) << "inside edge at " << along;
                const TPoint guard = beside(s.from, s.to, along, side * (s.width / 2.0 + 2.0));
                EXPECT_EQ(test::pixel(face, guard.x, guard.y), clWhite) << "guard at " << along;
            }
        }
    }
    EXPECT_EQ(test::pixel(face, PointOnDial(c, 285, 100).x, PointOnDial(c, 285, 100).y), clBlue);
    EXPECT_EQ(test::pixel(face, 300, 300), clBlue) << "the second hand is drawn last";
}

TEST_F(DrawFaceTest, TwelveOClockHasAGapBetweenTwoMarks)
{
    const TBitmap& face = draw_at(1, 47, 16, 667);
    for (TPoint p : {TPoint{304, 70}, TPoint{305, 7}, TPoint{296, 70}, TPoint{295, 7}})
        EXPECT_EQ(test::pixel(face, p.x, p.y), clGreen) << p.x << ", " << p.y;
    for (int y = 5; y <= 72; ++y)
        EXPECT_EQ(test::pixel(face, 300, y), clWhite) << "no tick at twelve, y " << y;
}

// The hands at three o'clock, where the backends end their strokes
// differently: the software canvas draws a pixel whose centre lies exactly
// width / 2 from a stroke; GDI draws a stroke exactly `width` pixels across,
// and puts the odd pixel of an even width above or left of the centre line.
TEST_F(DrawFaceTest, HandsAtThreeOClock)
{
    enum class Expect { navy, not_navy, white };
    struct Case {
        const char* what;
        int x, y;
        Expect expect;
    };
    // The hour hand, 12 wide, ends at (480, 300); its round end covers six
    // more pixels on the software canvas, five on GDI. The minute hand, 6
    // wide, runs up x = 300 under the second hand, which is narrower; beside
    // it are the twelve o'clock marks. The software canvas covers three
    // pixels either side of its centre line, GDI three left and two right.
    static const Case software[] = {
        {"hour hand's end", 480, 300, Expect::navy},
        {"its round cap", 486, 300, Expect::navy},
        {"beyond the cap", 487, 300, Expect::white},
        {"minute hand's right edge", 303, 35, Expect::navy},
        {"minute hand's left edge", 297, 35, Expect::navy},
        {"right of the minute hand", 304, 35, Expect::not_navy},
        {"left of the minute hand", 296, 35, Expect::not_navy},
    };
    static const Case gdi[] = {
        {"hour hand's end", 480, 300, Expect::navy},
        {"its round cap", 485, 300, Expect::navy},
        {"beyond the cap", 486, 300, Expect::not_navy},
        {"minute hand's left edge", 297, 35, Expect::navy},
        {"minute hand's right edge", 302, 35, Expect::navy},
        {"left of the minute hand", 296, 35, Expect::not_navy},
        {"right of the minute hand", 303, 35, Expect::not_navy},
    };
    const TBitmap& face = draw_at(3, 0, 0, 0);
    for (const Case& c : test::backend() == test::Backend::gdi ? gdi : software) {
        const TColor seen = test::pixel(face, c.x, c.y);
        const testing::Message where = testing::Message() << c.what << " (" << c.x << ", " << c.y << ")";
        switch (c.expect) {
        case Expect::navy:
            EXPECT_EQ(seen, clNavy) << where;
            break;
        case Expect::not_navy:
            EXPECT_NE(seen, clNavy) << where;
            break;
        case Expect::white:
            EXPECT_EQ(seen, clWhite) << where;
            break;
        }
    }
    EXPECT_EQ(test::pixel(face, 300, 15), clBlue) << "second hand's end";
    EXPECT_EQ(test::pixel(face, 300, 13), clWhite);
}

TEST_F(DrawFaceTest, RepaintsEveryPixelInTheFaceColoursOnly)
{
    TBitmap& buffer = scribble();
    buffer.Canvas().Brush.Color = clRed;
    buffer.Canvas().FillRect(TRect{0, 0, 600, 600});
    const TBitmap& face = draw_at(17, 42, 5, 300);
    const std::set<TColor> allowed = {clWhite, clAqua, clGreen, clFuchsia, clNavy, clBlue};
    std::set<TColor> seen;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            seen.insert(test::pixel(face, x, y));
    EXPECT_EQ(seen, allowed) << "no earlier pixel survives, and no blended colour appears";
}

// The date line in each locale the tests know, as each backend spells it:
// the C library writes Hungarian dates with hyphens, Windows with full stops
// and spaces; Japanese is checked on Windows only (null: not checked).
// Windows cannot switch a running program's locale, so there only the
// locale the test was started in is checked, and the test is run once per
// locale.
TEST_F(DrawFaceTest, DateLineInTheUsersLocale)
{
    const struct {
        const char* locale;
        const char* software_text;
        const char* gdi_text;
    } cases[] = {
        {"en_US.UTF-8", "2026/12/15 Tuesday", "2026/12/15 Tuesday"},
        {"de_DE.UTF-8", "2026.12.15 Dienstag", "2026.12.15 Dienstag"},
        {"hu_HU.UTF-8", "2026-12-15 kedd", "2026. 12. 15 kedd"},
        {"ja_JP.UTF-8", nullptr, "2026/12/15 \xE7\x81\xAB\xE6\x9B\x9C\xE6\x97\xA5"},
    };
    const bool gdi = test::backend() == test::Backend::gdi;
    int checked = 0;
    for (const auto& c : cases) {
        const char* const text = gdi ? c.gdi_text : c.software_text;
        if (!text)
            continue;
        SCOPED_TRACE(c.locale);
        test::ScopedLocale locale(c.locale);
        if (gdi && !locale.ok())
            continue;
        ASSERT_TRUE(locale.ok());
        ++checked;
        const TBitmap& face = draw_at(1, 47, 16, 667);

        // The same text drawn alone, as the face should show it.
        TBitmap expected;
        TCanvas& canvas = in_the_dates_font(expected);
        canvas.TextOut(160, 400, text);
        const int cx = canvas.TextWidth(text), cy = canvas.TextHeight(text);
        ASSERT_GT(cx, 100);
        ASSERT_GT(cy, 20);

        int ink = 0, differ = 0;
        for (int y = 400; y < 400 + cy; ++y)
            for (int x = 160; x < 160 + cx && x < 600; ++x) {
                ink += test::pixel(face, x, y) == clFuchsia;
                differ += test::pixel(face, x, y) != test::pixel(expected, x, y);
            }
        EXPECT_GT(ink, 200);
        EXPECT_EQ(differ, 0);
        // Nothing of the text above or left of its corner.
        for (int x = 150; x < 450; ++x)
            ASSERT_NE(test::pixel(face, x, 399), clFuchsia) << x;
        for (int y = 390; y < 440; ++y)
            ASSERT_NE(test::pixel(face, 159, y), clFuchsia) << y;
    }
    if (checked == 0)
        GTEST_SKIP() << "no expectations for the locale the test was started in";
}

TEST(FaceLabel, IsCentredAboveTheHubInTheDatesFontAndColourAndNothingElseMoves)
{
    const std::string label = "Kathmandu";
    const LocalTime time = test::at(2026, 12, 15, 1, 47, 16, 667);
    auto face_with = [&](const std::string& text) {
        FaceLook look;
        look.label = text;
        TForm1::SetLookOfNewForms(look);
        FormPtr<TForm1> form = NewForm<TForm1>();
        TForm1::SetLookOfNewForms(FaceLook{});
        FixedClock clock(time);
        form->DrawFace();
        std::vector<TColor> pixels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                pixels.push_back(test::pixel(*form->BackBuffer(), x, y));
        return pixels;
    };
    const std::vector<TColor> plain = face_with({}), labelled = face_with(label);

    // The label drawn alone where the face should show it.
    TBitmap expected;
    TCanvas& canvas = in_the_dates_font(expected);
    const int cx = canvas.TextWidth(label), cy = canvas.TextHeight(label);
    const TRect cell{300 - cx / 2, 200 - cy, 300 - cx / 2 + cx, 200};
    canvas.TextOut(cell.Left, cell.Top, label);

    int ink = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const size_t i = static_cast<size_t>(y) * 600 + x;
            const bool in_cell = x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
            if (!in_cell) {
                ASSERT_EQ(labelled[i], plain[i]) << "nothing outside the label's cell changes, at " << x << "," << y;
            } else if (test::pixel(expected, x, y) == clFuchsia) {
                ++ink;
                // The hour and minute hands at 1:47 pass nowhere near the
                // label; a glyph's pixel is the date's colour.
                ASSERT_EQ(labelled[i], clFuchsia) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 150) << "the label's glyphs are drawn";
}

// ---------------------------------------------------------------------------
// The face at other sizes: the same drawing, every length scaled once.

TEST(FaceScale, IsExactAtTheDesignedSizeAndRoundsOnce)
{
    for (int length = 0; length <= 600; ++length)
        ASSERT_EQ(FaceScale(600)(length), length) << "600 pixels draw every length as designed";
    const struct {
        int size, design, expected;
        const char* reason;
    } cases[] = {
        {300, 7, 4, "3.5 rounds up"},
        {300, 3, 2, "1.5 rounds up"},
        {120, 2, 0, "0.4 rounds down"},
        {1200, 293, 586, "doubling is exact"},
        {601, 300, 301, "300.5 rounds up: the centre moves with the size"},
        {2400, 600, 2400, "the whole face"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaceScale(c.size)(c.design), c.expected) << c.reason;
    EXPECT_EQ(FaceScale(120).at_least_one(2), 1) << "a pen never vanishes";
}

namespace {

// Forms made while it lives draw their face at `size`.
class FaceSizeOfNewForms {
public:
    explicit FaceSizeOfNewForms(int size) { TForm1::SetFaceSizeOfNewForms(size); }
    ~FaceSizeOfNewForms() { TForm1::SetFaceSizeOfNewForms(kBackBufferSize); }
    FaceSizeOfNewForms(const FaceSizeOfNewForms&) = delete;
    FaceSizeOfNewForms& operator=(const FaceSizeOfNewForms&) = delete;
};

}  // namespace

TEST(FaceAtOtherSizes, KeepsTheFacesInvariants)
{
    // A Wednesday, the longest weekday name in English, at 01:47:16.667:
    // hands at 53, 283 and 100 degrees.
    FixedClock clock(test::at(2026, 12, 16, 1, 47, 16, 667));
    test::ScopedLocale locale("en_US.UTF-8");
    if (test::backend() != test::Backend::gdi) {
        ASSERT_TRUE(locale.ok());
    }
    for (int size : {120, 300, 601, 1200, 2400}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        FaceSizeOfNewForms sized(size);
        FormPtr<TForm1> form = NewForm<TForm1>();
        ASSERT_EQ(form->FaceSize(), size);
        EXPECT_EQ(form->ClientWidth, size);
        EXPECT_EQ(form->ClientHeight, size);
        form->DrawFace();
        const TBitmap& face = *form->BackBuffer();
        ASSERT_EQ(face.Width(), size);
        ASSERT_EQ(face.Height(), size);
        bool failed = false;

        // The five colours of the strokes on white, and nothing else.
        std::set<TColor> seen;
        int left = size, top = size, right = -1, bottom = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const TColor colour = test::pixel(face, x, y);
                seen.insert(colour);
                if (colour == clFuchsia) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        EXPECT_EQ(seen, (std::set<TColor>{clWhite, clAqua, clGreen, clFuchsia, clNavy, clBlue}));
        failed |= seen.size() != 6;

        // The outline made from the picture is exactly its non-white pixels.
        TRegion region;
        region.makeRgnFromBitmap(face, kTransparentColor);
        bool outside = false;
        EXPECT_EQ(test::region_pixels(region.Handle(), size, size, &outside), test::opaque_pixels(face, clWhite));
        EXPECT_FALSE(outside);

        // Each hand's tip at its scaled radius and unchanged angle, and
        // nothing of its colour a little beyond it.
        const FaceScale s(size);
        const TPoint centre{s(300), s(300)};
        const struct {
            const char* what;
            TColor colour;
            int radius, width, angle;
        } hands[] = {
            {"hour hand", clNavy, 180, 12, 53},
            {"minute hand", clNavy, 265, 6, 283},
            {"second hand", clBlue, 285, 3, 100},
        };
        for (const auto& hand : hands) {
            const TPoint tip = PointOnDial(centre, s(hand.radius), hand.angle);
            EXPECT_EQ(test::pixel(face, tip.x, tip.y), hand.colour) << hand.what << "'s tip";
            const TPoint beyond =
                PointOnDial(centre, s(hand.radius) + s.at_least_one(hand.width) / 2 + 2, hand.angle);
            EXPECT_NE(test::pixel(face, beyond.x, beyond.y), hand.colour) << "beyond the " << hand.what;
            failed |= test::pixel(face, tip.x, tip.y) != hand.colour;
        }

        // The date line starts at its scaled corner and ends inside the
        // face, clear of its right edge.
        ASSERT_GE(right, 0) << "the date line is drawn";
        EXPECT_GE(left, s(160));
        EXPECT_GE(top, s(400));
        EXPECT_LT(right, size - 1);
        EXPECT_LT(bottom, size - 1);
        if (failed || testing::Test::HasFailure())
            std::printf("face saved as %s\n", test::save_picture(face, "size-" + std::to_string(size)).c_str());
    }
}
