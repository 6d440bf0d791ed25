// The outline's way into the compositor's regions: bands, the steps that
// change the region the compositor has into the new outline, and the
// outline of a picture finer than its surface in the surface's pixels.
#include "platform/wayland/wayland_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

using platform::RECT;
using platform::wayland::logical_outline;
using platform::wayland::merge_bands;
using platform::wayland::region_update;
using platform::wayland::RegionStep;

namespace {

using Pixels = std::set<std::pair<int, int>>;  // (y, x)

Pixels pixels_of(const std::vector<RECT>& rects)
{
    Pixels pixels;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.insert({y, x});
    return pixels;
}

// One-row runs of the set, in y-x order, as the region unit's scan gives
// them; merge_bands makes bands of them.
std::vector<RECT> bands_of(const Pixels& pixels)
{
    std::vector<RECT> runs;
    for (const auto& [y, x] : pixels) {
        if (!runs.empty() && runs.back().top == y && runs.back().right == x)
            ++runs.back().right;
        else
            runs.push_back(RECT{x, y, x + 1, y + 1});
    }
    std::vector<RECT> bands;
    merge_bands(runs, bands);
    return bands;
}

// A thick line from the centre of a 100 x 100 picture, as a hand is drawn.
Pixels hand(double angle_degrees, int length, int width)
{
    Pixels pixels;
    const double a = angle_degrees * 3.14159265358979 / 180;
    for (int step = 0; step <= length * 4; ++step) {
        const double cx = 50 + std::sin(a) * step / 4, cy = 50 - std::cos(a) * step / 4;
        for (int dy = -width / 2; dy <= width / 2; ++dy)
            for (int dx = -width / 2; dx <= width / 2; ++dx)
                pixels.insert({static_cast<int>(cy) + dy, static_cast<int>(cx) + dx});
    }
    return pixels;
}

Pixels applied(Pixels region, const std::vector<RegionStep>& steps)
{
    for (const RegionStep& step : steps) {
        const Pixels rect = pixels_of({step.rect});
        for (const auto& p : rect) {
            if (step.kind == RegionStep::Kind::add)
                region.insert(p);
            else
                region.erase(p);
        }
    }
    return region;
}

TEST(WaylandRegionTest, BandsCoverTheSamePixelsAndMergeIdenticalRows)
{
    // A vertical bar (identical rows: one band) above a slanting stroke
    // (every row differs) beside a second bar.
    Pixels pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 8; ++x)
            pixels.insert({y, x});
    for (int y = 10; y < 20; ++y) {
        pixels.insert({y, y});
        pixels.insert({y, 40});
    }
    const std::vector<RECT> bands = bands_of(pixels);
    EXPECT_EQ(pixels_of(bands), pixels);
    EXPECT_EQ(bands.size(), 1u + 2 * 10) << "the bar is one band, each slanting row its own";
    // Still y-x-banded: ordered, and never two bands overlapping in rows.
    for (size_t i = 1; i < bands.size(); ++i) {
        const bool same_band = bands[i].top == bands[i - 1].top;
        EXPECT_TRUE(same_band ? bands[i].left >= bands[i - 1].right && bands[i].bottom == bands[i - 1].bottom
                              : bands[i].top >= bands[i - 1].bottom);
    }
}

TEST(WaylandRegionTest, StepsTurnTheOldOutlineIntoTheNewOne)
{
    // A dial of fixed strokes and a second hand moving on; from and to an
    // empty outline too.
    Pixels dial;
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 100; x += 7)
            dial.insert({y, x});
    const struct {
        Pixels from, to;
        const char* reason;
    } cases[] = {
        {{}, dial, "the first outline: everything added"},
        {dial, {}, "to nothing: everything taken out"},
        {dial, dial, "the same outline: no step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<RegionStep> steps;
        region_update(bands_of(c.from), bands_of(c.to), steps);
        EXPECT_EQ(applied(c.from, steps), c.to);
        if (c.from == c.to) {
            EXPECT_TRUE(steps.empty());
        }
    }
    for (double angle = 0; angle < 360; angle += 7.2) {
        SCOPED_TRACE(angle);
        Pixels from = dial, to = dial;
        const Pixels old_hand = hand(angle, 45, 3), new_hand = hand(angle + 7.2, 45, 3);
        from.insert(old_hand.begin(), old_hand.end());
        to.insert(new_hand.begin(), new_hand.end());
        std::vector<RegionStep> steps;
        const std::vector<RECT> old_bands = bands_of(from), new_bands = bands_of(to);
        region_update(old_bands, new_bands, steps);
        ASSERT_EQ(applied(from, steps), to);
        // Cheaper than sending the whole outline again, which takes a step
        // for each of its rectangles.
        EXPECT_LT(steps.size(), new_bands.size());
    }
}

}  // namespace

// A picture at 1.25, 1.5, 1.75 or 2 times the surface's resolution gives
// clicks the surface's pixels: every one that any opaque picture pixel
// touches, and no other, as one-row runs in y-x order.
TEST(WaylandRegionTest, AFinerPicturesOutlineTakesEveryLogicalPixelItTouches)
{
    Pixels picture = hand(53, 45, 5);
    const Pixels more = hand(200, 48, 3);
    picture.insert(more.begin(), more.end());
    picture.insert({0, 0});    // a lone pixel in a corner
    picture.insert({99, 99});  // and one in the other
    const std::vector<RECT> device = bands_of(picture);
    for (int scale120 : {120, 150, 180, 210, 240}) {
        SCOPED_TRACE(scale120);
        // The surface of a 100-pixel picture at the scale.
        const int size = (100 * 120 + scale120 / 2) / scale120;
        Pixels expected;
        for (const auto& [y, x] : picture) {
            // Picture pixel x covers [x / s, (x + 1) / s) of the surface.
            const int x0 = x * 120 / scale120, x1 = ((x + 1) * 120 + scale120 - 1) / scale120;
            const int y0 = y * 120 / scale120, y1 = ((y + 1) * 120 + scale120 - 1) / scale120;
            for (int ly = y0; ly < std::min(y1, size); ++ly)
                for (int lx = x0; lx < std::min(x1, size); ++lx)
                    expected.insert({ly, lx});
        }
        std::vector<uint8_t> mask;
        std::vector<RECT> rows;
        logical_outline(device, scale120, size, size, mask, rows);
        EXPECT_EQ(pixels_of(rows), expected);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].bottom - rows[i].top, 1) << "one row high";
            if (i > 0) {
                EXPECT_TRUE(rows[i - 1].top < rows[i].top || rows[i - 1].right < rows[i].left)
                    << "y-x ordered, runs apart";
            }
        }
        if (scale120 == 120) {
            EXPECT_EQ(pixels_of(rows), picture) << "at scale 1 the outline is the picture's";
        }
    }
}
