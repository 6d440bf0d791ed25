// What the files of the wayland backend share: the connection and the
// compositor's globals, owner types for protocol objects, surfaces painted
// from shared-memory buffers, and the loop.
#pragma once

#include "platform/platform.h"
#include "platform/software/software_bitmap.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fractional-scale-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The layer-shell header names a parameter `namespace`, which C++ keeps for
// itself; what it includes is included above, outside the renaming.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::wayland {

// This backend's windows; the table in wayland_window_system.cpp turns them
// into the program's opaque window handles and back.
struct WindowObject;
using HWND = WindowObject*;

// The one owner of a protocol object or library object: Release<T> is the
// call that lets go of a T.
template <class T>
struct Release;
#define DIALCLOCK_RELEASE_WITH(type, call)           \
    template <>                                      \
    struct Release<type> {                           \
        void operator()(type* object) const          \
        {                                            \
            if (object)                              \
                call(object);                        \
        }                                            \
    }
DIALCLOCK_RELEASE_WITH(wl_display, wl_display_disconnect);
DIALCLOCK_RELEASE_WITH(wl_registry, wl_registry_destroy);
DIALCLOCK_RELEASE_WITH(wl_compositor, wl_compositor_destroy);
DIALCLOCK_RELEASE_WITH(wl_shm, wl_shm_destroy);
DIALCLOCK_RELEASE_WITH(wl_shm_pool, wl_shm_pool_destroy);
DIALCLOCK_RELEASE_WITH(wl_buffer, wl_buffer_destroy);
DIALCLOCK_RELEASE_WITH(wl_surface, wl_surface_destroy);
DIALCLOCK_RELEASE_WITH(wl_region, wl_region_destroy);
DIALCLOCK_RELEASE_WITH(wl_callback, wl_callback_destroy);
DIALCLOCK_RELEASE_WITH(wl_output, wl_output_destroy);
DIALCLOCK_RELEASE_WITH(zxdg_output_manager_v1, zxdg_output_manager_v1_destroy);
DIALCLOCK_RELEASE_WITH(zxdg_output_v1, zxdg_output_v1_destroy);
DIALCLOCK_RELEASE_WITH(wl_seat, wl_seat_destroy);
DIALCLOCK_RELEASE_WITH(wl_pointer, wl_pointer_destroy);
DIALCLOCK_RELEASE_WITH(wl_keyboard, wl_keyboard_destroy);
DIALCLOCK_RELEASE_WITH(zwp_relative_pointer_manager_v1, zwp_relative_pointer_manager_v1_destroy);
DIALCLOCK_RELEASE_WITH(zwp_relative_pointer_v1, zwp_relative_pointer_v1_destroy);
DIALCLOCK_RELEASE_WITH(xdg_wm_base, xdg_wm_base_destroy);
DIALCLOCK_RELEASE_WITH(xdg_surface, xdg_surface_destroy);
DIALCLOCK_RELEASE_WITH(xdg_toplevel, xdg_toplevel_destroy);
DIALCLOCK_RELEASE_WITH(zxdg_decoration_manager_v1, zxdg_decoration_manager_v1_destroy);
DIALCLOCK_RELEASE_WITH(zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy);
DIALCLOCK_RELEASE_WITH(zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy);
DIALCLOCK_RELEASE_WITH(zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy);
DIALCLOCK_RELEASE_WITH(wp_viewporter, wp_viewporter_destroy);
DIALCLOCK_RELEASE_WITH(wp_viewport, wp_viewport_destroy);
DIALCLOCK_RELEASE_WITH(wp_fractional_scale_manager_v1, wp_fractional_scale_manager_v1_destroy);
DIALCLOCK_RELEASE_WITH(wp_fractional_scale_v1, wp_fractional_scale_v1_destroy);
DIALCLOCK_RELEASE_WITH(xkb_context, xkb_context_unref);
DIALCLOCK_RELEASE_WITH(xkb_keymap, xkb_keymap_unref);
DIALCLOCK_RELEASE_WITH(xkb_state, xkb_state_unref);
#undef DIALCLOCK_RELEASE_WITH
template <class T>
using Owned = std::unique_ptr<T, Release<T>>;

