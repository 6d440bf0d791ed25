// The Wayland backend's entry in the Linux program's choice of window systems.
#pragma once

#include "platform/linux/window_system.h"

namespace platform::wayland {

const linux_desktop::WindowSystem& window_system();

// What a compositor the environment names offers, for the choice of window
// system: the connection stays open when there is one.
enum class Offer { layer_shell, toplevels_only };
// Connects, or throws PlatformError naming what is missing.
Offer probe();
// Drops the connection probe made, when another window system is chosen.
void abandon();

}  // namespace platform::wayland
