// A private X server for the tests that need a display: Xvfb on a free
// display number, optionally with a window manager.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

enum class WindowManager { none, openbox };

class XServer {
public:
    // Starts Xvfb with a screen of the given size and any further options
    // (such as "-extension", "SHAPE" to turn an extension off); throws
    // std::runtime_error when it cannot (Xvfb missing, say).
    XServer(int width, int height, WindowManager wm, const std::vector<std::string>& options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return m_name; }  // ":N"
    pid_t server_pid() const { return m_server; }

private:
    void stop();

    std::string m_name;
    pid_t m_server = -1;
    pid_t m_wm = -1;
};

// A compositing manager (picom, drawing with XRender) on a server, from
// construction on. The constructor throws std::runtime_error when it does
// not take the screen's compositing manager selection within ten seconds.
class CompositingManager {
public:
    explicit CompositingManager(const std::string& display_name);
    ~CompositingManager();
    CompositingManager(const CompositingManager&) = delete;
    CompositingManager& operator=(const CompositingManager&) = delete;

    // Whether picom is installed.
    static bool installed();
    // Ends it; whether the selection was let go of within ten seconds.
    bool stop();

private:
    Display* m_display = nullptr;  // watches the selection
    Atom m_selection = 0;
    pid_t m_pid = -1;
};

enum class Output { inherit, discard };

// This process's environment with the changes made: entries "NAME=value"
// replace or add NAME, an entry "NAME=" with nothing after it removes NAME.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// The strings as an exec call takes them: pointers into `strings`, ended
// by a null pointer.
std::vector<char*> exec_strings(const std::vector<std::string>& strings);

// Starts a program with arguments and extra environment entries
// ("NAME=value"; an entry "NAME=" with nothing after it removes NAME). The
// program gets SIGTERM if the test program dies first.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            Output output = Output::inherit);
// Waits up to `seconds` for the process to end; its exit status, or -1 when
// it is still running (it is then killed), or 128 + signal when it died of one.
int wait_for_exit(pid_t pid, double seconds);

// A state folder of the test program's own, named by XDG_STATE_HOME for
// the programs it starts from then on, so that no test reads or writes the
// user's remembered position. Removed, with what it holds, at the end.
class PrivateStateFolder {
public:
    PrivateStateFolder();
    ~PrivateStateFolder();
    PrivateStateFolder(const PrivateStateFolder&) = delete;
    PrivateStateFolder& operator=(const PrivateStateFolder&) = delete;
    // Where the clock keeps its remembered position in it.
    std::string position_file() const { return m_path + "/dialclock/position"; }

private:
    std::string m_path;
};

// Waits up to `seconds` for the condition, checking every 10 ms.
template <class Condition>
bool eventually(Condition condition, double seconds = 10.0);

}  // namespace test

#include "x11/x_server_inl.h"