// An output as the compositor describes it: its name, and its place and
// size in the compositor's logical pixels, the unit surfaces are placed in.
struct Output {
    Owned<wl_output> proxy;
    // Where the output lies among the others, where the compositor offers
    // xdg-output; null elsewhere.
    Owned<zxdg_output_v1> xdg;
    uint32_t global = 0;  // the global's name, to notice its removal
    std::string name;     // the compositor's (HEADLESS-1, DP-2); empty where it gives none
    int mode_width = 0, mode_height = 0;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int32_t scale = 1;
    // What xdg-output says: the place and the size, once it said both.
    bool has_logical = false;
    int logical_x = 0, logical_y = 0, xdg_width = 0, xdg_height = 0;
    bool done = false;  // the compositor has described it whole once
    bool gone = false;  // its global is going: the windows on it move off

    int logical_width() const;
    int logical_height() const;
    // Where the output lies in the compositor's logical space.
    RECT rect() const;
    // Whether a surface can be put on it and placed: described, with a
    // size, and not going.
    bool usable() const;
};

// Binds an output the compositor offers, and the manager that tells where
// outputs lie; forgets an output whose global went (false when the global
// was none of them).
void add_output(wl_registry* registry, uint32_t global, uint32_t version);
void add_xdg_output_manager(wl_registry* registry, uint32_t global, uint32_t version);
bool remove_output(uint32_t global);
// Outputs by their protocol object, their global and their name; null for
// none. By name, only a usable one.
Output* output_of(wl_output* proxy);
Output* output_by_global(uint32_t global);
const Output* usable_output_named(std::string_view name);
// The usable outputs, in the order the compositor offered them.
std::vector<const Output*> usable_outputs();
// The output the program's first window is on; null when it is on none.
const Output* first_window_output();

// The seat's pointer and keyboard, and what the keyboard's keymap says.
struct Input {
    Owned<wl_seat> seat;
    uint32_t seat_version = 0;
    Owned<wl_pointer> pointer;
    // The pointer's own travel, where the compositor offers it.
    Owned<zwp_relative_pointer_manager_v1> relative_pointers;
    Owned<zwp_relative_pointer_v1> relative_pointer;
    Owned<wl_keyboard> keyboard;
    Owned<xkb_context> xkb;
    Owned<xkb_keymap> keymap;
    Owned<xkb_state> key_state;
    wl_surface* pointer_surface = nullptr;  // where the pointer is, if on one of ours
    wl_surface* keyboard_surface = nullptr;
    double pointer_x = 0, pointer_y = 0;  // surface coordinates
    // What the pointer's events of one frame said, handed on at its end:
    // whether it moved, and how far it travelled if the compositor said.
    bool frame_moved = false;
    bool frame_travelled = false;
    double frame_dx = 0, frame_dy = 0;
};

// The connection and the globals of the compositor this program uses.
struct Connection {
    Owned<wl_display> display;
    Owned<wl_registry> registry;
    Owned<wl_compositor> compositor;
    Owned<wl_shm> shm;
    Owned<xdg_wm_base> wm_base;
    Owned<zwlr_layer_shell_v1> layer_shell;
    uint32_t layer_shell_version = 0;
    Owned<zxdg_decoration_manager_v1> decorations;
    // A surface's picture shown at a size of its own, and the scale the
    // compositor would like a surface drawn at, fractions included; null
    // where the compositor offers none.
    Owned<wp_viewporter> viewporter;
    Owned<wp_fractional_scale_manager_v1> fractional_scale;
    Owned<zxdg_output_manager_v1> xdg_outputs;
    std::vector<std::unique_ptr<Output>> outputs;
    Input input;
    bool has_argb = false;  // wl_shm offers ARGB8888 (every compositor must)
};

// Connects to the compositor $WAYLAND_DISPLAY (or $WAYLAND_SOCKET) names and
// reads its globals; throws PlatformError naming what is missing. Does nothing
// when connected already.
void connect();
// Drops the connection and everything made on it.
void disconnect();
bool connected();
Connection& connection();

