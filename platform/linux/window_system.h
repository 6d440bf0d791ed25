// The calls of platform.h that depend on the window system, as a table. The
// Linux program carries one table for each window system it can speak and
// picks one when it starts (linux_platform.cpp); platform.h's calls forward
// to it. Drawing, regions, text, time and the locale are the same for all of
// them and do not pass through here.
#pragma once

#include "platform/platform.h"

#include <string_view>
#include <vector>

namespace platform::linux_desktop {

struct WindowSystem {
    // The name --platform knows it by.
    std::string_view name;

    void (*select_display)(std::string_view name);
    // Connects and readies the system; throws PlatformError when it cannot.
    void (*initialize)();
    // The error report as a window; throws when the window cannot be made.
    void (*show_error_box)(std::string_view title, std::string_view text);

    HWND (*create_form_window)(const WindowParams& params, WindowSink& sink);
    void (*destroy_form_window)(HWND window);
    bool (*show_window)(HWND window, int command);
    void (*move_window)(HWND window, int x, int y);
    RECT (*primary_monitor_rect)();
    std::vector<RECT> (*monitor_rects)();
    RECT (*window_screen_rect)(HWND window);
    DisplayScale (*get_display_scale)(HWND window);
    void (*set_window_bounds)(HWND window, const RECT& client);
    void (*set_window_stacking)(HWND window, WindowStacking stacking);
    void (*begin_window_move)(HWND window);
    void (*invalidate_window)(HWND window);
    void (*invalidate_window_rect)(HWND window, const RECT& rect);
    void (*update_window)(HWND window);
    void (*paint_bitmap)(HWND window, int x, int y, HBITMAP bitmap);
    void (*paint_background)(HWND window, ColorRef color);
    int (*set_window_rgn)(HWND window, HRGN region, bool redraw);
    OutlineRole (*window_outline_role)(HWND window);
    int (*set_window_input_rgn)(HWND window, HRGN region);
    HWND (*find_own_window)(std::string_view caption);

    TimerId (*set_timer)(unsigned interval_ms, TimerSink& sink);
    void (*kill_timer)(TimerId timer);
    int (*run_message_loop)();
    void (*post_quit_message)(int exit_code);
};

}  // namespace platform::linux_desktop
