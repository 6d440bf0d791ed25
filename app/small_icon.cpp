#include "app/small_icon.h"

#include "classlib/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace platform;

namespace {

// pi to the precision of the extended (64-bit mantissa) type.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Each pixel is sampled on a grid of kSamples x kSamples points; a stroke's
// edge passing through a pixel leaves it the share of the points inside.
// No point lies on a pixel's border, so a stroke whose edges are whole
// pixels covers each pixel wholly or not at all.
constexpr int kSamples = 16;

// The face's own colours, as its classic theme draws them: navy hands,
// green hour marks, on a white dial, which an icon need not cut away.
constexpr TColor kDialColour = clWhite;
constexpr TColor kRingColour = clNavy;
constexpr TColor kMarkColour = clGreen;
constexpr TColor kHandColour = clNavy;

// One part of the design, centred on the icon's centre: a disc, or a bar
// along a direction from the centre, square-ended (a mark) or round-ended (a
// hand). Lengths are in pixels.
struct Part {
    enum class Shape { disc, bar, rounded_bar };
    Shape shape;
    TColor colour;
    double radius;  // the disc's radius, or half the bar's width
    // The bar's direction as a unit vector on the screen (y down), and its
    // ends' distances from the centre along it.
    double along_x = 0, along_y = 0;
    double from = 0, to = 0;

