/*
 * Runs one sway process from a temporary folder and keeps it until it is killed or the server
 * ends. The constructor writes the configuration, spawns sway through CompositorLaunch, then waits
 * in turn for the log line naming the display, for ground-coloured pixels in a screenshot and,
 * when forced, for Xwayland to let this process's user in. m_pid is the state the methods share:
 * positive while there is a sway to signal, otherwise -1. A constructor that throws gets no
 * destructor call, so failures after the spawn call stop() themselves.
 */
#include "wayland/support/sway_server.h"

#include "wayland/support/screenshot.h"
#include "wayland/support/test_user.h"
#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

// Each wait in the constructor gets this limit afresh, so a slow start can take longer in all. The
// words "ten seconds" passed to wait_for_start must change with it.
constexpr double start_timeout_seconds = 10.0;
const char* const kRefusal = "sway refuses to run as root";

}  // namespace

std::string SwayServer::skip_reason()
{
    // Programs are looked for before the user, so that no user is made on a machine where sway or
    // grim is missing anyway.
    if (find_program("sway").empty())
        return "sway is not installed; install the sway package";
    if (find_program("grim").empty())
        return "grim is not installed; install the grim package";
    return why_no_compositor_user(kRefusal);
}

SwayServer::SwayServer(Xwayland xwayland, unsigned ground_colour, int scale)
    : SwayServer([&] {
          // Only three fields are set; the rest keep their defaults, one headless output of 1280 x
          // 800.
          SwaySetup setup;
          setup.xwayland = xwayland;
          setup.ground = ground_colour;
          setup.scale = scale;
          return setup;
      }())
{
}

