// What the tests of the win32 backend look at: the system's own view of
// the windows, icons, message boxes and GDI objects the backend made.
//
// These calls live in a library of their own (win32_test_controls) beside
// the tests, which alone link it; the program never calls them. The header keeps
// <windows.h> out of the tests, which see only platform types.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::win32 {

// The GDI objects this process holds, as the system counts them; nothing
// where the system does not count them (Wine answers 0 always).
std::optional<int> system_gdi_objects();
// Pens and fonts the backend keeps for reuse.
int cached_gdi_objects();

// The name of the user's locale, such as "en-US".
std::string user_locale_name();

// A window as the system reports it.
struct WindowFacts {
    bool exists = false;
    std::string caption;
    RECT window;  // screen coordinates, frame included
    RECT client;  // screen coordinates
    bool visible = false;
    bool popup = false;        // WS_POPUP, no caption or frame
    bool tool_window = false;  // WS_EX_TOOLWINDOW
    // WS_EX_LAYERED and WS_EX_TRANSPARENT: together, every click passes
    // through the window to what lies below it.
    bool layered = false;
    bool transparent = false;
    // A layered window's opacity as it was given it, 255 for opaque;
    // nothing when it was given none, and then it shows nothing.
    std::optional<int> opacity;
    // The icon the window shows (WM_GETICON, big), as 32 x 32 rows of red,
    // green, blue, alpha; empty when it has none.
    std::vector<uint8_t> icon_rgba;
};
WindowFacts window_facts(HWND window);

// The outline the system holds for the window, as banded rectangles;
// nothing when the window has none.
std::optional<std::vector<RECT>> window_region(HWND window);

// The colour of a client pixel of the window as the system shows it.
std::optional<ColorRef> window_pixel(HWND window, int x, int y);

// The icon resource of this executable with the given number, at 32 x 32,
// as rows of red, green, blue, alpha (transparent pixels all zero); empty
// when there is none.
std::vector<uint8_t> resource_icon(int id);

// The manifest this executable carries, as text; empty when it has none.
std::string manifest();

// Sends a message to the window through the system, as a click or a close
// button would, and returns the window procedure's result.
intptr_t send_message(HWND window, uint32_t msg);

// Handles the messages waiting in this thread's queue, then returns.
void pump_messages();
// Handles this thread's messages, timers' included, as they come for the
// milliseconds given.
void pump_messages_for(int milliseconds);

// Minimizes the window, or restores it, as the taskbar would, and handles
// the messages that follow.
void minimize(HWND window);
void restore(HWND window);

// Tells the window that the user locked the session or unlocked it, as the
// system tells the windows registered for it (WM_WTSSESSION_CHANGE).
enum class SessionChange { lock, unlock };
void send_session_change(HWND window, SessionChange change);

// Tells the window that a power setting took a new value, as the system
// tells the windows registered for it (WM_POWERBROADCAST,
// PBT_POWERSETTINGCHANGE): the display's (the one the backend registers
// for), or the power source's, which every program may hear of and which
// has nothing to do with the display.
enum class PowerSetting { display, power_source };
constexpr uint32_t kDisplayOff = 0;
constexpr uint32_t kDisplayOn = 1;
constexpr uint32_t kDisplayDimmed = 2;
void send_power_setting(HWND window, PowerSetting setting, uint32_t value);

// While it lives, DWM says of the windows it is told about whether they
// are cloaked (as on another virtual desktop), which no system the tests
// run on does; others are asked of DWM as before. One at a time.
class FakeCloaking {
public:
    FakeCloaking();
    ~FakeCloaking();
    FakeCloaking(const FakeCloaking&) = delete;
    FakeCloaking& operator=(const FakeCloaking&) = delete;

    // Cloaks or uncloaks the window, sends the system's event for it to
    // the process's hooks and handles the messages that follow.
    void set(HWND window, bool cloaked);
};

// A message box of this thread (an error's, or the help's), as a user
// would read it.
struct ErrorBox {
    std::string title;
    std::string text;
    bool error_icon = false;  // shows the system's error icon
    RECT frame{0, 0, 0, 0};   // on the screen, its caption and border included
};
// The message box this thread has open, closed as with its OK button;
// nothing when none is open.
std::optional<ErrorBox> close_error_box();

// The top-level window a click at (x, y) of the screen would go to, as the
// system finds it: windows whose outline leaves the point out, and those
// every click passes through, are passed over. Null for none.
HWND window_at(int x, int y);

// Presses the button with the pointer at (x, y) of the screen, moves the
// pointer by (dx, dy) in steps while holding it and lets go there, as a
// hand would, through the system's input queue, handling the messages
// that follow each step. False when the system refused the input or the
// pointer did not get where it was sent.
enum class MouseButton { left, right };
bool drag(MouseButton button, int x, int y, int dx, int dy);

// Whether the system keeps the window above all ordinary windows.
bool topmost(HWND window);
// Whether `window` lies under `other` in the system's order of top-level
// windows.
bool lies_under(HWND window, HWND other);
// Activates the window and brings it to the top, as a click on it would.
void bring_to_front(HWND window);

}  // namespace platform::win32
