// Fills, the pixel layouts of bitmaps and lines, on every backend's canvas:
// the software canvas (x11, headless) and GDI (win32).
#include "classlib/graphics.h"
#include "platform/platform.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {


// The definition of a wide line, worked out independently: the centre of
// pixel p is within w / 2 of the segment a-b. Exact in integers.
bool on_line(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t w)
{
    const int64_t dx = bx - ax, dy = by - ay;
    const int64_t len2 = dx * dx + dy * dy;
    const int64_t t = (px - ax) * dx + (py - ay) * dy;
    int64_t num, den;  // squared distance = num / den
    if (len2 == 0 || t <= 0) {
        num = (px - ax) * (px - ax) + (py - ay) * (py - ay);
        den = 1;
    } else if (t >= len2) {
        num = (px - bx) * (px - bx) + (py - by) * (py - by);
        den = 1;
    } else {
        const int64_t cross = (px - ax) * dy - (py - ay) * dx;
        num = cross * cross;
        den = len2;
    }
    return 4 * num <= w * w * den;
}

// Twice the distance of the centre of pixel (x, y) from the segment a-b.
double doubled_distance(int x, int y, int ax, int ay, int bx, int by)
{
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : ((x - ax) * dx + (y - ay) * dy) / len2;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return 2 * std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

}  // namespace

TEST(Canvas, FillRectClipsAndKeepsTheRest)
{
    // An inverted rectangle fills nothing on the software canvas; GDI fills
    // the pixels between its edges all the same, so it is drawn there only.
    const bool inverted_fills_nothing = test::backend() == test::Backend::software;

    TBitmap bitmap;
    test::white(bitmap, 10, 8);
    bitmap.Canvas().Brush.Color = clGreen;
    bitmap.Canvas().FillRect(TRect{-5, 6, 3, 100});
    bitmap.Canvas().FillRect(TRect{20, 0, 30, 8});  // wholly outside
    if (inverted_fills_nothing)
        bitmap.Canvas().FillRect(TRect{7, 2, 4, 5});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(test::pixel(bitmap, x, y), (x < 3 && y >= 6) ? clGreen : clWhite) << x << ", " << y;
}

TEST(Canvas, PixelFormatsStoreTheirOwnLayout)
{
    // 8-bit pixels index the 3-3-2 table; these colours lie on it exactly.
    const struct {
        TColor color;
        uint8_t index;
    } palette[] = {{clBlack, 0x00}, {clWhite, 0xFF}, {clRed, 0xE0}, {clLime, 0x1C},
                   {clBlue, 0x03},  {clYellow, 0xFC}, {clFuchsia, 0xE3}, {clAqua, 0x1F}};
    for (const auto& c : palette) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        TBitmap b8;
        b8.SetPixelFormat(pf8bit);
        b8.SetWidth(2);
        b8.SetHeight(1);
        b8.Canvas().Brush.Color = c.color;
        b8.Canvas().FillRect(TRect{0, 0, 1, 1});
        EXPECT_EQ(b8.ScanLine(0)[0], c.index);
        EXPECT_EQ(b8.ScanLine(0)[1], 0);
    }

    TBitmap b24, b32;
    for (TBitmap* b : {&b24, &b32}) {
        b->SetPixelFormat(b == &b24 ? pf24bit : pf32bit);
        b->SetWidth(3);
        b->SetHeight(2);
        b->Canvas().Brush.Color = 0x123456;  // red 0x56, green 0x34, blue 0x12
        b->Canvas().FillRect(TRect{1, 1, 2, 2});
    }
    const uint8_t* p24 = b24.ScanLine(1) + 3;
    EXPECT_EQ((std::vector<int>{p24[0], p24[1], p24[2]}), (std::vector<int>{0x12, 0x34, 0x56}));
    const uint8_t* p32 = b32.ScanLine(1) + 4;
    EXPECT_EQ((std::vector<int>{p32[0], p32[1], p32[2], p32[3]}), (std::vector<int>{0x12, 0x34, 0x56, 0}));
    EXPECT_EQ(b32.ScanLine(1)[0], 0) << "pixels outside the rectangle stay as they were";
}

// The platform defines a line by pixel centres: a pixel is drawn when its
// centre lies within width / 2 of the segment between the end pixels'
// centres. The software canvas draws exactly that. GDI draws a line exactly
// `width` pixels across, through pixel corners, and rounds the outline it
// fills; its edges lie up to a pixel and a half from the definition's.
// There everything a pixel or more inside the edge is drawn, nothing more
// than a pixel and a half outside it is, and a line of width 1 reaches its
// last pixel.
TEST(Canvas, LinesCoverTheSegmentToHalfTheWidthWithRoundEnds)
{
    // How far, in doubled pixels, GDI's edge may lie inside and outside the
    // definition's.
    struct Tolerance {
        bool exact;
        double inside, outside;
    };
    const Tolerance tolerance =
        test::backend() == test::Backend::software ? Tolerance{true, 0, 0} : Tolerance{false, 2.0, 3.0};

    std::mt19937 random(7);
    TBitmap bitmap;
    for (int trial = 0; trial < 300; ++trial) {
        test::white(bitmap, 40, 30);
        // End points up to 20 pixels beyond every edge, so lines are clipped.
        const int ax = static_cast<int>(random() % 80) - 20, ay = static_cast<int>(random() % 70) - 20;
        const int bx = trial % 10 == 0 ? ax : static_cast<int>(random() % 80) - 20;
        const int by = trial % 10 == 0 ? ay : static_cast<int>(random() % 70) - 20;
        const int w = 1 + static_cast<int>(random() % 12);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Pen.Color = clNavy;
        canvas.Pen.Width = w;
        canvas.MoveTo(ax, ay);
        canvas.LineTo(bx, by);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                if (tolerance.exact) {
                    const bool expected = on_line(x, y, ax, ay, bx, by, w);
                    ASSERT_EQ(test::pixel(bitmap, x, y), expected ? clNavy : clWhite)
                        << "pixel (" << x << ", " << y << ") of a line from (" << ax << ", " << ay << ") to (" << bx
                        << ", " << by << ") of width " << w << "; picture "
                        << test::save_picture(bitmap, "line-" + std::to_string(trial));
                    continue;
                }
                // In doubled pixels: the edge lies at w.
                const double d = doubled_distance(x, y, ax, ay, bx, by);
                const TColor p = test::pixel(bitmap, x, y);
                ASSERT_TRUE(p == clNavy || p == clWhite) << "only the pen's colour is drawn";
                const auto where = [&] {
                    return testing::Message() << "(" << x << ", " << y << ") of (" << ax << ", " << ay << ")-("
                                              << bx << ", " << by << ") width " << w;
                };
                if (d <= w - tolerance.inside || (x == bx && y == by)) {
                    ASSERT_EQ(p, clNavy) << "inside: " << where();
                } else if (d > w + tolerance.outside) {
                    ASSERT_EQ(p, clWhite) << "outside: " << where();
                }
            }
        EXPECT_EQ(canvas.PenPos(), (TPoint{bx, by}));
    }
}
