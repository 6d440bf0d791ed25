// What the files of the x11 backend share: the connection, the window
// object, the picture that paints reach the server through, and the loop.
#pragma once

#include "platform/platform.h"
#include "platform/software/software_bitmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::x11 {

// This backend's windows; the table in x11_window_system.cpp turns them into
// the program's opaque window handles and back.
struct WindowObject;
using HWND = WindowObject*;

// The atoms the backend uses, interned once.
struct Atoms {
    Atom wm_protocols, wm_delete_window, wm_state;
    Atom net_wm_name, net_wm_pid, net_wm_icon, net_wm_state;
    Atom net_wm_state_skip_taskbar, net_wm_state_skip_pager, net_wm_state_hidden;
    Atom net_wm_window_type, net_wm_window_type_dialog;
    Atom motif_wm_hints, utf8_string, cardinal;
    Atom net_wm_state_above, net_wm_state_below;
    Atom net_supported, net_supporting_wm_check, net_wm_moveresize;
};

// How a window's pixels are made from the picture's colours: the screen's
// own form, or 32-bit colours whose alpha hides the picture's white.
enum class PixelForm { screen, translucent };

// The connection to the X server, opened at start and kept to the end.
struct Connection {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Atoms atoms{};
    bool has_shape = false;
    bool has_shm = false;
    int shm_completion = -1;  // event type of MIT-SHM's completion events
    // A 32-bit visual with an alpha channel; null when the screen has none.
    Visual* translucent_visual = nullptr;
    bool has_xfixes = false;
    int xfixes_event_base = 0;
    Atom compositor_selection = 0;  // _NET_WM_CM_S<screen>
    bool compositing = false;       // someone owns that selection
    // The MIT-SCREEN-SAVER extension: without it the screen saver is never
    // known to be on.
    bool has_screen_saver = false;
    int screen_saver_event_base = 0;
    bool screen_saver_on = false;
};

// Opens the connection to the display SelectDisplay named, else to the one
// $DISPLAY names; throws PlatformError when it cannot.
void open_connection();
// The open connection.
Connection& connection();

// Reads whether a compositing manager runs and asks to hear when one starts
// or stops.
void watch_compositor();
// Whether the event tells of a compositing manager starting or stopping;
// when it changes which, calls compositing_changed.
bool is_compositor_event(const XEvent& event);
// The pixel form windows take now: translucent while a compositing manager
// runs and the screen has a visual with alpha.
PixelForm form_for_screen();
// Lets the program's windows follow a compositing manager that started or
// stopped.
void compositing_changed();

// Reads whether the screen saver is on and asks to hear when it goes on
// or off.
void watch_screen_saver();
// Whether the event tells of the screen saver going on or off; when it
// changes which, calls screen_saver_changed.
bool is_screen_saver_event(const XEvent& event);
// Lets the program's windows know that the screen saver went on or off.
void screen_saver_changed();

// The desktop's scale: Xft.dpi from the root window's resources, over 96.
// watch_display_scale reads it and asks to hear of changes; from then on
// display_scale is the scale last read (1 without Xft.dpi), and the loop
// hands each event to is_display_scale_event first, which on a change
// calls display_scale_changed with the scale before it.
void watch_display_scale();
double display_scale();
bool is_display_scale_event(const XEvent& event);
void display_scale_changed(double old_scale);
// The dots per inch the resources' text sets with Xft.dpi, or nothing
// when it sets none that is a number from 24 to 768.
std::optional<double> xft_dpi_of(std::string_view resources);

// Runs `calls`, then waits for the server and reports whether it raised an
// error for any of them. For calls that fail late, such as attaching shared
// memory.
bool succeeds(const std::function<void()>& calls);

// The one owner of a graphics context.
struct GcDeleter {
    void operator()(GC gc) const { XFreeGC(connection().display, gc); }
};
using UniqueGc = std::unique_ptr<std::remove_pointer_t<GC>, GcDeleter>;

// The one owner of a colormap.
class UniqueColormap {
public:
    UniqueColormap() = default;
    explicit UniqueColormap(Colormap colormap) : m_colormap(colormap) {}
    ~UniqueColormap() { reset(); }
    UniqueColormap(UniqueColormap&& other) noexcept : m_colormap(other.m_colormap) { other.m_colormap = 0; }
    UniqueColormap& operator=(UniqueColormap&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_colormap = other.m_colormap;
            other.m_colormap = 0;
        }
        return *this;
    }
    Colormap get() const { return m_colormap; }
    void reset()
    {
        if (m_colormap)
            XFreeColormap(connection().display, m_colormap);
        m_colormap = 0;
    }

private:
    Colormap m_colormap = 0;
};

