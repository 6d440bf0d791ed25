#include "wayland/support/kwin_server.h"

#include "wayland/support/client_process.h"

#include "x11/x_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

constexpr double start_timeout_seconds = 20.0;
constexpr const char* kSocketName = "wayland-0";
constexpr const char* kRefusal = "KWin offers its fake input only to programs it can read, which root's are not,";

// A child of `parent` whose program is called `name`; -1 when there is none.
pid_t child_named(pid_t parent, const std::string& name)
{
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
        return -1;
    while (const dirent* entry = readdir(proc.get())) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The stat line: "PID (COMM) STATE PPID ...".
        const std::string stat = read_text("/proc/" + pid + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

// The display the Xwayland that KWin started serves; empty while there is
// none.
std::string xwayland_display(pid_t kwin)
{
    const pid_t xwayland = child_named(kwin, "Xwayland");
    if (xwayland <= 0)
        return {};
    std::istringstream arguments(read_text("/proc/" + std::to_string(xwayland) + "/cmdline"));
    for (std::string argument; std::getline(arguments, argument, '\0');)
        if (!argument.empty() && argument[0] == ':')
            return argument;
    return {};
}

// A value of the dictionary gdbus prints, "'key': <uint32 N>"; -1 when
// it is not there.
long gdbus_number(const std::string& text, const std::string& key)
{
    const std::string value = log_value(text, "'" + key + "': <uint32 ", '>');
    return value.empty() ? -1 : std::strtol(value.c_str(), nullptr, 10);
}

}  // namespace

std::string KwinServer::skip_reason()
{
    for (const char* program : {"kwin_wayland", "dbus-run-session", "gdbus", "Xwayland", "setpriv"})
        if (find_program(program).empty())
            return std::string(program) +
                   " is not installed; install the kwin-wayland, dbus, libglib2.0-bin, xwayland and util-linux "
                   "packages";
    if (access((std::string(WAYLAND_CLIENTS_DIR) + "/wl_fake_input_tool").c_str(), X_OK) != 0)
        return "wl_fake_input_tool was not built: install the plasma-wayland-protocols package and configure again";
    return why_no_compositor_user(kRefusal);
}

KwinServer::KwinServer(double scale, int outputs)
{
    std::string reason = skip_reason();
    if (!reason.empty())
        throw std::runtime_error(reason);
    compositor_user(m_user, kRefusal, reason);

    m_launch = std::make_unique<CompositorLaunch>(
        "kwin", "KWin", m_user, std::vector<std::string>{"runtime", "home", "home/.config"}, "kwin.log");
    const std::string runtime = m_launch->path("runtime");
    const std::string home = m_launch->path("home");
    m_runtime = runtime;
    m_home = home;
    // The packaged program carries a file capability, which a container may
    // refuse to run (EPERM); a plain copy of it runs anywhere.
    const std::string kwin = m_launch->path("kwin_wayland");
    std::error_code copy_error;
    std::filesystem::copy_file(find_program("kwin_wayland"), kwin, copy_error);
    if (copy_error)
        throw std::runtime_error("cannot copy kwin_wayland: " + copy_error.message());
    chmod(kwin.c_str(), 0755);
    // Xwayland's sockets go here; made by the first X server as root, it is
    // missing where none ran yet, and KWin, not root, cannot make it.
    if (geteuid() == 0 && mkdir("/tmp/.X11-unix", 01777) == 0)
        chmod("/tmp/.X11-unix", 01777);

    const std::vector<std::string> environment = compositor_environment(
        home, {"XDG_RUNTIME_DIR=" + runtime, "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
               "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"});
    // The session bus's address is written into the runtime folder. KWin
    // ends when dbus-run-session does, which ends with the test program.
    const std::vector<std::string> command = {
        "dbus-run-session", "--", "sh", "-c",
        "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0/bus.tmp\" && mv \"$0/bus.tmp\" \"$0/bus\" && "
        "exec setpriv --pdeathsig TERM -- \"$@\"",
        runtime, kwin, "--virtual", "--width", std::to_string(output_width), "--height", std::to_string(output_height),
        "--scale", std::to_string(scale), "--output-count", std::to_string(outputs), "--xwayland", "--socket",
        kSocketName};
    m_pid = m_launch->spawn(command, environment, m_launch->dir());
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    m_launch->close_log();
    m_socket = runtime + "/" + kSocketName;

    const std::string failure = m_launch->wait_for_start(
        m_pid,
        [&] {
            if (access(m_socket.c_str(), F_OK) != 0 || access((runtime + "/bus").c_str(), F_OK) != 0)
                return false;
            // KWin is the child of dbus-run-session; its Xwayland is KWin's.
            m_kwin_pid = child_named(m_pid, "kwin_wayland");
            m_x_display = m_kwin_pid > 0 ? xwayland_display(m_kwin_pid) : std::string();
            return !m_x_display.empty();
        },
        start_timeout_seconds, "twenty seconds");
    if (!failure.empty()) {
        stop();
        throw std::runtime_error(failure);
    }
    m_bus = read_text(runtime + "/bus");
    const bool shows = eventually(
        [&] {
            try {
                screenshot();
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        start_timeout_seconds);
    const passwd* self = getpwuid(geteuid());
    if (!shows || !self || !let_in_x_clients(m_x_display, m_user, self->pw_name, start_timeout_seconds)) {
        const std::string text = tail(log(), 15);
        stop();
        throw std::runtime_error(std::string(shows ? "KWin's Xwayland did not let the tests in"
                                                   : "KWin took no screenshot over D-Bus") +
                                 "; its log ends:\n" + text);
    }
}

KwinServer::~KwinServer()
{
    stop();
}

std::vector<std::string> KwinServer::client_env() const
{
    return {"WAYLAND_DISPLAY=" + m_socket, "DISPLAY=" + m_x_display, "WAYLAND_SOCKET="};
}

std::vector<std::string> KwinServer::as_compositor_user(const std::vector<std::string>& argv) const
{
    return as_user(m_user, argv);
}

std::string KwinServer::log() const
{
    return m_launch->log();
}

Screenshot KwinServer::screenshot_of(int index) const
{
    // A busy KWin (it draws with a software OpenGL) may let one call time
    // out; the third failure is the answer.
    for (int attempt = 1;; ++attempt) {
        try {
            return capture(index * output_width);
        } catch (const std::runtime_error&) {
            if (attempt == 3)
                throw;
        }
    }
}

Screenshot KwinServer::capture(int left) const
{
    // KWin writes the picture into the file the call hands it (gdbus passes
    // its descriptor 3 as the handle 3) and answers with its size and
    // layout: 32-bit pixels, blue, green, red, alpha in memory. The
    // arguments carry their types: gdbus guesses wrong ones when KWin,
    // busy, does not answer its question about the method in time.
    char name[] = "/tmp/dialclock-kwin-shot.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    close(fd);
    if (chown(name, m_user.uid, m_user.gid) != 0) {
        std::remove(name);
        throw std::runtime_error(std::string("chown: ") + std::strerror(errno));
    }
    const std::string picture = name;
    const std::string answer = picture + ".answer";
    const pid_t pid = spawn(
        as_compositor_user({"sh", "-c",
                            "exec timeout 20 gdbus call --session --dest org.kde.KWin --object-path "
                            "/org/kde/KWin/ScreenShot2 --method org.kde.KWin.ScreenShot2.CaptureArea \"int32 $4\" "
                            "'int32 0' \"uint32 $2\" \"uint32 $3\" '@a{sv} {\"native-resolution\": <true>}' 'handle 3' 3>\"$0\" >\"$1\" 2>&1",
                            picture, answer, std::to_string(output_width), std::to_string(output_height),
                            std::to_string(left)}),
        {"DBUS_SESSION_BUS_ADDRESS=" + m_bus});
    const int status = wait_for_exit(pid, 25);
    const std::string text = read_text(answer);
    const long width = gdbus_number(text, "width"), height = gdbus_number(text, "height");
    const long stride = gdbus_number(text, "stride");
    // KWin answers first and writes the picture after.
    std::string data;
    eventually(
        [&] {
            data = read_text(picture);
            return stride > 0 && height > 0 && data.size() >= static_cast<std::size_t>(stride * height);
        },
        5.0);
    std::remove(answer.c_str());
    std::remove(picture.c_str());
    if (status != 0 || width <= 0 || height <= 0 || stride < width * 4 ||
        data.size() < static_cast<std::size_t>(stride * height))
        throw std::runtime_error("KWin took no screenshot: " + text);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const auto* pixel = reinterpret_cast<const std::uint8_t*>(data.data() + y * stride + x * 4);
            std::uint8_t* out = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
        }
    return Screenshot(static_cast<int>(width), static_cast<int>(height), std::move(rgb));
}

std::string KwinServer::enable_output(const std::string& name, bool enabled) const
{
    if (find_program("kscreen-doctor").empty())
        return "kscreen-doctor is not installed; install the libkf5screen-bin package";
    // kscreen-doctor reaches KWin through its Wayland connection, which Qt
    // makes only with its Wayland platform plugin.
    const ClientRun run = run_client(
        as_compositor_user({"kscreen-doctor", "output." + name + (enabled ? ".enable" : ".disable")}),
        {"XDG_RUNTIME_DIR=" + m_runtime, "HOME=" + m_home, "WAYLAND_DISPLAY=" + m_socket, "QT_QPA_PLATFORM=wayland",
         "DBUS_SESSION_BUS_ADDRESS=" + m_bus, "DISPLAY="},
        20.0);
    if (run.status == 0)
        return {};
    return "kscreen-doctor failed (status " + std::to_string(run.status) +
           "; without the qtwayland5 package it cannot reach KWin): " + run.output;
}

void KwinServer::stop()
{
    if (m_pid > 0) {
        // KWin first: dbus-run-session then ends its bus and itself.
        kill(m_kwin_pid > 0 ? m_kwin_pid : m_pid, SIGTERM);
        m_kwin_pid = -1;
        wait_for_exit(m_pid, 10);  // kills it when it lingers
        m_pid = -1;
    }
    m_launch.reset();
}

Screenshot take_screenshot(const KwinServer& kwin)
{
    return kwin.screenshot();
}

}  // namespace test
