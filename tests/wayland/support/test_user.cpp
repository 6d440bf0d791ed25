/*
 * Prepares what a compositor needs in order to run under the tests: an unprivileged user, a folder
 * and log under /tmp, a small environment and a child process tied to the life of its parent. A
 * caller picks the user with compositor_user, makes a CompositorLaunch, spawns through it, closes
 * its copy of the log and then polls with wait_for_start. The log file is the way back from the
 * child: log_value picks values out of it and tail cuts it down for error messages.
 * CompositorLaunch does not end what it spawned, so its owner has to stop the program before
 * destroying it.
 */
#include "wayland/support/test_user.h"

#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH means the current folder, so with ":/usr/bin" the first candidate
        // for sway is "./sway".
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool compositor_user(TestUser& user, const std::string& refusal, std::string& reason)
{
    // Without root there is no other user to switch to, and none is needed.
    if (geteuid() != 0) {
        user = {geteuid(), getegid()};
        return true;
    }
    if (!getpwnam(kTestUserName)) {
        // useradd often lies in /usr/sbin, which PATH may not include.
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
        // The exit status is not looked at; the lookup that follows decides whether the user
        // exists.
        wait_for_exit(pid, 30);
    }
    const passwd* entry = getpwnam(kTestUserName);
    if (!entry) {
        reason = refusal + " and the user " + std::string(kTestUserName) + " could not be made with useradd";
        return false;
    }
    user = {entry->pw_uid, entry->pw_gid};
    return true;
}

std::string why_no_compositor_user(const std::string& refusal)
{
    TestUser user{};
    std::string reason;
    // The result can be dropped because reason is written only on failure, so an empty one means
    // there is a user.
    compositor_user(user, refusal, reason);
    return reason;
}

