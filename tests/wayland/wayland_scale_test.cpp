// The clock on a Wayland output at scale 2 (sway, headless): the face is as
// big as on an output at scale 1, drawn at the output's resolution, and its
// holes, drag and place work in the desktop's logical pixels.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_clock_test.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <csignal>
#include <string>
#include <vector>

namespace {

const test::PrivateStateFolder g_state_folder;

using test::Box;
using test::Clock;
using test::describe;
using test::drawn_box;
using test::is_face_colour;
using test::wait_for_face;
using test::window_at;

constexpr int kScale = 2;
constexpr int kFace = 600;  // logical pixels
constexpr int kDeviceFace = kFace * kScale;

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
    EXPECT_TRUE(window_at(box, left, top, kDeviceFace, kScale))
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

// The input tests on an output at scale 2.
using WaylandScaleInputTest = test::SwayInputTest;
INSTANTIATE_TEST_SUITE_P(AtScale, WaylandScaleInputTest, ::testing::Values(kScale), test::scale_name);

TEST_P(WaylandScaleInputTest, AClickInAHolePassesAndARightDragMovesByThePointersTravel)
{
    // The stroke takes its click; the hole lets the next one through to
    // the surface below, at the logical place the pointer was.
    pointer("click " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY) + " left");
    pointer("click " + std::to_string(kHoleX) + " " + std::to_string(kHoleY) + " left");
    EXPECT_EQ(logged_press(), "press 272 " + std::to_string(kHoleX) + " " + std::to_string(kHoleY))
        << "logged: " << m_logger->output();

    right_drag(kStrokeX, kStrokeY, 150, 85, 5);
    const Box box = wait_for_face(*m_sway);
    EXPECT_TRUE(window_at(box, (kX + 150) * scale(), (kY + 85) * scale(), kFace * scale(), scale()))
        << describe(box) << "; picture: " << test::take_screenshot(*m_sway).save_png("wayland-scale-drag");

    // The place it remembers is in logical pixels, as the size.
    ASSERT_EQ(m_clock->end_with(SIGTERM), 0);
    EXPECT_EQ(m_clock->errors(), "");
    const std::string remembered = test::read_file(g_state_folder.position_file());
    EXPECT_NE(remembered.find("\nx=" + std::to_string(kX + 150) + "\ny=" + std::to_string(kY + 85) + "\nsize=600\n"),
              std::string::npos)
        << remembered;
}

}  // namespace
