// The dialclock program under a compositing manager (picom, on a private
// Xvfb with openbox): the face alone over the desktop, clicks through its
// cut-outs, and a manager that starts or stops while the clock runs.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const std::string kProgram = DIALCLOCK_PROGRAM;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// The desktop's colour: none of the face's.
constexpr unsigned long kDesktop = 0xC08040;

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::CompositingManager::installed())
            GTEST_SKIP() << "picom is not installed (apt-get install picom): no compositing manager to test under";
        m_server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, test::WindowManager::openbox);
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
        int event_base, error_base, major, minor;
        ASSERT_TRUE(XTestQueryExtension(m_look, &event_base, &error_base, &major, &minor));
        test::paint_wallpaper(m_look, kDesktop);
        const Window root = DefaultRootWindow(m_look);
        // Below every window, one that takes the presses that reach the
        // desktop and shows nothing; the window manager leaves it alone.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask;
        m_desktop = XCreateWindow(m_look, root, 0, 0, kScreenWidth, kScreenHeight, 0, 0, InputOnly,
                                  CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(m_look, m_desktop);
        XLowerWindow(m_look, m_desktop);
        XSync(m_look, False);
    }

    void TearDown() override
    {
        if (m_clock > 0)
            test::wait_for_exit(m_clock, 0);
        stop_picom();
        if (m_look)
            XCloseDisplay(m_look);
    }

    void start_picom() { m_picom = std::make_unique<test::CompositingManager>(m_server->name()); }

    void stop_picom()
    {
        if (!m_picom)
            return;
        EXPECT_TRUE(m_picom->stop()) << "picom let go of the compositing manager's selection";
        m_picom.reset();
    }

    void start_clock(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command{kProgram};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_clock = test::spawn(command, {"DISPLAY=" + m_server->name()});
    }

    int depth_of(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_look, window, &attributes) ? attributes.depth : 0;
    }

    // The clock's window once it is viewable with the given depth: 32 under
    // a compositing manager, the screen's 24 without one.
    Window clock_window_of_depth(int depth)
    {
        Window found = 0;
        test::eventually([&] {
            const Window w = test::find_window(m_look, "Form1");
            if (w && test::viewable(m_look, w) && depth_of(w) == depth)
                found = w;
            return found != 0;
        });
        return found;
    }

    test::Capture capture_clock(Window window)
    {
        const platform::RECT r = test::screen_rect(m_look, window);
        return test::capture_screen(m_look, r.left, r.top, 600, 600);
    }

    // Waits for the clock to show the face alone (a manager takes a moment
    // to draw a window that is new to it), then looks at it every
    // `step_ms` for `seconds`; the first capture that does not show the
    // face alone fails the test, saved.
    void expect_face_alone(Window window, double seconds, const std::string& name, int step_ms = 500)
    {
        std::string first_fault;
        test::Capture first;
        if (!test::eventually([&] {
                first = capture_clock(window);
                first_fault = test::face_alone_fault(first, kDesktop);
                return first_fault.empty();
            }, 5)) {
            ADD_FAILURE() << "never the face alone: " << first_fault << "saved as " << test::save_capture(first, name);
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int captures = 0;
        do {
            const test::Capture square = capture_clock(window);
            const std::string fault = test::face_alone_fault(square, kDesktop);
            ++captures;
            if (!fault.empty()) {
                ADD_FAILURE() << "capture " << captures << ": " << fault << "saved as "
                              << test::save_capture(square, name);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
        } while (std::chrono::steady_clock::now() < end);
    }

    // Whether the outline decides what is seen (a bounding shape smaller
    // than the window) and what takes clicks.
    bool bounding_is_outline(Window window)
    {
        const auto rects = test::shape_rects(m_look, window, ShapeBounding);
        return rects.size() > 1;
    }
    bool input_is_outline(Window window) { return test::shape_rects(m_look, window, ShapeInput).size() > 1; }

    void end_clock()
    {
        kill(m_clock, SIGTERM);
        EXPECT_EQ(test::wait_for_exit(m_clock, 10), 0) << "the clock ends as asked";
        m_clock = -1;
    }

    std::unique_ptr<test::XServer> m_server;
    Display* m_look = nullptr;
    Window m_desktop = 0;
    std::unique_ptr<test::CompositingManager> m_picom;
    pid_t m_clock = -1;
};

}  // namespace

