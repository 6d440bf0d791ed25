// What the harnesses of the headless compositors share: the unprivileged
// user a compositor runs as when the tests run as root, letting the tests'
// own user into its Xwayland, and reading its log.
#pragma once

#include <string>
#include <sys/types.h>

namespace test {

// The unprivileged user the compositors run as when the tests run as root
// (sway and KWin refuse root, or serve only their own user); made when
// missing.
constexpr const char* kCompositorUserName = "dialclock-test";

struct CompositorUser {
    uid_t uid;
    gid_t gid;
    // True when it is another user than the tests' own.
    bool switched() const;
};

// The program's full path when it is on PATH, else empty.
std::string find_program(const std::string& name);

// The user a compositor runs as: the tests' own when they do not run as
// root, else the unprivileged test user, made when missing. False with a
// reason (naming `compositor`) when there is none.
bool compositor_user(const std::string& compositor, CompositorUser& user, std::string& reason);

// In a child that is to become `user`: drops the supplementary groups and
// takes the user's ids; false when it cannot.
bool become(const CompositorUser& user);

// Xwayland lets in only the user it runs as. As that user, waits until it
// accepts connections and lets in `guest` as well (the tests' own user,
// root in CI), as `xhost +si:localuser:GUEST` would.
bool let_in_x_clients(const std::string& display_name, const CompositorUser& owner, const std::string& guest,
                      double seconds);

// The whole file, or empty.
std::string read_text(const std::string& path);
// The text between `before` and the next `end` in the log, or empty.
std::string log_value(const std::string& log, const std::string& before, char end);
// The last `lines` lines of the text.
std::string tail(const std::string& text, int lines);

}  // namespace test
