// Which monitor a window is on, where the window system does not say: the
// one that holds the most of it.
#pragma once

#include "platform/common/rect_math.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace platform {

// The name of the monitor that holds the most of `window`, the earlier one
// of two that hold as much; empty when none holds any of it.
inline std::string monitor_holding_most(const std::vector<MonitorInfo>& monitors, const RECT& window)
{
    const MonitorInfo* best = nullptr;
    long long best_area = 0;
    for (const MonitorInfo& monitor : monitors) {
        const RECT shared = intersected(monitor.rect, window);
        const long long area = static_cast<long long>(shared.right - shared.left) * (shared.bottom - shared.top);
        if (area > best_area) {
            best = &monitor;
            best_area = area;
        }
    }
    return best ? best->name : std::string();
}

}  // namespace platform
