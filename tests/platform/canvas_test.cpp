// Fills and the pixel layouts of bitmaps, the same on every backend's
// canvas: the software canvas (x11, headless) and GDI (win32).
#include "platform/graphics.h"
#include "platform/platform.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace

TEST(Canvas, FillRectClipsAndKeepsTheRest)
{
    // An inverted rectangle fills nothing on the software canvas; GDI fills
    // the pixels between its edges all the same, so it is drawn there only.
    const bool inverted_fills_nothing = test::backend() == test::Backend::software;

    TBitmap bitmap;
    white(bitmap, 10, 8);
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
