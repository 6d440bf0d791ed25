// The unprivileged user the tests' compositors run as, starting a program
// as that user, and what starting a compositor takes besides: a temporary
// folder of its own, folders in it for that user, the log its programs
// write to, a fresh environment, and the wait until it is up.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

struct TestUser {
    uid_t uid;
    gid_t gid;
};

// The unprivileged user compositors run as when the tests run as root; made
// when missing.
constexpr const char* kTestUserName = "dialclock-test";

// The user a compositor runs as: the tests' own when they do not run as
// root, else the unprivileged test user, made (with useradd) when missing.
// False, with the reason in `reason`, when there is none; `refusal` says
// why root will not do ("sway refuses to run as root").
bool compositor_user(TestUser& user, const std::string& refusal, std::string& reason);
// The reason compositor_user gives when there is no such user, or empty
// when there is one: what a compositor's skip_reason says of its user.
std::string why_no_compositor_user(const std::string& refusal);

// The program's full path when it is on PATH, else empty.
std::string find_program(const std::string& name);

// Starts a program as the user, with exactly the given environment
// ("NAME=value" entries), in the folder `dir`, its stdin from /dev/null and
// its stdout and stderr to `log_fd`. It gets SIGTERM when the test program
// dies first. In a process group of its own when asked, which then holds
// what it starts in turn. -1 when it cannot fork.
enum class Group { inherit, own };
pid_t spawn_as(const TestUser& user, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& dir, int log_fd, Group group = Group::inherit);

// The command line that runs `argv` as the user: the same when the tests
// run as that user already, else through setpriv, for a program started
// by helpers that know no other user.
std::vector<std::string> as_user(const TestUser& user, const std::vector<std::string>& argv);

// Xwayland lets in only the user it runs as. As that user, waits up to
// `seconds` until it accepts connections and lets in `guest` as well (the
// tests' own user, root in CI), as `xhost +si:localuser:GUEST` would.
bool let_in_x_clients(const std::string& display_name, const TestUser& owner, const std::string& guest,
                      double seconds);

// Reading a compositor's log: the whole file (empty when unreadable), the
// text between `before` and the next `end` on its line (or empty), and the
// last `lines` lines, for a failure message.
std::string read_text(const std::string& path);
std::string log_value(const std::string& log, const std::string& before, char end);
std::string tail(const std::string& text, int lines);

// The folder a compositor lives in and its log, both gone when this ends.
class CompositorLaunch {
public:
    // Makes the folder /tmp/dialclock-NAME.XXXXXX, which everyone may read
    // (the compositor's user reads its configuration and programs from
    // it); in it the folders `user_folders` (names relative to it, made in
    // their order), which only `user` may use; and the log `log_name`.
    // Throws std::runtime_error, leaving nothing behind, when it cannot.
    // `who` names the compositor in what goes wrong ("KWin").
    CompositorLaunch(const std::string& name, const std::string& who, const TestUser& user,
                     const std::vector<std::string>& user_folders, const std::string& log_name);
    // Closes the log and removes the folder with everything in it.
    ~CompositorLaunch();
    CompositorLaunch(const CompositorLaunch&) = delete;
    CompositorLaunch& operator=(const CompositorLaunch&) = delete;

    const std::string& dir() const { return m_dir; }
    // The path of `name` in the folder.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Everything logged so far.
    std::string log() const;

    // Starts a program as the user, with exactly the given environment, in
    // the folder `dir`, its stdout and stderr to the log; as spawn_as does.
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::string& dir, Group group = Group::inherit) const;
    // Closes this process's copy of the log once everything is started: the
    // programs write to their own.
    void close_log();

    // Waits up to `seconds` (`in_words` says how long, for the message)
    // until `ready` holds, unless the program `pid` ends first; it is then
    // reaped and `pid` becomes -1. Empty when the compositor is ready, else
    // what went wrong and the end of the log.
    std::string wait_for_start(pid_t& pid, const std::function<bool()>& ready, double seconds,
                               const std::string& in_words) const;

private:
    void remove();

    std::string m_who;
    TestUser m_user;
    std::string m_dir;
    std::string m_log_path;
    int m_log_fd = -1;
};

// A fresh environment, so that nothing of the tests' own display or session
// reaches a compositor: PATH as the tests have it, HOME, then `more`.
std::vector<std::string> compositor_environment(const std::string& home, const std::vector<std::string>& more = {});

}  // namespace test
