/*
 * Chooses the monitor a clock starts on, works out window positions on it, and turns a window's
 * current position into a Placement that can be remembered. A monitor is looked up by name in a
 * list the caller supplies, and the choice falls back to the primary one. Positions are worked out
 * in screen units, while a Placement holds logical pixels counted from its monitor's corner.
 */
#include "app/placement.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace platform;

// The result points into `monitors`, so it is good only while that vector lives unchanged.
const MonitorInfo* FindMonitor(const std::vector<MonitorInfo>& monitors, std::string_view name)
{
    // An empty name would also pass the all-digits test below, since all_of is true of no
    // characters.
    if (name.empty())
        return nullptr;
    for (const MonitorInfo& monitor : monitors)
        if (monitor.name == name)
            return &monitor;
    // A bare number is short for a Windows display name: "2" finds "\\.\DISPLAY2". An exact match
    // has already been tried, so it wins.
    if (std::all_of(name.begin(), name.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
        const std::string device = "\\\\.\\DISPLAY" + std::string(name);
        for (const MonitorInfo& monitor : monitors)
            if (monitor.name == device)
                return &monitor;
    }
    return nullptr;
}

MonitorInfo PrimaryMonitor(const std::vector<MonitorInfo>& monitors)
{
    for (const MonitorInfo& monitor : monitors)
        if (monitor.primary)
            return monitor;
    if (!monitors.empty())
        return monitors.front();
    return MonitorInfo{{}, PrimaryMonitorRect(), true};
}

MonitorInfo StartMonitor(const std::vector<MonitorInfo>& monitors, std::string_view wanted,
                         const std::optional<Placement>& remembered)
{
    if (!wanted.empty()) {
        if (const MonitorInfo* found = FindMonitor(monitors, wanted))
            return *found;
        std::string names;
        for (const MonitorInfo& monitor : monitors)
            names += (names.empty() ? "" : ", ") + monitor.name;
        // A wanted monitor that is absent leads to the primary one, not to the remembered one.
        ReportWarning("dialclock: --output: no monitor '" + std::string(wanted) + "' is connected now" +
                      (names.empty() ? std::string() : " (there are " + names + ")"));
    } else if (remembered) {
        if (const MonitorInfo* found = FindMonitor(monitors, remembered->output))
            return *found;
    }
    return PrimaryMonitor(monitors);
}

TPoint KeptOn(const RECT& monitor, TPoint at, int width, int height)
{
    // In 64 bits: a place far out plus the window's size must not wrap.
    auto kept = [](long long from, int size, int low, int high) {
        // The low edge is applied last, so a window larger than the monitor keeps its top-left
        // corner visible. On a monitor from 0 to 1920, a 600-wide window at 1500 moves to 1320.
        return static_cast<int>(std::max<long long>(low, std::min<long long>(from, static_cast<long long>(high) - size)));
    };
    return TPoint{kept(at.x, width, monitor.left, monitor.right), kept(at.y, height, monitor.top, monitor.bottom)};
}

TPoint CentredOn(const RECT& monitor, int width, int height)
{
    return TPoint{monitor.left + (monitor.right - monitor.left - width) / 2,
                  monitor.top + (monitor.bottom - monitor.top - height) / 2};
}

Placement PlaceOf(HWND window, int size, double screen_scale)
{
    const RECT at = WindowScreenRect(window);
    const std::string on = WindowMonitor(window);
    const std::vector<MonitorInfo> monitors = Monitors();
    // Without a match the place is counted from the screen's origin and stored with no monitor
    // name.
    const MonitorInfo* monitor = IsOutputName(on) ? FindMonitor(monitors, on) : nullptr;
    const RECT origin = monitor ? monitor->rect : RECT{0, 0, 0, 0};
    // At scale 1.5, a window at 2220 on a monitor starting at 1920 is stored as 200.
    auto logical = [&](int from, int origin) { return static_cast<int>(std::lround((from - origin) / screen_scale)); };
    return Placement{logical(at.left, origin.left), logical(at.top, origin.top), size, monitor ? on : std::string()};
}
