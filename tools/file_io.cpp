#include "tools/file_io.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

namespace {

constexpr mode_t kFileMode = 0644;

[[noreturn]] void raise_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The one owner of an open file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    // A descriptor still open here belongs to a path that has already failed,
    // whose first error is the one worth reporting, so the result of this
    // close is not.
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }

    // Closes the descriptor now: for a file being written, a failing close is
    // the last word on whether the data reached it, and must be heard.
    void close(const std::string& path)
    {
        if (::close(std::exchange(m_fd, -1)) != 0)
            raise_errno("closing " + path);
    }

private:
    int m_fd;
};

}  // namespace

std::string read_file(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        raise_errno("opening " + path);
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise_errno("reading " + path);
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    fd.close(path);
    return text;
}

// Writes beside the destination and renames over it, so that a build step
// that fails halfway never leaves a truncated picture that looks up to date.
void write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    try {
        UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
        if (fd.get() < 0)
            raise_errno("creating " + temporary);
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                raise_errno("writing " + temporary);
            written += static_cast<std::size_t>(n);
        }
        fd.close(temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            raise_errno("renaming " + temporary + " to " + path);
    } catch (...) {
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
            std::perror(("removing " + temporary).c_str());
        throw;
    }
}

}  // namespace tools
