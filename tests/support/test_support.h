// Helpers the tests share: locales, pixels, regions, pictures saved on failure.
#pragma once

#include "classlib/graphics.h"
#include "platform/platform.h"

#include <ostream>
#include <string>
#include <vector>

namespace platform {
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const TPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace platform

namespace test {

// The kinds of backend the tests run on, where what they see differs.
enum class Backend {
    software,  // the software canvas of the x11 and headless backends
    gdi,       // the win32 backend
};
// The kind of backend this test program runs on.
Backend backend();

// Switches the whole C locale to `name` (built for the tests) while it
// lives, and back to "C" after.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Makes the bitmap a 24-bit white picture of width x height.
platform::TBitmap& white(platform::TBitmap& bitmap, int width, int height);

// The colour value of pixel (x, y) of a 24-bit bitmap.
platform::TColor pixel(const platform::TBitmap& bitmap, int x, int y);

// A width x height mask, row by row.
using Mask = std::vector<bool>;
// The pixels of the bitmap whose colour differs from `colour`.
Mask opaque_pixels(const platform::TBitmap& bitmap, platform::TColor colour);
// The pixels of a width x height picture that the rectangles cover; pixels
// of theirs outside the picture make `outside` true.
Mask rect_pixels(const std::vector<platform::RECT>& rects, int width, int height, bool* outside = nullptr);
// The same for the rectangles of a region.
Mask region_pixels(platform::HRGN region, int width, int height, bool* outside = nullptr);
// The region's rectangles as GetRegionData gives them.
std::vector<platform::RECT> region_rects(platform::HRGN region);

// Writes the bitmap as a PPM picture into the tests' output folder; returns
// its path, for a failure message.
std::string save_picture(const platform::TBitmap& bitmap, const std::string& name);

// A fixed local time for Now() and Date().
platform::LocalTime at(int year, int month, int day, int hour, int minute, int second, int ms);

}  // namespace test
