// The clock on a Wayland output at scale 2 (sway, headless): the face is as
// big as on an output at scale 1, drawn at the output's resolution, and its
// holes, drag and place work in the desktop's logical pixels.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <csignal>
#include <string>
#include <vector>

namespace {

const test::PrivateStateFolder g_state_folder;

using test::Box;
using test::Clock;
using test::drawn_box;
using test::is_face_colour;
using test::wait_for_face;

constexpr int kScale = 2;
constexpr int kFace = 600;  // logical pixels
constexpr int kDeviceFace = kFace * kScale;

#define SKIP_WITHOUT_SWAY()                                                  \
    do {                                                                     \
        const std::string reason = test::SwayServer::skip_reason();          \
        if (!reason.empty())                                                 \
            GTEST_SKIP() << reason;                                          \
    } while (false)

// Aligned 2 x 2 blocks of the window whose four pixels are not all of one
// colour. A 600-pixel picture the compositor enlarges twice has none; one
// drawn at the output's resolution has thousands along its strokes.
int mixed_blocks(const test::Screenshot& shot, int left, int top, int size)
{
    int mixed = 0;
    for (int y = top; y + 1 < top + size; y += 2)
        for (int x = left; x + 1 < left + size; x += 2) {
            const uint32_t p = shot.pixel(x, y);
            mixed += p != shot.pixel(x + 1, y) || p != shot.pixel(x, y + 1) || p != shot.pixel(x + 1, y + 1);
        }
    return mixed;
}

// The strokes of the face lie within a few device pixels of its window's
// edges on every side, at any time of day.
bool window_at(const Box& strokes, int left, int top, int size)
{
    constexpr int kMargin = 4 * kScale;
    return strokes.left >= left && strokes.left <= left + kMargin && strokes.top >= top &&
           strokes.top <= top + kMargin && strokes.right <= left + size && strokes.right >= left + size - kMargin &&
           strokes.bottom <= top + size && strokes.bottom >= top + size - kMargin;
}

std::string describe(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " to " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

TEST(WaylandScale, AtScaleTwoTheFaceIsDrawnAtTheOutputsResolutionCentredAndAlone)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway(test::Xwayland::disable, test::SwayServer::ground, kScale);
    Clock clock(sway, {});
    const Box box = wait_for_face(sway);
    ASSERT_GT(box.right, box.left) << "no face within ten seconds; stderr: " << clock.errors();
    const test::Screenshot shot = test::take_screenshot(sway);
    ASSERT_EQ(shot.width(), test::SwayServer::output_width * kScale);
    // Centred on the output: 1200 device pixels, 600 logical ones.
    const int left = (shot.width() - kDeviceFace) / 2, top = (shot.height() - kDeviceFace) / 2;
    EXPECT_TRUE(window_at(box, left, top, kDeviceFace))
        << "strokes at " << describe(box) << "; picture: " << shot.save_png("wayland-scale-2-centred");

    int foreign = 0, outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const uint32_t pixel = shot.pixel(x, y);
            if (pixel == test::SwayServer::ground)
                continue;
            foreign += !is_face_colour(pixel);
            outside += x < left || x >= left + kDeviceFace || y < top || y >= top + kDeviceFace;
        }
    EXPECT_EQ(foreign, 0) << "only the face's colours on the ground; picture: " << shot.save_png("wayland-scale-2");
    EXPECT_EQ(outside, 0) << "nothing outside the window; picture: " << shot.save_png("wayland-scale-2");
    EXPECT_GT(mixed_blocks(shot, left, top, kDeviceFace), 1000)
        << "drawn at the output's resolution, not enlarged; picture: " << shot.save_png("wayland-scale-2-blocks");
    EXPECT_EQ(clock.errors(), "");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
}

// Input and places in logical pixels: the pointer tools and the click
// logger work in them, the screenshots in device pixels.
class WaylandScaleInputTest : public ::testing::Test {
protected:
    static constexpr int kX = 100, kY = 80;
    static constexpr int kHoleX = kX + 10, kHoleY = kY + 10;
    static constexpr int kStrokeX = kX + 560, kStrokeY = kY + 300;

    void SetUp() override
    {
        const std::string reason = test::SwayServer::skip_reason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        m_sway = std::make_unique<test::SwayServer>(test::Xwayland::disable, test::SwayServer::ground, kScale);
        m_logger = std::make_unique<test::ClientProcess>(
            std::vector<std::string>{test::wayland_client("wl_click_logger"), "--layer", "background", "--colour",
                                     "ff0000"},
            m_sway->client_env());
        ASSERT_TRUE(m_logger->wait_for_line("ready 1280 800")) << m_logger->output();
        m_pointer = std::make_unique<test::ClientProcess>(
            std::vector<std::string>{test::wayland_client("wl_pointer_tool")}, m_sway->client_env());
        ASSERT_TRUE(m_pointer->wait_for_line("ready")) << m_pointer->output();
        m_clock = std::make_unique<Clock>(*m_sway, std::vector<std::string>{"-geometry", "+100+80"});
        const Box box = wait_for_face(*m_sway);
        ASSERT_TRUE(window_at(box, kX * kScale, kY * kScale, kDeviceFace))
            << describe(box) << "; " << m_clock->errors() << test::take_screenshot(*m_sway).save_png("scale-input");
    }

    void pointer(const std::string& command)
    {
        ASSERT_TRUE(m_pointer->send(command));
        ASSERT_TRUE(m_pointer->wait_for_line("ok " + command)) << m_pointer->output();
    }

    std::unique_ptr<test::SwayServer> m_sway;
    std::unique_ptr<test::ClientProcess> m_logger, m_pointer;
    std::unique_ptr<Clock> m_clock;
};

TEST_F(WaylandScaleInputTest, AClickInAHolePassesAndARightDragMovesByThePointersTravel)
{
    // The stroke takes its click; the hole lets the next one through to
    // the surface below, at the logical place the pointer was.
    pointer("click " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY) + " left");
    pointer("click " + std::to_string(kHoleX) + " " + std::to_string(kHoleY) + " left");
    std::string line;
    while ((line = m_logger->read_line(2.0).value_or("")).rfind("press", 0) != 0 && !line.empty()) {
    }
    EXPECT_EQ(line, "press 272 " + std::to_string(kHoleX) + " " + std::to_string(kHoleY))
        << "logged: " << m_logger->output();

    pointer("move " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY));
    pointer("press right");
    for (int step = 1; step <= 5; ++step)
        pointer("move " + std::to_string(kStrokeX + 30 * step) + " " + std::to_string(kStrokeY + 17 * step));
    pointer("release right");
    const Box box = wait_for_face(*m_sway);
    EXPECT_TRUE(window_at(box, (kX + 150) * kScale, (kY + 85) * kScale, kDeviceFace))
        << describe(box) << "; picture: " << test::take_screenshot(*m_sway).save_png("wayland-scale-drag");

    // The place it remembers is in logical pixels, as the size.
    kill(m_clock->pid(), SIGTERM);
    ASSERT_EQ(m_clock->wait(5), 0);
    EXPECT_EQ(m_clock->errors(), "");
    const std::string remembered = test::read_file(g_state_folder.position_file());
    EXPECT_NE(remembered.find("\nx=" + std::to_string(kX + 150) + "\ny=" + std::to_string(kY + 85) + "\nsize=600\n"),
              std::string::npos)
        << remembered;
}

}  // namespace
