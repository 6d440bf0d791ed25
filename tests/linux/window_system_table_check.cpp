// A window system's table as a backend fills it, for the compiler to judge:
// built with TABLE_COMPLETE it must compile; with TABLE_MISSING (an entry
// left out), TABLE_SWAPPED (two entries of the same type in each other's
// places) or TABLE_NULL (an entry given as null) it must not.
#include "platform/linux/window_system.h"

namespace check {

using namespace platform;

// Builds a backend's window system table out of calls that do nothing, so that compiling the file
// is the whole test. Each call has a plain signature in terms of Own; on_own wraps it, and
// window_system() names the wrapped calls entry by entry. The TABLE_ macros change only that
// initializer, never the calls.
struct WindowObject {};
using Own = WindowObject*;

// Calls that take no window go through on_own too, so the forward has to accept signatures without
// an Own.
void select_display(std::string_view) {}
void initialize() {}
void show_error_box(std::string_view, std::string_view) {}
Own create_form_window(const WindowParams&, WindowSink&) { return nullptr; }
// Has the same signature as begin_window_move, so exchanging the two cannot show up as a type
// mismatch.
void destroy_form_window(Own) {}
bool show_window(Own, int) { return false; }
void move_window(Own, int, int) {}
std::vector<MonitorInfo> monitors() { return {}; }
std::string window_monitor(Own) { return {}; }
RECT window_screen_rect(Own) { return {}; }
DisplayScale get_display_scale(Own) { return {}; }
void set_window_bounds(Own, const RECT&) {}
void set_window_stacking(Own, WindowStacking) {}
void begin_window_move(Own) {}
void invalidate_window(Own) {}
void invalidate_window_rect(Own, const RECT&) {}
void update_window(Own) {}
void paint_bitmap(Own, int, int, HBITMAP) {}
void paint_background(Own, ColorRef) {}
int set_window_rgn(Own, HRGN, bool) { return 0; }
OutlineRole window_outline_role(Own) { return OutlineRole::shape; }
int set_window_input_rgn(Own, HRGN) { return 0; }
Own find_own_window(std::string_view) { return nullptr; }
TimerId set_timer(unsigned, TimerSink&) { return 0; }
void kill_timer(TimerId) {}
int run_message_loop() { return 0; }
void post_quit_message(int) {}

// The call is a template argument, so each one gets a forward of its own and no function pointer
// has to be stored beside the table.
template <auto Call>
constexpr auto on_own = linux_desktop::forward<WindowObject, Call>;

const linux_desktop::WindowSystem& window_system()
{
    // Designators must follow the order in which the members are declared, which is what
    // TABLE_SWAPPED breaks: each name keeps its own call, but begin_window_move comes too early.
    // The language itself lets a designator be left out, so rejecting TABLE_MISSING depends on the
    // entry's type. TABLE_NULL casts its null to a function pointer type, so that the value is at
    // fault and not a bare nullptr's type.
    static const linux_desktop::WindowSystem table = {
        .name = "check",
        .select_display = on_own<select_display>,
        .initialize = on_own<initialize>,
        .show_error_box = on_own<show_error_box>,
        .create_form_window = on_own<create_form_window>,
#if defined(TABLE_SWAPPED)
        .begin_window_move = on_own<begin_window_move>,
        .destroy_form_window = on_own<destroy_form_window>,
#else
        .destroy_form_window = on_own<destroy_form_window>,
#endif
        .show_window = on_own<show_window>,
        .move_window = on_own<move_window>,
        .monitors = on_own<monitors>,
        .window_monitor = on_own<window_monitor>,
        .window_screen_rect = on_own<window_screen_rect>,
        .get_display_scale = on_own<get_display_scale>,
        .set_window_bounds = on_own<set_window_bounds>,
        .set_window_stacking = on_own<set_window_stacking>,
#if !defined(TABLE_SWAPPED)
        .begin_window_move = on_own<begin_window_move>,
#endif
#if !defined(TABLE_MISSING)
        .invalidate_window = on_own<invalidate_window>,
#endif
        .invalidate_window_rect = on_own<invalidate_window_rect>,
#if defined(TABLE_NULL)
        .update_window = static_cast<void (*)(HWND)>(nullptr),
#else
        .update_window = on_own<update_window>,
#endif
        .paint_bitmap = on_own<paint_bitmap>,
        .paint_background = on_own<paint_background>,
        .set_window_rgn = on_own<set_window_rgn>,
        .window_outline_role = on_own<window_outline_role>,
        .set_window_input_rgn = on_own<set_window_input_rgn>,
        .find_own_window = on_own<find_own_window>,
        .set_timer = on_own<set_timer>,
        .kill_timer = on_own<kill_timer>,
        .run_message_loop = on_own<run_message_loop>,
        .post_quit_message = on_own<post_quit_message>,
    };
    // The table is static, so the reference stays valid after the call.
    return table;
}

}  // namespace check