// Sends what is queued and waits, at most `timeout_ms`, until the compositor
// has answered every request sent so far, dispatching the events that come
// meanwhile. False when it does not answer in time or the connection fails.
bool roundtrip(int timeout_ms);

// Sends what is queued, waiting (at most a few seconds) while the
// compositor is slow to take it. libwayland ends the connection when a
// request finds its buffer full and the compositor's socket too, so a
// long run of requests calls this every so often.
void flush_requests();

// Ends the loop with status 1 and one line on stderr, once, when the
// connection has failed (lost, or a protocol error); true if it has.
bool check_connection();

// Someone that wants the input events of a surface of its own.
// A motion of the pointer over a surface: where it is now in surface
// coordinates and, when the compositor reports the pointer's own travel,
// how far it went on the screen since the last motion. The position is
// relative to the surface's place as the compositor has it when it sends
// the motion, which a client that moves its surface cannot know exactly;
// the travel does not depend on it.
struct PointerMotion {
    double x = 0, y = 0;
    bool has_travel = false;
    double dx = 0, dy = 0;
};

class SurfaceTarget {
public:
    virtual void pointer_motion(const PointerMotion& motion) = 0;
    // A button went down (pressed) or up; `serial` is the event's.
    virtual void pointer_button(uint32_t serial, uint32_t button, bool pressed) = 0;
    // A key went down with the modifiers now in force.
    virtual void key_pressed(xkb_keysym_t symbol, bool alt, bool control) = 0;
    // Paints now if something asked for it.
    virtual void paint_if_needed() {}
    // The seat's pointer went (its device was unplugged): a drag it made
    // is over, and no release will come.
    virtual void pointer_lost() {}
    // Tells the surface's owner whether anyone can see the surface, when
    // that changed since it was last told. Only the loop's paint pass calls
    // it, between the program's handlers: a change noticed inside one (a
    // paint the program asked for) waits for the loop, so the owner is never
    // told inside its own handler.
    virtual void tell_seen() {}

protected:
    ~SurfaceTarget() = default;
};
void add_surface_target(wl_surface* surface, SurfaceTarget& target);
void remove_surface_target(wl_surface* surface);
SurfaceTarget* surface_target(wl_surface* surface);
// Tells every target that the pointer went.
void pointer_lost_everywhere();
// Lets every target say whether it is seen, then paint what it has to.
void paint_surfaces();

// Binds the seat's pointer and keyboard as the seat offers them.
void listen_to_seat(Input& input, wl_seat* seat, uint32_t version);
// Asks for the pointer's own travel, once there are a pointer and the
// compositor's relative-pointer manager.
void attach_relative_pointer(Input& input);

// A surface whose content comes from a picture in client memory through
// shared-memory buffers. The picture is kept as the compositor's 32-bit
// premultiplied ARGB pixels; a frame sends only the box that changed since
// the last, and no frame goes out while the compositor has not shown the
// one before (its frame callback). Buffers the compositor has released are
// written again rather than made anew.
class ShmSurface {
public:
    ShmSurface() = default;
    ~ShmSurface();
    ShmSurface(const ShmSurface&) = delete;
    ShmSurface& operator=(const ShmSurface&) = delete;

