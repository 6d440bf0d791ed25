// Lines on the software canvas, and its rows; fills and pixel layouts are
// in canvas_test.cpp, which every backend runs.
#include "platform/graphics.h"
#include "platform/platform.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

TBitmap& white(TBitmap& bitmap, int width, int height)
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    bitmap.Canvas().Brush.Color = clWhite;
    bitmap.Canvas().FillRect(TRect{0, 0, width, height});
    return bitmap;
}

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

}  // namespace

TEST(SoftwareLine, MatchesTheDefinitionEverywhereIncludingClippedEnds)
{
    std::mt19937 random(7);
    TBitmap bitmap;
    for (int trial = 0; trial < 300; ++trial) {
        white(bitmap, 40, 30);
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
                const bool expected = on_line(x, y, ax, ay, bx, by, w);
                ASSERT_EQ(test::pixel(bitmap, x, y), expected ? clNavy : clWhite)
                    << "pixel (" << x << ", " << y << ") of a line from (" << ax << ", " << ay << ") to (" << bx
                    << ", " << by << ") of width " << w << "; picture "
                    << test::save_picture(bitmap, "line-" + std::to_string(trial));
            }
        EXPECT_EQ(canvas.PenPos(), (TPoint{bx, by}));
    }
}

TEST(SoftwareLine, FarAwayLinesDrawOnlyWhatCrossesTheBitmap)
{
    TBitmap bitmap;
    white(bitmap, 20, 20);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 3;
    // Entirely outside, then a horizontal line through row 10 from far away.
    canvas.MoveTo(-2000000, -5);
    canvas.LineTo(2000000, -5);
    canvas.MoveTo(-2000000, 10);
    canvas.LineTo(2000000, 10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(test::pixel(bitmap, x, y), (y >= 9 && y <= 11) ? clRed : clWhite) << x << ", " << y;
}

TEST(SoftwareCanvas, ScanLineOutOfRangeIsRefused)
{
    TBitmap bitmap;
    white(bitmap, 4, 4);
    EXPECT_THROW(bitmap.ScanLine(4), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), 12) << "rows start at 4-byte boundaries";
}
