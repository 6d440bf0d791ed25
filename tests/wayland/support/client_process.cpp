/*
 * Forks a program with its stdin and stdout on two pipes and cuts what it prints into lines. Bytes
 * gather in m_pending, and read_line moves each whole line from there into m_output. wait_for_line
 * and run_client read through it too, so a line they pass over is used up and cannot be waited for
 * again. The process is waited for once, by wait or else by the destructor, and m_ended keeps the
 * two apart.
 */
#include "wayland/support/client_process.h"

#include "x11/x_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace test {

std::string wayland_client(const std::string& name)
{
    return std::string(WAYLAND_CLIENTS_DIR) + "/" + name;
}

ClientProcess::ClientProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    int input[2], output[2];
    // Close-on-exec keeps the parent's ends out of the program; holding the write end of its own
    // stdin, it would never see end of input. The dup2 copies below lose the flag and stay open.
    if (pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // args and envp only point into these strings, so the vector needs a name to live until
    // execvpe.
    const std::vector<std::string> environment = environment_with(env);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (getppid() != parent)
            _exit(127);
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(input[0]);
    // While this copy of the write end stayed open, read would never report the end of the
    // program's output.
    close(output[1]);
    m_input = input[1];
    m_output_fd = output[0];
    // The destructor does not run when a constructor throws, so the two remaining ends are closed
    // here.
    if (m_pid < 0) {
        close(m_input);
        close(m_output_fd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    // A client that ends early must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

ClientProcess::~ClientProcess()
{
    close_input();
    if (m_output_fd >= 0)
        close(m_output_fd);
    // After a wait the pid may belong to another process, so it must not be signalled.
    if (!m_ended && m_pid > 0) {
        kill(m_pid, SIGTERM);
        wait_for_exit(m_pid, 5);
    }
}

bool ClientProcess::send(const std::string& line)
{
    const std::string text = line + "\n";
    return m_input >= 0 && write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ClientProcess::close_input()
{
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
}

std::optional<std::string> ClientProcess::read_line(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // Lines already read come first, even past the deadline or after the pipe closed: from
        // "a\nb\nc" two calls give a and b, and c stays pending.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            m_output += line + "\n";
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without end, so a spent deadline has to stop
        // here.
        if (m_output_fd < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd pfd{m_output_fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(m_output_fd, buffer, sizeof buffer);
        if (got <= 0) {
            close(m_output_fd);
            m_output_fd = -1;
            return std::nullopt;
        }
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ClientProcess::wait_for_line(const std::string& line, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // The deadline covers all lines together: with 10 seconds, a wrong line after 4 leaves 6
        // for the next.
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        const std::optional<std::string> next = read_line(left);
        if (!next)
            return false;
        if (*next == line)
            return true;
    }
}

int ClientProcess::wait(double seconds)
{
    if (m_ended || m_pid <= 0)
        return -1;
    m_ended = true;
    return wait_for_exit(m_pid, seconds);
}

ClientRun run_client(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds)
{
    ClientProcess client(argv, env);
    client.close_input();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Reading to the end keeps the program from blocking on a full pipe.
    while (client.read_line(std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count()))
        ;
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    // With the time used up, the program still gets a tenth of a second to exit.
    const int status = client.wait(left > 0 ? left : 0.1);
    return {status, client.output()};
}

}  // namespace test
