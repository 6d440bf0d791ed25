// What the fuzz targets check a region against, computed without the region
// calls: the area of a union of rectangles, by bands, and a region's
// rectangles read back.
#pragma once

#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

// Areas of int32 rectangles reach 2^64, and their sums go past it.
using Area = __int128;

inline bool is_empty(const platform::RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

inline Area area(const platform::RECT& r)
{
    return is_empty(r) ? 0 : Area(int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top);
}

// The area of the union of the rectangles, empty ones adding nothing: the
// plane is cut into bands at every top and bottom edge, and in each band
// the spans of the rectangles crossing it are merged.
inline Area union_area(const std::vector<platform::RECT>& rects)
{
    std::vector<int64_t> edges;
    for (const platform::RECT& r : rects)
        if (!is_empty(r)) {
            edges.push_back(r.top);
            edges.push_back(r.bottom);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Area total = 0;
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        spans.clear();
        for (const platform::RECT& r : rects)
            if (!is_empty(r) && r.top <= edges[i] && r.bottom >= edges[i + 1])
                spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        int64_t covered = 0, reach = INT64_MIN;
        for (const auto& [left, right] : spans) {
            const int64_t from = std::max(left, reach);
            if (right > from)
                covered += right - from;
            reach = std::max(reach, right);
        }
        total += Area(covered) * (edges[i + 1] - edges[i]);
    }
    return total;
}

// The overlap of two rectangles' areas.
inline Area overlap(const platform::RECT& a, const platform::RECT& b)
{
    return area(platform::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                               std::min(a.bottom, b.bottom)});
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// The region's rectangles, checked to be y-x-banded: bands one below the
// other, spans within a band left to right and apart, none empty. Such
// rectangles never overlap, so their areas add up.
inline std::vector<platform::RECT> banded_rects(platform::HRGN region)
{
    const uint32_t size = platform::GetRegionData(region, 0, nullptr);
    if (size < sizeof(platform::RGNDATAHEADER))
        fail("GetRegionData gives a size");
    std::vector<uint8_t> bytes(size);
    auto* data = reinterpret_cast<platform::RGNDATA*>(bytes.data());
    if (platform::GetRegionData(region, size, data) != size)
        fail("GetRegionData fills the block");
    std::vector<platform::RECT> rects(data->rdh.nCount);
    if (!rects.empty())
        std::copy_n(reinterpret_cast<const platform::RECT*>(bytes.data() + sizeof(platform::RGNDATAHEADER)),
                    rects.size(), rects.data());
    for (size_t i = 0; i < rects.size(); ++i) {
        if (is_empty(rects[i]))
            fail("no empty rectangle in a region");
        if (i == 0)
            continue;
        const platform::RECT& a = rects[i - 1];
        const platform::RECT& b = rects[i];
        const bool same_band = a.top == b.top && a.bottom == b.bottom;
        if (same_band ? b.left <= a.right : b.top < a.bottom)
            fail("rectangles are y-x-banded");
    }
    return rects;
}

}  // namespace fuzz