// Under a compositing manager the window's whole square reaches the
// manager; only alpha keeps the white ground from showing. The pixels the
// outline lost used to keep their colour there, and the ground its black.
TEST_F(CompositorTest, ShowsTheFaceAloneOverTheDesktop)
{
    start_picom();
    start_clock();
    const Window window = clock_window_of_depth(32);
    ASSERT_NE(window, 0u) << "the clock's window has a visual with alpha";
    EXPECT_FALSE(bounding_is_outline(window)) << "the manager, not the shape, decides what is seen";
    EXPECT_TRUE(input_is_outline(window)) << "clicks follow the outline";
    // More than ten seconds: every second the second hand leaves a place.
    expect_face_alone(window, 11, "composited-face");
    end_clock();
}

TEST_F(CompositorTest, ClicksGoThroughTheCutOutsAndStopAtTheStrokes)
{
    start_picom();
    start_clock();
    const Window window = clock_window_of_depth(32);
    ASSERT_NE(window, 0u);
    expect_face_alone(window, 0, "composited-before-clicks");
    const platform::RECT r = test::screen_rect(m_look, window);
    auto press = [&](int x, int y, unsigned button) {
        XTestFakeMotionEvent(m_look, -1, r.left + x, r.top + y, CurrentTime);
        XTestFakeButtonEvent(m_look, button, True, CurrentTime);
        XSync(m_look, False);
    };
    auto release = [&](unsigned button) {
        XTestFakeButtonEvent(m_look, button, False, CurrentTime);
        XSync(m_look, False);
    };
    // Outside the dial, in the square's corner: a cut-out at every time.
    press(20, 20, 1);
    release(1);
    XEvent event{};
    ASSERT_TRUE(test::eventually([&] { return XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event); }))
        << "the click on the cut-out reached the desktop below";
    EXPECT_EQ(event.xbutton.x_root, r.left + 20);
    EXPECT_EQ(event.xbutton.y_root, r.top + 20);

    // The hour mark at three: the right button there drags the clock.
    press(560, 300, 3);
    for (int step = 1; step <= 10; ++step) {
        XTestFakeMotionEvent(m_look, -1, r.left + 560 + 4 * step, r.top + 300 + 3 * step, CurrentTime);
        XSync(m_look, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    release(3);
    EXPECT_TRUE(test::eventually([&] {
        const platform::RECT moved = test::screen_rect(m_look, window);
        return moved.left == r.left + 40 && moved.top == r.top + 30;
    })) << "the press on the stroke reached the clock, which followed the pointer";
    EXPECT_FALSE(XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event))
        << "the desktop got no press from the stroke";
    end_clock();
}

// With --click-through no press reaches the clock, on a stroke as in a
// hole, on a bare server (where the outline still cuts the window out) and
// under a compositing manager; the face shows as ever.
TEST_F(CompositorTest, ClickThroughLetsEveryPressReachTheDesktopBelow)
{
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "under picom" : "on a bare server");
        if (composited)
            start_picom();
        start_clock({"--click-through"});
        const Window window = clock_window_of_depth(composited ? 32 : DefaultDepth(m_look, 0));
        ASSERT_NE(window, 0u);
        expect_face_alone(window, 0, composited ? "click-through-composited" : "click-through-bare");
        EXPECT_TRUE(test::eventually([&] { return test::shape_rects(m_look, window, ShapeInput).empty(); }))
            << "the window takes no input anywhere";
        const platform::RECT r = test::screen_rect(m_look, window);
        // The hour mark at three, a stroke at every time, with the left
        // button and with the right one, which would drag the clock.
        for (const unsigned button : {1u, 3u}) {
            XTestFakeMotionEvent(m_look, -1, r.left + 560, r.top + 300, CurrentTime);
            XTestFakeButtonEvent(m_look, button, True, CurrentTime);
            XTestFakeMotionEvent(m_look, -1, r.left + 600, r.top + 330, CurrentTime);
            XTestFakeButtonEvent(m_look, button, False, CurrentTime);
            XSync(m_look, False);
            XEvent event{};
            ASSERT_TRUE(test::eventually([&] { return XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event); }))
                << "button " << button << " on the stroke reached the desktop below";
            EXPECT_EQ(event.xbutton.x_root, r.left + 560);
            EXPECT_EQ(event.xbutton.y_root, r.top + 300);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const platform::RECT after = test::screen_rect(m_look, window);
        EXPECT_EQ(after.left, r.left) << "the clock was not dragged";
        EXPECT_EQ(after.top, r.top);
        end_clock();
        stop_picom();
    }
}

