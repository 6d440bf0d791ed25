/*
 * Settles which user a headless compositor runs as, moves child processes over to it, and reads
 * compositor logs. compositor_user comes first, as it fills in the ids that become and
 * let_in_x_clients take. No state is kept between calls, and failures come back as false or an
 * empty string.
 */
#include "wayland/support/compositor_user.h"

#include "x11/x_server.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace test {

bool CompositorUser::switched() const
{
    return uid != geteuid();
}

std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    // An empty entry in PATH means the current folder, so "/usr/bin::/bin" tries "./" and the name
    // between the two.
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool compositor_user(const std::string& compositor, CompositorUser& user, std::string& reason)
{
    if (geteuid() != 0) {
        user = {geteuid(), getegid()};
        return true;
    }
    if (!getpwnam(kCompositorUserName)) {
        const std::string useradd = find_program("useradd").empty() ? "/usr/sbin/useradd" : find_program("useradd");
        if (access(useradd.c_str(), X_OK) != 0) {
            reason = compositor + " is not run as root, there is no user " + std::string(kCompositorUserName) +
                     " and no useradd to make one";
            return false;
        }
        // Two test programs may make it at once; whichever loses finds it
        // made below.
        const pid_t pid = spawn({useradd, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                 kCompositorUserName},
                                {}, Output::discard);
        wait_for_exit(pid, 30);
    }
    const passwd* entry = getpwnam(kCompositorUserName);
    if (!entry) {
        reason = compositor + " is not run as root and the user " + std::string(kCompositorUserName) +
                 " could not be made with useradd";
        return false;
    }
    user = {entry->pw_uid, entry->pw_gid};
    return true;
}

bool become(const CompositorUser& user)
{
    // Dropping groups needs privilege, so EPERM is let pass for a process that keeps its own ids.
    // The group ids change before the user ids: once root is given up, the group can no longer be
    // changed.
    if (setgroups(0, nullptr) != 0 && errno != EPERM)
        return false;
    return setresgid(user.gid, user.gid, user.gid) == 0 && setresuid(user.uid, user.uid, user.uid) == 0;
}

bool let_in_x_clients(const std::string& display_name, const CompositorUser& owner, const std::string& guest,
                      double seconds)
{
    // become cannot be undone, so a child does it and the tests keep their own ids.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (!become(owner))
            _exit(1);
        Display* display = nullptr;
        eventually([&] { return (display = XOpenDisplay(display_name.c_str())) != nullptr; }, seconds);
        if (!display)
            _exit(2);
        XServerInterpretedAddress local_user{9, static_cast<int>(guest.size()), const_cast<char*>("localuser"),
                                             const_cast<char*>(guest.c_str())};
        XHostAddress host{FamilyServerInterpreted, static_cast<int>(sizeof local_user),
                          reinterpret_cast<char*>(&local_user)};
        XAddHost(display, &host);
        // Waits until the server has handled the request before the connection closes.
        XSync(display, False);
        XCloseDisplay(display);
        _exit(0);
    }
    return wait_for_exit(pid, seconds + 2) == 0;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string log_value(const std::string& log, const std::string& before, char end)
{
    const std::size_t at = log.find(before);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + before.size();
    // With before "'width': <uint32 " and end '>', the text "'width': <uint32 1280>" gives "1280".
    // A newline ends the value too; with neither in sight the result is empty.
    const std::size_t stop = log.find_first_of(std::string(1, end) + "\n", start);
    return stop == std::string::npos ? std::string() : log.substr(start, stop - start);
}

std::string tail(const std::string& text, int lines)
{
    std::size_t at = text.size();
    while (lines-- > 0) {
        // Each round steps back over one newline: "a\nb\nc" with 2 lines goes from 5 to 3 to 1 and
        // gives "b\nc". The test for 0 keeps at - 1 from wrapping round.
        if (at == 0 || (at = text.rfind('\n', at - 1)) == std::string::npos)
            return text;
    }
    return text.substr(at + 1);
}

}  // namespace test
