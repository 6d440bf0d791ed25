// Windows, timers, the message loop and the error report without a display.
#include "platform/headless/headless.h"
#include "platform/common/monitor_overlap.h"
#include "platform/common/rect_math.h"
#include "platform/common/scaled_rect.h"
#include "platform/handles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

// Stands in for a window system by keeping windows, timers and reports as plain data in one shared
// State, which the calls of the platform and the test controls both read and change. Messages go
// straight to a window's sink through deliver. Invalidating, showing or reshaping a window only
// marks it; UpdateWindow, called directly or by RunMessageLoop, turns the marks into an erase and
// a paint message. Timers fire either from the loop, when they fall due, or from fire_timers,
// which ignores the clock. The state has no lock, so calls belong on one thread, and a sink must
// outlive its window or timer.
struct platform::WindowObject {
    headless::WindowRecord record;
    UniqueRgn outline;  // the region record.region names
    UniqueRgn input_outline;  // the region record.input_region names
    WindowSink* sink = nullptr;
    bool invalid = false;
    // What is marked for the next paint: the whole window, or `part` (empty
    // when only a show, a reshape or nothing marked it).
    bool invalid_whole = false;
    RECT invalid_part{0, 0, 0, 0};
    bool in_paint = false;

    void mark_whole()
    {
        invalid = true;
        invalid_whole = true;
    }
};

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    unsigned interval_ms = 0;
    TimerSink* sink = nullptr;
    Clock::time_point due;
};

struct State {
    // Held by pointer because an HWND is the object's own address, which must stay the same when
    // the vector grows.
    std::vector<std::unique_ptr<WindowObject>> windows;
    std::map<TimerId, Timer> timers;
    // Ids only count up, so the map's key order is the order the timers were set; fire_timers and
    // armed_timer_intervals rely on that.
    TimerId next_timer = 1;
    RECT screen{0, 0, 1024, 768};
    DisplayScale scale;
    std::vector<RECT> other_monitors;  // beside the screen, which is the primary one
    std::vector<std::string> monitor_names;  // the screen's first; none where none is given
    bool fail_next_set_window_rgn = false;
    std::vector<headless::Report> reports;
    std::function<void()> report_open_hook;
    std::vector<headless::CommandLineOutput> command_line_reports;
    std::string display;
    std::string window_system;
    bool quit = false;
    int exit_code = 0;
};

State& state()
{
    static State s;
    return s;
}

