// The monitors of an X screen and which one new windows are centred on.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <utility>
#include <vector>

namespace platform::x11 {

// The monitors as the program uses them, from what the server told: those
// that show something, the primary first. Without a primary, the one under
// the pointer (`pointer`, where known) is taken as it, else the first; with
// no monitor at all, the whole screen is the one.
std::vector<MonitorInfo> ordered_monitors(std::vector<MonitorInfo> found, const RECT& whole_screen,
                                          const std::optional<std::pair<int, int>>& pointer);

}  // namespace platform::x11
