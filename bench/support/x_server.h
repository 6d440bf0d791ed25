// A private X server for a benchmark: an Xvfb of its own on a display
// number the server picks itself, gone when the object is.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts `Xvfb -displayfd` with one 1280 x 1024 screen of depth 24 and
    // waits until it accepts connections. False, with the reason in `why`,
    // when it cannot be started (the package xvfb missing, say).
    bool start(std::string& why);
    // Stops the server and waits for it; nothing when none runs.
    void stop();

    pid_t pid() const { return m_pid; }
    // The display's name, such as ":1", for $DISPLAY.
    const std::string& display_name() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
    std::string m_log;  // the server's stderr, shown when it fails to start
};

// The CPU time a process has used so far, user and system, in seconds:
// fields 14 and 15 of /proc/<pid>/stat, counted in clock ticks. -1 when the
// file cannot be read.
double process_cpu_seconds(pid_t pid);

}  // namespace bench
