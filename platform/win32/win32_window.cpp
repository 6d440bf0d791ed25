// Top-level windows of USER: a window class of the backend's own, whose
// procedure hands the messages the class library handles to the form, and
// tells it when whether anyone can see the window changes.
//
// Moving, invalidating, updating and painting fail only for a window that
// is gone. Their platform calls return nothing, so there is no one to tell:
// the window stays as it was, and the next tick draws and paints anew.
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The system's places in the z-order, taken outside namespace platform:
// their macros name HWND, which in there is the portable handle.
const ::HWND kTopmost = HWND_TOPMOST;
const ::HWND kNotTopmost = HWND_NOTOPMOST;
const ::HWND kBottom = HWND_BOTTOM;

}  // namespace

namespace platform::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"DialclockForm";
// The icon the program's resources carry under this number, for the class.
constexpr WORD kProgramIconId = 1;

// What hides a window from everyone, as the system reports it; each is a
// bit of WindowState::hidden_by.
enum class Hider : unsigned {
    minimized = 1u << 0,
    session_locked = 1u << 1,
    display_off = 1u << 2,
    cloaked = 1u << 3,
};

// What the backend keeps for each window it made.
struct WindowState {
    ::HWND hwnd = nullptr;
    WindowSink* sink = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    UniqueIcon icon;           // shown by the window; destroyed after it
    ::HDC paint_dc = nullptr;  // while WM_PAINT is delivered
    ::HDC erase_dc = nullptr;  // while WM_ERASEBKGND is delivered
    bool holds_region = false;  // the system holds an outline made by the region calls
    WindowStacking stacking = WindowStacking::normal;
    bool restacking = false;  // putting a window kept below back down
    // A move with the pointer: while the window has the capture, it keeps
    // the offset from the pointer it had when the move began.
    bool moving = false;
    POINT move_offset{0, 0};
    // The DPI the last WM_DPICHANGED gave the window; 0 before one came.
    // The message is the system's word on the window's DPI, before any
    // call that reads it may agree.
    UINT dpi = 0;
    // The hiders that hold, as the system last reported each: the window
    // is seen while none does. The form was last told that it is seen
    // exactly when this is 0, and a window starts seen.
    unsigned hidden_by = 0;
    SeenReports reports;
};

// This program's windows, in order of creation.
std::vector<std::unique_ptr<WindowState>>& own_windows()
{
    static std::vector<std::unique_ptr<WindowState>> windows;
    return windows;
}

WindowState* state_of(::HWND hwnd)
{
    for (const auto& w : own_windows())
        if (w->hwnd == hwnd)
            return w.get();
    return nullptr;
}

WindowState* state_of(platform::HWND window)
{
    return window ? state_of(native(window)) : nullptr;
}