// The one owner of an XImage's description. Its pixels belong to someone
// else (our buffer or a shared segment), so they are let go of first.
struct XImageDeleter {
    void operator()(XImage* image) const
    {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using UniqueXImage = std::unique_ptr<XImage, XImageDeleter>;

// The one owner of a shared-memory segment: mapped into this process and
// attached to the server, both undone on reset, the server's side first.
class SharedSegment {
public:
    SharedSegment() = default;
    ~SharedSegment() { reset(); }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Makes a segment of `bytes`, maps it and attaches it to the server,
    // read-only there. False, with nothing left behind, when a step fails.
    bool create(size_t bytes);
    void reset();

    // The description the MIT-SHM calls take; its address stays the same
    // for the owner's life, as an image made for it keeps it.
    XShmSegmentInfo* info() { return &m_info; }
    char* data() const { return m_info.shmaddr; }

private:
    XShmSegmentInfo m_info{};
    bool m_attached = false;
};

// The pixel that shows the colour on the screen's visual: the colour
// itself on TrueColor, else a colormap cell allocated for it (the nearest
// cell there is when the colormap is full).
unsigned long pixel_of(ColorRef colour);
bool is_true_colour();
// Throws PlatformError when the screen offers no colours to draw with.
void check_colours();

// A picture in the server's pixel format, which paints are copied from. It
// lives in memory shared with the server when the server offers MIT-SHM and
// is local, else in ours, sent over the connection.
class ServerImage {
public:
    ServerImage() = default;
    ~ServerImage();
    ServerImage(const ServerImage&) = delete;
    ServerImage& operator=(const ServerImage&) = delete;

    // Sends the drawable the box of the bitmap's `part` that changed since
    // it was last sent, converted to the pixel form; the whole bitmap after
    // send_all or a change of form. `part` is in the bitmap's pixels; what
    // lies outside it is taken to be as it was last sent. Returns the part
    // of the bitmap the drawable now has as it is.
    RECT put(::Drawable target, GC gc, int x, int y, BitmapObject& bitmap, PixelForm form, const RECT& part);
    // The next put sends the whole picture: the drawable lost what it had
    // (it was exposed, or is new).
    void send_all() { m_send_all = true; }
    // Called with each MIT-SHM completion event.
    void completed() { m_in_flight = false; }

private:
    bool ensure(int width, int height, PixelForm form);
    void release();
    void wait_for_completion();
    RECT changed_box(BitmapObject& bitmap, const RECT& part, RECT& looked);
    void convert_span(BitmapObject& bitmap, int y, int x0, int x1);
    void convert_translucent_span(BitmapObject& bitmap, int y, int x0, int x1);

    SharedSegment m_shm;
    UniqueXImage m_image;
    bool m_shared = false;
    bool m_in_flight = false;  // the server may still be reading the shared memory
    std::unique_ptr<char[]> m_own_pixels;
    int m_red_shift = 16, m_green_shift = 8, m_blue_shift = 0;
    bool m_standard_layout = true;  // 32-bit pixels of blue, green, red, pad
    bool m_true_colour = true;      // pixels are colours; else colormap cells
    PixelForm m_form = PixelForm::screen;
    // The bitmap's pixels as last sent; the picture holds them converted.
    std::vector<uint8_t> m_last;
    size_t m_last_stride = 0;
    // The stretches of rows that changed in the put under way.
    struct RowSpan {
        int y, left, right;
    };
    std::vector<RowSpan> m_changed;
    bool m_send_all = true;
};

// The loop: handles X events, paints what needs it, fires timers, and
// returns when `done` says so. It may run inside itself (a report's loop
// runs inside the clock's).
void run_until(const std::function<bool()>& done);

// Someone that wants the events of an X window of its own.
class EventTarget {
public:
    virtual void handle_event(XEvent& event) = 0;
    // Paints now if something asked for it.
    virtual void paint_if_needed() {}
    // The loop has handled the events queued so far and is about to paint:
    // the target tells its owner what it could not tell while handling them.
    virtual void events_handled() {}
    // Another client destroyed the window; the target is no longer called
    // for it, and nothing may be asked of the window any more.
    virtual void destroyed_elsewhere() {}

protected:
    ~EventTarget() = default;
};
void add_event_target(::Window window, EventTarget& target);
void remove_event_target(::Window window);
// Whether the window is, or was until another client destroyed it, one the
// loop delivers events to.
bool is_own_window(::Window window);
// Notes that an own window is gone; the loop tells its target before it
// does anything else. Safe inside Xlib's error handler: it only records.
void note_window_gone(::Window window);

// From here on SIGINT and SIGTERM close the program's first window the
// ordinary way, once the loop runs.
void install_signal_handlers();

// From here on `changed` runs from the loop whenever the monitors change
// (a screen resized, an output added or removed). A later call replaces it.
void watch_display_changes(std::function<void()> changed);

// Closes the program's first window the ordinary way, as its close button
// would; with no window, ends the loop.
void close_main_window();

// The backend's side of the calls platform.h lists, on its own windows;
// x11_window_system.cpp makes them the program's table, with those the X11
// and Wayland windows answer alike (platform/common/, platform/posix/).
void SelectDisplay(std::string_view name);
void InitializePlatform();
void ShowErrorBox(std::string_view title, std::string_view text);
HWND CreateFormWindow(const WindowParams& params, WindowSink& sink);
void DestroyFormWindow(HWND window);
bool ShowWindow(HWND window, int command);
void MoveWindow(HWND window, int x, int y);
std::vector<MonitorInfo> Monitors();
std::string WindowMonitor(HWND window);
RECT WindowScreenRect(HWND window);
DisplayScale GetDisplayScale(HWND window);
void SetWindowBounds(HWND window, const RECT& client);
void SetWindowStacking(HWND window, WindowStacking stacking);
void BeginWindowMove(HWND window);
void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap);
void PaintBackground(HWND window, ColorRef color);
int SetWindowRgn(HWND window, HRGN region, bool redraw);
OutlineRole WindowOutlineRole(HWND window);
int SetWindowInputRgn(HWND window, HRGN region);
int RunMessageLoop();
void PostQuitMessage(int exit_code);

}  // namespace platform::x11