    // Makes the surface; false when the compositor cannot. The sizes are
    // the picture's, in the buffer's pixels.
    bool create(int width, int height);
    // Lets go of the surface and its buffers and makes a new surface with
    // the same picture, for a role of its own; the next frame sends the
    // whole picture. False when the compositor cannot.
    bool renew();
    // Gives the picture a new size; the next frame sends all of it, in
    // buffers of the new size.
    void resize(int width, int height);
    wl_surface* surface() const { return m_surface.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // What a pure white pixel of a painted bitmap becomes.
    enum class White { see_through, opaque };
    // Copies the 24-bit bitmap into the picture with its top-left at (x, y);
    // every pixel is opaque but white ones as `white` says. Once a whole
    // bitmap was painted at (0, 0), a paint of the same size and white
    // looks only at `part` of the picture, where the bitmap may have
    // changed since.
    void paint(int x, int y, BitmapObject& bitmap, White white, const RECT& part);
    void fill(ColorRef colour);

    // Sends the changed box of the picture as a new frame, if the surface
    // may show one now (it has a role and was configured, and the last frame
    // was shown). `before_commit` runs just before the frame's commit, for
    // state that goes with it.
    void present(const std::function<void()>& before_commit = {});
    // Whether a frame is waiting to be sent.
    bool has_pending_frame() const { return !m_damage.empty(); }
    // The program asked for a new picture (a paint is due).
    void note_paint_request();
    // Whether the compositor left the last frame sent unanswered while the
    // program asked for two pictures since it went out: then it is not
    // showing the surface (covered by a fullscreen window, on another
    // workspace, on an output that is off or locked, or the compositor has
    // stopped). One request is not enough: it may come just after the frame
    // went out, when that frame was sent out of the ticks' rhythm (the
    // first one, or one drawn at once when the surface was seen again);
    // the second comes a whole interval after. Late until the compositor
    // answers, which it does when it shows the surface again.
    bool frame_late() const { return m_frame_callback && m_requests_since_frame >= 2; }
    // The role is ready to take buffers (after its first configure), or no
    // longer (hidden).
    void set_ready(bool ready);
    // Forgets what the compositor was sent, so that the next frame sends
    // the whole picture (the surface was unmapped); the callback of the
    // last frame, which the compositor need not answer for a surface
    // without a role, is no longer waited for.
    void reset_frames();

private:
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
        void add(const Box& other);
    };
    // One buffer in memory shared with the compositor. `stale` is the box
    // of the picture that changed since this buffer was last written; the
    // buffer holds the rest already.
    struct Buffer {
        Owned<wl_buffer> buffer;
        uint32_t* pixels = nullptr;
        size_t bytes = 0;
        bool busy = false;  // the compositor may be reading it
        Box stale;

        Buffer() = default;
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
    };

    Buffer* free_buffer();
    void mark_changed(int row, int first, int last);
    void damage_strips();
    void frame_done();
    static void on_frame_done(void* data, wl_callback* callback, uint32_t time);
    static void on_buffer_release(void* data, wl_buffer* buffer);
    static const wl_callback_listener kFrameListener;
    static const wl_buffer_listener kBufferListener;

    Owned<wl_surface> m_surface;
    Owned<wl_callback> m_frame_callback;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::vector<uint32_t> m_picture;  // width * height, row by row
    // The picture's bytes as the last paint that covered the whole surface
    // was given them, three a pixel, row by row; a row given the same bytes
    // again has the same pixels and is passed over. Valid only while
    // m_source_valid, which a paint of part of the surface, another colour
    // for white, a fill or a new size clears.
    std::vector<uint8_t> m_source;
    bool m_source_valid = false;
    bool m_source_white_clear = false;
    Box m_damage;                     // changed since the last frame sent
    // Per row, the columns first .. last - 1 that changed since the last
    // frame sent (first >= last: none); the damage sent is made of them.
    std::vector<std::pair<int, int>> m_row_changes;
    std::vector<Box> m_damage_strips;  // reused for the damage of a frame
    int m_width = 0, m_height = 0;
    bool m_ready = false;
    // The paints the program asked for since the last frame went out.
    int m_requests_since_frame = 0;
};

// The loop: reads and dispatches the compositor's events, paints what needs
// it, fires timers, and returns when `done` says so or the program is to
// end. It may run inside itself (a report's loop runs inside the clock's).
void run_until(const std::function<bool()>& done);
// Whether PostQuitMessage was called and the loop is to end.
bool quitting();

// From here on SIGINT and SIGTERM close the program's first window the
// ordinary way, once the loop runs.
void install_signal_handlers();
// Closes the program's first window the ordinary way; with no window,
// ends the loop.
void close_main_window();

// The outputs changed (one came, went or took a new mode): every window
// moves to the output it belongs on, if it is not there, and hears of it.
void displays_changed();

// The backend's side of the calls platform.h lists, on its own windows;
// wayland_window_system.cpp makes them the program's table, with those the X11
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

}  // namespace platform::wayland
