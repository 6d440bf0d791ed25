// The unprivileged user the tests' compositors run as, and starting a
// program as that user.
#pragma once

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

}  // namespace test
