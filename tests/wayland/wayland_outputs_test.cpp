// The clock and its outputs on a sway whose outputs really come and go (a
// sway nested in another): it never ends because its output went, moves to
// another output at once and onto a new one when there was none; it goes
// on the output --output names, measures -geometry and its remembered
// place from that output, and a drag there moves it by the pointer's own
// travel, however the outputs about it change.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/nested_sway.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_clock_test.h"
#include "x11/x_server.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const test::PrivateStateFolder g_state_folder;

using test::Box;
using test::Clock;
using test::NestedSway;
using test::read_file;

constexpr int kFace = 600;

// The face's box among the pixels of one output; empty when it shows
// nothing there. Only that output is looked at: sway leaves the old
// pixels of a layer surface that moved on any output but the first until
// something else is drawn there, which the box of the whole shot would
// take in.
Box face_on(const test::Screenshot& shot, const NestedSway::OutputState& output)
{
    Box box{output.x + output.width, output.y + output.height, 0, 0};
    for (int y = output.y; y < output.y + output.height && y < shot.height(); ++y)
        for (int x = output.x; x < output.x + output.width && x < shot.width(); ++x)
            if (test::is_face_colour(shot.pixel(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

bool whole_face(const Box& box)
{
    return box.right - box.left > kFace - 10 && box.bottom - box.top > kFace - 10;
}

// Waits up to `seconds` until the whole face shows on the output, the same
// in two shots in a row; where its window's top-left corner then is, or
// nothing.
std::optional<std::pair<int, int>> window_on(const NestedSway& nested, const std::string& name,
                                             double seconds = 10.0)
{
    Box last{0, 0, 0, 0};
    std::optional<std::pair<int, int>> found;
    test::eventually(
        [&] {
            const std::optional<NestedSway::OutputState> output = nested.output(name);
            if (!output)
                return false;
            const Box box = face_on(test::take_screenshot(nested), *output);
            const bool settled = whole_face(box) && box.left == last.left && box.top == last.top &&
                                 box.right == last.right && box.bottom == last.bottom;
            last = box;
            if (settled)
                found = test::window_origin(box);
            return settled;
        },
        seconds);
    return found;
}

std::string shot_of(const NestedSway& nested, const std::string& name)
{
    return test::take_screenshot(nested).save_png(name);
}

class WaylandOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SWAY();
        std::remove(g_state_folder.position_file().c_str());
    }

    void start(int outputs)
    {
        m_nested = std::make_unique<NestedSway>(outputs);
    }

    // Outputs of different sizes side by side: WL-1 1000 x 700 at the
    // origin, WL-2 800 x 650 right of it.
    void lay_out_two()
    {
        start(2);
        ASSERT_TRUE(m_nested->set_output("WL-1", 0, 0, 1000, 700)) << m_nested->log();
        ASSERT_TRUE(m_nested->set_output("WL-2", 1000, 0, 800, 650)) << m_nested->log();
    }

    std::unique_ptr<NestedSway> m_nested;
};

TEST_F(WaylandOutputsTest, WhenItsOutputIsDestroyedTheClockShowsOnAnotherAtOnce)
{
    start(2);
    Clock clock(*m_nested, {"--output", "WL-2"});
    ASSERT_TRUE(window_on(*m_nested, "WL-2")) << clock.errors() << shot_of(*m_nested, "outputs-on-b");
    ASSERT_TRUE(m_nested->remove_output("WL-2")) << m_nested->log();
    EXPECT_TRUE(window_on(*m_nested, "WL-1", 1.0)) << clock.errors() << shot_of(*m_nested, "outputs-after-b");
    EXPECT_TRUE(clock.running()) << clock.errors();
    EXPECT_EQ(clock.errors(), "");
}

TEST_F(WaylandOutputsTest, WhenEveryOutputIsDestroyedTheClockWaitsAndShowsOnTheNextOne)
{
    start(2);
    Clock clock(*m_nested, {});
    ASSERT_TRUE(window_on(*m_nested, "WL-1")) << clock.errors() << shot_of(*m_nested, "outputs-first");
    ASSERT_TRUE(m_nested->remove_output("WL-1")) << m_nested->log();
    ASSERT_TRUE(window_on(*m_nested, "WL-2")) << clock.errors() << shot_of(*m_nested, "outputs-second");
    ASSERT_TRUE(m_nested->remove_output("WL-2")) << m_nested->log();
    // No output at all for a while: the clock lives on.
    EXPECT_FALSE(test::eventually([&] { return !clock.running(); }, 1.0)) << clock.errors();
    const std::string added = m_nested->add_output();
    ASSERT_FALSE(added.empty()) << m_nested->log();
    const auto at = window_on(*m_nested, added);
    ASSERT_TRUE(at) << clock.errors() << shot_of(*m_nested, "outputs-new");
    // Centred on the new output, 1280 x 720.
    const auto output = m_nested->output(added);
    ASSERT_TRUE(output);
    EXPECT_EQ(*at, std::make_pair(output->x + (output->width - kFace) / 2, output->y + (output->height - kFace) / 2));
    EXPECT_TRUE(clock.running()) << clock.errors();
    EXPECT_EQ(clock.errors(), "");
}

TEST_F(WaylandOutputsTest, StartedWithNoOutputTheClockSaysSoAndShowsWhenOneComes)
{
    start(1);
    ASSERT_TRUE(m_nested->remove_output("WL-1")) << m_nested->log();
    Clock clock(*m_nested, {});
    ASSERT_TRUE(test::eventually([&] { return !clock.errors().empty(); }, 5.0));
    EXPECT_TRUE(clock.running()) << clock.errors();
    const std::string added = m_nested->add_output();
    ASSERT_FALSE(added.empty()) << m_nested->log();
    EXPECT_TRUE(window_on(*m_nested, added)) << clock.errors() << shot_of(*m_nested, "outputs-none-then-one");
    EXPECT_TRUE(clock.running());
    EXPECT_EQ(clock.errors(), "dialclock: the compositor has no output yet; the clock shows once it has one\n");
}

// --output and -geometry on WL-2, 800 x 650 at (1000, 0): the place is
// measured from that output, wherever it lies.
TEST_F(WaylandOutputsTest, OutputAndGeometryPutTheClockOnThatOutput)
{
    ASSERT_NO_FATAL_FAILURE(lay_out_two());
    struct Case {
        std::vector<std::string> arguments;
        std::pair<int, int> at;
        const char* why;
    };
    const Case cases[] = {
        {{"--output", "WL-2"}, {1000 + (800 - kFace) / 2, (650 - kFace) / 2}, "centred on WL-2"},
        {{"-geometry", "-20+20", "--output", "WL-2"}, {1000 + 800 - kFace - 20, 20}, "20 from WL-2's top right"},
        {{"-geometry", "+30-10", "--output", "WL-2"}, {1000 + 30, 650 - kFace - 10}, "from WL-2's bottom left"},
    };
    for (const Case& c : cases) {
        Clock clock(*m_nested, c.arguments);
        const auto at = window_on(*m_nested, "WL-2");
        EXPECT_EQ(at, std::optional(c.at)) << c.why << "; " << clock.errors() << shot_of(*m_nested, "outputs-geometry");
        EXPECT_EQ(clock.end_with(SIGTERM), 0) << c.why;
        EXPECT_EQ(clock.errors(), "") << c.why;
    }
}

// A drag on WL-2 moves the clock by the pointer's travel, and the place is
// remembered as WL-2's: an output added elsewhere leaves the clock where
// it is, and the next start puts it there again.
TEST_F(WaylandOutputsTest, ADragOnTheSecondOutputMovesTheClockExactlyAndItsPlaceStaysThere)
{
    ASSERT_NO_FATAL_FAILURE(lay_out_two());
    // The pointer's absolute motion spans the layout, 1800 x 700.
    test::ClientProcess pointer({test::wayland_client("wl_pointer_tool"), "--size", "1800x700"},
                                m_nested->client_env());
    ASSERT_TRUE(pointer.wait_for_line("ready")) << pointer.output();
    auto step = [&](const std::string& command) {
        ASSERT_TRUE(pointer.send(command));
        ASSERT_TRUE(pointer.wait_for_line("ok " + command)) << pointer.output();
    };
    Clock clock(*m_nested, {"-geometry", "+40+20", "--output", "WL-2"});
    ASSERT_EQ(window_on(*m_nested, "WL-2"), std::optional(std::make_pair(1040, 20)))
        << clock.errors() << shot_of(*m_nested, "outputs-drag-start");
    // From the mark at three o'clock, by (70, 24) in ten steps.
    const int from_x = 1040 + 560, from_y = 20 + 300;
    step("move " + std::to_string(from_x) + " " + std::to_string(from_y));
    step("press right");
    for (int i = 1; i <= 10; ++i)
        step("move " + std::to_string(from_x + 7 * i) + " " + std::to_string(from_y + 24 * i / 10));
    step("release right");
    const std::pair<int, int> moved{1040 + 70, 20 + 24};
    // A loaded compositor may show a frame or two from before its last
    // margins; the place the drag left is what is waited for.
    test::eventually([&] { return window_on(*m_nested, "WL-2", 2.0) == std::optional(moved); }, 6.0);
    EXPECT_EQ(window_on(*m_nested, "WL-2"), std::optional(moved)) << shot_of(*m_nested, "outputs-drag-end");
    ASSERT_TRUE(test::eventually(
        [&] { return read_file(g_state_folder.position_file()).find("output=WL-2") != std::string::npos; }, 5.0))
        << read_file(g_state_folder.position_file());
    const std::string remembered = read_file(g_state_folder.position_file());
    EXPECT_NE(remembered.find("\nx=110\ny=44\n"), std::string::npos) << remembered;

    const std::string added = m_nested->add_output();
    ASSERT_FALSE(added.empty()) << m_nested->log();
    ASSERT_TRUE(window_on(*m_nested, added, 2.0) == std::nullopt);
    EXPECT_EQ(window_on(*m_nested, "WL-2"), std::optional(moved)) << shot_of(*m_nested, "outputs-drag-added");
    ASSERT_EQ(clock.end_with(SIGTERM), 0);
    EXPECT_EQ(clock.errors(), "");

    Clock again(*m_nested, {});
    EXPECT_EQ(window_on(*m_nested, "WL-2"), std::optional(moved)) << again.errors()
                                                                   << shot_of(*m_nested, "outputs-drag-again");
    EXPECT_EQ(again.errors(), "");
}

// The pointer's device went in the middle of a drag: no release comes,
// and the drag ends where it was, its place remembered.
TEST_F(WaylandOutputsTest, APointerUnpluggedInADragEndsItAndThePlaceIsRemembered)
{
    start(1);
    auto pointer = std::make_unique<test::ClientProcess>(
        std::vector<std::string>{test::wayland_client("wl_pointer_tool"), "--size", "1280x720"},
        m_nested->client_env());
    ASSERT_TRUE(pointer->wait_for_line("ready")) << pointer->output();
    auto step = [&](const std::string& command) {
        ASSERT_TRUE(pointer->send(command));
        ASSERT_TRUE(pointer->wait_for_line("ok " + command)) << pointer->output();
    };
    Clock clock(*m_nested, {"-geometry", "+100+60"});
    ASSERT_EQ(window_on(*m_nested, "WL-1"), std::optional(std::make_pair(100, 60)))
        << clock.errors() << shot_of(*m_nested, "outputs-unplug-start");
    step("move 660 360");
    step("press right");
    step("move 700 380");
    step("move 720 390");
    pointer->close_input();
    EXPECT_EQ(pointer->wait(5.0), 0) << pointer->output();
    pointer.reset();
    EXPECT_TRUE(test::eventually(
        [&] { return read_file(g_state_folder.position_file()).find("\nx=160\ny=90\n") != std::string::npos; },
        5.0))
        << read_file(g_state_folder.position_file()) << clock.errors();
    EXPECT_EQ(window_on(*m_nested, "WL-1"), std::optional(std::make_pair(160, 90)))
        << shot_of(*m_nested, "outputs-unplug-end");
    EXPECT_TRUE(clock.running());
    EXPECT_EQ(clock.errors(), "");
}

}  // namespace
