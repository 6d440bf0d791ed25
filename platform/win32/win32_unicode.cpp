// UTF-8 and UTF-16 through the system's own converter.
#include "platform/win32/win32_internal.h"

#include <climits>

namespace platform::win32 {

void to_utf16(std::string_view utf8, std::wstring& out)
{
    out.clear();
    // The converter takes an int length and treats 0 as an error, so both cases end here, with
    // `out` already empty.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return;
    const int length = static_cast<int>(utf8.size());
    // Without MB_ERR_INVALID_CHARS the converter replaces ill-formed
    // sequences with U+FFFD instead of failing.
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (needed <= 0)
        return;
    // clear() kept the capacity, so a caller that passes the same string again allocates only when
    // a text outgrows it.
    out.resize(static_cast<std::size_t>(needed));
    const int written = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
}

std::wstring to_utf16(std::string_view utf8)
{
    std::wstring out;
    to_utf16(utf8, out);
    return out;
}

std::string to_utf8(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX)
        return {};
    // With an explicit length the view needs no terminating null, and none is counted in the
    // result: "é" is one unit here and gives two bytes.
    const int length = static_cast<int>(utf16.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string out(static_cast<std::size_t>(needed), '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), needed, nullptr, nullptr);
    // If the second call fails, the caller gets an empty string, not a run of nulls.
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

}  // namespace platform::win32
