// Bitmaps and text of the win32 backend, drawn by GDI into DIB sections;
// fills, pixel layouts and lines are in tests/classlib/canvas_test.cpp,
// which every backend runs.
#include "classlib/graphics.h"
#include "platform/platform.h"
#include "win32/win32_test_controls.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

using namespace platform;

TEST(Win32Bitmap, RowsAreTopDownAndStartAtFourByteBoundaries)
{
    const struct {
        PixelFormat format;
        int width;
        int stride;
    } cases[] = {
        {pf24bit, 1, 4}, {pf24bit, 2, 8}, {pf24bit, 3, 12}, {pf24bit, 5, 16}, {pf24bit, 600, 1800},
        {pf32bit, 3, 12}, {pf8bit, 1, 4},  {pf8bit, 5, 8},   {pf8bit, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels of " << bytes_per_pixel(c.format) << " bytes");
        HBITMAP bitmap = CreateBitmap(c.width, 3, c.format);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(BitmapStride(bitmap), c.stride);
        EXPECT_EQ(BitmapRow(bitmap, 2) - BitmapRow(bitmap, 0), 2 * c.stride);
        int nonzero = 0;
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < c.stride; ++i)
                nonzero += BitmapRow(bitmap, y)[i] != 0;
        EXPECT_EQ(nonzero, 0) << "a new bitmap is all zero bytes";
        // Row 0 is the top row: filling the top row changes the first bytes.
        FillRect(bitmap, RECT{0, 0, c.width, 1}, clWhite);
        EXPECT_EQ(BitmapRow(bitmap, 0)[0], 0xFF);
        EXPECT_EQ(BitmapRow(bitmap, 2)[0], 0);
        DeleteBitmap(bitmap);
    }
    HBITMAP empty = CreateBitmap(0, 0, pf24bit);
    EXPECT_NE(empty, nullptr) << "a 0 x 0 bitmap is valid";
    FillRect(empty, RECT{0, 0, 10, 10}, clRed);
    DrawLine(empty, 0, 0, 10, 10, clRed, 3);
    DeleteBitmap(empty);
    EXPECT_EQ(CreateBitmap(-1, 4, pf24bit), nullptr);
}

TEST(Win32Text, FillsTheCellAndDrawsInTwoColoursOnly)
{
    const std::string text = "2026/12/15 Tuesday";
    const struct {
        const char* why;
        FontSpec font;
    } cases[] = {
        {"the default face, bold, as the clock draws its date", FontSpec{"", 20, true}},
        {"the default face, regular, small", FontSpec{"", 8, false}},
        {"a face named", FontSpec{"Courier New", 12, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TextExtent extent = MeasureText(text, c.font);
        ASSERT_GT(extent.cx, 10);
        ASSERT_GT(extent.cy, c.font.size_points);  // 96 dots per inch: more pixels than points
        TBitmap bitmap;
        test::white(bitmap, extent.cx + 20, extent.cy + 20);
        DrawText(bitmap.Handle(), 10, 10, text, c.font, clFuchsia, clYellow);
        // A glyph may overhang its cell by a pixel or two (the last letter
        // of a bold face, say): there only the text's own colour may show.
        constexpr int overhang = 2;
        int ink = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const bool in_cell = x >= 10 && x < 10 + extent.cx && y >= 10 && y < 10 + extent.cy;
                const bool near_cell = x >= 10 - overhang && x < 10 + extent.cx + overhang && y >= 10 &&
                                       y < 10 + extent.cy;
                const TColor p = test::pixel(bitmap, x, y);
                if (in_cell)
                    ASSERT_TRUE(p == clFuchsia || p == clYellow) << "no blended pixel: " << x << ", " << y;
                else if (near_cell)
                    ASSERT_TRUE(p == clWhite || p == clFuchsia) << "only ink beside the cell: " << x << ", " << y;
                else
                    ASSERT_EQ(p, clWhite) << "outside the cell: " << x << ", " << y;
                ink += p == clFuchsia;
            }
        EXPECT_GT(ink, static_cast<int>(text.size()) * 4);
    }
}

TEST(Win32Text, SizeAndWeightChangeTheText)
{
    const std::string text = "Dienstag 0123";
    const TextExtent small = MeasureText(text, FontSpec{"", 10, false});
    const TextExtent large = MeasureText(text, FontSpec{"", 20, false});
    const TextExtent bold = MeasureText(text, FontSpec{"", 20, true});
    EXPECT_GT(large.cx, small.cx * 3 / 2);
    EXPECT_GT(large.cy, small.cy * 3 / 2);
    EXPECT_GT(bold.cx, large.cx);
    EXPECT_EQ(MeasureText("", FontSpec{"", 20, false}).cx, 0);
    EXPECT_EQ(MeasureText("", FontSpec{"", 20, false}).cy, large.cy) << "an empty text still has a line's height";
}

TEST(Win32Text, Utf8BecomesTheCharactersItEncodes)
{
    // "Ä" from its two UTF-8 bytes is one letter as wide as "A", not two
    // characters made of the bytes.
    const FontSpec font{"", 20, false};
    EXPECT_EQ(MeasureText("\xC3\x84", font).cx, MeasureText("A", font).cx);
    EXPECT_EQ(MeasureText("\xC3\x84\xC3\x84", font).cx, MeasureText("AA", font).cx);
    // A lone continuation byte is one replacement character, not nothing.
    EXPECT_GT(MeasureText("\x84", font).cx, 0);
}

// A tick draws with the same pens and font; none is made anew once they
// are cached, and none is left behind.
TEST(Win32Drawing, RepeatedDrawingMakesNoNewGdiObjects)
{
    TBitmap bitmap;
    test::white(bitmap, 100, 100);
    auto draw = [&] {
        TCanvas& canvas = bitmap.Canvas();
        for (int width : {3, 7, 10, 12}) {
            canvas.Pen.Color = width == 3 ? clAqua : clNavy;
            canvas.Pen.Width = width;
            canvas.MoveTo(10, 10);
            canvas.LineTo(90, 10 + width * 5);
        }
        canvas.Font.Size = 20;
        canvas.Font.Style = fsBold;
        canvas.TextOut(0, 50, "2026/12/15");
    };
    draw();
    const int cached = win32::cached_gdi_objects();
    const std::optional<int> system = win32::system_gdi_objects();
    for (int i = 0; i < 100; ++i)
        draw();
    EXPECT_EQ(win32::cached_gdi_objects(), cached);
    if (system) {
        EXPECT_EQ(win32::system_gdi_objects(), system) << "the system's count of the process's GDI objects";
    }
}