// The state the window procedure was given at creation; null before it
// arrives and once the window is being destroyed.
WindowState* attached_state(::HWND hwnd)
{
    return reinterpret_cast<WindowState*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void deliver(WindowState& w, uint32_t msg, WPARAM wparam, LPARAM lparam)
{
    TMessage message;
    message.Msg = msg;
    message.WParam = wparam;
    message.LParam = lparam;
    w.sink->window_message(message);
}

// Records whether `hider` holds for the window, and tells the form when
// that changes whether anyone can see it, last: its handler may destroy
// the window and its state.
void report_hider(WindowState& w, Hider hider, bool holds)
{
    const bool was_seen = w.hidden_by == 0;
    const auto bit = static_cast<unsigned>(hider);
    w.hidden_by = holds ? w.hidden_by | bit : w.hidden_by & ~bit;
    const bool seen = w.hidden_by == 0;
    if (seen != was_seen)
        deliver(w, WM_SEENCHANGED, seen ? 1 : 0, 0);
}

// The screen position of the pointer when the message being handled was
// posted.
POINT message_point()
{
    const DWORD position = ::GetMessagePos();
    return POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
}

// Ends the user's move and tells the form, last: its handler may destroy
// the window and its state.
void end_move(WindowState& w)
{
    if (!w.moving)
        return;
    w.moving = false;
    if (::GetCapture() == w.hwnd)
        ::ReleaseCapture();
    deliver(w, WM_EXITSIZEMOVE, 0, 0);
}

// The client area of a window of this state whose outer rectangle is
// `outer`. A frameless window's client area is the whole window.
RECT client_within(const WindowState& w, const ::RECT& outer)
{
    ::RECT frame{0, 0, 0, 0};
    if (!::AdjustWindowRectEx(&frame, w.style, FALSE, w.ex_style))
        frame = ::RECT{0, 0, 0, 0};
    return RECT{outer.left - frame.left, outer.top - frame.top, outer.right - frame.right, outer.bottom - frame.bottom};
}

LRESULT CALLBACK window_procedure(::HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        ::SetLastError(0);
        if (!::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams)) &&
            ::GetLastError() != 0)
            return FALSE;  // the window could not be tied to its form; creation fails
    }
    WindowState* w = attached_state(hwnd);
    if (!w)
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    // A handler may destroy the window and its state; after each delivery
    // the state is looked up again rather than used.
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        ::HDC dc = ::BeginPaint(hwnd, &paint);
        if (!dc)
            return 0;
        w->paint_dc = dc;
        deliver(*w, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        if (WindowState* still = attached_state(hwnd))
            still->paint_dc = nullptr;
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        w->erase_dc = reinterpret_cast<::HDC>(wparam);
        deliver(*w, WM_ERASEBKGND, wparam, lparam);
        if (WindowState* still = attached_state(hwnd))
            still->erase_dc = nullptr;
        // Erased, or deliberately left alone: either way the system must
        // not paint the class background over it.
        return 1;
    case WM_LBUTTONDOWN:
        deliver(*w, WM_LBUTTONDOWN, wparam, lparam);
        return 0;
    case WM_RBUTTONDOWN:
        deliver(*w, WM_RBUTTONDOWN, wparam, lparam);
        return 0;
    case WM_MOUSEMOVE:
        if (w->moving && !(wparam & MK_RBUTTON)) {
            // The button went up where this window did not see it.
            end_move(*w);
        } else if (w->moving) {
            const POINT at = message_point();
            ::SetWindowPos(hwnd, nullptr, at.x + w->move_offset.x, at.y + w->move_offset.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_RBUTTONUP:
        if (w->moving) {
            end_move(*w);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_CAPTURECHANGED:
        // Another window took the pointer (a message box, say): the move
        // ends where it is.
        if (reinterpret_cast<::HWND>(lparam) != hwnd)
            end_move(*w);
        return 0;
    case WM_DISPLAYCHANGE:
        deliver(*w, WM_DISPLAYCHANGE, wparam, lparam);
        return 0;
    case WM_DPICHANGED: {
        // The system suggests the window's new rectangle, frame and all;
        // the form is given its client area. The form takes it before the
        // message returns, so the pointer to a local is enough.
        // A message without the rectangle (sent by another program, say)
        // keeps the window where it is.
        ::RECT outer{};
        if (lparam)
            outer = *reinterpret_cast<const ::RECT*>(lparam);
        else if (!::GetWindowRect(hwnd, &outer))
            return 0;
        RECT client = client_within(*w, outer);
        w->dpi = LOWORD(wparam);
        deliver(*w, WM_DPICHANGED, wparam, reinterpret_cast<LPARAM>(&client));
        return 0;
    }
    case WM_SETTINGCHANGE:
        // The user switched between light and dark: the next tick reads it.
        if (lparam && std::wcscmp(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0)
            color_scheme_changed();
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_WINDOWPOSCHANGING:
        // Activating a window brings it to the top; one kept below goes
        // back under the others every time its place changes.
        if (w->stacking == WindowStacking::below) {
            auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
            if (!(position->flags & SWP_NOZORDER))
                position->hwndInsertAfter = kBottom;
        }
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_WINDOWPOSCHANGED: {
        // Where the system raised the window all the same (Wine does on
        // showing it), it goes back down.
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
        if (w->stacking == WindowStacking::below && !w->restacking && !(position->flags & SWP_NOZORDER) &&
            ::GetWindow(hwnd, GW_HWNDLAST) != hwnd) {
            w->restacking = true;
            ::SetWindowPos(hwnd, kBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (WindowState* still = attached_state(hwnd))
                still->restacking = false;
        }
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    }
    case WM_SIZE:
        // Other kinds tell of other windows being maximized.
        if (wparam == SIZE_MINIMIZED || wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)
            report_hider(*w, Hider::minimized, wparam == SIZE_MINIMIZED);
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_WTSSESSION_CHANGE:
        // The session is connected, disconnected, logged on or off in other
        // reports; only its lock hides the desktop.
        if (wparam == WTS_SESSION_LOCK || wparam == WTS_SESSION_UNLOCK)
            report_hider(*w, Hider::session_locked, wparam == WTS_SESSION_LOCK);
        return 0;
    case WM_POWERBROADCAST:
        if (wparam == PBT_POWERSETTINGCHANGE && lparam) {
            if (const std::optional<bool> off =
                    win32::display_off(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam)))
                report_hider(*w, Hider::display_off, *off);
            return TRUE;
        }
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_CLOSE:
        // The form decides: the main form ends the program, others hide.
        // DefWindowProc would destroy the window under it.
        deliver(*w, WM_CLOSE, wparam, lparam);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

// A 32 x 32 icon from rows of red, green, blue, alpha bytes: a 32-bit
// colour bitmap that carries the alpha, and the mask older parts of the
// system draw with instead. Null when the system cannot make one.
UniqueIcon make_icon(const std::vector<uint8_t>& rgba)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kIconSize;
    info.bmiHeader.biHeight = -kIconSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueDib color(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits)
        return nullptr;
    // One bit a pixel, set where the picture is transparent; 32 pixels make
    // a row of four bytes, which is already the word alignment it needs.
    uint8_t mask_bits[kIconSize * kIconSize / 8] = {};
    auto* pixels = static_cast<uint8_t*>(bits);
    for (int i = 0; i < kIconSize * kIconSize; ++i) {
        const uint8_t* p = &rgba[static_cast<std::size_t>(i) * 4];
        pixels[4 * i] = p[2];
        pixels[4 * i + 1] = p[1];
        pixels[4 * i + 2] = p[0];
        pixels[4 * i + 3] = p[3];
        if (p[3] == 0)
            mask_bits[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    ::GdiFlush();
    const UniqueDib mask(::CreateBitmap(kIconSize, kIconSize, 1, 1, mask_bits));
    if (!mask)
        return nullptr;
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = mask.get();
    icon.hbmColor = color.get();
    // The icon takes copies of both bitmaps; these owners delete the originals.
    return UniqueIcon(::CreateIconIndirect(&icon));
}

// How far the window's top-left corner lies from its client area's.
POINT frame_offset(const WindowState& w)
{
    ::RECT frame{0, 0, 0, 0};
    if (!::AdjustWindowRectEx(&frame, w.style, FALSE, w.ex_style))
        return POINT{0, 0};
    return POINT{frame.left, frame.top};
}

}  // namespace

void cloaking_changed(::HWND hwnd)
{
    // Every window's hook hears of every window of the process, so the
    // same change may come more than once; only a change is passed on.
    if (WindowState* w = state_of(hwnd))
        report_hider(*w, Hider::cloaked, cloaked(hwnd));
}

bool ensure_window_class()
{
    static bool registered = false;
    if (registered)
        return true;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    // Null when the program carries no icon: the system's default then.
    window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconId));
    window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // No background brush: the form paints or erases every pixel itself.
    window_class.hbrBackground = nullptr;
    window_class.lpszClassName = kWindowClass;
    registered = ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

::HWND main_window()
{
    for (const auto& w : own_windows())
        if (::IsWindowVisible(w->hwnd))
            return w->hwnd;
    return nullptr;
}

}  // namespace platform::win32

namespace platform {

using win32::native;
using win32::WindowState;

HWND CreateFormWindow(const WindowParams& params, WindowSink& sink)
{
    if (!win32::ensure_window_class())
        return nullptr;
    auto w = std::make_unique<WindowState>();
    w->sink = &sink;
    if (params.frame == WindowFrame::none) {
        // No frame and no taskbar button: a tool window is kept off the
        // taskbar, and the system's window switcher leaves it out too.
        w->style = WS_POPUP;
        w->ex_style = WS_EX_TOOLWINDOW;
    } else {
        w->style = WS_OVERLAPPEDWINDOW;
        w->ex_style = 0;
    }
    // The one top-level window the system passes every click through, to
    // whatever lies below it, this program's windows or another's: one that
    // is both layered and transparent. It keeps its outline and its place
    // off the taskbar.
    if (params.pointer == PointerInput::passes)
        w->ex_style |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
    ::RECT frame{0, 0, params.client_width, params.client_height};
    if (!::AdjustWindowRectEx(&frame, w->style, FALSE, w->ex_style))
        return nullptr;
    const std::wstring caption = win32::to_utf16(params.caption);
    // Room in the list first: once the window exists, nothing may fail
    // before the list holds it, or the window would be left behind.
    auto& list = win32::own_windows();
    list.reserve(list.size() + 1);
    const ::HWND hwnd = ::CreateWindowExW(w->ex_style, win32::kWindowClass, caption.c_str(), w->style, 0, 0,
                                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), w.get());
    if (!hwnd)
        return nullptr;
    w->hwnd = hwnd;
    // A layered window shows nothing until it is told how to be drawn:
    // wholly opaque, from its own paints, cut by its outline as any window.
    if ((w->ex_style & WS_EX_LAYERED) && !::SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA)) {
        // Detached first: no message of its end reaches the form, which
        // never had the window.
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    if (params.icon_rgba.size() == static_cast<std::size_t>(kIconSize * kIconSize * 4)) {
        w->icon = win32::make_icon(params.icon_rgba);
        // Without its own icon the window shows the class's; that is all a
        // failure here costs.
        if (w->icon) {
            ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w->icon.get()));
            ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w->icon.get()));
        }
    }
    w->reports.start(hwnd);
    list.push_back(std::move(w));
    return win32::portable(hwnd);
}

