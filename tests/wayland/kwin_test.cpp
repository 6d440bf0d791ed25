// The clock on KWin (a virtual output, headless): the face alone, clicks
// through its holes, the right drag, how it ends, and the window system the
// program picks there. A full-screen surface in the background layer, in
// one colour, is the ground the screenshots see the clock on, and logs the
// clicks that reach it.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/kwin_server.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

namespace {

using test::Box;
using test::Clock;
using test::drawn_box;
using test::is_face_colour;
using test::KwinServer;
using test::wait_for_face;
using test::window_origin;

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

constexpr int kFace = 600;
constexpr uint32_t kGround = 0xff0000;

// KWin with the red ground, the clock and KWin's fake input, which moves
// the pointer as a mouse does (by) or as a tablet does (move), clicks and
// types.
class KwinTest : public ::testing::Test {
protected:
    // Where the input tests put the clock; corner pixels of the window are
    // always cut out (the face is round), the mark at three o'clock is
    // always drawn.
    static constexpr int kX = 100, kY = 80;
    static constexpr int kHoleX = kX + 10, kHoleY = kY + 10;
    static constexpr int kStrokeX = kX + 560, kStrokeY = kY + 300;

    void SetUp() override
    {
        const std::string reason = KwinServer::skip_reason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        try {
            m_kwin = std::make_unique<KwinServer>(scale());
        } catch (const std::exception& error) {
            GTEST_SKIP() << "KWin cannot start here: " << error.what();
        }
        m_logger = std::make_unique<test::ClientProcess>(
            std::vector<std::string>{test::wayland_client("wl_click_logger"), "--layer", "background", "--colour",
                                     "ff0000"},
            m_kwin->client_env());
        ASSERT_TRUE(m_logger->wait_for_line("ready 1280 800")) << m_logger->output();
        ASSERT_TRUE(test::eventually(
            [&] {
                const test::Screenshot shot = m_kwin->screenshot();
                return shot.pixel(0, 0) == kGround && shot.pixel(shot.width() - 1, shot.height() - 1) == kGround;
            },
            10.0))
            << "the ground does not show; picture: " << m_kwin->screenshot().save_png("kwin-ground");
    }

    // Starts the fake-input tool, as KWin's own user: KWin offers it only to
    // programs it can read.
    void start_input()
    {
        m_input = std::make_unique<test::ClientProcess>(
            m_kwin->as_compositor_user({test::wayland_client("wl_fake_input_tool")}), m_kwin->client_env());
        ASSERT_TRUE(m_input->wait_for_line("ready")) << m_input->output();
        // The seat has a pointer once KWin has taken the new device up;
        // motions before that go nowhere.
        ASSERT_TRUE(m_logger->wait_for_line("pointer")) << m_logger->output();
    }

    // Starts the fake input, then the clock at (kX, kY): the seat has its
    // pointer before the clock starts, so the clock has taken it up by the
    // time it shows.
    void start_placed_clock()
    {
        start_input();
        if (HasFatalFailure())
            return;
        m_clock = std::make_unique<Clock>(*m_kwin, std::vector<std::string>{"-geometry", "+100+80"});
        const Box box = wait_for_face(*m_kwin);
        ASSERT_GT(box.right, box.left) << m_clock->errors();
        ASSERT_EQ(window_origin(box), std::make_pair(kX, kY)) << m_kwin->screenshot().save_png("kwin-input-start");
    }

    // Runs one input command and waits until KWin has handled it.
    void input(const std::string& command)
    {
        ASSERT_TRUE(m_input->send(command));
        ASSERT_TRUE(m_input->wait_for_line("ok " + command)) << m_input->output();
    }

    // The first press the logger reports from now, or "" when none comes.
    std::string logged_press()
    {
        std::string line;
        while ((line = m_logger->read_line(2.0).value_or("")).rfind("press", 0) != 0 && !line.empty()) {
        }
        return line;
    }

    // The output's scale.
    virtual double scale() const { return 1.0; }

