// The headless Wayland harness itself: the compositor, its screenshots and
// the test clients do what the window tests rely on.
// GoogleTest before Xlib, whose macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::ClientProcess;
using test::SwayServer;
using test::wayland_client;

#define SKIP_WITHOUT_SWAY()                                         \
    do {                                                            \
        const std::string reason = SwayServer::skip_reason();       \
        if (!reason.empty())                                        \
            GTEST_SKIP() << reason;                                 \
    } while (false)

// Starts a client and waits for its first line to be `ready`; fails the
// test with what it printed otherwise.
#define START_CLIENT(variable, ready, ...)                                                        \
    ClientProcess variable(__VA_ARGS__);                                                         \
    ASSERT_TRUE(variable.wait_for_line(ready)) << #variable " printed:\n" << variable.output()

TEST(SwayServer, StartsOnARedOutputAndStopsWithItsOwner)
{
    SKIP_WITHOUT_SWAY();
    std::string socket;
    pid_t pid;
    {
        SwayServer sway;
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
        std::printf("sway was ready in %.3f s\n", sway.start_seconds());

        const test::Screenshot shot = test::take_screenshot(sway);
        ASSERT_EQ(shot.width(), SwayServer::output_width);
        ASSERT_EQ(shot.height(), SwayServer::output_height);
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                wrong += shot.pixel(x, y) != SwayServer::ground;
        EXPECT_EQ(wrong, 0) << "pixels that are not the red ground; picture: " << shot.save_png("sway-empty-output");
    }
    EXPECT_NE(kill(pid, 0), 0) << "sway still runs after its owner went";
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << "its folder is left behind";
}

TEST(SwayServer, SaysWhySwayCannotRunWhenItIsMissing)
{
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    const std::string reason = SwayServer::skip_reason();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(reason, "sway is not installed; install the sway package");
}

// What the compositor-killed-under-the-client tests rely on: the kill is
// at once and the client sees its connection end.
TEST(SwayServer, KillEndsTheCompositorUnderItsClients)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway;
    START_CLIENT(window, "ready 400 300", {wayland_client("wl_plain_window")}, sway.client_env());
    const pid_t pid = sway.pid();
    sway.kill();
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(sway.pid(), -1);
    EXPECT_EQ(window.wait(1.0), 1) << window.output();
}

TEST(SwayServer, ForcedXwaylandTakesThisProcesssConnections)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway(test::Xwayland::force);
    ASSERT_EQ(sway.x_display().substr(0, 1), ":") << sway.x_display();
    Display* display = XOpenDisplay(sway.x_display().c_str());
    ASSERT_NE(display, nullptr) << "cannot open " << sway.x_display();
    EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), SwayServer::output_width);
    EXPECT_EQ(DisplayHeight(display, DefaultScreen(display)), SwayServer::output_height);
    XCloseDisplay(display);
}

// The pointer tool clicks where it is told, in output coordinates, and the
// logger, a full-output surface in the background layer, reports the click
// at the same surface coordinates: output and surface coordinates agree
// from edge to edge.
TEST(WaylandClients, ClickLoggerGetsThePointerToolsClicksWhereTheyWereMade)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway;
    // The pointer first: the seat has a pointer only while the tool runs,
    // and a client takes one when the seat offers it.
    START_CLIENT(pointer, "ready", {wayland_client("wl_pointer_tool")}, sway.client_env());
    START_CLIENT(logger, "ready 1280 800", {wayland_client("wl_click_logger")}, sway.client_env());
    ASSERT_TRUE(logger.wait_for_line("pointer")) << logger.output();
    const struct {
        int x, y;
        const char* button;
        int code;
        const char* why;
    } clicks[] = {
        {100, 80, "left", 272, "an ordinary point"},
        {0, 0, "right", 273, "the top left pixel"},
        {1279, 799, "left", 272, "the bottom right pixel"},
        {640, 400, "middle", 274, "the middle"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.why);
        const std::string command =
            "click " + std::to_string(click.x) + " " + std::to_string(click.y) + " " + click.button;
        ASSERT_TRUE(pointer.send(command));
        ASSERT_TRUE(pointer.wait_for_line("ok " + command)) << pointer.output();
        const std::string at = std::to_string(click.code) + " " + std::to_string(click.x) + " " + std::to_string(click.y);
        EXPECT_EQ(logger.read_line(), "press " + at);
        EXPECT_EQ(logger.read_line(), "release " + at);
    }
    // Held and let go apart, with a move between: the release comes where
    // the pointer is then.
    for (const char* command : {"move 10 20", "press left", "move 30 40", "release left"}) {
        ASSERT_TRUE(pointer.send(command));
        ASSERT_TRUE(pointer.wait_for_line(std::string("ok ") + command)) << pointer.output();
    }
    EXPECT_EQ(logger.read_line(), "press 272 10 20");
    EXPECT_EQ(logger.read_line(), "release 272 30 40");
    pointer.close_input();
    EXPECT_EQ(pointer.wait(5), 0);
    EXPECT_TRUE(logger.wait_for_line("no pointer")) << logger.output();

    // From the command line, with a pointer the logger has yet to take.
    const test::ClientRun run =
        test::run_client({wayland_client("wl_pointer_tool"), "click", "50", "60", "right"}, sway.client_env());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(logger.read_line(), "pointer");
    EXPECT_EQ(logger.read_line(), "press 273 50 60");
    EXPECT_EQ(logger.read_line(), "release 273 50 60");
}

