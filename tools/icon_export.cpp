// Writes the clock form's icon as a PNG file, for the desktop entry:
//   dialclock_icon_export FORM_RESOURCE OUTPUT_PNG
// The icon is read from the form resource the program itself is built from,
// so the installed picture cannot drift from the one the window shows.
#include "platform/platform.h"
#include "tools/icon_image.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The size the desktop entry's icon is installed under.
constexpr std::size_t kIconSize = platform::kIconSize;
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

}  // namespace

int main(int argc, char** argv)
{
    const char* const program = argc > 0 ? argv[0] : "dialclock_icon_export";
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FORM_RESOURCE OUTPUT_PNG\n", program);
        return 2;
    }
    const std::string form_path = argv[1];
    const std::string png_path = argv[2];
    std::vector<tools::RgbaRow> rows;
    try {
        rows = tools::icon_rgba_rows(read_file(form_path));
        if (rows.size() != kIconSize || rows.front().size() != kIconSize * 4)
            throw tools::IconError("the icon is " + std::to_string(rows.front().size() / 4) + " x " +
                                   std::to_string(rows.size()) + " pixels; the desktop icon must be " +
                                   std::to_string(kIconSize) + " x " + std::to_string(kIconSize));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s: %s\n", program, form_path.c_str(), error.what());
        return 1;
    }
    try {
        write_file_atomically(png_path, tools::encode_png(rows));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}
