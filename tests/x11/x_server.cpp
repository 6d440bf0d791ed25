/*
 * Starts and ends the child processes a display test needs: a virtual X server, a window manager
 * and a compositing manager. Each start goes through spawn, which builds the environment and
 * argument pointers before it forks, and each stop sends SIGTERM and reaps through wait_for_exit.
 * Readiness is observed from outside, by reading a pipe or polling the server with eventually,
 * because a forked program is not yet ready. The constructors clean up by hand before throwing,
 * since a destructor does not run for a half-built object.
 */
#include "x11/x_server.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

namespace {

bool window_manager_running(const std::string& display_name)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    // A missing property, or one of another type than WINDOW, leaves the count at 0, so both read
    // as no window manager.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

// The window manager is ready once it takes a new window on: it sets
// WM_STATE on a window that asks to be mapped. Its check property alone
// appears before it handles map requests.
bool window_manager_manages(const std::string& display_name)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    // The server has handled the map request once this returns. A window manager gets that request
    // redirected to it and answers in its own time, hence the polling below; with none, the window
    // is just mapped and WM_STATE never appears.
    XSync(display, False);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    const bool managed = eventually(
        [&] {
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char* data = nullptr;
            const bool has = XGetWindowProperty(display, probe, wm_state, 0, 2, False, AnyPropertyType, &type, &format,
                                                &count, &after, &data) == Success &&
                             count > 0;
            if (data)
                XFree(data);
            return has;
        },
        2.0);
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
}

}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& env)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The comparison takes in the '=', so a change to "DISPLAY=:5" compares 8 characters: it
        // replaces "DISPLAY=:0" but leaves "DISPLAYS=x" alone. Every change must therefore contain
        // an '='.
        for (const std::string& change : env)
            if (entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            environment.push_back(entry);
    }
    // An entry that ends in '=' has done its work above by dropping the inherited one; leaving it
    // out here makes the name absent rather than empty.
    for (const std::string& change : env)
        if (change.back() != '=')
            environment.push_back(change);
    return environment;
}

std::vector<char*> exec_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, Output output)
{
    const bool quiet = output == Output::discard;
    // Kept in a named variable because envp points into its strings, which must live until the
    // child's exec.
    const std::vector<std::string> environment = environment_with(env);
    std::vector<char*> args = exec_strings(argv), envp = exec_strings(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that dies must not leave servers behind: they would keep
        // the test runner's output pipe open and stall it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after the prctl call. One that died
        // between fork and there shows as a changed parent id.
        if (getppid() != parent)
            _exit(127);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvpe(args[0], args.data(), envp.data());
        // Reached only when the exec failed. The caller still gets a valid pid and learns of a
        // missing program as exit status 127. _exit skips the exit handlers and buffered output
        // copied from the parent.
        _exit(127);
    }
    return pid;
}

PrivateStateFolder::PrivateStateFolder()
{
    char pattern[] = "/tmp/dialclock-test-state-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    if (!::mkdtemp(pattern))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    m_path = pattern;
    ::setenv("XDG_STATE_HOME", m_path.c_str(), 1);
}

PrivateStateFolder::~PrivateStateFolder()
{
    // rmdir takes only empty folders, so the files go first, then the inner folder, then the outer
    // one.
    const std::string folder = m_path + "/dialclock";
    ::unlink((folder + "/position").c_str());
    ::unlink((folder + "/position.new").c_str());
    ::rmdir(folder.c_str());
    ::rmdir(m_path.c_str());
}

int wait_for_exit(pid_t pid, double seconds)
{
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child runs. The poll ends at the first match, as a
    // child can be reaped only once.
    const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) {
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends soon, and it keeps the killed child
        // from staying a zombie.
        waitpid(pid, &status, 0);
        return -1;
    }
    // A child ended by SIGTERM (15) gives 143, as a shell reports it.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

XServer::XServer(int width, int height, WindowManager wm, const std::vector<std::string>& options)
{
    // Windows come and go while the tests look at them; an error about one
    // that just went is no reason to end the test program, which is what
    // Xlib's own handler does.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Xvfb writes the display number it chose to this descriptor once it
    // accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The descriptor is passed by number and stays open across fork and exec. Without -noreset the
    // server would reset whenever its last client left, as the short-lived connections of the
    // checks below do.
    std::vector<std::string> command = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                        "-noreset", "-nolisten", "tcp"};
    command.insert(command.end(), options.begin(), options.end());
    m_server = spawn(command, {}, Output::discard);
    // The server now holds the only write end, so if it dies the read sees end of file at once
    // instead of waiting out the timeout.
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c;
    // Ten seconds are allowed for each character. "7" and a newline give number "7" and the name
    // ":7"; a timeout or an early end leaves it empty.
    while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        stop();
        throw std::runtime_error("Xvfb did not start; install the xvfb package");
    }
    m_name = ":" + number;
    if (wm == WindowManager::openbox) {
        m_wm = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + m_name}, Output::discard);
        // The probe window, which may wait two seconds, is tried only after the cheaper property
        // check succeeds.
        if (!eventually([&] { return window_manager_running(m_name) && window_manager_manages(m_name); })) {
            stop();
            throw std::runtime_error("openbox did not start; install the openbox package");
        }
    }
}

XServer::~XServer()
{
    stop();
}

CompositingManager::CompositingManager(const std::string& display_name)
{
    m_display = XOpenDisplay(display_name.c_str());
    if (!m_display)
        throw std::runtime_error("cannot open display " + display_name + " to watch the compositing manager");
    // On screen 0 this is _NET_WM_CM_S0; a compositing manager owns the selection of its screen
    // while it runs.
    m_selection = XInternAtom(m_display, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(m_display))).c_str(), False);
    // The empty configuration file keeps the settings of whoever runs the tests out of the result.
    m_pid = spawn({"picom", "--backend", "xrender", "--config", "/dev/null"}, {"DISPLAY=" + display_name},
                  Output::discard);
    if (!eventually([&] { return XGetSelectionOwner(m_display, m_selection) != 0; })) {
        stop();
        XCloseDisplay(m_display);
        throw std::runtime_error("picom did not take the compositing manager's selection");
    }
}

CompositingManager::~CompositingManager()
{
    // Must come before the connection closes, because stop asks the server about the selection
    // through it.
    stop();
    XCloseDisplay(m_display);
}

bool CompositingManager::installed()
{
    return std::system("command -v picom >/dev/null 2>&1") == 0;
}

bool CompositingManager::stop()
{
    // A repeated call, such as the destructor's after a test's own, returns true without asking
    // about the selection again.
    if (m_pid <= 0)
        return true;
    kill(m_pid, SIGTERM);
    wait_for_exit(m_pid, 10);
    m_pid = -1;
    // The server frees the selection when it notices that the owner's connection is gone, which
    // can be shortly after the process ended.
    return eventually([&] { return XGetSelectionOwner(m_display, m_selection) == 0; });
}

void XServer::stop()
{
    // The window manager is a client of the server and goes first, while its display still exists.
    // Resetting each pid to -1 makes a second call harmless.
    if (m_wm > 0) {
        kill(m_wm, SIGTERM);
        wait_for_exit(m_wm, 5);
        m_wm = -1;
    }
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        wait_for_exit(m_server, 5);
        m_server = -1;
    }
}

}  // namespace test