// The plain window floats centred at its own size without a frame, and a
// layer surface in the bottom layer shows in its colour around it.
TEST(WaylandClients, PlainWindowShowsCentredOverTheBottomLayer)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway;
    START_CLIENT(logger, "ready 1280 800", {wayland_client("wl_click_logger"), "--layer", "bottom", "--colour", "0000ff"},
                 sway.client_env());
    START_CLIENT(window, "ready 400 300", {wayland_client("wl_plain_window"), "--size", "400x300", "--colour", "00ff00"},
                 sway.client_env());
    const int left = (SwayServer::output_width - 400) / 2, top = (SwayServer::output_height - 300) / 2;
    const int right = left + 399, bottom = top + 299;
    const struct {
        int x, y;
        std::uint32_t colour;
    } expected[] = {
        {left, top, 0x00ff00},      {right, bottom, 0x00ff00},    {left, bottom, 0x00ff00},
        {right, top, 0x00ff00},     {left - 1, top, 0x0000ff},    {left, top - 1, 0x0000ff},
        {right + 1, bottom, 0x0000ff}, {right, bottom + 1, 0x0000ff}, {0, 0, 0x0000ff},
        {1279, 799, 0x0000ff},
    };
    std::optional<test::Screenshot> shot;
    // The window may be a frame late after it said it was ready.
    test::eventually([&] {
        shot = test::take_screenshot(sway);
        return shot->pixel(left, top) == 0x00ff00;
    });
    for (const auto& pixel : expected)
        EXPECT_EQ(shot->pixel(pixel.x, pixel.y), pixel.colour)
            << "at " << pixel.x << ", " << pixel.y << "; picture: " << shot->save_png("plain-window-over-bottom-layer");
}

// The window list shows ordinary windows, not layer surfaces.
TEST(WaylandClients, ToplevelListShowsThePlainWindowAndNotTheLogger)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway;
    START_CLIENT(logger, "ready 1280 800", {wayland_client("wl_click_logger")}, sway.client_env());
    const test::ClientRun before = test::run_client({wayland_client("wl_toplevel_list")}, sway.client_env());
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.output, "");
    START_CLIENT(window, "ready 400 300",
                 {wayland_client("wl_plain_window"), "--title", "A plain window", "--app-id", "test.plain"},
                 sway.client_env());
    const test::ClientRun after = test::run_client({wayland_client("wl_toplevel_list")}, sway.client_env());
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.output, "test.plain\tA plain window\n");
}

// The keyboard tool's keys, modifiers included, reach the window that has
// the focus; sway gives a new window the focus.
TEST(WaylandClients, KeyboardToolTypesIntoTheFocusedWindow)
{
    SKIP_WITHOUT_SWAY();
    SwayServer sway;
    START_CLIENT(window, "ready 400 300", {wayland_client("wl_plain_window")}, sway.client_env());
    // From the command line, with the seat's first keyboard, which the
    // window has yet to take when the tool starts.
    EXPECT_EQ(test::run_client({wayland_client("wl_keyboard_tool"), "ctrl+q"}, sway.client_env()).status, 0);
    EXPECT_TRUE(window.wait_for_line("key q pressed ctrl")) << window.output();
    // From stdin, once the window has taken the tool's keyboard.
    START_CLIENT(keyboard, "ready", {wayland_client("wl_keyboard_tool")}, sway.client_env());
    ASSERT_TRUE(window.wait_for_line("focus")) << window.output();
    const struct {
        const char* combo;
        const char* key_line;
    } combos[] = {
        {"alt+F4", "key F4 pressed alt"},
        {"ctrl+w", "key w pressed ctrl"},
        {"Return", "key Return pressed"},
    };
    for (const auto& combo : combos) {
        ASSERT_TRUE(keyboard.send(combo.combo));
        ASSERT_TRUE(keyboard.wait_for_line(std::string("ok ") + combo.combo)) << keyboard.output();
        EXPECT_TRUE(window.wait_for_line(combo.key_line)) << window.output();
    }
    // A key the keymap lacks is refused with one line and status 1.
    EXPECT_EQ(test::run_client({wayland_client("wl_keyboard_tool"), "ctrl+NoSuchKey"}, sway.client_env()).status, 1);
}

}  // namespace
