// platform.h's window-system calls on Linux: each forwards to the window
// system the program picked when it started. What every Linux window system
// does alike (the command line's reports) is done here once.
#include "platform/linux/window_system.h"
#include "platform/platform_error.h"
#include "platform/wayland/wayland_window_system.h"
#include "platform/x11/x11_window_system.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::string& display_name()
{
    static std::string name;
    return name;
}

std::string& forced_name()
{
    static std::string name;
    return name;
}

const linux_desktop::WindowSystem* g_active = nullptr;

bool set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// The rule, when the command line forces none: Wayland where the compositor
// offers layer-shell (the clock can be placed, kept above or below, kept
// out of the window list, and its holes are click-through), or where there
// is no X display at all; X11 otherwise, as through Xwayland on compositors
// without layer-shell, where the X window can still be placed and stacked.
// A display named on the command line is an X display, and picks X11.
const linux_desktop::WindowSystem& choose()
{
    if (!display_name().empty())
        return x11::window_system();
    const bool x_display = set("DISPLAY");
    if (!set("WAYLAND_DISPLAY") && !set("WAYLAND_SOCKET")) {
        if (!x_display)
            throw PlatformError("no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
        return x11::window_system();
    }
    try {
        if (wayland::probe() == wayland::Offer::layer_shell || !x_display)
            return wayland::window_system();
        wayland::abandon();
    } catch (const PlatformError&) {
        // A compositor that cannot be used leaves the X display.
        if (!x_display)
            throw;
    }
    return x11::window_system();
}

const linux_desktop::WindowSystem& forced()
{
    const std::string& name = forced_name();
    if (name == "x11")
        return x11::window_system();
    if (name == "wayland")
        return wayland::window_system();
    throw PlatformError("unknown window system \"" + name + "\"; this program speaks wayland and x11");
}

// The window system in use; only InitializePlatform picks one, and nothing
// that needs one runs before it.
const linux_desktop::WindowSystem& active()
{
    if (!g_active)
        throw PlatformError("No window system has been started");
    return *g_active;
}

}  // namespace

void SelectDisplay(std::string_view name)
{
    display_name() = name;
}

void SelectWindowSystem(std::string_view name)
{
    forced_name() = name;
}

void InitializePlatform()
{
    const linux_desktop::WindowSystem& chosen = forced_name().empty() ? choose() : forced();
    chosen.select_display(display_name());
    try {
        chosen.initialize();
    } catch (const PlatformError& error) {
        // The rule picked the X display (no layer-shell, or none could be
        // asked) and it cannot be opened: a compositor that works serves
        // instead, with one line saying why. Where the command line named
        // the X display or the window system, its failure is the answer.
        const linux_desktop::WindowSystem& fallback = wayland::window_system();
        if (!forced_name().empty() || !display_name().empty() || &chosen == &fallback ||
            (!set("WAYLAND_DISPLAY") && !set("WAYLAND_SOCKET")))
            throw;
        try {
            fallback.select_display({});
            fallback.initialize();
        } catch (const PlatformError&) {
            throw error;
        }
        std::fprintf(stderr, "%s: %s; the clock runs on the Wayland compositor instead\n",
                     DefaultApplicationTitle().c_str(), error.what());
        std::fflush(stderr);
        g_active = &fallback;
        return;
    }
    g_active = &chosen;
}

SystemHelp HelpForThisSystem()
{
    // The clock is in no taskbar or window list on X11 nor as a layer
    // surface, so the keys, the terminal and kill are what close it.
    return SystemHelp{true, true,
                      "To close it, click it and press Alt+F4 (on\n"
                                 "Wayland also Ctrl+W), press Ctrl+C in the\n"
                                 "terminal that started it, or use kill.\n"};
}

void ReportCommandLine(CommandLineReport kind, std::string_view text)
{
    std::FILE* out = kind == CommandLineReport::error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void ShowErrorBox(std::string_view title, std::string_view text)
{
    // The line is the report when the window system cannot show its own:
    // the report never throws, since it is what handles a failure.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    try {
        active().show_error_box(title, text);
    } catch (const std::exception&) {
    }
}

HWND CreateFormWindow(const WindowParams& params, WindowSink& sink)
{
    return active().create_form_window(params, sink);
}

void DestroyFormWindow(HWND window)
{
    active().destroy_form_window(window);
}

bool ShowWindow(HWND window, int command)
{
    return active().show_window(window, command);
}

void MoveWindow(HWND window, int x, int y)
{
    active().move_window(window, x, y);
}

// Both read from the window system's monitors, the primary first; with no
// monitor at all (a compositor before its first output) the primary one is
// empty.
RECT PrimaryMonitorRect()
{
    const std::vector<MonitorInfo> monitors = active().monitors();
    return monitors.empty() ? RECT{0, 0, 0, 0} : monitors.front().rect;
}

std::vector<RECT> MonitorRects()
{
    std::vector<RECT> rects;
    for (const MonitorInfo& monitor : active().monitors())
        rects.push_back(monitor.rect);
    return rects;
}

std::vector<MonitorInfo> Monitors()
{
    return active().monitors();
}

std::string WindowMonitor(HWND window)
{
    return active().window_monitor(window);
}

RECT WindowScreenRect(HWND window)
{
    return active().window_screen_rect(window);
}

DisplayScale GetDisplayScale(HWND window)
{
    return active().get_display_scale(window);
}

void SetWindowBounds(HWND window, const RECT& client)
{
    active().set_window_bounds(window, client);
}

void SetWindowStacking(HWND window, WindowStacking stacking)
{
    active().set_window_stacking(window, stacking);
}

void BeginWindowMove(HWND window)
{
    active().begin_window_move(window);
}

void InvalidateWindow(HWND window)
{
    active().invalidate_window(window);
}

void InvalidateWindowRect(HWND window, const RECT& rect)
{
    active().invalidate_window_rect(window, rect);
}

void UpdateWindow(HWND window)
{
    active().update_window(window);
}

void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap)
{
    active().paint_bitmap(window, x, y, bitmap);
}

void PaintBackground(HWND window, ColorRef color)
{
    active().paint_background(window, color);
}

int SetWindowRgn(HWND window, HRGN region, bool redraw)
{
    return active().set_window_rgn(window, region, redraw);
}

OutlineRole WindowOutlineRole(HWND window)
{
    return active().window_outline_role(window);
}

int SetWindowInputRgn(HWND window, HRGN region)
{
    return active().set_window_input_rgn(window, region);
}

HWND FindOwnWindow(std::string_view caption)
{
    return g_active ? g_active->find_own_window(caption) : nullptr;
}

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    return active().set_timer(interval_ms, sink);
}

void KillTimer(TimerId timer)
{
    if (g_active)
        g_active->kill_timer(timer);
}

int RunMessageLoop()
{
    return active().run_message_loop();
}

void PostQuitMessage(int exit_code)
{
    if (g_active)
        g_active->post_quit_message(exit_code);
}

}  // namespace platform
