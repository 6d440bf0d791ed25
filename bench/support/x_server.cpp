#include "support/x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// How long a starting server may take to name its display.
constexpr int kStartTimeoutMs = 15000;
// How long a server may take to exit after SIGTERM before it is killed.
constexpr int kStopTimeoutMs = 5000;

// The exit status of a child whose exec failed because there is no such
// program, as shells use it.
constexpr int kNotFound = 127;

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_for_exit(pid_t pid, int timeout_ms, int& status)
{
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        usleep(10000);
    }
    return false;
}

}  // namespace

XServer::~XServer()
{
    stop();
}

bool XServer::start(std::string& why)
{
    char log_path[] = "/tmp/bench_x11-xvfb-XXXXXX";
    const int log_fd = mkstemp(log_path);
    if (log_fd < 0) {
        why = std::string("cannot make a log file for Xvfb: ") + std::strerror(errno);
        return false;
    }
    m_log = log_path;

    // The read end closes on exec; the write end is the one Xvfb inherits.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || fcntl(ready[1], F_SETFD, 0) != 0) {
        why = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(log_fd);
        return false;
    }
    const std::string fd_text = std::to_string(ready[1]);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        why = std::string("cannot fork: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        close(log_fd);
        return false;
    }
    if (child == 0) {
        // The server goes with the benchmark, however the benchmark ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(log_fd, STDERR_FILENO);
        dup2(log_fd, STDOUT_FILENO);
        const char* args[] = {"Xvfb",     "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24",
                              "-noreset", nullptr};
        execvp(args[0], const_cast<char* const*>(args));
        _exit(errno == ENOENT ? kNotFound : 1);
    }
    close(ready[1]);
    close(log_fd);
    m_pid = child;

    // Xvfb writes the display number and a newline once it listens; the
    // pipe reaches end of file without them when it dies first.
    std::string number;
    bool complete = false;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!complete) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed_ms >= kStartTimeoutMs)
            break;
        pollfd fd{ready[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(kStartTimeoutMs - elapsed_ms)) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n')
                complete = true;
            else
                number += buffer[i];
        }
    }
    close(ready[0]);

    if (complete && !number.empty()) {
        m_display = ":" + number;
        return true;
    }
    int status = 0;
    if (wait_for_exit(m_pid, 100, status) && WIFEXITED(status) && WEXITSTATUS(status) == kNotFound) {
        why = "Xvfb not found; it comes with the package xvfb (apt-get install xvfb)";
    } else {
        why = "Xvfb did not start; its output:\n" + read_file(m_log);
    }
    stop();
    return false;
}

void XServer::stop()
{
    if (m_pid > 0) {
        int status = 0;
        kill(m_pid, SIGTERM);
        if (!wait_for_exit(m_pid, kStopTimeoutMs, status)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }
    if (!m_log.empty()) {
        unlink(m_log.c_str());
        m_log.clear();
    }
    m_display.clear();
}

double process_cpu_seconds(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name, field 2, stands in parentheses and may hold spaces;
    // fields are counted from the last closing one, which ends field 2.
    const size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end_of_name + 1));
    std::string skipped;
    for (int field = 3; field <= 13; ++field)
        fields >> skipped;
    unsigned long long user_ticks = 0, system_ticks = 0;
    if (!(fields >> user_ticks >> system_ticks))
        return -1;
    return static_cast<double>(user_ticks + system_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
