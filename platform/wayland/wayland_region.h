// The outline as the compositor's regions take it: banded rectangles, and
// the steps that turn the region the compositor has into the new one. Pure
// computations, without the protocol, so they are tested directly.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

namespace platform::wayland {

// Merges rows of y-x-banded rectangles into bands: a band that lies right
// under the one before and has the same spans extends it. The result is
// y-x-banded again and covers the same pixels.
void merge_bands(const std::vector<RECT>& rects, std::vector<RECT>& bands);

// The scales of a surface, in 120ths as the compositor gives a fractional
// one: 120 is 1, 180 is 1.5.
constexpr int kScaleUnit = 120;

// The outline of a picture drawn at scale120 / 120 device pixels per
// logical pixel, in the surface's logical pixels, where input and opaque
// regions are given: every logical pixel that any opaque device pixel
// touches. `device` is y-x-banded; `rows` gets one-pixel-high rectangles,
// y-x-banded, within width x height; `mask` is scratch storage kept from
// call to call.
void logical_outline(const std::vector<RECT>& device, int scale120, int width, int height, std::vector<uint8_t>& mask,
                     std::vector<RECT>& rows);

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
