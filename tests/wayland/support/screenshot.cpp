/*
 * Takes a picture of a running sway's output by piping grim through the shell, and turns its PPM
 * text header and raw bytes into a Screenshot that tests can query by pixel or save as a PNG. The
 * picture stays in memory as packed RGB rows, and pixel() and save_png() compute the same byte
 * offset into it. Failures are thrown as exceptions, which lets a caller poll by catching them and
 * trying again.
 */
#include "wayland/support/screenshot.h"

#include "tools/file_io.h"
#include "tools/icon_image.h"
#include "wayland/support/sway_server.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

// Reads a binary PPM (P6, maxval 255) as grim writes it.
Screenshot parse_ppm(const std::string& data)
{
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255)
        throw std::runtime_error("grim gave no 8-bit PPM picture (" + std::to_string(data.size()) + " bytes)");
    // Exactly one byte is skipped, because a pixel byte may itself have the value of white space.
    // For the header "P6\n1280 800\n255\n" the pixels start at offset 16.
    in.get();  // the one white-space character before the pixels
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    // Widened before multiplying so that large sizes do not overflow int; 1280 x 800 needs
    // 3,072,000 bytes.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (data.size() - start < size)
        throw std::runtime_error("grim's picture is cut short");
    return Screenshot(width, height, std::vector<std::uint8_t>(data.begin() + start, data.begin() + start + size));
}

}  // namespace

// The size of rgb is not checked here: it must hold width * height * 3 bytes, as pixel() and
// save_png() index it without looking.
Screenshot::Screenshot(int width, int height, std::vector<std::uint8_t> rgb)
    : m_width(width), m_height(height), m_rgb(std::move(rgb))
{
}

std::uint32_t Screenshot::pixel(int x, int y) const
{
    // Without this check, x equal to the width would quietly read the first pixel of the next row.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is off the screenshot");
    // At width 1280, pixel (2, 1) starts at byte (1 * 1280 + 2) * 3 = 3846.
    const std::size_t at = (static_cast<std::size_t>(y) * m_width + x) * 3;
    return std::uint32_t(m_rgb[at]) << 16 | std::uint32_t(m_rgb[at + 1]) << 8 | m_rgb[at + 2];
}

std::string Screenshot::save_png(const std::string& name) const
{
    std::vector<tools::RgbaRow> rows;
    rows.reserve(m_height);
    for (int y = 0; y < m_height; ++y) {
        tools::RgbaRow row;
        row.reserve(static_cast<std::size_t>(m_width) * 4);
        for (int x = 0; x < m_width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * m_width + x) * 3;
            // The PNG rows take four bytes a pixel, so an opaque alpha is added to each.
            row.insert(row.end(), {m_rgb[at], m_rgb[at + 1], m_rgb[at + 2], 255});
        }
        rows.push_back(std::move(row));
    }
    std::filesystem::create_directories(TEST_OUTPUT_DIR);
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name + ".png";
    tools::write_file_atomically(path, tools::encode_png(rows));
    return path;
}

Screenshot take_screenshot(const SwayServer& sway)
{
    // The socket's absolute path in WAYLAND_DISPLAY is enough; `timeout`
    // bounds the wait on a compositor that hangs.
    const std::string command = "WAYLAND_DISPLAY='" + sway.socket() + "' timeout 10 grim -t ppm - 2>/dev/null";
    // The pipe is closed with pclose on every way out, exceptions included, which also reaps the
    // shell.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run grim");
    std::string data;
    char buffer[65536];
    std::size_t got;
    // Appended by length, since pixel data contains zero bytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        data.append(buffer, got);
    if (data.empty())
        throw std::runtime_error("grim took no screenshot; install the grim package");
    return parse_ppm(data);
}

}  // namespace test
