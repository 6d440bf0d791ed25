// The dialclock program under Xwayland on a headless sway. Such a Wayland
// compositor shows an X window's whole buffer and ignores its bounding
// shape; the clock showed an opaque black square there, its face on it and
// every old second hand left behind.
// GoogleTest before Xlib, whose macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const std::string kProgram = DIALCLOCK_PROGRAM;

// The clock's square in the compositor's output, where Xwayland's root
// window has it.
test::Capture clock_square(const test::SwayServer& sway, const platform::RECT& r)
{
    const test::Screenshot shot = test::take_screenshot(sway);
    test::Capture square;
    square.width = 600;
    square.height = 600;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const int sx = r.left + x, sy = r.top + y;
            const bool inside = sx >= 0 && sy >= 0 && sx < shot.width() && sy < shot.height();
            square.rgb.push_back(inside ? shot.pixel(sx, sy) : 0);
        }
    return square;
}

TEST(ClockUnderXwayland, ShowsTheFaceAloneOnTheCompositorsGround)
{
    const std::string reason = test::SwayServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    test::SwayServer sway(test::Xwayland::force);
    Display* look = XOpenDisplay(sway.x_display().c_str());
    ASSERT_NE(look, nullptr) << "cannot open Xwayland's display " << sway.x_display();
    const pid_t clock = test::spawn({kProgram, "--platform", "x11"}, sway.client_env());
    const Window window = test::wait_for_viewable_window(look, "Form1");
    ASSERT_NE(window, 0u) << "the clock runs; sway's log:\n" << sway.log();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(look, window, &attributes));
    EXPECT_EQ(attributes.depth, 32) << "sway's window manager for X owns the compositing manager's selection";

    // Once the compositor has shown the clock, every look for more than ten
    // seconds shows the face alone on the red ground: old second hands
    // left behind would show within two.
    const platform::RECT r = test::screen_rect(look, window);
    std::string fault;
    test::Capture square;
    EXPECT_TRUE(test::eventually([&] {
        square = clock_square(sway, r);
        fault = test::face_alone_fault(square, test::SwayServer::ground);
        return fault.empty();
    })) << fault << "saved as " << test::save_capture(square, "xwayland-never");
    // Ten looks at the least, however long a loaded machine takes for each.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(11);
    int looks = 0;
    while (fault.empty() && (std::chrono::steady_clock::now() < end || looks < 10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        square = clock_square(sway, r);
        fault = test::face_alone_fault(square, test::SwayServer::ground);
        ++looks;
    }
    EXPECT_EQ(fault, "") << "look " << looks << " saved as " << test::save_capture(square, "xwayland-face");
    EXPECT_GE(looks, 10);

    kill(clock, SIGTERM);
    EXPECT_EQ(test::wait_for_exit(clock, 10), 0);
    XCloseDisplay(look);
}

}  // namespace
