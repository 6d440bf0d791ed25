// Which monitor a new window is centred on.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <vector>

namespace platform::x11 {

// The RandR primary output when there is one, else the first Xinerama
// screen, else the whole screen.
RECT choose_monitor(const std::optional<RECT>& randr_primary, const std::vector<RECT>& xinerama_screens,
                    const RECT& whole_screen);

}  // namespace platform::x11
