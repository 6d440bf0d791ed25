// The X11 backend's top-level window, for the files that work on it: the
// window itself, and the table that hands it to the program as an HWND.
#pragma once

#include "platform/common/painted_window.h"
#include "platform/handles.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xlib.h>

#include <vector>

namespace platform::x11 {

struct WindowObject final : x11::EventTarget, common::PaintedWindow {
    ::Window xid = 0;
    WindowSink* sink = nullptr;
    WindowParams params;
    x11::UniqueGc gc;
    x11::UniqueColormap colormap;  // the translucent visual's, which the screen's default does not fit
    x11::PixelForm form = x11::PixelForm::screen;
    bool visible = false;
    bool destroyed = false;  // by another client: the window is gone from the server
    int x = 0, y = 0;
    UniqueRgn region;     // the outline, owned once SetWindowRgn accepted it
    bool shaped = false;  // the server has the outline as the window's shape
    std::vector<RECT> spans;             // the outline's rectangles, for paints
    // The outline that takes clicks in the translucent form, once
    // SetWindowInputRgn gave one; there it is the input shape in place of
    // the outline, which the program then stops sending.
    UniqueRgn input_region;
    bool has_input = false;
    std::vector<RECT> input_spans;
    std::vector<RECT> incoming;          // a new outline's, until it is accepted
    std::vector<uint8_t> region_data;    // reused for reading the outline
    std::vector<XRectangle> rectangles;  // reused for sending it
    x11::ServerImage image;
    unsigned long last_paint_serial = 0;  // the request number of the last paint
    // What the last paint brought up to date, in the window's pixels.
    RECT painted_part{0, 0, 0, 0};
    WindowStacking stacking = WindowStacking::normal;
    XButtonEvent last_press{};  // the press a move begun in its handler starts from
    // A move the program makes itself: the pointer's and the window's
    // screen positions when it began; the window keeps that offset.
    bool moving = false;
    int move_pointer_x = 0, move_pointer_y = 0;
    int move_window_x = 0, move_window_y = 0;
    // A move handed to the window manager: it ends when the button that
    // began it is up, which only the pointer's state tells.
    bool manager_moving = false;
    unsigned int manager_move_button_mask = 0;
    // Why no one may see the window, each as the server or the window
    // manager last said of this X window; the screen saver and whether a
    // compositing manager runs are the connection's. `seen()` puts them
    // together, and the program is told when that changes: `told_seen` is
    // what it last heard, seen until told otherwise.
    bool unmapped = false;        // by someone else since the program's last map (iconified, say)
    bool iconic = false;          // WM_STATE says IconicState
    bool state_hidden = false;    // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN
    bool fully_obscured = false;  // the last VisibilityNotify said so
    unsigned long map_serial = 0;  // the request number of the program's last map
    bool told_seen = true;

    void deliver(uint32_t msg, uintptr_t wparam = 0)
    {
        TMessage m;
        m.Msg = msg;
        m.WParam = wparam;
        sink->window_message(m);
    }

    bool seen() const;
    // Sends WM_SEENCHANGED when `seen()` is no longer what the program was
    // told, unless a paint is under way: the program hears of it after.
    void tell_seen();

    void handle_event(XEvent& event) override;
    void events_handled() override { tell_seen(); }
    void paint_if_needed() override;
    void send_requests() override;
    void destroyed_elsewhere() override;
    void follow_pointer(XMotionEvent& motion);
    void follow_compositor();
};

}  // namespace platform::x11
