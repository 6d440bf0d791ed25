// The program's locale and name on a POSIX system.
#include "platform/posix/posix.h"
#include "platform/platform.h"

#include <climits>
#include <clocale>
#include <string>
#include <unistd.h>

namespace platform {

void posix::adopt_user_locale()
{
    std::setlocale(LC_ALL, "");
}

std::string DefaultApplicationTitle()
{
    char path[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the string; a failed or
    // empty read falls back to the fixed name.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("dialclock");
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Drops the last extension only: "a.b.c" becomes "a.b". A dot in first place stays, so the
    // name is not emptied.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace platform
