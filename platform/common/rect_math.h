// Rectangles as sets of pixels: left and top inside, right and bottom
// outside, so a rectangle whose right is not past its left (or whose bottom
// is not past its top) holds no pixel at all.
#pragma once

#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

// Every pixel a window or picture can have, whatever its size.
constexpr RECT kEverywhere{0, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

inline bool is_empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT united(const RECT& a, const RECT& b)
{
    if (is_empty(a))
        return b;
    if (is_empty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The pixels both hold; {0, 0, 0, 0} when they share none.
inline RECT intersected(const RECT& a, const RECT& b)
{
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return is_empty(r) ? RECT{0, 0, 0, 0} : r;
}

inline bool contains(const RECT& outer, const RECT& inner)
{
    return is_empty(inner) || (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                               inner.bottom <= outer.bottom);
}

}  // namespace platform
