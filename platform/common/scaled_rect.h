// The rectangle a window is suggested when the display's scale changes.
#pragma once

#include "platform/platform.h"

#include <cmath>

namespace platform {

// `r` with its width and height times `factor`, rounded, about the same
// centre (to within half a pixel).
inline RECT scaled_about_centre(const RECT& r, double factor)
{
    const long long width = std::llround((static_cast<long long>(r.right) - r.left) * factor);
    const long long height = std::llround((static_cast<long long>(r.bottom) - r.top) * factor);
    const long long left = (static_cast<long long>(r.left) + r.right - width) / 2;
    const long long top = (static_cast<long long>(r.top) + r.bottom - height) / 2;
    return RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
                static_cast<int32_t>(top + height)};
}

}  // namespace platform
