// The X11 backend's entry in the Linux program's choice of window systems.
#pragma once

#include "platform/linux/window_system.h"

namespace platform::x11 {

const linux_desktop::WindowSystem& window_system();

}  // namespace platform::x11
