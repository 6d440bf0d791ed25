// Looking at the clock on the screen as a person would: a picture of a part
// of the screen, and whether it shows the face alone over the desktop.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A picture as 0xRRGGBB pixels, row after row.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// What the screen shows in the rectangle, from the root window (which, under
// a compositing manager, holds what the manager drew).
Capture capture_screen(Display* display, int x, int y, int width, int height);
// A binary PPM (P6, 8 bits a channel), as grim writes it; an empty capture
// when the text is not one.
Capture read_ppm(const std::string& text);
// The part of the capture from (x, y), width x height; pixels outside it
// are black.
Capture crop(const Capture& capture, int x, int y, int width, int height);
// Writes the capture as a PPM picture into the tests' temporary folder;
// returns its path, for a failure message.
std::string save_capture(const Capture& capture, const std::string& name);

// The clock's five colours: aqua ticks, green marks, the fuchsia date,
// navy hour and minute hands, the blue second hand.
constexpr uint32_t kFaceColours[] = {0x00FFFF, 0x008000, 0xFF00FF, 0x000080, 0x0000FF};
constexpr uint32_t kSecondHand = 0x0000FF;

// The second and minute hands' directions on a capture of the clock's
// 600 x 600 square in its classic colours, in degrees clockwise from
// twelve o'clock: the middle of the blue on a circle about the centre that
// only the second hand crosses, and of the navy on one that the minute
// hand crosses and the hour hand does not reach. Nothing for a hand that
// is not there.
struct HandDirections {
    std::optional<double> second, minute;
};
HandDirections read_hands(const Capture& square);
// The smaller angle between two directions, in degrees.
double angle_between(double a, double b);

// Whether a capture of the clock's 600 x 600 square shows the face alone
// over a desktop of one colour: no pixel of another colour (the black of a
// window's unpainted ground, say), one second hand and not a trail of old
// ones, the hour marks there and the desktop through the cut-outs. Empty
// when it does, else what is wrong.
std::string face_alone_fault(const Capture& square, uint32_t desktop);

}  // namespace test
