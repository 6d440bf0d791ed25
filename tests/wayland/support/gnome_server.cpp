/*
 * Runs a headless gnome-shell on its own pair of D-Bus daemons, so that tests can start clients on
 * it, move its pointer and take pictures of its output. The constructor brings the parts up in the
 * order they depend on each other: buses, shell, helper tool, then the shell's settings and its
 * Wayland and X addresses. After that the tests drive the shell through the tool, which takes a
 * command line and gives back an answer line; eval(), screenshot() and the pointer methods all go
 * through tool(). A failed start or a refused command is thrown as std::runtime_error. stop()
 * takes everything down in the reverse order, for the destructor and for a start that fails
 * halfway.
 */
#include "wayland/support/gnome_server.h"

#include "tools/libpng_reader.h"
#include "wayland/support/client_process.h"
#include "x11/x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

// The shell starts slowly on a loaded machine with software rendering.
constexpr double start_timeout_seconds = 120.0;
// Each answer of the tool; a screenshot takes the longest.
constexpr double call_timeout_seconds = 20.0;
const char* const kRefusal = "gnome-shell is to run as an unprivileged user";
// The folder mutter reads the seats of logind from; without it, it stops.
const char* const kSeatsDir = "/run/systemd/seats";

// The string a JSON string literal holds (escapes of ASCII only, as the
// values read here need); the text itself when it is no string.
std::string json_string(const std::string& json)
{
    // Values such as false, null or a number have no quotes and pass through as they are, so an
    // unset variable reaches the caller as the text "null".
    if (json.size() < 2 || json.front() != '"' || json.back() != '"')
        return json;
    std::string text;
    // The bounds leave out both quotes: the loop starts after the first and ends before the last.
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        char c = json[i];
        // The escaped character must itself lie before the closing quote. Escapes not named below,
        // such as \" and \\, stand for the character after the backslash.
        if (c == '\\' && i + 2 < json.size()) {
            c = json[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
            else if (c == 'u' && i + 4 < json.size()) {
                c = static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                i += 4;
            }
        }
        text.push_back(c);
    }
    return text;
}

// The ground's colour as the settings name it, "#rrggbb".
std::string ground_name()
{
    // Seven characters, the # and six digits, and the terminating null.
    char name[8];
    std::snprintf(name, sizeof name, "#%06x", GnomeServer::ground);
    return name;
}

// A policy that lets everyone do everything: the buses are the shell's
// alone.
void write_bus_config(const std::string& path, const std::string& type, const std::string& address)
{
    // The stream is closed on return, so the whole file is on disk before the daemon that reads it
    // is started.
    std::ofstream out(path);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        << "<busconfig>\n"
        << "  <type>" << type << "</type>\n"
        << "  <listen>" << address << "</listen>\n"
        << "  <auth>EXTERNAL</auth>\n"
        << "  <policy context=\"default\">\n"
        << "    <allow user=\"*\"/>\n"
        << "    <allow own=\"*\"/>\n"
        << "    <allow send_destination=\"*\"/>\n"
        << "    <allow receive_sender=\"*\"/>\n"
        << "  </policy>\n"
        << "</busconfig>\n";
}

// Ends a process group this harness started, then reaps its leader.
void end_group(pid_t& leader)
{
    // The id is negated to address a group, so 0 or less must not get through: kill(0) would
    // signal the tests' own group, and -1 would turn into process 1.
    if (leader <= 0)
        return;
    ::kill(-leader, SIGTERM);
    // SIGTERM gives the group ten seconds, counted by its leader alone. The SIGKILL after it is
    // sent in either case, for members that outlive their leader.
    if (wait_for_exit(leader, 10) == -1)
        ::kill(-leader, SIGKILL);
    ::kill(-leader, SIGKILL);
    // The id may be given to another process once the leader is reaped; -1 also makes a second
    // call do nothing.
    leader = -1;
}

}  // namespace

std::string GnomeServer::skip_reason()
{
    for (const char* program : {"gnome-shell", "dbus-daemon"})
        if (find_program(program).empty())
            return std::string(program) + " is not installed; install the gnome-shell package";
    if (geteuid() != 0 && find_program("setpriv").empty())
        return "setpriv is not installed; install the util-linux package";
    const std::string reason = why_no_compositor_user(kRefusal);
    if (!reason.empty())
        return reason;
    struct stat info{};
    // The check has an effect: a missing folder is made here, and only when that fails is it a
    // reason to skip.
    if (stat(kSeatsDir, &info) != 0) {
        std::error_code error;
        std::filesystem::create_directories(kSeatsDir, error);
        if (error)
            return std::string("mutter needs the folder ") + kSeatsDir + ", which is missing and cannot be made: " +
                   error.message();
    }
    return {};
}

