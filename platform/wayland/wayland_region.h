// The outline as the compositor's regions take it: banded rectangles, and
// the steps that turn the region the compositor has into the new one. Pure
// computations, without the protocol, so they are tested directly.
#pragma once

#include "platform/platform.h"

#include <vector>

namespace platform::wayland {

// Merges rows of y-x-banded rectangles into bands: a band that lies right
// under the one before and has the same spans extends it. The result is
// y-x-banded again and covers the same pixels.
void merge_bands(const std::vector<RECT>& rects, std::vector<RECT>& bands);

// One step of an update: the rectangle taken out of the region, or added.
struct RegionStep {
    enum class Kind { subtract, add } kind;
    RECT rect;
};

// The steps that turn a region holding `from` into one holding `to` (both
// y-x-banded, as merge_bands gives them): the compositor pays for each
// step in proportion to the region's size, so only the rows that differ are
// touched, a strip of a few rows at a time: the strip's box of differences
// is taken out and the new spans that meet it are added back.
void region_update(const std::vector<RECT>& from, const std::vector<RECT>& to, std::vector<RegionStep>& steps);

}  // namespace platform::wayland
