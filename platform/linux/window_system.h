// The calls of platform.h that depend on the window system, as a table. The
// Linux program carries one table for each window system it can speak and
// picks one when it starts (linux_platform.cpp); platform.h's calls forward
// to it. Drawing, regions, text, time and the locale are the same for all of
// them and do not pass through here.
//
// A backend fills its table with designated initialisers, each entry named.
// The compiler checks the table: an entry left out does not compile (an
// entry has no default), nor does one out of the declaration's order, nor a
// null one (an entry is made at compile time and refuses null).
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::linux_desktop {

// One entry of the table: a call every window system must answer.
template <class Signature>
class Entry;

template <class R, class... Args>
class Entry<R(Args...)> {
public:
    using Call = R (*)(Args...);

    // Made only at compile time, so that a null entry is a compile error.
    consteval Entry(Call call) : m_call(call)
    {
        if (!call)
            throw "a window system's table has no null entries";
    }

    R operator()(Args... args) const { return m_call(static_cast<Args&&>(args)...); }

private:
    Call m_call;
};

struct WindowSystem {
    // The name --platform knows it by.
    std::string_view name;

    Entry<void(std::string_view name)> select_display;
    // Connects and readies the system; throws PlatformError when it cannot.
    Entry<void()> initialize;
    // The error report as a window; throws when the window cannot be made.
    Entry<void(std::string_view title, std::string_view text)> show_error_box;

    Entry<HWND(const WindowParams& params, WindowSink& sink)> create_form_window;
    Entry<void(HWND window)> destroy_form_window;
    Entry<bool(HWND window, int command)> show_window;
    Entry<void(HWND window, int x, int y)> move_window;
    // The monitors, the primary first; PrimaryMonitorRect and MonitorRects
    // are read from them.
    Entry<std::vector<MonitorInfo>()> monitors;
    Entry<std::string(HWND window)> window_monitor;
    Entry<RECT(HWND window)> window_screen_rect;
    Entry<DisplayScale(HWND window)> get_display_scale;
    Entry<void(HWND window, const RECT& client)> set_window_bounds;
    Entry<void(HWND window, WindowStacking stacking)> set_window_stacking;
    Entry<void(HWND window)> begin_window_move;
    Entry<void(HWND window)> invalidate_window;
    Entry<void(HWND window, const RECT& rect)> invalidate_window_rect;
    Entry<void(HWND window)> update_window;
    Entry<void(HWND window, int x, int y, HBITMAP bitmap)> paint_bitmap;
    Entry<void(HWND window, ColorRef color)> paint_background;
    Entry<int(HWND window, HRGN region, bool redraw)> set_window_rgn;
    Entry<OutlineRole(HWND window)> window_outline_role;
    Entry<int(HWND window, HRGN region)> set_window_input_rgn;
    Entry<HWND(std::string_view caption)> find_own_window;

    Entry<TimerId(unsigned interval_ms, TimerSink& sink)> set_timer;
    Entry<void(TimerId timer)> kill_timer;
    Entry<int()> run_message_loop;
    Entry<void(int exit_code)> post_quit_message;
};

// The one place a backend's window meets the program's handle. A backend
// works on its own window objects (`Window`, or a base of it); the program
// holds them as HWND. `Seen<Window, T>` is how a backend's parameter or
// result of type T appears in the table: a pointer to the window, or to a
// base of it, as an HWND, anything else as it is.
template <class Window, class T>
struct Seen {
    using type = T;
    static T in(T value) { return value; }
    static T out(T value) { return value; }
};

template <class Window>
struct Seen<Window, void> {
    using type = void;
};

template <class Window, class Base>
    requires std::is_base_of_v<Base, Window>
struct Seen<Window, Base*> {
    using type = HWND;
    static Base* in(HWND window) { return reinterpret_cast<Window*>(window); }
    static HWND out(Window* window) { return reinterpret_cast<HWND>(window); }
};

template <class Window, auto Call>
struct Forward;

template <class Window, class R, class... Args, R (*Call)(Args...)>
struct Forward<Window, Call> {
    static typename Seen<Window, R>::type call(typename Seen<Window, Args>::type... args)
    {
        if constexpr (std::is_void_v<R>)
            Call(Seen<Window, Args>::in(args)...);
        else
            return Seen<Window, R>::out(Call(Seen<Window, Args>::in(args)...));
    }
};

// A backend's function as a table entry: its window objects taken and
// given as the program's handles.
template <class Window, auto Call>
constexpr auto forward = &Forward<Window, Call>::call;

}  // namespace platform::linux_desktop
