// What the compositor's output shows, taken with grim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

class SwayServer;

class Screenshot {
public:
    Screenshot(int width, int height, std::vector<std::uint8_t> rgb);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The pixel at (x, y) in output coordinates as 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const;
    // Writes the picture as a PNG into the tests' output folder and returns
    // its path, for a failure message.
    std::string save_png(const std::string& name) const;

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgb;  // rows top to bottom, three bytes a pixel
};

// A screenshot of the compositor's whole output (`grim -t ppm -`); throws
// std::runtime_error when grim fails or gives no PPM picture.
Screenshot take_screenshot(const SwayServer& sway);

}  // namespace test