pid_t spawn_as(const TestUser& user, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& dir, int log_fd, Group group)
{
    // Built before the fork, so that the child need not allocate memory; that could hang if
    // another thread held the allocator's lock at the fork.
    std::vector<char*> args = exec_strings(argv), envp = exec_strings(environment);
    const bool switch_user = geteuid() != user.uid;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (group == Group::own)
            setpgid(0, 0);
        // The order matters: groups and group id go first, since the process may no longer change
        // them once it has given up root's user id. Exit code 126 marks a failure here, 127 one in
        // the later steps.
        if (switch_user &&
            (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
             setresuid(user.uid, user.uid, user.uid) != 0))
            _exit(126);
        // Set after the change of user, which clears it: a test program that
        // dies must not leave its compositor behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that.
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // Copies made by dup2 do not inherit close-on-exec, so the program keeps its output
        // although the log was opened with O_CLOEXEC.
        dup2(log_fd, STDOUT_FILENO);
        dup2(log_fd, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        // Returns only on failure. The program is looked up on this process's PATH, not on the one
        // in envp.
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

std::vector<std::string> as_user(const TestUser& user, const std::vector<std::string>& argv)
{
    if (geteuid() == user.uid)
        return argv;
    // For uid and gid 998 and the command "sway -d" this gives "setpriv --reuid=998 --regid=998
    // --clear-groups -- sway -d"; the "--" keeps setpriv from reading -d as its own option.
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
    const std::size_t at = log.find(before);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + before.size();
    // A newline ends the value too: "on :1" followed by a newline gives "1" after "on :" even when
    // `end` is a space. While neither has been written the result is empty, so a caller that polls
    // never gets half a value.
    const std::size_t stop = log.find_first_of(std::string(1, end) + "\n", start);
    return stop == std::string::npos ? std::string() : log.substr(start, stop - start);
}

// The last `lines` lines of the text.
std::string tail(const std::string& text, int lines)
{
    std::size_t at = text.size();
    while (lines-- > 0) {
        // A text with too few newlines is returned whole. The test for 0 comes first, as at - 1
        // would wrap round to the largest size.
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
    // The change of user cannot be undone and holds for the whole process, so a child makes it and
    // reports by its exit code.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Without root setgroups fails with EPERM, which is fine: the process then already runs as
        // the owner, and setting its own ids succeeds.
        if (setgroups(0, nullptr) != 0 && errno != EPERM)
            _exit(1);
        if (setresgid(owner.gid, owner.gid, owner.gid) != 0 || setresuid(owner.uid, owner.uid, owner.uid) != 0)
            _exit(1);
        Display* display = nullptr;
        eventually([&] { return (display = XOpenDisplay(display_name.c_str())) != nullptr; }, seconds);
        if (!display)
            _exit(2);
        // 9 is the length of "localuser"; both lengths leave out the terminator, so a guest "root"
        // counts 4.
        XServerInterpretedAddress local_user{9, static_cast<int>(guest.size()), const_cast<char*>("localuser"),
                                             const_cast<char*>(guest.c_str())};
        XHostAddress host{FamilyServerInterpreted, static_cast<int>(sizeof local_user),
                          reinterpret_cast<char*>(&local_user)};
        XAddHost(display, &host);
        // XAddHost only queues its request; this waits until the server has handled it.
        XSync(display, False);
        XCloseDisplay(display);
        _exit(0);
    }
    // The two extra seconds let the child reach its own time limit and exit before the parent
    // gives up on it.
    return wait_for_exit(pid, seconds + 2) == 0;
}

CompositorLaunch::CompositorLaunch(const std::string& name, const std::string& who, const TestUser& user,
                                   const std::vector<std::string>& user_folders, const std::string& log_name)
    : m_who(who), m_user(user)
{
    std::string dir_template = "/tmp/dialclock-" + name + ".XXXXXX";
    // mkdtemp writes the chosen name over the six X's in place, hence the writable string.
    if (!mkdtemp(dir_template.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    m_dir = dir_template;
    // mkdtemp makes the folder with mode 0700, which would shut out a compositor running as
    // another user.
    chmod(m_dir.c_str(), 0755);
    for (const std::string& folder : user_folders) {
        const std::string made = path(folder);
        if (mkdir(made.c_str(), 0700) != 0 || chown(made.c_str(), user.uid, user.gid) != 0) {
            // Copied before remove(), which may change errno. The folder has to be removed by hand
            // here because the destructor does not run when the constructor throws.
            const std::string error = std::strerror(errno);
            remove();
            throw std::runtime_error("cannot make " + m_who + "'s folder " + made + ": " + error);
        }
    }
    m_log_path = path(log_name);
    m_log_fd = open(m_log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_log_fd < 0) {
        remove();
        throw std::runtime_error("cannot write " + m_log_path);
    }
}

CompositorLaunch::~CompositorLaunch()
{
    close_log();
    remove();
}

std::string CompositorLaunch::log() const
{
    return read_text(m_log_path);
}

pid_t CompositorLaunch::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                              const std::string& dir, Group group) const
{
    // Hands on m_log_fd, so it has to be called before close_log().
    return spawn_as(m_user, argv, environment, dir, m_log_fd, group);
}

void CompositorLaunch::close_log()
{
    // May be called more than once; the destructor calls it again after an owner has.
    if (m_log_fd >= 0) {
        close(m_log_fd);
        m_log_fd = -1;
    }
}

std::string CompositorLaunch::wait_for_start(pid_t& pid, const std::function<bool()>& ready, double seconds,
                                             const std::string& in_words) const
{
    bool ended = false;
    const bool up = eventually(
        [&] {
            int status;
            // Checked ahead of ready(), so a program that logged its ready line and then died
            // counts as ended. Returning true ends the wait at once instead of using up the time,
            // and `ended` tells the two outcomes apart. The pid is cleared because a reaped number
            // may be given to another process.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                pid = -1;
                return true;
            }
            return ready();
        },
        seconds);
    if (up && !ended)
        return {};
    return m_who + (ended ? " ended at start" : " did not start within " + in_words) + "; its log ends:\n" +
           tail(log(), 15);
}

void CompositorLaunch::remove()
{
    // The overload with an error code reports failure without throwing, as the destructor runs
    // this too.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::vector<std::string> compositor_environment(const std::string& home, const std::vector<std::string>& more)
{
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=" + home};
    // Entries are appended, not merged: a PATH or HOME in `more` would stand beside the one above
    // rather than replace it.
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

}  // namespace test
