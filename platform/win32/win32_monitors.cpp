// The monitors as Windows names them: each display's device name
// (\\.\DISPLAY1, \\.\DISPLAY2 ...), its rectangle on the virtual screen and
// whether it is the primary one.
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

BOOL CALLBACK add_named_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) noexcept
{
    auto& monitors = *reinterpret_cast<std::vector<MonitorInfo>*>(data);
    MONITORINFOEXW info{};
    // The size tells GetMonitorInfoW that the larger structure, with room for the device name, is
    // passed.
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, reinterpret_cast<MONITORINFO*>(&info)))
        return TRUE;
    try {
        MonitorInfo named{win32::to_utf8(info.szDevice),
                          RECT{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
                          (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
        // The primary monitor goes in front and the others keep the order they are reported in: A,
        // B (primary), C becomes B, A, C.
        monitors.insert(named.primary ? monitors.begin() : monitors.end(), std::move(named));
    } catch (...) {
        // No exception may unwind through the system's enumeration, so running out of memory ends
        // it here, and Monitors keeps the entries gathered so far.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::vector<MonitorInfo> Monitors()
{
    std::vector<MonitorInfo> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, add_named_monitor, reinterpret_cast<LPARAM>(&monitors));
    // The list returned is never empty: with nothing gathered, one primary entry without a name
    // stands in.
    if (monitors.empty())
        monitors.push_back(MonitorInfo{{}, PrimaryMonitorRect(), true});
    return monitors;
}

std::string WindowMonitor(HWND window)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    // A window that touches no monitor gets an empty name, not the nearest monitor's.
    const HMONITOR monitor = ::MonitorFromWindow(win32::native(window), MONITOR_DEFAULTTONULL);
    if (!monitor || !::GetMonitorInfoW(monitor, reinterpret_cast<MONITORINFO*>(&info)))
        return {};
    return win32::to_utf8(info.szDevice);
}

}  // namespace platform
