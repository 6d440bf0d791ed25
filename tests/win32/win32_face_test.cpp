// The clock's face where GDI's lines end differently from the software
// canvas's. The software canvas draws a pixel whose centre lies exactly
// width / 2 from a stroke; GDI draws a stroke exactly `width` pixels across,
// and puts the odd pixel of an even width above or left of the centre line.
// The face's other checks (tests/app/Main1_test.cpp) hold on both.
#include "app/Main1.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Win32Face, HandsAtThreeOClock)
{
    const FormPtr<TForm1> form = NewForm<TForm1>();
    {
        FixedClock clock(test::at(2026, 12, 15, 3, 0, 0, 0));
        form->DrawFace();
    }
    const TBitmap& face = *form->BackBuffer();
    const struct {
        const char* what;
        int x, y;
        bool navy;
    } cases[] = {
        // The hour hand, 12 wide, ends at (480, 300); its round end covers
        // five more pixels, where the software canvas covers six.
        {"hour hand's end", 480, 300, true},
        {"its round cap", 485, 300, true},
        {"beyond the cap", 486, 300, false},
        // The minute hand, 6 wide, runs up x = 300: three pixels left of
        // the centre line, two right of it.
        {"minute hand's left edge", 297, 35, true},
        {"minute hand's right edge", 302, 35, true},
        {"left of the minute hand", 296, 35, false},
        {"right of the minute hand", 303, 35, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::pixel(face, c.x, c.y) == clNavy, c.navy) << c.what << " (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(test::pixel(face, 300, 15), clBlue) << "second hand's end";
    EXPECT_EQ(test::pixel(face, 300, 13), clWhite);
}
