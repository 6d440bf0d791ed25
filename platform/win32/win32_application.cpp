// The start of a program on Windows, its name and its error report.
//
// The program's manifest declares it aware of each monitor's resolution,
// so the system neither scales its windows nor needs telling at run time;
// the user's locale is the system's to apply. What is left to ready at
// start is the window class.
#include "platform/win32/win32_internal.h"

#include <cstdio>
#include <string>

namespace platform {

void SelectDisplay(std::string_view)
{
    // Windows has one desktop per session; there is no display to choose.
}

namespace {

std::string& forced_window_system()
{
    static std::string name;
    return name;
}

}  // namespace

void SelectWindowSystem(std::string_view name)
{
    forced_window_system() = name;
}

SystemHelp HelpForThisSystem()
{
    // Windows has one window system and no X display to name.
    return SystemHelp{false, false,
                      "To close it, click it and press Alt+F4, or\n"
                      "end it in Task Manager.\n"};
}

void ReportCommandLine(CommandLineReport kind, std::string_view text)
{
    // A program of the GUI subsystem has no console: the text goes in a
    // box, without the final newline a console would want.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    const std::wstring caption = win32::to_utf16(DefaultApplicationTitle());
    const std::wstring message = win32::to_utf16(text);
    const UINT icon = kind == CommandLineReport::error ? MB_ICONERROR : MB_ICONINFORMATION;
    if (::MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | icon) == 0)
        std::fprintf(kind == CommandLineReport::error ? stderr : stdout, "%.*s\n", static_cast<int>(text.size()),
                     text.data());
}

void InitializePlatform()
{
    // The Windows program speaks to Windows alone; the window systems of
    // Linux are not in it.
    if (!forced_window_system().empty())
        throw PlatformError("the " + forced_window_system() + " window system is not part of this program");
    if (!win32::ensure_window_class())
        throw PlatformError("Cannot register the window class (system error " +
                            std::to_string(::GetLastError()) + ")");
}

std::string DefaultApplicationTitle()
{
    // The path may be longer than MAX_PATH; the buffer grows until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "dialclock";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        path.erase(0, separator + 1);
    const std::size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        path.erase(dot);
    return win32::to_utf8(path);
}

void ShowErrorBox(std::string_view title, std::string_view text)
{
    const std::wstring caption = win32::to_utf16(title);
    const std::wstring message = win32::to_utf16(text);
    // Owned by the visible form, so it stays above it; with none, on its own.
    if (::MessageBoxW(win32::main_window(), message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR) == 0)
        // No box could be shown (no desktop to show it on): the report goes
        // where a console would see it.
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
}

void SetErrorReportLook(ReportScheme, ReportRim)
{
    // The error report is the system's own message box, in the system's
    // colours.
}

}  // namespace platform