SwayServer::SwayServer(const SwaySetup& setup) : m_scale(setup.scale)
{
    const Xwayland xwayland = setup.xwayland;
    const unsigned ground_colour = setup.ground;
    const int scale = setup.scale;
    TestUser user{};
    std::string reason;
    if (find_program("sway").empty())
        throw std::runtime_error("sway is not installed; install the sway package");
    if (!compositor_user(user, kRefusal, reason))
        throw std::runtime_error(reason);

    // sway reads its configuration from the folder; only the runtime folder
    // is private to it.
    m_launch = std::make_unique<CompositorLaunch>("sway", "sway", user, std::vector<std::string>{"runtime"},
                                                  "sway.log");
    m_runtime_dir = m_launch->path("runtime");
    const std::string config = m_launch->path("config");
    {
        // The block closes the stream, so the whole configuration is on disk before sway is
        // started.
        std::ofstream out(config);
        char colour[8];
        // The mask leaves at most six hex digits, which with the terminator fit the buffer; the
        // padding keeps leading zeros, so 0x0000ff becomes "0000ff".
        std::snprintf(colour, sizeof colour, "%06x", ground_colour & 0xFFFFFFu);
        out << "output * bg #" << colour << " solid_color\n";
        // At scale 2 the mode is 2560x1600, which leaves a logical output of 1280 x 800. A nested
        // sway has no HEADLESS-1, so it gets no such line.
        if (setup.parent_socket.empty())
            out << "output HEADLESS-1 mode " << setup.width * scale << "x" << setup.height * scale << " scale "
                << scale << "\n";
        out << "xwayland " << (xwayland == Xwayland::force ? "force" : "disable") << "\n" << setup.config;
    }
    // The umask may have taken away the read permission that sway needs when it runs as another
    // user.
    chmod(config.c_str(), 0644);

    const std::string outputs = std::to_string(setup.outputs);
    const std::vector<std::string> backend =
        setup.parent_socket.empty()
            ? std::vector<std::string>{"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + outputs}
            : std::vector<std::string>{"WLR_BACKENDS=wayland", "WLR_WL_OUTPUTS=" + outputs,
                                       "WAYLAND_DISPLAY=" + setup.parent_socket};
    // The pixman renderer draws in software, so no GPU is needed, and wlroots would otherwise
    // refuse to start without input devices.
    std::vector<std::string> more = {"XDG_RUNTIME_DIR=" + m_runtime_dir, "WLR_LIBINPUT_NO_DEVICES=1",
                                     "WLR_RENDERER=pixman"};
    more.insert(more.end(), backend.begin(), backend.end());
    const std::vector<std::string> environment = compositor_environment(m_launch->dir(), more);
    const auto started = std::chrono::steady_clock::now();
    m_pid = m_launch->spawn({"sway", "-d", "-c", config}, environment, m_launch->dir());
    // No process to stop here; m_launch is destroyed as the exception leaves and takes the folder
    // with it.
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    m_launch->close_log();

    const std::string ready = "Running compositor on wayland display '";
    // log_value stays empty until the closing quote is written, so a half-written line does not
    // count as ready. If sway ends first, m_pid comes back as -1 and stop() signals nothing.
    const std::string failure = m_launch->wait_for_start(
        m_pid, [&] { return !log_value(log(), ready, '\'').empty(); }, start_timeout_seconds, "ten seconds");
    if (!failure.empty()) {
        stop();
        throw std::runtime_error(failure);
    }
    const std::string text = log();
    m_display_name = log_value(text, ready, '\'');
    m_socket = m_runtime_dir + "/" + m_display_name;

    // sway paints the ground through a client of its own (swaybg), which
    // comes some 100 ms after sway takes clients; until then the output is
    // grey. Tests that look at pixels need the ground.
    const auto painted = [&] {
        // Two opposite corners and the centre must match, at 1280 x 800 (0,0), (640,400) and
        // (1279,799). A screenshot that fails counts as not painted yet, and the wait goes on.
        try {
            const Screenshot shot = take_screenshot(*this);
            return shot.pixel(0, 0) == ground_colour &&
                   shot.pixel(shot.width() / 2, shot.height() / 2) == ground_colour &&
                   shot.pixel(shot.width() - 1, shot.height() - 1) == ground_colour;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (!eventually(painted, start_timeout_seconds)) {
        // The log is read before stop(), which deletes it with the folder.
        const std::string end = tail(log(), 15);
        stop();
        throw std::runtime_error("sway did not paint its ground; install the swaybg package. Its log ends:\n" + end);
    }

    if (xwayland == Xwayland::force) {
        // Xwayland starts before sway takes clients and names its display
        // as it does.
        const std::string number = log_value(text, "Starting Xwayland on :", ' ');
        const passwd* self = getpwuid(geteuid());
        if (number.empty() || !self || !let_in_x_clients(":" + number, user, self->pw_name, start_timeout_seconds)) {
            const std::string end = tail(log(), 15);
            stop();
            throw std::runtime_error("Xwayland did not start; install the xwayland package. sway's log ends:\n" + end);
        }
        m_x_display = ":" + number;
    }
    m_start_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

SwayServer::~SwayServer()
{
    stop();
}

std::vector<std::string> SwayServer::client_env() const
{
    // WAYLAND_SOCKET is cleared because libwayland would prefer an inherited descriptor to
    // WAYLAND_DISPLAY.
    return {"WAYLAND_DISPLAY=" + m_socket, "DISPLAY=" + m_x_display, "WAYLAND_SOCKET="};
}

std::string SwayServer::log() const
{
    // Still works after kill(), which leaves m_launch in place; only stop() gives it up.
    return m_launch->log();
}

void SwayServer::kill()
{
    // The test matters: a pid of -1 would make ::kill signal every process it may. SIGKILL also
    // ends a paused sway, so there is no need to resume it.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait_for_exit(m_pid, 5);
        m_pid = -1;
    }
}

void SwayServer::pause()
{
    if (m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0)
        m_paused = true;
}

void SwayServer::resume()
{
    if (m_pid > 0 && m_paused && ::kill(m_pid, SIGCONT) == 0)
        m_paused = false;
}

std::string SwayServer::ipc_socket() const
{
    // sway names its socket sway-ipc.UID.PID.sock in its runtime folder.
    std::string ipc;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields no entries and ends in the throw
    // below.
    for (const auto& entry : std::filesystem::directory_iterator(m_runtime_dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sway-ipc.", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
            ipc = entry.path().string();
    }
    if (ipc.empty())
        throw std::runtime_error("sway has no IPC socket in " + m_runtime_dir);
    return ipc;
}

void SwayServer::stop()
{
    // A stopped process does not act on SIGTERM until it is continued.
    resume();
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        wait_for_exit(m_pid, 5);
        m_pid = -1;
    }
    // Comes last, since it removes the folder sway runs in.
    m_launch.reset();
}

}  // namespace test
