// A private headless GNOME Shell for the tests that need one: gnome-shell
// with a virtual monitor of 1280 x 800, run as an unprivileged user with a
// session bus and a system bus of its own, its Xwayland beside it, and a
// tool on its session bus that runs JavaScript in it, takes screenshots
// and drives a pointer of mutter's remote-desktop device.
#pragma once

#include "wayland/support/screenshot.h"
#include "wayland/support/test_user.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

class ClientProcess;

class GnomeServer {
public:
    static constexpr int output_width = 1280;
    static constexpr int output_height = 800;
    // The colour the whole monitor shows under the windows, 0xRRGGBB: the
    // desktop's background, with the top bar hidden and no notifications.
    static constexpr unsigned ground = 0xff0000;

    // Why GNOME Shell cannot run on this machine (not installed, no user to
    // run it as, no seat folder and none can be made), or empty when it can.
    static std::string skip_reason();

    // Starts the buses and the shell, waits until it answers on its bus and
    // has left the overview it starts in, and learns its Wayland socket,
    // Xwayland's display and the cookie Xwayland asks of its clients;
    // throws std::runtime_error with the reason and the end of the shell's
    // log when that takes longer than a minute.
    GnomeServer();
    ~GnomeServer();
    GnomeServer(const GnomeServer&) = delete;
    GnomeServer& operator=(const GnomeServer&) = delete;

    // The absolute path of the shell's Wayland socket.
    const std::string& socket() const { return m_socket; }
    // Xwayland's display (":N") and the file with its cookie.
    const std::string& x_display() const { return m_x_display; }
    const std::string& xauthority() const { return m_xauthority; }
    // The environment entries a client needs, in the form test::spawn
    // takes: WAYLAND_DISPLAY, DISPLAY and XAUTHORITY for Xwayland.
    std::vector<std::string> client_env() const;
    // The same without an X display: only the Wayland socket.
    std::vector<std::string> wayland_only_env() const;
    // A connection to Xwayland with its cookie; null when it refuses.
    Display* open_x_display() const;

    // Runs JavaScript in the shell; its result: a string's characters, any
    // other value as JSON. Throws std::runtime_error when the shell reports
    // an error.
    std::string eval(const std::string& script);
    // What the monitor shows.
    Screenshot screenshot();

    // Moves the remote-desktop pointer (there from the start, in the
    // bottom right corner) to (x, y) on the monitor and waits until the
    // shell has it there; moves it by (dx, dy) in one motion event; presses
    // and releases a button (a Linux code: 272 left, 273 right). Each
    // returns once the shell has taken the event.
    void pointer_to(int x, int y);
    void pointer_motion(int dx, int dy);
    void pointer_button(int button, bool pressed);
    // Where the shell has the pointer.
    std::pair<int, int> pointer_position();

    // Everything the shell and its buses have logged so far.
    std::string log() const;

private:
    // One command of the tool and its answer, waited for at most timeout
    // seconds (the usual wait when none is given).
    std::string tool(const std::string& command, double timeout = 0);
    void stop();

    TestUser m_user{};
    std::unique_ptr<CompositorLaunch> m_launch;  // the temporary folder everything lives in
    std::string m_home;  // the shell's home, where it may write
    std::string m_runtime_dir;
    std::string m_socket;
    std::string m_x_display;
    std::string m_xauthority;
    std::string m_session_bus;
    pid_t m_system_bus = -1;
    pid_t m_session_bus_pid = -1;
    pid_t m_shell = -1;
    std::unique_ptr<ClientProcess> m_tool;
    bool m_pointer = false;
    int m_shots = 0;
};

}  // namespace test
