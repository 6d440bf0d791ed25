// The Wayland backend as the Linux program's table of window-system calls.
// The program's window handles stand for this backend's own window objects.
#include "platform/linux/window_system.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/wayland/wayland_window_system.h"

namespace platform::wayland {

namespace {

wayland::HWND own(platform::HWND window)
{
    return reinterpret_cast<wayland::HWND>(window);
}

platform::HWND handle(wayland::HWND window)
{
    return reinterpret_cast<platform::HWND>(window);
}

}  // namespace

Offer probe()
{
    connect();
    return connection().layer_shell ? Offer::layer_shell : Offer::toplevels_only;
}

void abandon()
{
    disconnect();
}

const linux_desktop::WindowSystem& window_system()
{
    static const linux_desktop::WindowSystem table = {
        "wayland",
        wayland::SelectDisplay,
        wayland::InitializePlatform,
        wayland::ShowErrorBox,
        [](const WindowParams& params, WindowSink& sink) { return handle(wayland::CreateFormWindow(params, sink)); },
        [](platform::HWND w) { wayland::DestroyFormWindow(own(w)); },
        [](platform::HWND w, int command) { return wayland::ShowWindow(own(w), command); },
        [](platform::HWND w, int x, int y) { wayland::MoveWindow(own(w), x, y); },
        wayland::PrimaryMonitorRect,
        wayland::MonitorRects,
        [](platform::HWND w) { return wayland::WindowScreenRect(own(w)); },
        [](platform::HWND w) { return wayland::GetDisplayScale(own(w)); },
        [](platform::HWND w, const RECT& client) { wayland::SetWindowBounds(own(w), client); },
        [](platform::HWND w, WindowStacking stacking) { wayland::SetWindowStacking(own(w), stacking); },
        [](platform::HWND w) { wayland::BeginWindowMove(own(w)); },
        [](platform::HWND w) { wayland::InvalidateWindow(own(w)); },
        [](platform::HWND w, const RECT& rect) { wayland::InvalidateWindowRect(own(w), rect); },
        [](platform::HWND w) { wayland::UpdateWindow(own(w)); },
        [](platform::HWND w, int x, int y, HBITMAP bitmap) { wayland::PaintBitmap(own(w), x, y, bitmap); },
        [](platform::HWND w, ColorRef color) { wayland::PaintBackground(own(w), color); },
        [](platform::HWND w, HRGN region, bool redraw) { return wayland::SetWindowRgn(own(w), region, redraw); },
        [](platform::HWND w) { return wayland::WindowOutlineRole(own(w)); },
        [](platform::HWND w, HRGN region) { return wayland::SetWindowInputRgn(own(w), region); },
        [](std::string_view caption) { return handle(wayland::FindOwnWindow(caption)); },
        wayland::SetTimer,
        wayland::KillTimer,
        wayland::RunMessageLoop,
        wayland::PostQuitMessage,
    };
    return table;
}

}  // namespace platform::wayland
