// Which monitor a clock goes on, and where on it: the monitor --output
// names or the remembered place's, and a face kept wholly on its monitor.
#pragma once

#include "app/position_store.h"
#include "classlib/graphics.h"
#include "platform/platform.h"

#include <optional>
#include <string_view>
#include <vector>

// The monitor named `name`, or null when none of that name is connected. A
// name is the window system's own; a number N also names Windows' display
// \\.\DISPLAYN, as Windows' settings number them.
const platform::MonitorInfo* FindMonitor(const std::vector<platform::MonitorInfo>& monitors, std::string_view name);

// The primary monitor; without any, one as large as PrimaryMonitorRect.
platform::MonitorInfo PrimaryMonitor(const std::vector<platform::MonitorInfo>& monitors);

// The monitor a clock starting now goes on: the one `wanted` names (the
// command line's --output), else that of the remembered place, else the
// primary. A wanted monitor that is not connected is one warning, and the
// primary serves.
platform::MonitorInfo StartMonitor(const std::vector<platform::MonitorInfo>& monitors, std::string_view wanted,
                                   const std::optional<Placement>& remembered);

// The top-left corner nearest `at` that keeps a window of width x height
// wholly on the monitor; a window larger than the monitor goes to its top
// left.
platform::TPoint KeptOn(const platform::RECT& monitor, platform::TPoint at, int width, int height);

// The top-left corner that centres a window of width x height on the monitor.
platform::TPoint CentredOn(const platform::RECT& monitor, int width, int height);

// Where the window is as a remembered place: in logical pixels, from the
// top-left corner of the monitor it is on, or from the screen's where the
// window system names no monitor a file can keep.
Placement PlaceOf(platform::HWND window, int size, double screen_scale);
