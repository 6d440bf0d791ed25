// The X11 backend as the Linux program's table of window-system calls. The
// program's window handles stand for this backend's own window objects.
#include "platform/common/own_windows.h"
#include "platform/common/painted_window.h"
#include "platform/linux/window_system.h"
#include "platform/posix/posix_loop.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_window.h"
#include "platform/x11/x11_window_system.h"

namespace platform::x11 {

namespace {

// The backend function is a template argument, not a run-time value, so each one named in the
// table gets its own forwarder, picked at compile time. WindowObject is fixed here once, so that
// every entry is built for the same window type.
template <auto Call>
constexpr auto on_own = linux_desktop::forward<WindowObject, Call>;

}  // namespace

// Hands out a reference to one constant table that lasts until the program ends, so callers may
// keep it and must not free it. Asking for it runs none of the backend's functions.
const linux_desktop::WindowSystem& window_system()
{
    // Designated initializers must stand in the order WindowSystem declares its members, so a new
    // entry goes at its member's place, not simply at the end. Invalidation, updates and the
    // window search come from common, and the timers from posix; the rest is this backend's own.
    static const linux_desktop::WindowSystem table = {
        .name = "x11",
        .select_display = on_own<x11::SelectDisplay>,
        .initialize = on_own<x11::InitializePlatform>,
        .show_error_box = on_own<x11::ShowErrorBox>,
        .create_form_window = on_own<x11::CreateFormWindow>,
        .destroy_form_window = on_own<x11::DestroyFormWindow>,
        .show_window = on_own<x11::ShowWindow>,
        .move_window = on_own<x11::MoveWindow>,
        .monitors = on_own<x11::Monitors>,
        .window_monitor = on_own<x11::WindowMonitor>,
        .window_screen_rect = on_own<x11::WindowScreenRect>,
        .get_display_scale = on_own<x11::GetDisplayScale>,
        .set_window_bounds = on_own<x11::SetWindowBounds>,
        .set_window_stacking = on_own<x11::SetWindowStacking>,
        .begin_window_move = on_own<x11::BeginWindowMove>,
        .invalidate_window = on_own<common::InvalidateWindow>,
        .invalidate_window_rect = on_own<common::InvalidateWindowRect>,
        .update_window = on_own<common::UpdateWindow>,
        .paint_bitmap = on_own<x11::PaintBitmap>,
        .paint_background = on_own<x11::PaintBackground>,
        .set_window_rgn = on_own<x11::SetWindowRgn>,
        .window_outline_role = on_own<x11::WindowOutlineRole>,
        .set_window_input_rgn = on_own<x11::SetWindowInputRgn>,
        .find_own_window = on_own<common::FindOwnWindow<WindowObject>>,
        .set_timer = on_own<posix::SetTimer>,
        .kill_timer = on_own<posix::KillTimer>,
        .run_message_loop = on_own<x11::RunMessageLoop>,
        .post_quit_message = on_own<x11::PostQuitMessage>,
    };
    return table;
}

}  // namespace platform::x11