    std::unique_ptr<KwinServer> m_kwin;
    std::unique_ptr<test::ClientProcess> m_logger, m_input;
    std::unique_ptr<Clock> m_clock;
};

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

TEST_F(KwinTest, ShowsTheFaceAloneCentredForTenSeconds)
{
    Clock clock(*m_kwin, {});
    const Box box = wait_for_face(*m_kwin);
    ASSERT_GT(box.right, box.left) << "no face within ten seconds; stderr: " << clock.errors();
    const auto [x, y] = window_origin(box);
    EXPECT_EQ(x, (KwinServer::output_width - kFace) / 2);
    EXPECT_EQ(y, (KwinServer::output_height - kFace) / 2);

    // Over ten seconds: only the ground and the face's colours, nothing
    // outside the window, one second hand (a trail of old ones would pile
    // up blue pixels).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int shots = 0;
    while (std::chrono::steady_clock::now() < until || shots < 10) {
        const test::Screenshot shot = m_kwin->screenshot();
        ++shots;
        int foreign = 0, blue = 0, outside = 0, face = 0;
        for (int py = 0; py < shot.height(); ++py)
            for (int px = 0; px < shot.width(); ++px) {
                const uint32_t pixel = shot.pixel(px, py);
                if (pixel == kGround)
                    continue;
                foreign += !is_face_colour(pixel);
                face += is_face_colour(pixel);
                blue += pixel == 0x0000FF;
                outside += px < x || px >= x + kFace || py < y || py >= y + kFace;
            }
        const std::string name = "kwin-face-alone-" + std::to_string(shots);
        ASSERT_EQ(foreign, 0) << "pixels neither ground nor face colour; picture: " << shot.save_png(name);
        ASSERT_EQ(outside, 0) << "pixels outside the window; picture: " << shot.save_png(name);
        ASSERT_GT(face, 5000) << "no face; picture: " << shot.save_png(name);
        ASSERT_LT(blue, 1300) << "a trail of second hands; picture: " << shot.save_png(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    EXPECT_EQ(clock.errors(), "");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
    EXPECT_EQ(clock.errors(), "");
    EXPECT_TRUE(test::eventually([&] { return drawn_box(m_kwin->screenshot()).right == 0; }, 5.0));
}

TEST_F(KwinTest, AClickOnACutOutPixelReachesTheSurfaceBelowAndOneOnAStrokeDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(start_placed_clock());
    input("click " + at(kStrokeX, kStrokeY) + " left");
    input("click " + at(kHoleX, kHoleY) + " left");
    EXPECT_EQ(logged_press(), "press 272 " + at(kHoleX, kHoleY)) << "logged: " << m_logger->output();
}

// KWin reports each motion relative to where the surface is after the
// margins the drag sent before (once it has applied them); measured from
// where it was at the press, the clock went half as far as the pointer in
// ten steps. A mouse's motions come with their travel, which the clock
// follows exactly.
TEST_F(KwinTest, ARightDragInTenStepsMovesTheClockExactly)
{
    ASSERT_NO_FATAL_FAILURE(start_placed_clock());
    input("move " + at(kStrokeX, kStrokeY));
    input("press right");
    for (int step = 0; step < 10; ++step)
        input("by 10 5");
    input("release right");
    EXPECT_EQ(window_origin(wait_for_face(*m_kwin)), std::make_pair(kX + 100, kY + 50))
        << "as a mouse; picture: " << m_kwin->screenshot().save_png("kwin-drag-mouse") << "; stderr: " << m_clock->errors();

    EXPECT_EQ(m_clock->errors(), "");
}

// A click on the face gives it the keyboard; Alt+F4 then ends it with 0.
TEST_F(KwinTest, AClickThenAltF4EndsItWithZero)
{
    ASSERT_NO_FATAL_FAILURE(start_placed_clock());
    input("click " + at(kStrokeX, kStrokeY) + " left");
    input("key alt+F4");
    EXPECT_EQ(m_clock->wait(5), 0) << m_clock->errors();
    EXPECT_EQ(m_clock->errors(), "");
}

TEST_F(KwinTest, SigtermEndsItWithZero)
{
    Clock clock(*m_kwin, {});
    ASSERT_GT(wait_for_face(*m_kwin).right, 0) << clock.errors();
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
    EXPECT_EQ(clock.errors(), "");
}

// KWin offers layer-shell: with both displays named, the clock is a layer
// surface, not an X window on KWin's Xwayland, and so -geometry places it
// (an ordinary Wayland window could not place itself, and would say so).
TEST_F(KwinTest, TheRulePicksALayerSurface)
{
    Display* display = XOpenDisplay(m_kwin->x_display().c_str());
    ASSERT_NE(display, nullptr) << "cannot open KWin's Xwayland " << m_kwin->x_display();
    Clock clock(*m_kwin, {"-geometry", "-30+20"});
    const Box box = wait_for_face(*m_kwin);
    ASSERT_GT(box.right, box.left) << clock.errors();
    EXPECT_EQ(window_origin(box), std::make_pair(KwinServer::output_width - kFace - 30, 20));
    EXPECT_EQ(test::find_window(display, "Form1"), 0u);
    EXPECT_EQ(clock.errors(), "");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
    XCloseDisplay(display);
}

// KWin at 150 %: it offers the fractional scale and the viewport, so the
// face is drawn 900 pixels wide and shown over its 600 logical pixels,
// one picture pixel to one screen pixel.
class KwinFractionalTest : public KwinTest {
protected:
    double scale() const override { return 1.5; }
};

TEST_F(KwinFractionalTest, TheFaceIsDrawnAtTheFractionalScaleAndShownPixelForPixel)
{
    // The protocol's log shows the buffers the clock makes and the size
    // the viewport shows them at.
    Clock clock(*m_kwin, {}, {"WAYLAND_DEBUG=client"});
    const Box box = wait_for_face(*m_kwin);
    ASSERT_GT(box.right, box.left) << "no face within ten seconds";
    const test::Screenshot shot = m_kwin->screenshot();
    ASSERT_EQ(shot.width(), 1920) << "the screenshot counts the output's pixels";
    constexpr int kDevice = 900;
    const int left = (shot.width() - kDevice) / 2, top = (shot.height() - kDevice) / 2;
    EXPECT_TRUE(box.left >= left && box.left <= left + 6 && box.top >= top && box.top <= top + 6 &&
                box.right <= left + kDevice && box.right >= left + kDevice - 6 && box.bottom <= top + kDevice &&
                box.bottom >= top + kDevice - 6)
        << "strokes from " << box.left << "," << box.top << " to " << box.right << "," << box.bottom
        << "; picture: " << shot.save_png("kwin-fractional");
    // A picture the compositor enlarged would be blended at every edge.
    int foreign = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            foreign += shot.pixel(x, y) != kGround && !is_face_colour(shot.pixel(x, y));
    EXPECT_EQ(foreign, 0) << "pixels neither ground nor face colour; picture: " << shot.save_png("kwin-fractional");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
    const std::string log = clock.errors();
    EXPECT_NE(log.find(", 900, 900, 3600, "), std::string::npos) << "a buffer of round(600 x 1.5) pixels";
    EXPECT_NE(log.find("set_destination(600, 600)"), std::string::npos) << "shown over 600 logical pixels";
}

// Two virtual outputs side by side, the clock put on the second with
// --output: turned off as the display settings do, the output takes the
// clock's layer surface with it, and the clock shows on the first at once;
// turned on again, the output has the clock back.
TEST(KwinOutputs, TheClockLeavesATurnedOffOutputAndComesBackWhenItIsTurnedOn)
{
    const std::string reason = KwinServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::unique_ptr<KwinServer> kwin;
    try {
        kwin = std::make_unique<KwinServer>(1.0, 2);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "KWin cannot start here: " << error.what();
    }
    const auto face_on = [&](int output) {
        const Box box = test::drawn_box(kwin->screenshot_of(output));
        return box.right - box.left > kFace - 10 && box.bottom - box.top > kFace - 10;
    };
    Clock clock(*kwin, {"--output", "Virtual-1"});
    ASSERT_TRUE(test::eventually([&] { return face_on(1); }, 10.0))
        << clock.errors() << kwin->screenshot_of(1).save_png("kwin-outputs-start");
    EXPECT_FALSE(face_on(0)) << kwin->screenshot_of(0).save_png("kwin-outputs-start-first");

    const std::string off = kwin->enable_output("Virtual-1", false);
    if (off.find("not installed") != std::string::npos)
        GTEST_SKIP() << off;
    ASSERT_EQ(off, "");
    EXPECT_TRUE(test::eventually([&] { return face_on(0); }, 1.0))
        << clock.errors() << kwin->screenshot_of(0).save_png("kwin-outputs-off");
    EXPECT_TRUE(clock.running()) << clock.errors();

    ASSERT_EQ(kwin->enable_output("Virtual-1", true), "");
    EXPECT_TRUE(test::eventually([&] { return face_on(1) && !face_on(0); }, 10.0))
        << clock.errors() << kwin->screenshot_of(1).save_png("kwin-outputs-on");
    EXPECT_EQ(clock.errors(), "");
    EXPECT_EQ(clock.end_with(SIGTERM), 0);
}

}  // namespace
