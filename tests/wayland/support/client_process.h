// A test client run as a process the test talks to: lines to its stdin,
// lines from its stdout, each wait bounded.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

// The path of one of the Wayland test clients (wl_pointer_tool,
// wl_keyboard_tool, wl_click_logger, wl_plain_window, wl_toplevel_list),
// or of the tests' own small compositor, wl_suspending_shell.
std::string wayland_client(const std::string& name);

class ClientProcess {
public:
    // Starts the program with its arguments and environment changes (as
    // test::spawn takes them); stdin and stdout are pipes to this object,
    // stderr is the test's. Throws std::runtime_error when it cannot.
    ClientProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    // Ends the program (SIGTERM, then SIGKILL) unless it ended already.
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Writes the line and a newline to the program's stdin; false when it
    // no longer reads.
    bool send(const std::string& line);
    // Closes the program's stdin: end of input.
    void close_input();
    // The next line of its stdout, without the newline; nothing when none
    // comes within `seconds` or the program closed its stdout.
    std::optional<std::string> read_line(double seconds = 10.0);
    // Reads lines until one equals `line` (true) or none comes within
    // `seconds` (false); every line read is added to what output() gives.
    bool wait_for_line(const std::string& line, double seconds = 10.0);
    // Every line read so far, one a line, for a failure message.
    const std::string& output() const { return m_output; }
    // Waits up to `seconds` for the program to end: its exit status, -1 when
    // it still runs (it is then killed) or 128 + signal.
    int wait(double seconds);

private:
    pid_t m_pid = -1;
    int m_input = -1;   // the write end of its stdin
    int m_output_fd = -1;  // the read end of its stdout
    std::string m_pending;  // read but not yet a whole line
    std::string m_output;
    bool m_ended = false;
};

struct ClientRun {
    int status;          // as ClientProcess::wait gives it
    std::string output;  // all of its stdout
};

// Runs the program to its end (at most `seconds`) with no input.
ClientRun run_client(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     double seconds = 10.0);

}  // namespace test
