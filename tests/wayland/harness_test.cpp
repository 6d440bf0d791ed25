// The headless Wayland harness itself: the compositor, its screenshots and
// the test clients do what the window tests rely on.
// GoogleTest before Xlib, whose macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: inside a helper
// function it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_SWAY()                                                  \
    do {                                                                     \
        const std::string reason = test::SwayServer::skip_reason();          \
        if (!reason.empty())                                                 \
            GTEST_SKIP() << reason;                                          \
    } while (false)

TEST(SwayServer, StartsOnARedOutputAndStopsWithItsOwner)
{
    SKIP_WITHOUT_SWAY();
    // Both are kept outside the inner scope, so that they can still be checked once the server's
    // destructor has run.
    std::string socket;
    pid_t pid;
    {
        test::SwayServer sway;
        socket = sway.socket();
        pid = sway.pid();
        ASSERT_EQ(socket[0], '/') << socket;
        struct stat info{};
        ASSERT_EQ(stat(socket.c_str(), &info), 0) << socket;
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // sway's runtime folder is private to the user it runs as.
        ASSERT_EQ(stat(sway.runtime_dir().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(sway.x_display(), "");
        std::printf("sway took %.3f s to start\n", sway.start_seconds());

        const test::Screenshot shot = test::take_screenshot(sway);
        // A wrong size ends the test here, before the loop below counts pixels over it.
        ASSERT_EQ(shot.width(), test::SwayServer::output_width);
        ASSERT_EQ(shot.height(), test::SwayServer::output_height);
        int wrong = 0;
        // Counting gives one failure with a total instead of up to one for each pixel.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                wrong += shot.pixel(x, y) != test::SwayServer::ground;
        EXPECT_EQ(wrong, 0) << "pixels that are not the red ground; picture: "
                            << shot.save_png("sway-empty-output");
    }
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so this also demands that sway was reaped.
    EXPECT_NE(kill(pid, 0), 0) << "sway still runs after its owner went";
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << "its folder is left behind";
}

TEST(SwayServer, KillEndsTheCompositorAtOnce)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    // Copied before the kill, because pid() gives -1 afterwards, and kill(-1, 0) would ask about
    // every process this one may signal.
    const pid_t pid = sway.pid();
    sway.kill();
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(sway.pid(), -1);
}

TEST(SwayServer, ForcedXwaylandTakesThisProcesssConnections)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway(test::Xwayland::force);
    // On an empty name substr(0, 1) gives an empty string and does not throw, so a missing display
    // fails here with a message.
    ASSERT_EQ(sway.x_display().substr(0, 1), ":") << sway.x_display();
    Display* display = XOpenDisplay(sway.x_display().c_str());
    ASSERT_NE(display, nullptr) << "cannot open " << sway.x_display();
    EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), test::SwayServer::output_width);
    EXPECT_EQ(DisplayHeight(display, DefaultScreen(display)), test::SwayServer::output_height);
    XCloseDisplay(display);
}

}  // namespace