GnomeServer::GnomeServer()
{
    // The same check as a test makes before it starts a shell, so a server built without asking
    // fails with the reason rather than with a timeout later.
    const std::string reason = skip_reason();
    if (!reason.empty())
        throw std::runtime_error(reason);
    std::string ignored;
    compositor_user(m_user, kRefusal, ignored);

    m_launch = std::make_unique<CompositorLaunch>("gnome", "the shell", m_user,
                                                  std::vector<std::string>{"home", "runtime"}, "gnome-shell.log");
    m_home = m_launch->path("home");
    m_runtime_dir = m_launch->path("runtime");

    // Its own system bus (mutter and the shell ask it for logind and
    // more, and carry on without them) and session bus.
    const std::string system_bus = "unix:path=" + m_runtime_dir + "/system-bus";
    m_session_bus = "unix:path=" + m_runtime_dir + "/bus";
    write_bus_config(m_launch->path("system-bus.conf"), "system", system_bus);
    write_bus_config(m_launch->path("session-bus.conf"), "session", m_session_bus);
    const std::vector<std::string> bus_environment = compositor_environment(m_home);
    // Each daemon leads a process group of its own, which end_group() needs to signal it by the
    // negated id.
    m_system_bus = m_launch->spawn(
        {"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + m_launch->path("system-bus.conf")},
        bus_environment, m_launch->dir(), Group::own);
    m_session_bus_pid = m_launch->spawn(
        {"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + m_launch->path("session-bus.conf")},
        bus_environment, m_launch->dir(), Group::own);
    // The socket files appear once the daemons listen. The shell must not start before that, as it
    // is given both addresses. A daemon that could not be started shows up here too, as a socket
    // that never comes.
    const bool buses = eventually(
        [&] {
            return std::filesystem::exists(m_runtime_dir + "/system-bus") && std::filesystem::exists(m_runtime_dir + "/bus");
        },
        10.0);
    if (!buses) {
        // The log is read before stop(), which drops m_launch, the object log() reads through.
        // stop() is called by hand because the destructor does not run for an object whose
        // constructor throws.
        const std::string end = tail(log(), 15);
        stop();
        throw std::runtime_error("the shell's D-Bus daemons did not start; their log ends:\n" + end);
    }

    // Settings live in the shell's memory, for it alone.
    const std::vector<std::string> environment = compositor_environment(
        m_home, {"XDG_RUNTIME_DIR=" + m_runtime_dir, "DBUS_SESSION_BUS_ADDRESS=" + m_session_bus,
                 "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus, "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
                 "XDG_SESSION_TYPE=wayland", "LANG=C.UTF-8"});
    // The virtual monitor is the headless shell's output, so it sets the size of the screenshots.
    // Unsafe mode opens the shell's Eval call on the bus, which the start below and eval() depend
    // on.
    m_shell = m_launch->spawn({"gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                               std::to_string(output_width) + "x" + std::to_string(output_height), "--unsafe-mode"},
                              environment, m_home, Group::own);
    if (m_shell < 0) {
        // Taken before stop(), whose own system calls may overwrite errno.
        const std::string error = std::strerror(errno);
        stop();
        throw std::runtime_error("fork: " + error);
    }
    m_launch->close_log();

    try {
        m_tool = std::make_unique<ClientProcess>(as_user(m_user, {wayland_client("gnome_shell_tool")}),
                                                 std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + m_session_bus});
        // Reading up to "ready" also clears the pipe, so the next line the tool prints is the
        // answer to the first command.
        if (!m_tool->wait_for_line("ready", 10.0))
            throw std::runtime_error("gnome_shell_tool did not connect to the shell's bus: " + m_tool->output());
        // The shell takes its name on the bus once it has started; it then
        // shows the overview, which the tests leave at once.
        std::string answer;
        const bool up = eventually(
            [&] {
                // A shell still loading may take long over one answer.
                answer = tool("eval Main.layoutManager._startingUp", start_timeout_seconds);
                // Any other answer, an error included, counts as still starting and is asked
                // again. A tool that has ended or stays silent throws out of the wait instead.
                if (answer == "ok false")
                    return true;
                // Still starting: its messages are worth a pause.
                usleep(200 * 1000);
                return false;
            },
            start_timeout_seconds);
        if (!up)
            throw std::runtime_error("gnome-shell did not start within two minutes (" + answer + ")");
        const bool left = eventually(
            [&] {
                // The script hides the overview and gives back whether it still shows. Hiding
                // takes a moment, so the first answers may be "ok true"; asking again does no
                // harm.
                const std::string state = tool("eval Main.overview.hide(); Main.overview.visible");
                usleep(100 * 1000);
                return state == "ok false";
            },
            20.0);
        if (!left)
            throw std::runtime_error("gnome-shell did not leave its overview");
        // A ground of one colour, no top bar and no notifications over it.
        eval("const s = new imports.gi.Gio.Settings({schema_id: 'org.gnome.desktop.background'});"
             "s.set_string('picture-options', 'none'); s.set_string('color-shading-type', 'solid');"
             "s.set_string('primary-color', '" + ground_name() + "');"
             "Main.layoutManager.panelBox.hide(); Main.messageTray.bannerBlocked = true");
        // The shell's own environment names the displays it opened. The socket's name is relative
        // to its runtime folder, so the full path is kept and clients need no XDG_RUNTIME_DIR to
        // find it.
        m_socket = m_runtime_dir + "/" + eval("imports.gi.GLib.getenv('WAYLAND_DISPLAY')");
        m_x_display = eval("imports.gi.GLib.getenv('DISPLAY')");
        m_xauthority = eval("imports.gi.GLib.getenv('XAUTHORITY')");
        // A variable the shell does not have comes back as JSON null, which json_string() leaves
        // as the word.
        if (m_x_display.empty() || m_x_display == "null" || m_xauthority.empty() || m_xauthority == "null")
            throw std::runtime_error("gnome-shell started no Xwayland; install the xwayland package");
        if (!eventually([&] { return std::filesystem::exists(m_socket); }, 10.0))
            throw std::runtime_error("gnome-shell's Wayland socket " + m_socket + " is missing");
        Display* display = nullptr;
        // A trial connection: it shows that the server answers and takes the cookie before a test
        // relies on either. open_x_display() gives null for a cookie file that is missing or
        // incomplete, so that is tried again as well.
        if (!eventually([&] { return (display = open_x_display()) != nullptr; }, 10.0))
            throw std::runtime_error("Xwayland on " + m_x_display + " refuses the cookie in " + m_xauthority);
        XCloseDisplay(display);
        // The seat has a pointer from the start, out of the way: a client
        // takes it up when it starts, and sees every press.
        pointer_to(output_width - 1, output_height - 1);
    } catch (const std::exception& error) {
        // Everything thrown in the block above ends here, with the log's end added while m_launch
        // still exists.
        const std::string end = tail(log(), 20);
        stop();
        throw std::runtime_error(std::string(error.what()) + "; the shell's log ends:\n" + end);
    }
}

GnomeServer::~GnomeServer()
{
    stop();
}

std::vector<std::string> GnomeServer::client_env() const
{
    return {"WAYLAND_DISPLAY=" + m_socket, "DISPLAY=" + m_x_display, "XAUTHORITY=" + m_xauthority,
            "WAYLAND_SOCKET="};
}

// Without the X display and cookie that client_env() gives, so a client has only Wayland to show
// itself on.
std::vector<std::string> GnomeServer::wayland_only_env() const
{
    return {"WAYLAND_DISPLAY=" + m_socket, "DISPLAY=", "XAUTHORITY=", "WAYLAND_SOCKET="};
}

Display* GnomeServer::open_x_display() const
{
    // The cookie is the first entry's: mutter writes one, for its display.
    const std::string file = read_text(m_xauthority);
    std::size_t at = 2;  // after the address family
    std::vector<std::string> fields;
    // Each field is a length of two bytes, high byte first, and then that many bytes. 00 12 means
    // 18 bytes, the length of MIT-MAGIC-COOKIE-1, and moves the position on by 20. The casts keep
    // bytes from 0x80 up from turning negative in the sum.
    while (fields.size() < 4 && at + 2 <= file.size()) {
        const std::size_t size = static_cast<unsigned char>(file[at]) << 8 | static_cast<unsigned char>(file[at + 1]);
        if (at + 2 + size > file.size())
            return nullptr;
        fields.push_back(file.substr(at + 2, size));
        at += 2 + size;
    }
    if (fields.size() < 4)
        return nullptr;
    // fields: address, display number, the cookie's kind, the cookie.
    XSetAuthorization(fields[2].data(), static_cast<int>(fields[2].size()), fields[3].data(),
                      static_cast<int>(fields[3].size()));
    Display* display = XOpenDisplay(m_x_display.c_str());
    // Xlib keeps the authorization for the whole process; clearing it lets later connections look
    // theirs up in the usual way.
    XSetAuthorization(nullptr, 0, nullptr, 0);
    return display;
}

// Commands and answers are matched by their order alone: each command is a single line, and its
// one answer is read before the next is sent. A timeout of 0 or less stands for the usual one.
std::string GnomeServer::tool(const std::string& command, double timeout)
{
    if (!m_tool || !m_tool->send(command))
        throw std::runtime_error("gnome_shell_tool has ended; it printed:\n" + (m_tool ? m_tool->output() : ""));
    const std::optional<std::string> answer = m_tool->read_line(timeout > 0 ? timeout : call_timeout_seconds);
    if (!answer)
        throw std::runtime_error("gnome_shell_tool gave no answer to " + command);
    return *answer;
}

std::string GnomeServer::eval(const std::string& script)
{
    // The script must not contain a newline, which would end the command early.
    const std::string answer = tool("eval " + script);
    if (answer.rfind("ok ", 0) != 0 && answer != "ok")
        throw std::runtime_error("the shell could not run " + script + ": " + answer);
    // The result starts after the three characters of "ok ": the answer ok "wayland-0" gives
    // wayland-0. A bare "ok" gives an empty text.
    return json_string(answer.size() > 3 ? answer.substr(3) : std::string());
}

Screenshot GnomeServer::screenshot()
{
    // The shell writes the file as its own user, in its home.
    const std::string path = m_home + "/shot-" + std::to_string(m_shots++) + ".png";
    const std::string answer = tool("screenshot " + path);
    if (answer != "ok")
        throw std::runtime_error("the shell took no screenshot: " + answer);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    std::string error;
    const std::vector<tools::RgbaRow> rows = decode_with_libpng(file, error);
    if (rows.empty())
        throw std::runtime_error("the shell's screenshot is no picture: " + error);
    // Four bytes make a pixel, so a row of 400 bytes is 100 pixels wide. The first row gives the
    // width for all of them.
    const int width = static_cast<int>(rows[0].size() / 4), height = static_cast<int>(rows.size());
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    // Copies red, green and blue and leaves out the alpha.
    for (const tools::RgbaRow& row : rows)
        for (std::size_t x = 0; x + 3 < row.size(); x += 4)
            rgb.insert(rgb.end(), {row[x], row[x + 1], row[x + 2]});
    return Screenshot(width, height, std::move(rgb));
}

std::pair<int, int> GnomeServer::pointer_position()
{
    const std::string answer = eval("global.get_pointer().slice(0, 2).join(' ')");
    std::istringstream in(answer);
    // An empty answer leaves both at -1, a place no target on the output has.
    int x = -1, y = -1;
    in >> x >> y;
    return {x, y};
}

void GnomeServer::pointer_motion(int dx, int dy)
{
    // The device is made at the first motion. The flag is set only after the tool agreed, so a
    // failed attempt is made again by the next call.
    if (!m_pointer) {
        const std::string answer = tool("pointer");
        if (answer != "ok")
            throw std::runtime_error("no remote-desktop pointer: " + answer);
        m_pointer = true;
    }
    const std::string command = "motion " + std::to_string(dx) + " " + std::to_string(dy);
    const std::string answer = tool(command);
    // The tool repeats the command in its answer, as in "ok motion 5 -3", which shows that the
    // answer belongs to this motion.
    if (answer != "ok " + command)
        throw std::runtime_error("the pointer did not move: " + answer);
}

void GnomeServer::pointer_to(int x, int y)
{
    // The device moves only by steps; the shell says where it has got to.
    std::pair<int, int> at = pointer_position();
    // Each attempt steps by what is still missing: from 100, 50 to 130, 40 it is 30, -10. The wait
    // keeps `at` up to date, so a motion that fell short is made up from where the pointer really
    // is. A pointer already in place gets no motion.
    for (int attempt = 0; attempt < 3 && at != std::make_pair(x, y); ++attempt) {
        pointer_motion(x - at.first, y - at.second);
        const std::pair<int, int> target{x, y};
        eventually([&] { return (at = pointer_position()) == target; }, 2.0);
    }
    if (at != std::make_pair(x, y))
        throw std::runtime_error("the pointer stays at " + std::to_string(at.first) + ", " +
                                 std::to_string(at.second) + " rather than " + std::to_string(x) + ", " +
                                 std::to_string(y));
}

void GnomeServer::pointer_button(int button, bool pressed)
{
    // A press needs the device as well; a motion of nothing makes it without moving the pointer.
    if (!m_pointer)
        pointer_motion(0, 0);
    const std::string command = std::string(pressed ? "press " : "release ") + std::to_string(button);
    const std::string answer = tool(command);
    if (answer != "ok " + command)
        throw std::runtime_error("the button did not go " + std::string(pressed ? "down: " : "up: ") + answer);
}

std::string GnomeServer::log() const
{
    return m_launch->log();
}

void GnomeServer::stop()
{
    // The tool goes first, as it talks to the shell over the session bus, and the buses go after
    // the shell that uses them. The launch is dropped last, so log() must not be called after
    // this. A second call finds nothing left to end.
    m_tool.reset();
    end_group(m_shell);
    end_group(m_session_bus_pid);
    end_group(m_system_bus);
    m_launch.reset();
}

}  // namespace test
