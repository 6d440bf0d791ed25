// The program's state files on a POSIX system, and its warnings.
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool stop_before_rename = false;

std::string system_message()
{
    return std::strerror(errno);
}

// The one owner of an open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; a failed close can mean the data never reached the disk.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Makes the folder and any missing parents, private to the user as state
// folders are.
bool make_folders(const std::string& folder, std::string& error)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = system_message();
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool write_all(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Flushes the folder itself, so that the rename is on the disk too.
void flush_folder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

}  // namespace

void StopNextWriteBeforeRename()
{
    stop_before_rename = true;
}

std::string StateFilePath(std::string_view program, std::string_view name)
{
    // Relative paths in the variable are to be ignored, as if it were unset.
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return {};
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(program) + "/" + std::string(name);
}

FileRead ReadSmallFile(const std::string& path, size_t limit, std::string& contents, std::string& error)
{
    contents.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return FileRead::missing;
        error = system_message();
        return FileRead::failed;
    }
    char buffer[1024];
    while (contents.size() < limit) {
        const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - contents.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = system_message();
            return FileRead::failed;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    return FileRead::ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string& error)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (!make_folders(folder, error))
        return false;
    // One temporary name per file: a temporary file left by a crash is
    // overwritten by the next write, never mistaken for the real one.
    const std::string temporary = path + ".new";
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        error = system_message();
        return false;
    }
    if (!write_all(fd.get(), contents) || ::fsync(fd.get()) != 0 || !fd.close()) {
        error = system_message();
        ::unlink(temporary.c_str());
        return false;
    }
    if (stop_before_rename) {
        stop_before_rename = false;
        error = "stopped before the rename";
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = system_message();
        ::unlink(temporary.c_str());
        return false;
    }
    flush_folder(folder);
    return true;
}

bool RemoveFile(const std::string& path, std::string& error)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = system_message();
    return false;
}

void ReportWarning(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace platform
