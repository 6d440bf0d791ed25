/*
 * Turns pictures of the clock into measurements and verdicts that tests can check. A picture comes
 * from the X root window or from PPM text, and both paths end in the same row-by-row 0xRRGGBB
 * form, so the checks need not know its source. A source that fails gives a 0 x 0 capture instead
 * of an error. The checks compare colours exactly and assume the dial's centre at (300, 300), so
 * callers pass them the clock's 600 x 600 square. The functions share no state.
 */
#include "x11/face_look.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <unistd.h>

namespace test {

Capture capture_screen(Display* display, int x, int y, int width, int height)
{
    Capture capture;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return capture;
    capture.width = width;
    capture.height = height;
    capture.rgb.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            capture.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return capture;
}

Capture read_ppm(const std::string& text)
{
    Capture capture;
    std::istringstream in(text);
    std::string magic;
    int width = 0, height = 0, max = 0;
    // The sizes must be positive before they are cast to size_t below. A # comment between the
    // magic and the numbers stops the extraction, so such a picture gives an empty capture.
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width <= 0 || height <= 0)
        return capture;
    in.get();  // the one whitespace character before the pixels
    const size_t start = static_cast<size_t>(in.tellg());
    const size_t count = static_cast<size_t>(width) * height;
    if (text.size() < start + 3 * count)
        return capture;
    capture.width = width;
    capture.height = height;
    capture.rgb.resize(count);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + start);
    for (size_t i = 0; i < count; ++i, p += 3)
        capture.rgb[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return capture;
}

Capture crop(const Capture& capture, int x, int y, int width, int height)
{
    Capture part;
    part.width = width;
    part.height = height;
    part.rgb.assign(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // The result keeps the requested size even where it leaves the source: with x = -2,
            // columns 0 and 1 stay black.
            const int sx = x + column, sy = y + row;
            if (sx >= 0 && sy >= 0 && sx < capture.width && sy < capture.height)
                part.rgb[static_cast<size_t>(row) * width + column] = capture.at(sx, sy);
        }
    return part;
}

std::string save_capture(const Capture& capture, const std::string& name)
{
    // The process id keeps parallel runs apart; within one run, a second capture of the same name
    // replaces the first.
    const std::string path = "/tmp/" + name + "-" + std::to_string(getpid()) + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
        for (uint32_t pixel : capture.rgb) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                          static_cast<unsigned char>(pixel >> 8), static_cast<unsigned char>(pixel)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    return path;
}

namespace {

// The mean direction of the points of colour `wanted` on the circle of
// `radius` about the square's centre; nothing when there are none.
std::optional<double> direction_of(const Capture& square, int radius, uint32_t wanted)
{
    constexpr double pi = 3.14159265358979323846;
    double sum_x = 0, sum_y = 0;
    int found = 0;
    for (int tenth = 0; tenth < 3600; ++tenth) {
        const double theta = tenth * pi / 1800;
        // Angles run clockwise from twelve and rows grow downwards, hence sine for x and minus
        // cosine for y: 90 degrees at radius 200 is (500, 300).
        const int x = static_cast<int>(std::lround(300 + radius * std::sin(theta)));
        const int y = static_cast<int>(std::lround(300 - radius * std::cos(theta)));
        if (x < 0 || y < 0 || x >= square.width || y >= square.height || square.at(x, y) != wanted)
            continue;
        // Summing unit vectors keeps the mean right across twelve: 359 and 1 degrees give 0, where
        // averaging the numbers would give 180.
        sum_x += std::sin(theta);
        sum_y += std::cos(theta);
        ++found;
    }
    if (found == 0)
        return std::nullopt;
    // With x as the first argument, atan2 measures clockwise from twelve; nine o'clock comes out
    // as -90 and is returned as 270.
    const double degrees = std::atan2(sum_x, sum_y) * 180 / pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

HandDirections read_hands(const Capture& square)
{
    // The second hand reaches 285 pixels out over everything; the minute
    // hand 265, the hour hand 180, and the hour marks begin at 230.
    return HandDirections{direction_of(square, 200, kSecondHand), direction_of(square, 215, 0x000080)};
}

double angle_between(double a, double b)
{
    // For 350 and 10 the difference is 340, so the result is 20.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

std::string face_alone_fault(const Capture& square, uint32_t desktop)
{
    if (square.width != 600 || square.height != 600)
        return "no 600 x 600 capture";
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : square.rgb)
        ++counts[pixel];
    std::ostringstream fault;
    for (const auto& [colour, count] : counts) {
        const bool face = std::find(std::begin(kFaceColours), std::end(kFaceColours), colour) != std::end(kFaceColours);
        if (!face && colour != desktop) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", colour);
            fault << count << " pixels of #" << hex << ", neither the face's nor the desktop's; ";
        }
    }
    // One second hand, 3 pixels wide and 285 long, is about 900 pixels; the
    // old positions left on the screen make thousands within seconds.
    if (counts[kSecondHand] > 2000)
        fault << counts[kSecondHand] << " second-hand pixels: old hands stay on the screen; ";
    // A colour that is absent reads as 0 through operator[], so it fails this minimum too.
    if (counts[0x008000] < 1000)
        fault << "only " << counts[0x008000] << " pixels of the green hour marks; ";
    // The dial covers less than a tenth of its square.
    if (counts[desktop] < 600 * 600 * 8 / 10)
        fault << "the desktop shows in only " << counts[desktop] << " pixels; ";
    return fault.str();
}

}  // namespace test
