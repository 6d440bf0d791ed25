/*
 * Measures how strongly each colour area of a picture contrasts with what it touches, and turns
 * the result into a message when it is too faint. Colours are converted to luminance and then to a
 * ratio; part_contrasts applies that ratio around each pixel of a part, and contrast_fault judges
 * the medians it returns. The remaining functions supply the cases to try, name them, and
 * recognise a theme by its colours. Nothing is kept between calls.
 */
#include "support/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace test {

namespace {

double linear(uint32_t channel)
{
    // Undoes the sRGB curve, giving 0 to 1. Channel 10 (0.0392) still falls on the straight piece
    // near black, and 11 (0.0431) is the first on the power curve.
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t rgb)
{
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

}  // namespace

double wcag_contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white is 1.05 / 0.05 = 21, and the added 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<PartContrast> part_contrasts(const std::vector<uint32_t>& rgb, int width, int height, uint32_t ground)
{
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : rgb)
        if (pixel != ground)
            ++counts[pixel];
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height ? ground : rgb[static_cast<size_t>(y) * width + x];
    };
    // Holds an entry for each colour big enough to be a part, empty at first. Smaller colours get
    // no entry but still count as neighbours below.
    std::map<uint32_t, std::vector<double>> edges;
    for (const auto& [colour, count] : counts)
        if (count >= kMinPartPixels)
            edges[colour];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = at(x, y);
            const auto part = edges.find(colour);
            if (part == edges.end())
                continue;
            double largest = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint32_t neighbour = at(x + dx, y + dy);
                    if (neighbour != colour)
                        largest = std::max(largest, wcag_contrast(colour, neighbour));
                }
            // A differing neighbour gives a ratio of at least 1, so zero means the pixel lies
            // inside its part and is no edge pixel.
            if (largest > 0)
                part->second.push_back(largest);
        }
    std::vector<PartContrast> parts;
    for (auto& [colour, contrasts] : edges) {
        PartContrast part;
        part.colour = colour;
        part.pixels = counts[colour];
        part.edge_pixels = static_cast<int>(contrasts.size());
        if (!contrasts.empty()) {
            // The lower median: of an even count, the smaller middle one.
            const auto middle = contrasts.begin() + (contrasts.size() - 1) / 2;
            // Puts the right value at `middle` without a full sort: index 1 of four values, index
            // 2 of five.
            std::nth_element(contrasts.begin(), middle, contrasts.end());
            part.median = *middle;
        }
        parts.push_back(part);
    }
    return parts;
}

std::vector<ReadableCase> readable_cases()
{
    std::vector<ReadableCase> cases = {
        {{"--theme", "light"}, 0xF0F0F0},
        {{"--theme", "light"}, 0xFFFFFF},
        {{"--theme", "dark"}, 0x202830},
        {{"--theme", "dark"}, 0x000000},
    };
    for (const char* theme : {"classic", "light", "dark"})
        for (uint32_t ground : {0xF0F0F0u, 0x202830u, 0x3C6EB4u, 0x808080u})
            cases.push_back({{"--theme", theme, "--outline"}, ground});
    return cases;
}

std::string describe(const ReadableCase& c)
{
    std::string text;
    // The dark theme with an outline on 0x202830 becomes "theme-dark-outline-on-202830". An
    // argument of nothing but dashes would make substr throw.
    for (const std::string& argument : c.arguments)
        text += argument.substr(argument.find_first_not_of('-')) + "-";
    char ground[16];
    std::snprintf(ground, sizeof ground, "on-%06X", static_cast<unsigned>(c.ground));
    return text + ground;
}

std::string theme_shown(const std::vector<uint32_t>& rgb)
{
    const struct {
        const char* name;
        uint32_t hands;
    } themes[] = {{"classic", 0x000080}, {"light", 0x101A4A}, {"dark", 0xF5F5F5}};
    // The hour and minute hands cover thousands of pixels.
    for (const auto& theme : themes)
        if (std::count(rgb.begin(), rgb.end(), theme.hands) > 500)
            return theme.name;
    return "";
}

std::string contrast_fault(const std::vector<PartContrast>& parts, double minimum)
{
    // An empty list would pass the loop below without a fault, so it is reported here.
    if (parts.empty())
        return "no part of the face is to be seen";
    std::string fault;
    for (const PartContrast& part : parts)
        if (part.median < minimum) {
            char line[160];
            std::snprintf(line, sizeof line, "#%06X (%d pixels, %d at its edges) has a median contrast of %.2f:1\n",
                          static_cast<unsigned>(part.colour), part.pixels, part.edge_pixels, part.median);
            fault += line;
        }
    return fault;
}

}  // namespace test