// The sink's handler has run to its end by the time this returns; nothing is queued.
void deliver(WindowObject& w, uint32_t msg, uintptr_t wparam = 0)
{
    TMessage m;
    m.Msg = msg;
    m.WParam = wparam;
    w.sink->window_message(m);
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows

HWND CreateFormWindow(const WindowParams& params, WindowSink& sink)
{
    auto w = std::make_unique<WindowObject>();
    w->record.params = params;
    w->sink = &sink;
    // The list takes ownership and the caller gets a bare pointer. The window starts hidden with
    // no paint due.
    state().windows.push_back(std::move(w));
    return state().windows.back().get();
}

void DestroyFormWindow(HWND window)
{
    auto& list = state().windows;
    // Only addresses are compared, so a null or already destroyed handle finds nothing and is
    // ignored. Erasing the entry also deletes both outlines the window owns.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.get() == window; });
    if (it == list.end())
        return;
    list.erase(it);
}

bool ShowWindow(HWND window, int command)
{
    const bool was_visible = window->record.visible;
    window->record.visible = command != SW_HIDE;
    if (command == SW_HIDE)
        ++window->record.hides;
    else
        ++window->record.shows;
    // Only the step from hidden to shown asks for a paint; showing a visible window again just
    // raises the count.
    if (!was_visible && window->record.visible)
        window->mark_whole();
    return was_visible;
}

void MoveWindow(HWND window, int x, int y)
{
    window->record.x = x;
    window->record.y = y;
}

RECT PrimaryMonitorRect()
{
    return state().screen;
}

std::vector<RECT> MonitorRects()
{
    // The screen goes first: Monitors takes index 0 as the primary one and matches names by
    // position.
    std::vector<RECT> monitors{state().screen};
    monitors.insert(monitors.end(), state().other_monitors.begin(), state().other_monitors.end());
    return monitors;
}

std::vector<MonitorInfo> Monitors()
{
    std::vector<MonitorInfo> monitors;
    const std::vector<RECT> rects = MonitorRects();
    for (size_t i = 0; i < rects.size(); ++i)
        monitors.push_back(
            MonitorInfo{i < state().monitor_names.size() ? state().monitor_names[i] : std::string(), rects[i], i == 0});
    return monitors;
}

std::string WindowMonitor(HWND window)
{
    // With monitors side by side, 0 to 1024 and 1024 to 2048, a window 300 wide at x = 900 has 124
    // columns on the first and 176 on the second, so the second's name is returned.
    return monitor_holding_most(Monitors(), WindowScreenRect(window));
}

DisplayScale GetDisplayScale(HWND)
{
    return state().scale;
}

void SetWindowBounds(HWND window, const RECT& client)
{
    headless::WindowRecord& r = window->record;
    r.x = client.left;
    r.y = client.top;
    // Right and bottom are exclusive, so {100, 50, 400, 250} becomes 300 x 200 at (100, 50). The
    // size is written into params, where WindowScreenRect reads it back. No message is sent and no
    // paint marked.
    r.params.client_width = client.right - client.left;
    r.params.client_height = client.bottom - client.top;
    ++r.bounds_changes;
}

RECT WindowScreenRect(HWND window)
{
    const headless::WindowRecord& r = window->record;
    return RECT{r.x, r.y, r.x + r.params.client_width, r.y + r.params.client_height};
}

void SetWindowStacking(HWND window, WindowStacking stacking)
{
    window->record.stacking = stacking;
}

void BeginWindowMove(HWND window)
{
    ++window->record.moves_begun;
}

void SelectDisplay(std::string_view name)
{
    state().display = name;
}

void SelectWindowSystem(std::string_view name)
{
    state().window_system = name;
}

void ReportCommandLine(CommandLineReport kind, std::string_view text)
{
    state().command_line_reports.push_back(headless::CommandLineOutput{kind, std::string(text)});
}

void InvalidateWindow(HWND window)
{
    ++window->record.invalidations;
    window->mark_whole();
}

void InvalidateWindowRect(HWND window, const RECT& rect)
{
    ++window->record.invalidations;
    window->invalid = true;
    // The marks grow into one box: {0, 0, 10, 10} and then {50, 50, 60, 60} leave {0, 0, 60, 60}.
    // An empty rectangle adds nothing to it, yet a paint is still due.
    window->invalid_part = united(window->invalid_part, rect);
}

void UpdateWindow(HWND window)
{
    // A handler that calls this during its own paint returns here, and its new marks wait for the
    // next call.
    if (!window->invalid || window->in_paint)
        return;
    // The marks move to the record and are cleared before the messages go out. Cleared afterwards,
    // they would take with them whatever a handler marked during the paint.
    window->record.painted_whole = window->invalid_whole;
    window->record.painted_part = window->invalid_part;
    window->invalid = false;
    window->invalid_whole = false;
    window->invalid_part = RECT{0, 0, 0, 0};
    window->in_paint = true;
    deliver(*window, WM_ERASEBKGND);
    ++window->record.paints;
    deliver(*window, WM_PAINT);
    window->in_paint = false;
}

void PaintBitmap(HWND window, int, int, HBITMAP bitmap)
{
    // Only the handle is noted, without owning the bitmap or copying its pixels.
    window->record.last_painted = bitmap;
}

void PaintBackground(HWND window, ColorRef)
{
    ++window->record.erases;
}

int SetWindowRgn(HWND window, HRGN region, bool redraw)
{
    if (state().fail_next_set_window_rgn) {
        // The failure serves one call. Returning before the reset leaves both the old outline and
        // the caller's ownership of the new region as they were.
        state().fail_next_set_window_rgn = false;
        return 0;
    }
    // Takes ownership and deletes the previous outline, so the region passed must not be the one
    // already set. Null leaves the window without an outline.
    window->outline.reset(region);
    window->record.region = region;
    ++window->record.region_changes;
    // The parts a reshape shows anew are the window system's to find; a
    // program that changes the picture marks what it changed.
    if (redraw)
        window->invalid = true;
    return 1;
}

OutlineRole WindowOutlineRole(HWND window)
{
    return window->record.outline_role;
}

int SetWindowInputRgn(HWND window, HRGN region)
{
    // Ownership passes as in SetWindowRgn, but an armed failure does not apply here and no paint
    // is marked.
    window->input_outline.reset(region);
    window->record.input_region = region;
    ++window->record.input_region_changes;
    return 1;
}

HWND FindOwnWindow(std::string_view caption)
{
    for (const auto& w : state().windows)
        if (w->record.params.caption == caption)
            return w.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Timers and the loop

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    // An id is not handed out again, so killing a timer that is already gone cannot hit a newer
    // one.
    const TimerId id = state().next_timer++;
    state().timers[id] = Timer{interval_ms, &sink, Clock::now() + std::chrono::milliseconds(interval_ms)};
    return id;
}

void KillTimer(TimerId timer)
{
    state().timers.erase(timer);
}

int RunMessageLoop()
{
    State& s = state();
    // Only the quit flag is reset; the exit code keeps its last value, 0 at start, and is what a
    // loop that runs out of timers returns.
    s.quit = false;
    while (!s.quit) {
        // Paints first, then the timer that is due next.
        for (auto& w : s.windows)
            UpdateWindow(w.get());
        // No input arrives here, so without a timer nothing could wake the loop again.
        if (s.timers.empty())
            break;
        auto next = std::min_element(s.timers.begin(), s.timers.end(),
                                     [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        // A time already past returns at once, so missed ticks are caught up: with an interval of
        // 100 and a tick due at 1000 but reached at 1250, those for 1100 and 1200 follow without a
        // wait, and the next sleep ends at 1300.
        std::this_thread::sleep_until(next->second.due);
        // The schedule keeps its phase: a late tick does not delay the next.
        next->second.due += std::chrono::milliseconds(next->second.interval_ms);
        // Fired last, since the handler may kill this very timer and leave `next` invalid.
        next->second.sink->timer_fired();
    }
    return s.exit_code;
}

void PostQuitMessage(int exit_code)
{
    state().quit = true;
    state().exit_code = exit_code;
}

// ---------------------------------------------------------------------------
// The error report

void ShowErrorBox(std::string_view title, std::string_view text)
{
    // The lengths are passed because a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    // Stored before the hook runs, so the hook already finds this report in reports().
    state().reports.push_back({std::string(title), std::string(text)});
    if (state().report_open_hook)
        state().report_open_hook();
}

// ---------------------------------------------------------------------------
// Test controls

namespace headless {

const WindowRecord& record(HWND window)
{
    return window->record;
}

std::vector<HWND> windows()
{
    // A list of its own, so creating or destroying windows does not disturb a caller's walk
    // through it.
    std::vector<HWND> out;
    for (const auto& w : state().windows)
        out.push_back(w.get());
    return out;
}

void send(HWND window, uint32_t msg)
{
    deliver(*window, msg);
}

void set_seen(HWND window, bool seen)
{
    deliver(*window, WM_SEENCHANGED, seen ? 1 : 0);
}

std::vector<unsigned> armed_timer_intervals()
{
    std::vector<unsigned> intervals;
    for (const auto& [id, timer] : state().timers)
        intervals.push_back(timer.interval_ms);
    return intervals;
}

void fire_timers()
{
    // A handler may set or kill timers, so find each next timer afresh;
    // timers set during this round wait for the next one.
    const TimerId last = state().next_timer;
    for (auto it = state().timers.begin(); it != state().timers.end() && it->first < last;) {
        const TimerId id = it->first;
        it->second.sink->timer_fired();
        // If timers 1, 2 and 3 are set and the handler of 1 kills 2 and sets 4, this goes on to 3;
        // then 4 ends the round, as `last` is 4.
        it = state().timers.upper_bound(id);
    }
}

int armed_timers()
{
    return static_cast<int>(state().timers.size());
}

void set_screen(const RECT& screen)
{
    state().screen = screen;
    // The names stay, so the first of them still applies to the new screen.
    state().other_monitors.clear();
}

void set_display_scale(DisplayScale scale)
{
    state().scale = scale;
}

void change_display_scale(DisplayScale scale)
{
    // Kept for the ratio of new to old. Going from 1 to 1.5, a window at {100, 100, 300, 200} is
    // suggested {50, 75, 350, 225}. The new scale is stored before the messages, so handlers that
    // ask for it get the new one.
    const DisplayScale old = state().scale;
    state().scale = scale;
    // A copy: a handler may close a window.
    for (HWND window : windows()) {
        // The window scaled about its centre, as the X11 backend suggests.
        RECT suggested = scaled_about_centre(WindowScreenRect(window), scale.screen / old.screen);
        TMessage m;
        m.Msg = WM_DPICHANGED;
        // Points to a local, so a handler must copy the rectangle to keep it. The window itself
        // moves only if the handler moves it.
        m.LParam = reinterpret_cast<intptr_t>(&suggested);
        window->sink->window_message(m);
    }
}

void set_monitor_names(const std::vector<std::string>& names)
{
    state().monitor_names = names;
}

void set_monitors(const std::vector<RECT>& monitors)
{
    state().screen = monitors.empty() ? RECT{0, 0, 0, 0} : monitors.front();
    // An empty list leaves a screen of no size and no others; the offset of 0 then keeps the start
    // from passing the end.
    state().other_monitors.assign(monitors.begin() + (monitors.empty() ? 0 : 1), monitors.end());
}

void fail_next_set_window_rgn()
{
    state().fail_next_set_window_rgn = true;
}

void set_outline_role(HWND window, OutlineRole role)
{
    window->record.outline_role = role;
}

const std::vector<Report>& reports()
{
    return state().reports;
}

void clear_reports()
{
    state().reports.clear();
}

void set_report_open_hook(std::function<void()> while_open)
{
    state().report_open_hook = std::move(while_open);
}

const std::vector<CommandLineOutput>& command_line_reports()
{
    return state().command_line_reports;
}

void clear_command_line_reports()
{
    state().command_line_reports.clear();
}

const std::string& selected_display()
{
    return state().display;
}

const std::string& selected_window_system()
{
    return state().window_system;
}

}  // namespace headless
}  // namespace platform
