// Lines from far away and rows on the software canvas; fills, pixel
// layouts and lines against their definition are in canvas_test.cpp, which
// every backend runs.
#include "classlib/graphics.h"
#include "platform/platform.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(SoftwareLine, FarAwayLinesDrawOnlyWhatCrossesTheBitmap)
{
    TBitmap bitmap;
    test::white(bitmap, 20, 20);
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
    test::white(bitmap, 4, 4);
    EXPECT_THROW(bitmap.ScanLine(4), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), 12) << "rows start at 4-byte boundaries";
}
