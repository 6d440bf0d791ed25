// Regions of the software backends at the edges of the int range, which
// GDI itself does not reach (its coordinates stop at 27 bits), so these run
// on the software backends only.
#include "platform/handles.h"
#include "platform/platform.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace platform;

// Rectangles wider or taller than INT_MAX used to be measured as right - left
// in int, a signed overflow (the sanitizer build stops on it); the width and
// height go to the region without being subtracted now.
TEST(SoftwareRegion, RectanglesWiderThanIntMaxKeepTheirEdges)
{
    const RECT cases[] = {
        {INT_MIN, 0, INT_MAX, 1},               // as wide as it gets
        {0, INT_MIN, 1, INT_MAX},               // as tall as it gets
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},   // both
        {-2, -1, INT_MAX, 0x40000000},          // just past INT_MAX wide
    };
    for (const RECT& r : cases) {
        SCOPED_TRACE(::testing::Message() << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom);
        UniqueRgn rgn(CreateRectRgn(r.left, r.top, r.right, r.bottom));
        ASSERT_TRUE(rgn);
        EXPECT_EQ(test::region_rects(rgn.get()), (std::vector<RECT>{r}));
        UniqueRgn swapped(CreateRectRgn(r.right, r.bottom, r.left, r.top));
        ASSERT_TRUE(swapped);
        EXPECT_EQ(test::region_rects(swapped.get()), (std::vector<RECT>{r})) << "corners in either order";
    }
}
