// A private headless Wayland compositor for the tests that need one: sway
// with a headless output of 1280 x 800 on a red ground (or one of the
// test's colour), run as an
// unprivileged user (sway refuses to run as root) in a runtime folder of its
// own, optionally with Xwayland.
#pragma once

#include "wayland/support/test_user.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

enum class Xwayland { disable, force };

// What a sway is made of beyond its defaults: its outputs are headless ones
// of output_width x output_height, or, given a parent compositor's socket,
// windows of that compositor (sway's Wayland backend), `outputs` of them;
// `config` is more of its configuration, whole lines.
struct SwaySetup {
    Xwayland xwayland = Xwayland::disable;
    unsigned ground = 0xff0000;
    int scale = 1;
    int width = 1280, height = 800;
    std::string parent_socket;
    int outputs = 1;
    std::string config;
};

class SwayServer {
public:
    static constexpr int output_width = 1280;
    static constexpr int output_height = 800;
    // The ground the configuration paints the output with, 0xRRGGBB.
    static constexpr unsigned ground = 0xff0000;
    // The unprivileged user sway runs as when the tests run as root; made
    // when missing.
    static constexpr const char* user_name = kTestUserName;

    // Why sway cannot run on this machine (not installed, no user to run it
    // as and none can be made), or empty when it can. Makes the user when
    // it is missing and the tests run as root.
    static std::string skip_reason();

    // Starts sway and waits until it accepts clients, its output shows the
    // red ground and, when forced, Xwayland accepts this process's X
    // connections; throws
    // std::runtime_error with the reason and the end of sway's log when it
    // does not within ten seconds.
    explicit SwayServer(Xwayland xwayland = Xwayland::disable) : SwayServer(xwayland, ground) {}
    // The same on a ground of the given colour, 0xRRGGBB, and with the
    // output at a whole scale: its mode is then output_width x
    // output_height times the scale, so that the logical output is the
    // same, and screenshots are that many times bigger.
    SwayServer(Xwayland xwayland, unsigned ground_colour, int scale = 1);
    explicit SwayServer(const SwaySetup& setup);
    ~SwayServer();
    SwayServer(const SwayServer&) = delete;
    SwayServer& operator=(const SwayServer&) = delete;

    // The absolute path of the compositor's socket; libwayland takes it as
    // it is in WAYLAND_DISPLAY, whatever XDG_RUNTIME_DIR says.
    const std::string& socket() const { return m_socket; }
    // The runtime folder and the socket's name in it ("wayland-1"), for a
    // client that wants them apart.
    const std::string& runtime_dir() const { return m_runtime_dir; }
    const std::string& display_name() const { return m_display_name; }
    // Xwayland's display (":N") when forced, else empty.
    const std::string& x_display() const { return m_x_display; }
    pid_t pid() const { return m_pid; }
    int scale() const { return m_scale; }
    // The environment entries a client of this compositor needs, in the form
    // test::spawn takes: WAYLAND_DISPLAY, and DISPLAY (Xwayland's, or
    // removed).
    std::vector<std::string> client_env() const;
    // Everything sway has logged so far, for a failure message.
    std::string log() const;
    // The seconds from starting sway to its being ready as above.
    double start_seconds() const { return m_start_seconds; }

    // Kills sway at once (SIGKILL), as a crash would, and waits for it; its
    // clients then see their connection end.
    void kill();
    // Stops sway (SIGSTOP), as a compositor that hangs: it reads and answers
    // nothing until resumed (SIGCONT). Ending the server resumes it first.
    void pause();
    void resume();

    // The path of sway's IPC socket, which swaymsg takes with -s; throws
    // std::runtime_error when there is none.
    std::string ipc_socket() const;

private:
    void stop();

    std::unique_ptr<CompositorLaunch> m_launch;  // the temporary folder everything lives in
    std::string m_runtime_dir;
    std::string m_display_name;
    std::string m_socket;
    std::string m_x_display;
    pid_t m_pid = -1;
    int m_scale = 1;
    double m_start_seconds = 0;
    bool m_paused = false;
};

}  // namespace test