void DestroyFormWindow(HWND window)
{
    auto& list = win32::own_windows();
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w->hwnd == native(window); });
    if (found == list.end())
        return;
    std::unique_ptr<WindowState> w = std::move(*found);
    list.erase(found);
    // Detached first, so that no message sent while the window goes reaches
    // a form that is being deleted; its reports end while it still exists.
    ::SetWindowLongPtrW(w->hwnd, GWLP_USERDATA, 0);
    w->reports.stop();
    // The system deletes the window's outline with the window.
    if (::DestroyWindow(w->hwnd) && w->holds_region)
        win32::count_region_deleted_by_system();
}

bool ShowWindow(HWND window, int command)
{
    return ::ShowWindow(native(window), command) != 0;
}

void MoveWindow(HWND window, int x, int y)
{
    const WindowState* w = win32::state_of(window);
    if (!w)
        return;
    // For a frameless window the offset is zero: client and window coincide.
    const POINT offset = win32::frame_offset(*w);
    ::SetWindowPos(w->hwnd, nullptr, x + offset.x, y + offset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(::HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
// The DPI of a desktop at 100 %.
constexpr UINT kDefaultDpi = 96;
// GetDpiForMonitor's kind of DPI: the one the user's scale setting gives.
constexpr int kEffectiveDpi = 0;

// The DPI the window is shown at: the window's own (Windows 10 1607 and
// later, in user32), else its monitor's (8.1, in shcore), else the
// system's, which older systems have for every monitor.
UINT dpi_of(::HWND hwnd)
{
    static const auto for_window = win32::find_call<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
    static const auto for_monitor = win32::find_call<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
    if (hwnd && for_window)
        if (const UINT dpi = for_window(hwnd))
            return dpi;
    if (for_monitor) {
        const HMONITOR monitor = hwnd ? ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)
                                      : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        UINT x = 0, y = 0;
        if (monitor && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && x)
            return x;
    }
    UINT dpi = 0;
    if (const ::HDC screen = ::GetDC(nullptr)) {
        dpi = static_cast<UINT>(::GetDeviceCaps(screen, LOGPIXELSX));
        ::ReleaseDC(nullptr, screen);
    }
    return dpi ? dpi : kDefaultDpi;
}

}  // namespace

DisplayScale GetDisplayScale(HWND window)
{
    const WindowState* w = win32::state_of(window);
    const UINT dpi = w && w->dpi ? w->dpi : dpi_of(w ? w->hwnd : nullptr);
    const double scale = dpi / static_cast<double>(kDefaultDpi);
    return DisplayScale{scale, scale};
}

void SetWindowBounds(HWND window, const RECT& client)
{
    const WindowState* w = win32::state_of(window);
    if (!w)
        return;
    ::RECT frame{client.left, client.top, client.right, client.bottom};
    if (!::AdjustWindowRectEx(&frame, w->style, FALSE, w->ex_style))
        return;
    ::SetWindowPos(w->hwnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetWindowStacking(HWND window, WindowStacking stacking)
{
    WindowState* w = win32::state_of(window);
    if (!w)
        return;
    w->stacking = stacking;
    const ::HWND after = stacking == WindowStacking::above   ? kTopmost
                         : stacking == WindowStacking::below ? kBottom
                                                             : kNotTopmost;
    // Fails only for a window that is gone.
    ::SetWindowPos(w->hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void BeginWindowMove(HWND window)
{
    WindowState* w = win32::state_of(window);
    ::RECT frame;
    if (!w || w->moving || !::GetWindowRect(w->hwnd, &frame))
        return;
    // The press's own position, not the pointer's now: a quick drag has
    // moved on already, and the window must keep the place under the
    // pointer where the press hit it.
    const POINT press = win32::message_point();
    w->move_offset = POINT{frame.left - press.x, frame.top - press.y};
    // The window moves itself rather than through the system's move loop,
    // which follows only the primary button.
    ::SetCapture(w->hwnd);
    w->moving = ::GetCapture() == w->hwnd;
}

RECT WindowScreenRect(HWND window)
{
    const WindowState* w = win32::state_of(window);
    ::RECT client{};
    POINT origin{0, 0};
    if (!w || !::GetClientRect(w->hwnd, &client) || !::ClientToScreen(w->hwnd, &origin))
        return RECT{0, 0, 0, 0};
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

std::vector<RECT> MonitorRects()
{
    std::vector<RECT> rects;
    for (const MonitorInfo& monitor : Monitors())
        rects.push_back(monitor.rect);
    return rects;
}

RECT PrimaryMonitorRect()
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && ::GetMonitorInfoW(monitor, &info))
        return RECT{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

void InvalidateWindow(HWND window)
{
    ::InvalidateRect(native(window), nullptr, TRUE);
}

void InvalidateWindowRect(HWND window, const RECT& rect)
{
    // The client area's pixels are the picture's: the window is not scaled.
    const ::RECT part{rect.left, rect.top, rect.right, rect.bottom};
    ::InvalidateRect(native(window), &part, TRUE);
}

void UpdateWindow(HWND window)
{
    ::UpdateWindow(native(window));
}

void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap)
{
    const WindowState* w = win32::state_of(window);
    // Outside WM_PAINT there is no paint context, and nothing to paint on.
    if (!w || !w->paint_dc || !bitmap || !bitmap->dc)
        return;
    ::BitBlt(w->paint_dc, x, y, bitmap->width, bitmap->height, bitmap->dc.get(), 0, 0, SRCCOPY);
}

void PaintBackground(HWND window, ColorRef color)
{
    const WindowState* w = win32::state_of(window);
    if (!w || !w->erase_dc)
        return;
    ::RECT client;
    if (!::GetClientRect(w->hwnd, &client) || ::SetDCBrushColor(w->erase_dc, win32::colorref(color)) == CLR_INVALID)
        return;
    ::FillRect(w->erase_dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

int SetWindowRgn(HWND window, HRGN region, bool redraw)
{
    WindowState* w = win32::state_of(window);
    if (!w)
        return 0;
    const int result = ::SetWindowRgn(w->hwnd, win32::native(region), redraw);
    if (!result)
        return 0;
    // The system has deleted the outline the window held and owns the new
    // one; the new one stays counted as live until the system deletes it.
    if (w->holds_region)
        win32::count_region_deleted_by_system();
    w->holds_region = region != nullptr;
    return result;
}

OutlineRole WindowOutlineRole(HWND)
{
    // The region cuts the window: it is what shows.
    return OutlineRole::shape;
}

int SetWindowInputRgn(HWND, HRGN)
{
    // A window's region decides both what shows and what takes clicks.
    return 0;
}

HWND FindOwnWindow(std::string_view caption)
{
    std::wstring text;
    for (const auto& w : win32::own_windows()) {
        const int length = ::GetWindowTextLengthW(w->hwnd);
        text.assign(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
        const int read = ::GetWindowTextW(w->hwnd, text.data(), static_cast<int>(text.size()));
        text.resize(static_cast<std::size_t>(std::max(read, 0)));
        if (win32::to_utf8(text) == caption)
            return win32::portable(w->hwnd);
    }
    return nullptr;
}

}  // namespace platform
