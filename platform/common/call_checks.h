// The argument checks every backend makes before it asks the system, so
// that each backend refuses the same calls in the same way.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace platform {

// The bytes of a width x height bitmap of the format, rows padded as
// bitmap_stride says; -1 for a negative side, or for a row or a picture
// larger than a 32-bit size can hold.
constexpr int64_t bitmap_bytes(int width, int height, PixelFormat format)
{
    if (width < 0 || height < 0)
        return -1;
    const int64_t stride = bitmap_stride(width, format);
    const int64_t bytes = stride * height;
    if (stride > INT32_MAX || bytes > INT32_MAX)
        return -1;
    return bytes;
}

// Whether CombineRgn's arguments name a combination the platform offers:
// a destination and a first source always, a second source for RGN_OR,
// and no mode but RGN_OR and RGN_COPY.
constexpr bool is_valid_combination(HRGN dst, HRGN a, HRGN b, int mode)
{
    return dst && a && (mode != RGN_OR || b) && (mode == RGN_OR || mode == RGN_COPY);
}

}  // namespace platform
