// The program's state files on Windows, and its warnings.
#include "platform/test_hooks.h"
#include "platform/win32/win32_internal.h"

#include <string>

namespace platform {

namespace {

// Reads, replaces and removes small files, and reports failures through a bool or FileRead plus an
// error text. A write goes to a temporary file beside the target, is flushed and closed, and only
// then renamed over the target, so a reader finds the old contents or the new, not a half-written
// mix. The Windows error code is thread-wide state that later calls may overwrite, so it is
// fetched before any clean-up. This flag lets a test interrupt one write just before its rename.
bool stop_before_rename = false;

// The system's own message for an error code, in UTF-8, without the line
// break it ends with.
std::string system_message(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // argument, hence the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as
    // no arguments are supplied for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? win32::to_utf8(std::wstring_view(text, length))
                                 : "system error " + std::to_string(code);
    if (text)
        ::LocalFree(text);
    // The final full stop goes too: "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::string last_error()
{
    return system_message(::GetLastError());
}

// The one owner of an open file.
struct FileCloser {
    void operator()(HANDLE file) const { ::CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, FileCloser>;

UniqueFile open_file(const std::wstring& path, DWORD access, DWORD disposition)
{
    HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, which is not null; mapping it to null
    // lets callers test the pointer and keeps the closer from running on it.
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Makes the folder and any missing parents.
bool make_folders(const std::wstring& folder, std::string& error)
{
    // The search starts at index 3 to pass over a drive root such as C:\. For C:\a\b it finds the
    // separator at 4 and makes C:\a, then finds none and makes the whole path.
    for (size_t slash = folder.find_first_of(L"\\/", 3);; slash = folder.find_first_of(L"\\/", slash + 1)) {
        const std::wstring part = folder.substr(0, slash);
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            error = last_error();
            return false;
        }
        if (slash == std::wstring::npos)
            return true;
    }
}

}  // namespace

// Affects one write only: the write that reaches the check clears the flag again.
void StopNextWriteBeforeRename()
{
    stop_before_rename = true;
}

std::string StateFilePath(std::string_view program, std::string_view name)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    // Zero means the variable is unset or empty; a value that does not fit returns the size
    // needed, at least MAX_PATH. Either way the caller gets an empty path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return win32::to_utf8(std::wstring_view(buffer, length)) + "\\" + std::string(program) + "\\" +
           std::string(name);
}

// Reads at most limit bytes; a longer file still returns ok, with just its beginning. A missing
// file leaves error untouched, and a failed read may leave part of the data in contents.
FileRead ReadSmallFile(const std::string& path, size_t limit, std::string& contents, std::string& error)
{
    contents.clear();
    const UniqueFile file = open_file(win32::to_utf16(path), GENERIC_READ, OPEN_EXISTING);
    if (!file) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return FileRead::missing;
        error = system_message(code);
        return FileRead::failed;
    }
    char buffer[1024];
    while (contents.size() < limit) {
        DWORD got = 0;
        // With a limit of 1500 the first pass asks for 1024 bytes and the second for at most 476.
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - contents.size()));
        if (!::ReadFile(file.get(), buffer, wanted, &got, nullptr)) {
            error = last_error();
            return FileRead::failed;
        }
        if (got == 0)
            break;
        contents.append(buffer, got);
    }
    return FileRead::ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string& error)
{
    const std::wstring wide = win32::to_utf16(path);
    const size_t slash = wide.find_last_of(L"\\/");
    if (slash != std::wstring::npos && !make_folders(wide.substr(0, slash), error))
        return false;
    // One temporary name per file: a temporary file left by a crash is
    // overwritten by the next write, never mistaken for the real one.
    const std::wstring temporary = wide + L".new";
    {
        // The inner block closes the file before the rename, which would fail on a handle opened
        // without delete sharing.
        const UniqueFile file = open_file(temporary, GENERIC_WRITE, CREATE_ALWAYS);
        if (!file) {
            error = last_error();
            return false;
        }
        DWORD written = 0;
        if (!::WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) ||
            written != contents.size() || !::FlushFileBuffers(file.get())) {
            error = last_error();
            ::DeleteFileW(temporary.c_str());
            return false;
        }
    }
    // Leaves the temporary file in place and the target unchanged, as a crash at this point would.
    if (stop_before_rename) {
        stop_before_rename = false;
        error = "stopped before the rename";
        return false;
    }
    if (!::MoveFileExW(temporary.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = last_error();
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::string& error)
{
    if (::DeleteFileW(win32::to_utf16(path).c_str()))
        return true;
    const DWORD code = ::GetLastError();
    // A file that is already gone counts as removed.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return true;
    error = system_message(code);
    return false;
}

void ReportWarning(std::string_view line)
{
    // A program of the GUI subsystem has no console to say it on; a
    // debugger still hears it.
    ::OutputDebugStringW(win32::to_utf16(std::string(line) + "\n").c_str());
}

}  // namespace platform
