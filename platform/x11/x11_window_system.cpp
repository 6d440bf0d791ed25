// The X11 backend as the Linux program's table of window-system calls. The
// program's window handles stand for this backend's own window objects.
#include "platform/linux/window_system.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_window_system.h"

namespace platform::x11 {

namespace {

x11::HWND own(platform::HWND window)
{
    return reinterpret_cast<x11::HWND>(window);
}

platform::HWND handle(x11::HWND window)
{
    return reinterpret_cast<platform::HWND>(window);
}

}  // namespace

const linux_desktop::WindowSystem& window_system()
{
    static const linux_desktop::WindowSystem table = {
        "x11",
        x11::SelectDisplay,
        x11::InitializePlatform,
        x11::ShowErrorBox,
        [](const WindowParams& params, WindowSink& sink) { return handle(x11::CreateFormWindow(params, sink)); },
        [](platform::HWND w) { x11::DestroyFormWindow(own(w)); },
        [](platform::HWND w, int command) { return x11::ShowWindow(own(w), command); },
        [](platform::HWND w, int x, int y) { x11::MoveWindow(own(w), x, y); },
        x11::PrimaryMonitorRect,
        x11::MonitorRects,
        [](platform::HWND w) { return x11::WindowScreenRect(own(w)); },
        [](platform::HWND w) { return x11::GetDisplayScale(own(w)); },
        [](platform::HWND w, const RECT& client) { x11::SetWindowBounds(own(w), client); },
        [](platform::HWND w, WindowStacking stacking) { x11::SetWindowStacking(own(w), stacking); },
        [](platform::HWND w) { x11::BeginWindowMove(own(w)); },
        [](platform::HWND w) { x11::InvalidateWindow(own(w)); },
        [](platform::HWND w, const RECT& rect) { x11::InvalidateWindowRect(own(w), rect); },
        [](platform::HWND w) { x11::UpdateWindow(own(w)); },
        [](platform::HWND w, int x, int y, HBITMAP bitmap) { x11::PaintBitmap(own(w), x, y, bitmap); },
        [](platform::HWND w, ColorRef color) { x11::PaintBackground(own(w), color); },
        [](platform::HWND w, HRGN region, bool redraw) { return x11::SetWindowRgn(own(w), region, redraw); },
        [](platform::HWND w) { return x11::WindowOutlineRole(own(w)); },
        [](platform::HWND w, HRGN region) { return x11::SetWindowInputRgn(own(w), region); },
        [](std::string_view caption) { return handle(x11::FindOwnWindow(caption)); },
        x11::SetTimer,
        x11::KillTimer,
        x11::RunMessageLoop,
        x11::PostQuitMessage,
    };
    return table;
}

}  // namespace platform::x11
