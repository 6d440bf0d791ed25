// The headless backend: windows without a display. It keeps what it is asked
// to do so tests can look, fires timers when told, and can be told to fail.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::headless {

// What a window has been asked to do.
struct WindowRecord {
    WindowParams params;
    bool visible = false;
    int x = 0, y = 0;           // screen position of the client area
    HRGN region = nullptr;      // the outline last given by SetWindowRgn; the window owns it
    int region_changes = 0;     // successful SetWindowRgn calls
    OutlineRole outline_role = OutlineRole::shape;  // what WindowOutlineRole answers
    HRGN input_region = nullptr;  // the input outline last given by SetWindowInputRgn; the window owns it
    int input_region_changes = 0;  // successful SetWindowInputRgn calls
    int invalidations = 0;      // InvalidateWindow and InvalidateWindowRect calls
    // What the last paint was asked to bring up to date: the whole window
    // (by InvalidateWindow or a show), else the box around the parts
    // InvalidateWindowRect marked.
    bool painted_whole = false;
    RECT painted_part{0, 0, 0, 0};
    int erases = 0;             // background fills in WM_ERASEBKGND
    int paints = 0;             // WM_PAINT messages delivered
    HBITMAP last_painted = nullptr;  // the bitmap the last paint copied
    int shows = 0, hides = 0;
    WindowStacking stacking = WindowStacking::normal;
    int moves_begun = 0;        // BeginWindowMove calls
    int bounds_changes = 0;     // SetWindowBounds calls
};

const WindowRecord& record(HWND window);
// This program's windows, in order of creation.
std::vector<HWND> windows();
// Sends a message to the window's owner, as the system would.
void send(HWND window, uint32_t msg);

// Tells the window whether anyone can see it, as a window system that
// found it covered, minimized or under the screen saver (or no longer so)
// would: WM_SEENCHANGED.
void set_seen(HWND window, bool seen);

// Fires every armed timer once, in the order they were set.
void fire_timers();
int armed_timers();
// The intervals of the armed timers, in milliseconds, in the order they were set.
std::vector<unsigned> armed_timer_intervals();

// The screen that windows are centred on, as the one monitor.
void set_screen(const RECT& screen);
// The monitors, the primary one (which windows are centred on) first.
// Windows are not told; send them WM_DISPLAYCHANGE.
void set_monitors(const std::vector<RECT>& monitors);

// The names Monitors gives the monitors, in their order, as a window
// system that names them would; without them the monitors have no names,
// as on a system that names none, and places are kept on the screen.
void set_monitor_names(const std::vector<std::string>& names);

// The scale GetDisplayScale answers from now on; windows are not told.
// {1, 1} at start.
void set_display_scale(DisplayScale scale);
// Sets the scale and sends every window WM_DPICHANGED with its rectangle
// scaled about its centre, as a desktop whose scale changed would.
void change_display_scale(DisplayScale scale);

// The next SetWindowRgn call fails (and leaves the region with the caller).
void fail_next_set_window_rgn();
// What WindowOutlineRole answers for the window from now on, as a
// compositing manager that started or stopped would make it answer.
void set_outline_role(HWND window, OutlineRole role);

struct Report {
    std::string title;
    std::string text;
};
// Reports shown by ShowErrorBox, oldest first.
const std::vector<Report>& reports();
void clear_reports();
// Runs `while_open` each time a report is shown, before it closes, as a
// message box's own message loop would run timers; empty for none.
void set_report_open_hook(std::function<void()> while_open);

// What ReportCommandLine was asked to say, oldest first, and the display
// SelectDisplay was last given.
struct CommandLineOutput {
    CommandLineReport kind;
    std::string text;
};
const std::vector<CommandLineOutput>& command_line_reports();
void clear_command_line_reports();
const std::string& selected_display();
// The colour scheme DesktopColorScheme answers from now on, as a desktop
// whose preference changed would; no_preference at start.
void set_color_scheme(ColorScheme scheme);
// How often DesktopColorScheme has been asked.
int color_scheme_reads();

// The window system SelectWindowSystem was last given.
const std::string& selected_window_system();

}  // namespace platform::headless