// Under a compositing manager the input shape is the dial: the strokes but
// the second hand, which moves on every tick. It used to be sent on every
// tick, and the manager repainted the whole window for each. Now it is sent
// when the dial changes (the minute hand steps every ten seconds), so five
// seconds see a few, not the twenty-five ticks. Holes and the second hand
// let clicks through; the hour hand takes them, and a right drag from it
// moves the clock.
TEST_F(CompositorTest, TheInputShapeIsTheDialSentOnlyWhenItChanges)
{
    start_picom();
    start_clock();
    const Window window = clock_window_of_depth(32);
    ASSERT_NE(window, 0u);
    expect_face_alone(window, 0, "composited-dial");
    XShapeSelectInput(m_look, window, ShapeNotifyMask);
    int shape_event = 0, shape_error = 0;
    ASSERT_TRUE(XShapeQueryExtension(m_look, &shape_event, &shape_error));
    XSync(m_look, False);
    int input_changes = 0, bounding_changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        XEvent event{};
        while (XCheckTypedWindowEvent(m_look, window, shape_event + ShapeNotify, &event)) {
            const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
            ++(shape.kind == ShapeInput ? input_changes : bounding_changes);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(input_changes, 3) << "the input shape follows the dial, not the second hand";
    EXPECT_EQ(bounding_changes, 0) << "alpha, not the shape, decides what is seen";

    // Where the hands are now, as the clock reads the time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int hour_angle = 30 * local.tm_hour + local.tm_min / 2;
    const int minute_angle = (60 * local.tm_min + local.tm_sec) / 10;
    const platform::RECT r = test::screen_rect(m_look, window);
    auto on_dial = [](int radius, int angle) {
        const double theta = angle * 3.14159265358979323846 / 180.0;
        return platform::RECT{static_cast<int>(std::lround(300 + radius * std::sin(theta))),
                              static_cast<int>(std::lround(300 - radius * std::cos(theta))), 0, 0};
    };
    auto in_input_shape = [&](int x, int y) {
        for (const platform::RECT& rect : test::shape_rects(m_look, window, ShapeInput))
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                return true;
        return false;
    };
    // The second hand where it shows, inside the hour marks and away from
    // the other two hands (which it may cover for a few seconds: then it is
    // looked for again a second later).
    int second_hand_pixels = 0;
    test::Capture square;
    for (int attempt = 0; attempt < 5 && second_hand_pixels == 0; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        square = capture_clock(window);
        for (int tenth = 0; tenth < 3600; tenth += 2) {
            const int angle = tenth / 10;
            auto gap = [&](int other) {
                const int d = std::abs(angle - other % 360);
                return std::min(d, 360 - d);
            };
            const double theta = tenth * 3.14159265358979323846 / 1800.0;
            const int x = static_cast<int>(std::lround(300 + 210 * std::sin(theta)));
            const int y = static_cast<int>(std::lround(300 - 210 * std::cos(theta)));
            if (gap(minute_angle) > 8 && gap(hour_angle) > 8 && square.at(x, y) == test::kSecondHand) {
                ++second_hand_pixels;
                EXPECT_FALSE(in_input_shape(x, y)) << "the second hand at " << angle << " degrees takes clicks";
            }
        }
    }
    EXPECT_GT(second_hand_pixels, 0) << "the second hand shows; saved as " << test::save_capture(square, "second-hand");

    auto press = [&](int x, int y, unsigned button) {
        XTestFakeMotionEvent(m_look, -1, r.left + x, r.top + y, CurrentTime);
        XTestFakeButtonEvent(m_look, button, True, CurrentTime);
        XSync(m_look, False);
    };
    auto release = [&](unsigned button) {
        XTestFakeButtonEvent(m_look, button, False, CurrentTime);
        XSync(m_look, False);
    };
    XEvent event{};
    // A hole inside the dial, between the hour marks at half past one.
    const platform::RECT hole = on_dial(250, 45);
    ASSERT_FALSE(in_input_shape(hole.left, hole.top));
    press(hole.left, hole.top, 1);
    release(1);
    ASSERT_TRUE(test::eventually([&] { return XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event); }))
        << "the click on the hole reached the desktop below";

    // The hour hand, halfway along: a click there stays with the clock,
    // and the right button drags it.
    const platform::RECT hour = on_dial(90, hour_angle);
    EXPECT_TRUE(in_input_shape(hour.left, hour.top));
    press(hour.left, hour.top, 1);
    release(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event))
        << "the desktop got no press from the hour hand";
    press(hour.left, hour.top, 3);
    for (int step = 1; step <= 10; ++step) {
        XTestFakeMotionEvent(m_look, -1, r.left + hour.left - 3 * step, r.top + hour.top + 5 * step, CurrentTime);
        XSync(m_look, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    release(3);
    EXPECT_TRUE(test::eventually([&] {
        const platform::RECT moved = test::screen_rect(m_look, window);
        return moved.left == r.left - 30 && moved.top == r.top + 50;
    })) << "the right drag from the hour hand moved the clock";
    EXPECT_FALSE(XCheckWindowEvent(m_look, m_desktop, ButtonPressMask, &event));
    end_clock();
}

// Without a compositing manager the outline is what shows, so it follows
// the second hand: the bounding shape changes on every tick.
TEST_F(CompositorTest, WithoutAManagerTheShapeChangesEveryTick)
{
    start_clock();
    const Window window = clock_window_of_depth(DefaultDepth(m_look, DefaultScreen(m_look)));
    ASSERT_NE(window, 0u);
    expect_face_alone(window, 0, "bare-ticks");
    int shape_event = 0, shape_error = 0;
    ASSERT_TRUE(XShapeQueryExtension(m_look, &shape_event, &shape_error));
    XShapeSelectInput(m_look, window, ShapeNotifyMask);
    XSync(m_look, False);
    int bounding_changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        XEvent event{};
        while (XCheckTypedWindowEvent(m_look, window, shape_event + ShapeNotify, &event))
            bounding_changes += reinterpret_cast<const XShapeEvent&>(event).kind == ShapeBounding;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Twenty-five ticks; a busy machine may run a few late.
    EXPECT_GE(bounding_changes, 15) << "the shape follows the second hand";
    end_clock();
}

// A compositing manager that starts or stops while the clock runs: the
// clock follows it each way, in its place, the face alone throughout, and
// the window it leaves goes with its colormap, pictures and the rest: the
// server counts as many resources of the clock's after each round as after
// the first. Without a manager, the outline is the window's shape, as it
// always was.
TEST_F(CompositorTest, FollowsAManagerStartingAndStopping)
{
    start_clock();
    Window window = clock_window_of_depth(DefaultDepth(m_look, DefaultScreen(m_look)));
    ASSERT_NE(window, 0u) << "without a manager, the screen's own depth";
    EXPECT_TRUE(bounding_is_outline(window));
    EXPECT_TRUE(input_is_outline(window));
    expect_face_alone(window, 1, "before-manager");
    const platform::RECT place = test::screen_rect(m_look, window);
    const std::map<std::string, int> bare_resources = test::client_resources(m_look, window);
    ASSERT_FALSE(bare_resources.empty()) << "the server counts resources (X-Resource extension)";
    EXPECT_EQ(bare_resources.count("COLORMAP"), 0u) << "the screen's default colormap serves";
    std::map<std::string, int> composited_resources;

    // The clock's window once it has the depth, where it was, shaped as
    // the case wants, the face alone for two seconds.
    auto expect_clock = [&](int depth, bool bounding_outline, const std::string& name) {
        const Window w = clock_window_of_depth(depth);
        if (w == 0) {
            ADD_FAILURE() << name << ": no window of depth " << depth;
            return w;
        }
        EXPECT_EQ(bounding_is_outline(w), bounding_outline) << name;
        EXPECT_TRUE(input_is_outline(w)) << name;
        const platform::RECT now = test::screen_rect(m_look, w);
        EXPECT_EQ(now.left, place.left) << name;
        EXPECT_EQ(now.top, place.top) << name;
        expect_face_alone(w, 2, name);
        return w;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        start_picom();
        window = expect_clock(32, false, "manager-started");
        ASSERT_NE(window, 0u);
        const std::map<std::string, int> resources = test::client_resources(m_look, window);
        EXPECT_EQ(resources.count("COLORMAP") ? resources.at("COLORMAP") : 0, 1) << "the alpha visual's own";
        if (round == 0)
            composited_resources = resources;
        else
            EXPECT_EQ(resources, composited_resources) << "resources lost while composited";

        stop_picom();
        window = expect_clock(DefaultDepth(m_look, DefaultScreen(m_look)), true, "manager-stopped");
        ASSERT_NE(window, 0u);
        EXPECT_EQ(test::client_resources(m_look, window), bare_resources) << "resources lost on the way back";
    }
    end_clock();
}
