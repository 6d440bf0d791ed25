// How well each part of a picture of the face stands out from what it
// touches, measured as a person reading it would need: the WCAG contrast
// ratio between neighbouring colours.
//
// The picture is what the screen shows over a ground of one colour. Every
// pixel not of the ground's colour belongs to the face; a part is every
// pixel of one colour, when it covers at least kMinPartPixels of them.
// A part's edge pixels are those with a neighbour (of the eight around it;
// outside the picture is ground) of another colour. For each edge pixel
// the largest contrast to such a neighbour counts, and the part's figure
// is the median of those over its edge pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

constexpr int kMinPartPixels = 30;

// The WCAG contrast ratio of two 0xRRGGBB colours, 1 to 21.
double wcag_contrast(uint32_t a, uint32_t b);

struct PartContrast {
    uint32_t colour = 0;  // 0xRRGGBB
    int pixels = 0;
    int edge_pixels = 0;
    double median = 0;  // the median of the edge pixels' largest contrasts
};

// The parts of a width x height picture of 0xRRGGBB pixels, row by row,
// over `ground`, in order of colour.
std::vector<PartContrast> part_contrasts(const std::vector<uint32_t>& rgb, int width, int height, uint32_t ground);

// The grounds and looks the face must read on, at 3:1 or better: the light
// theme on light grounds, the dark theme on dark ones, and with --outline
// every theme on light, dark, mid blue and mid grey grounds.
struct ReadableCase {
    std::vector<std::string> arguments;  // the clock's options
    uint32_t ground;                     // 0xRRGGBB
};
std::vector<ReadableCase> readable_cases();
// A case's options and ground in words, for a trace or a file name.
std::string describe(const ReadableCase& c);
constexpr double kMinContrast = 3.0;

// Which theme a picture of the face is drawn in, told by its hands' colour:
// "classic", "light" or "dark", or empty when none shows.
std::string theme_shown(const std::vector<uint32_t>& rgb);

// Empty when there is at least one part and every part's median is at
// least `minimum`; else a line naming each part that falls short, and its
// figure.
std::string contrast_fault(const std::vector<PartContrast>& parts, double minimum);

}  // namespace test
