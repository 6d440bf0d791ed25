// The Wayland backend as the Linux program's table of window-system calls. The
// program's window handles stand for this backend's own window objects.
#include "platform/common/own_windows.h"
#include "platform/common/painted_window.h"
#include "platform/linux/window_system.h"
#include "platform/posix/posix_loop.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/wayland/wayland_window.h"
#include "platform/wayland/wayland_window_system.h"

namespace platform::wayland {

namespace {

// Binds one backend function at compile time to the forwarder for WindowObject, so each table
// entry below differs only in the call it names. Shared calls from common and posix go through it
// just as the backend's own do.
template <auto Call>
constexpr auto on_own = linux_desktop::forward<WindowObject, Call>;

}  // namespace

Offer probe()
{
    // This must come first, since the answer below is read from the connection it makes; if it
    // throws, no Offer is returned.
    connect();
    // A missing layer shell is an answer here, not a failure: the caller still gets toplevels_only
    // and an open connection.
    return connection().layer_shell ? Offer::layer_shell : Offer::toplevels_only;
}

void abandon()
{
    disconnect();
}

// Getting the table opens no connection; that is left to the calls.
const linux_desktop::WindowSystem& window_system()
{
    // Built once, on the first call, so the reference returned stays good until the program ends.
    // The designated initializers must keep the order in which WindowSystem declares its members,
    // or this does not compile.
    static const linux_desktop::WindowSystem table = {
        .name = "wayland",
        .select_display = on_own<wayland::SelectDisplay>,
        .initialize = on_own<wayland::InitializePlatform>,
        .show_error_box = on_own<wayland::ShowErrorBox>,
        .create_form_window = on_own<wayland::CreateFormWindow>,
        .destroy_form_window = on_own<wayland::DestroyFormWindow>,
        .show_window = on_own<wayland::ShowWindow>,
        .move_window = on_own<wayland::MoveWindow>,
        .monitors = on_own<wayland::Monitors>,
        .window_monitor = on_own<wayland::WindowMonitor>,
        .window_screen_rect = on_own<wayland::WindowScreenRect>,
        .get_display_scale = on_own<wayland::GetDisplayScale>,
        .set_window_bounds = on_own<wayland::SetWindowBounds>,
        .set_window_stacking = on_own<wayland::SetWindowStacking>,
        .begin_window_move = on_own<wayland::BeginWindowMove>,
        .invalidate_window = on_own<common::InvalidateWindow>,
        .invalidate_window_rect = on_own<common::InvalidateWindowRect>,
        .update_window = on_own<common::UpdateWindow>,
        .paint_bitmap = on_own<wayland::PaintBitmap>,
        .paint_background = on_own<wayland::PaintBackground>,
        .set_window_rgn = on_own<wayland::SetWindowRgn>,
        .window_outline_role = on_own<wayland::WindowOutlineRole>,
        .set_window_input_rgn = on_own<wayland::SetWindowInputRgn>,
        .find_own_window = on_own<common::FindOwnWindow<WindowObject>>,
        .set_timer = on_own<posix::SetTimer>,
        .kill_timer = on_own<posix::KillTimer>,
        .run_message_loop = on_own<wayland::RunMessageLoop>,
        .post_quit_message = on_own<wayland::PostQuitMessage>,
    };
    return table;
}

}  // namespace platform::wayland
