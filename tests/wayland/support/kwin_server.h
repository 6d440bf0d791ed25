// A private KWin for the tests that need one: kwin_wayland on a virtual
// output of 1280 x 800 with Xwayland, in a D-Bus session of its own, run as
// the unprivileged test user when the tests run as root, in a folder of its
// own. It offers its fake-input protocol to any client (the tests' pointer
// and keyboard) and its screenshots over D-Bus without asking.
#pragma once

#include "wayland/support/screenshot.h"
#include "wayland/support/test_user.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

class KwinServer {
public:
    static constexpr int output_width = 1280;
    static constexpr int output_height = 800;

    // Why KWin cannot run on this machine (a program missing, no user to run
    // it as), or empty when it can.
    static std::string skip_reason();

    // Starts KWin and waits until it accepts clients, takes screenshots and
    // its Xwayland lets this process in; throws std::runtime_error with the
    // reason and the end of its log when it does not within twenty seconds.
    // The virtual output is output_width x output_height logical pixels at
    // any scale; at a scale other than 1 it has that many times the pixels,
    // and screenshots are as many times bigger.
    // With more than one output, they are named Virtual-0, Virtual-1, ...
    // and lie side by side, each output_width wide.
    explicit KwinServer(double scale = 1.0, int outputs = 1);
    ~KwinServer();
    KwinServer(const KwinServer&) = delete;
    KwinServer& operator=(const KwinServer&) = delete;

    const std::string& socket() const { return m_socket; }
    // Xwayland's display (":N").
    const std::string& x_display() const { return m_x_display; }
    // WAYLAND_DISPLAY and DISPLAY for a client of this compositor, in the
    // form test::spawn takes.
    std::vector<std::string> client_env() const;
    // The command that runs argv as KWin's user: KWin offers its fake input
    // only to clients whose program it can read, which those of another
    // user (root) are not.
    std::vector<std::string> as_compositor_user(const std::vector<std::string>& argv) const;
    // Everything KWin has logged so far, for a failure message.
    std::string log() const;
    // The whole output in its own pixels, through org.kde.KWin.ScreenShot2; throws
    // std::runtime_error when KWin gives none.
    Screenshot screenshot() const { return screenshot_of(0); }
    // The output the `index`th, counted from the left.
    Screenshot screenshot_of(int index) const;

    // Turns the output on or off through KWin's output management, as the
    // desktop's display settings do, with kscreen-doctor; empty when done,
    // else what went wrong.
    std::string enable_output(const std::string& name, bool enabled) const;

private:
    Screenshot capture(int left) const;
    void stop();

    TestUser m_user{};
    std::unique_ptr<CompositorLaunch> m_launch;  // the temporary folder everything lives in
    std::string m_socket;
    std::string m_x_display;
    std::string m_bus;  // the session bus KWin is on
    std::string m_runtime, m_home;
    pid_t m_pid = -1;       // dbus-run-session
    pid_t m_kwin_pid = -1;  // KWin, its child
};

Screenshot take_screenshot(const KwinServer& kwin);

}  // namespace test