    // How far the point (dx, dy) from the centre lies outside the part's
    // edge, in pixels; negative inside.
    double distance(double dx, double dy) const
    {
        if (shape == Shape::disc)
            return std::sqrt(dx * dx + dy * dy) - radius;
        const double along = dx * along_x + dy * along_y;
        const double across = std::fabs(dy * along_x - dx * along_y);
        const double middle = (from + to) / 2;
        const double beyond = std::fabs(along - middle) - (to - middle);
        const double past_end = std::max(beyond, 0.0);
        if (shape == Shape::rounded_bar)
            return std::sqrt(past_end * past_end + across * across) - radius;
        const double aside = across - radius;
        const double past_side = std::max(aside, 0.0);
        return std::sqrt(past_end * past_end + past_side * past_side) + std::min(std::max(beyond, aside), 0.0);
    }
};

Part disc(double radius, TColor colour)
{
    return Part{Part::Shape::disc, colour, radius};
}

// A bar `width` pixels wide from `from` to `to` pixels from the centre,
// towards `angle` degrees clockwise from twelve o'clock.
Part bar(Part::Shape shape, int angle, double from, double to, double width, TColor colour)
{
    const long double theta = static_cast<long double>(angle) * kPi / 180.0L;
    Part part{shape, colour, width / 2};
    part.along_x = static_cast<double>(std::sin(theta));
    part.along_y = static_cast<double>(-std::cos(theta));
    part.from = from;
    part.to = to;
    return part;
}

// The whole number of pixels nearest to `wanted`, at least one, that is odd
// where the icon's side is odd and even where it is even: a bar of that
// width centred on the icon's centre has both its edges on whole pixels.
int width_on_pixels(int size, double wanted)
{
    int width = static_cast<int>(std::lround(wanted));
    if ((width - size) % 2 != 0)
        width += width < wanted ? 1 : -1;
    return width < 1 ? width + 2 : width;
}

// The design's parts at one size, bottom first.
std::vector<Part> parts_at(int size)
{
    const double side = size;
    // At its top, bottom, left and right the ring's outer edge is a whole
    // number of pixels from the border, and so is its inner edge.
    const int margin = size / 24;
    const double outer = side / 2 - margin;
    const int ring = std::max(2, static_cast<int>(std::lround(side / 16)));
    const double dial = outer - ring;
    std::vector<Part> parts{disc(outer, kRingColour), disc(dial, kDialColour)};

    // From 24 pixels on the quarter marks are bars along the row and the
    // column through the centre, their ends and sides on whole pixels, a
    // pixel clear of the ring so that the dial shows all the way round;
    // from 32 on the other eight marks are shorter, rounded bars between
    // them. Below 24 the ring alone frames the hands, which would crowd
    // marks a pixel or two long.
    if (size >= 24) {
        const int gap = 1;
        const int length = static_cast<int>(std::lround(side / 12));
        const int width = width_on_pixels(size, side / 18);
        for (int hour = 0; hour < 12; hour += 3)
            parts.push_back(bar(Part::Shape::bar, hour * 30, dial - gap - length, dial - gap, width, kMarkColour));
        if (size >= 32) {
            const double small_width = std::max(1.5, side / 24);
            for (int hour = 1; hour < 12; ++hour)
                if (hour % 3 != 0)
                    parts.push_back(bar(Part::Shape::rounded_bar, hour * 30,
                                        dial - gap - length * 0.7 + small_width / 2, dial - gap - small_width / 2,
                                        small_width, kMarkColour));
        }
    }

    // The hour hand reaches a little under half way to the ring, the minute
    // hand to a pixel short of it, so that the dial shows all the way round
    // between the ring and the hands; a hub rounds off where they meet.
    const double hour_width = std::max(2.5, side / 8);
    const double minute_width = std::max(2.0, side / 11);
    parts.push_back(bar(Part::Shape::rounded_bar, kSmallIconHourAngle, 0, dial * 0.45, hour_width, kHandColour));
    parts.push_back(bar(Part::Shape::rounded_bar, kSmallIconMinuteAngle, 0, dial - 1 - minute_width / 2,
                        minute_width, kHandColour));
    parts.push_back(disc(hour_width * 0.65, kHandColour));
    return parts;
}

std::uint8_t to_byte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

IconPixels DrawSmallIcon(int size)
{
    const std::vector<Part> parts = parts_at(size);
    const double centre = size / 2.0;
    // A part whose edge lies further than this from a pixel's centre either
    // covers the whole pixel or none of it: half the pixel's diagonal, and a
    // margin.
    constexpr double kClearOfEdges = 0.75;

    IconPixels icon;
    icon.width = size;
    icon.height = size;
    icon.rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    // The parts that can show in a pixel, topmost first: those whose edge
    // passes near it, down to the first that covers it wholly.
    std::vector<const Part*> showing;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            showing.clear();
            bool covered_wholly = false;
            for (auto part = parts.rbegin(); part != parts.rend() && !covered_wholly; ++part) {
                const double distance = part->distance(x + 0.5 - centre, y + 0.5 - centre);
                if (distance > kClearOfEdges)
                    continue;
                showing.push_back(&*part);
                covered_wholly = distance < -kClearOfEdges;
            }
            // Each point takes the colour of the topmost part over it; the
            // pixel's colour is their average, its alpha their share. A
            // pixel no part reaches is all zero.
            const bool one_colour = showing.empty() || (showing.size() == 1 && covered_wholly);
            const int samples = one_colour ? 1 : kSamples;
            double red = 0, green = 0, blue = 0;
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double dx = x + (sx + 0.5) / samples - centre;
                    const double dy = y + (sy + 0.5) / samples - centre;
                    const auto top = std::find_if(showing.begin(), showing.end(),
                                                  [&](const Part* part) { return part->distance(dx, dy) <= 0; });
                    if (top == showing.end())
                        continue;
                    red += (*top)->colour & 0xFF;
                    green += ((*top)->colour >> 8) & 0xFF;
                    blue += ((*top)->colour >> 16) & 0xFF;
                    ++covered;
                }
            if (covered == 0) {
                icon.rgba.insert(icon.rgba.end(), {0, 0, 0, 0});
                continue;
            }
            icon.rgba.push_back(to_byte(red / covered));
            icon.rgba.push_back(to_byte(green / covered));
            icon.rgba.push_back(to_byte(blue / covered));
            icon.rgba.push_back(to_byte(255.0 * covered / (samples * samples)));
        }
    return icon;
}
