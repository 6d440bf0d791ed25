/*
 * Chooses the account a compositor runs as, starts programs under it, opens its Xwayland to
 * another user, and picks values out of its log. compositor_user() comes first: the ids it fills
 * in are what spawn_as(), as_user() and let_in_x_clients() switch to. Both functions that fork
 * change ids only in the child, so the test process keeps its own user throughout. The log helpers
 * work on plain text and report a missing value as an empty string, which suits callers that poll
 * a file still being written.
 */
#include "wayland/support/test_user.h"

#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>

namespace test {

// The first match in PATH order wins. An empty entry means the current folder, as in a shell:
// "/a::/b" tries /a, then ".", then /b.
std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool compositor_user(TestUser& user, const std::string& refusal, std::string& reason)
{
    if (geteuid() != 0) {
        user = {geteuid(), getegid()};
        return true;
    }
    if (!getpwnam(kTestUserName)) {
        // /usr/sbin is often not on PATH, hence the fixed path to fall back on.
        const std::string useradd = find_program("useradd").empty() ? "/usr/sbin/useradd" : find_program("useradd");
        if (access(useradd.c_str(), X_OK) != 0) {
            reason = refusal + ", there is no user " + std::string(kTestUserName) + " and no useradd to make one";
            return false;
        }
        // Two test programs may make it at once; whichever loses finds it
        // made below.
        const pid_t pid = spawn({useradd, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                 kTestUserName},
                                {}, Output::discard);
        wait_for_exit(pid, 30);
    }
    // Looked up afresh whatever useradd's outcome was: only the entry's existence decides.
    const passwd* entry = getpwnam(kTestUserName);
    if (!entry) {
        reason = refusal + " and the user " + std::string(kTestUserName) + " could not be made with useradd";
        return false;
    }
    user = {entry->pw_uid, entry->pw_gid};
    return true;
}

pid_t spawn_as(const TestUser& user, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& dir, int log_fd, Group group)
{
    // Built before the fork, so that the child does not have to allocate memory between fork and
    // exec.
    std::vector<char*> args = exec_strings(argv), envp = exec_strings(environment);
    const bool switch_user = geteuid() != user.uid;
    // Remembered for the child's check below: if the test program died before the child called
    // prctl, no signal would come, but getppid() would already give another process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (group == Group::own)
            setpgid(0, 0);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. All three ids are set, so the program cannot switch back to root. Failures from
        // here on reach the caller as exit status 126 or 127, not as a return of -1.
        if (switch_user &&
            (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
             setresuid(user.uid, user.uid, user.uid) != 0))
            _exit(126);
        // Set after the change of user, which clears it: a test program that
        // dies must not leave its compositor behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // Descriptors made by dup2 do not inherit close-on-exec, so these stay open in the program
        // even if log_fd itself closes.
        dup2(log_fd, STDOUT_FILENO);
        dup2(log_fd, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        // The program is searched for on this process's PATH, not on the one in envp.
        execvpe(args[0], args.data(), envp.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test program.
        _exit(127);
    }
    return pid;
}

std::vector<std::string> as_user(const TestUser& user, const std::vector<std::string>& argv)
{
    if (geteuid() == user.uid)
        return argv;
    // For uid 990 and gid 980 this gives "setpriv --reuid=990 --regid=980 --clear-groups --
    // argv...". The "--" keeps setpriv from taking argv's options as its own.
    std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(user.uid),
                                        "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}


std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between `before` and the next `end` in the log, or empty.
std::string log_value(const std::string& log, const std::string& before, char end)
{
    // The first occurrence counts, even if the log repeats the text later.
    const std::size_t at = log.find(before);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + before.size();
    // A newline ends the value too. With neither found the line may be half written, so the result
    // is empty and a polling caller tries again. "Starting Xwayland on :1 " read up to a space
    // gives "1".
    const std::size_t stop = log.find_first_of(std::string(1, end) + "\n", start);
    return stop == std::string::npos ? std::string() : log.substr(start, stop - start);
}

// The last `lines` lines of the text.
std::string tail(const std::string& text, int lines)
{
    std::size_t at = text.size();
    while (lines-- > 0) {
        // Each round steps back to the previous newline: for "a\nb\nc" and 2 lines, at goes 5, 3,
        // 1 and the result is "b\nc". A text with fewer lines is returned whole, and the test for
        // 0 keeps at - 1 from wrapping round.
        if (at == 0 || (at = text.rfind('\n', at - 1)) == std::string::npos)
            return text;
    }
    return text.substr(at + 1);
}

// Xwayland lets in only the user it runs as. As that user, waits until it
// accepts connections and lets in `guest` as well (the tests' own user,
// root in CI), as `xhost +si:localuser:GUEST` would.
bool let_in_x_clients(const std::string& display_name, const TestUser& owner, const std::string& guest,
                      double seconds)
{
    // Done in a child because the change of user cannot be undone, and the tests must go on as
    // themselves.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Without root, clearing the groups fails with EPERM; that is accepted, since the process
        // then already runs as the owner.
        if (setgroups(0, nullptr) != 0 && errno != EPERM)
            _exit(1);
        if (setresgid(owner.gid, owner.gid, owner.gid) != 0 || setresuid(owner.uid, owner.uid, owner.uid) != 0)
            _exit(1);
        Display* display = nullptr;
        eventually([&] { return (display = XOpenDisplay(display_name.c_str())) != nullptr; }, seconds);
        if (!display)
            _exit(2);
        // The lengths are given explicitly; 9 is that of "localuser".
        XServerInterpretedAddress local_user{9, static_cast<int>(guest.size()), const_cast<char*>("localuser"),
                                             const_cast<char*>(guest.c_str())};
        XHostAddress host{FamilyServerInterpreted, static_cast<int>(sizeof local_user),
                          reinterpret_cast<char*>(&local_user)};
        XAddHost(display, &host);
        // XAddHost only queues the request; this waits until the server has handled it, so the
        // guest has access by the time the parent sees status 0.
        XSync(display, False);
        XCloseDisplay(display);
        _exit(0);
    }
    // The two extra seconds let the child reach its own time limit and exit first.
    return wait_for_exit(pid, seconds + 2) == 0;
}

}  // namespace test
