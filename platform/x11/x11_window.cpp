// Top-level windows on X11: frameless, kept off the taskbar, shaped by the
// SHAPE extension, painted from the back buffer.
//
// Without a compositing manager the window has the screen's visual and the
// outline is its bounding shape: the server shows only the face. A
// compositing manager may ignore the bounding shape (those of Wayland
// desktops running X programs do) and show the window's whole square, so
// under one the window is made anew with a 32-bit visual whose alpha hides
// the picture's white, and the outline shapes only where it takes clicks.
//
// No one sees the window while the window manager has unmapped it or calls
// it iconic or hidden, while the screen saver is on, or, without a
// compositing manager, while other windows cover it whole. The program is
// told (WM_SEENCHANGED) and stops drawing; the window paints nothing
// meanwhile, and what was exposed waits for it to be seen again.
#include "platform/handles.h"
#include "platform/common/own_windows.h"
#include "platform/common/rect_math.h"
#include "platform/common/region_rects.h"
#include "platform/common/scaled_rect.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform::x11 {

namespace {

using x11::connection;

std::vector<WindowObject*>& own_windows()
{
    return common::own_windows<WindowObject>();
}

// The property Motif window managers (and all current ones) read for
// decorations: flags, functions, decorations, input mode, status.
struct MotifHints {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
};
constexpr unsigned long kMotifHintsDecorations = 1ul << 1;

void set_size_hints(WindowObject& w, bool with_position)
{
    XSizeHints hints{};
    hints.flags = PSize | PMinSize | PMaxSize;
    hints.width = hints.min_width = hints.max_width = w.params.client_width;
    hints.height = hints.min_height = hints.max_height = w.params.client_height;
    if (with_position) {
        // USPosition: window managers place the window where it asks.
        hints.flags |= USPosition | PPosition;
        hints.x = w.x;
        hints.y = w.y;
    }
    XSetWMNormalHints(connection().display, w.xid, &hints);
}

void set_icon(WindowObject& w)
{
    const std::vector<uint8_t>& rgba = w.params.icon_rgba;
    if (rgba.size() != static_cast<size_t>(kIconSize * kIconSize * 4))
        return;
    // Width, height, then one ARGB pixel per long, as the property wants.
    std::vector<unsigned long> data{kIconSize, kIconSize};
    for (size_t i = 0; i < rgba.size(); i += 4)
        data.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 | static_cast<unsigned long>(rgba[i]) << 16 |
                       static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2]);
    XChangeProperty(connection().display, w.xid, connection().atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Window managers drop _NET_WM_STATE when a window is withdrawn, so it is
// set again before every map, for the window manager to read when it takes
// the window on.
void set_skip_taskbar(WindowObject& w)
{
    x11::Connection& c = connection();
    Atom states[3] = {c.atoms.net_wm_state_skip_taskbar, c.atoms.net_wm_state_skip_pager, 0};
    int count = 2;
    if (w.stacking == WindowStacking::above)
        states[count++] = c.atoms.net_wm_state_above;
    else if (w.stacking == WindowStacking::below)
        states[count++] = c.atoms.net_wm_state_below;
    XChangeProperty(c.display, w.xid, c.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), count);
}

// Asks the window manager to add the states to a window it manages. After a
// quick hide and show, the manager may drop the property of the old mapping
// only after the new one set it; this request comes after the map, so the
// manager handles it after it has taken the window on again.
void request_states(WindowObject& w, Atom first, Atom second)
{
    x11::Connection& c = connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w.xid;
    event.xclient.message_type = c.atoms.net_wm_state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void request_skip_taskbar(WindowObject& w)
{
    x11::Connection& c = connection();
    request_states(w, c.atoms.net_wm_state_skip_taskbar, c.atoms.net_wm_state_skip_pager);
    if (w.stacking == WindowStacking::above)
        request_states(w, c.atoms.net_wm_state_above, 0);
    else if (w.stacking == WindowStacking::below)
        request_states(w, c.atoms.net_wm_state_below, 0);
}

// The items of a window's 32-bit property of the type; none when it has no
// such property, or the window is gone.
std::vector<unsigned long> window_property(::Window window, Atom property, Atom type)
{
    x11::Connection& c = connection();
    std::vector<unsigned long> items;
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = x11::succeeds([&] {
        XGetWindowProperty(c.display, window, property, 0, 4096, False, type, &actual_type, &format, &count, &after,
                           &data);
    });
    if (read && data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// Whether a running window manager offers the feature in _NET_SUPPORTED. A
// manager that has gone may leave its list behind; the check window it
// names then is gone too, or no longer names itself.
bool window_manager_supports(Atom feature)
{
    x11::Connection& c = connection();
    const auto check = window_property(c.root, c.atoms.net_supporting_wm_check, XA_WINDOW);
    if (check.size() != 1 || window_property(check[0], c.atoms.net_supporting_wm_check, XA_WINDOW) != check)
        return false;
    const auto supported = window_property(c.root, c.atoms.net_supported, XA_ATOM);
    return std::find(supported.begin(), supported.end(), feature) != supported.end();
}

// The SHAPE request carries 16-bit signed corners and 16-bit unsigned
// sizes; a rectangle whose edges all lie in the signed range fits both.
bool fits_protocol(const RECT& r)
{
    constexpr int32_t lowest = std::numeric_limits<int16_t>::min(), highest = std::numeric_limits<int16_t>::max();
    auto fits = [](int32_t v) { return v >= lowest && v <= highest; };
    return fits(r.left) && fits(r.top) && fits(r.right) && fits(r.bottom);
}

// Makes the X window of `w` with the visual the pixel form needs, and gives
// it the name, hints and properties window managers read; false when the
// server refuses the window.
// A window every click passes through has no input shape at all, whatever
// its outline: the server sends each click to the window below.
void pass_every_click(WindowObject& window)
{
    XShapeCombineRectangles(connection().display, window.xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
}

bool create_x_window(WindowObject& w, x11::PixelForm form)
{
    x11::Connection& c = connection();
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBitGravity | CWEventMask;
    attributes.bit_gravity = NorthWestGravity;
    // Visibility and property changes tell whether anyone sees the window.
    attributes.event_mask =
        ExposureMask | ButtonPressMask | StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask;
    Visual* visual = c.visual;
    int depth = c.depth;
    x11::UniqueColormap colormap;
    if (form == x11::PixelForm::translucent) {
        // A visual other than the root's needs a colormap and a border
        // pixel of its own, or the server refuses the window. The ground is
        // transparent until the first paint.
        visual = c.translucent_visual;
        depth = 32;
        colormap = x11::UniqueColormap(XCreateColormap(c.display, c.root, visual, AllocNone));
        attributes.colormap = colormap.get();
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        mask |= CWColormap | CWBorderPixel | CWBackPixel;
    } else {
        // No background: the paint covers the window, and the server
        // painting a background first would flash it.
        attributes.background_pixmap = None;
        mask |= CWBackPixmap;
    }
    const unsigned width = static_cast<unsigned>(std::max(w.params.client_width, 1));
    const unsigned height = static_cast<unsigned>(std::max(w.params.client_height, 1));
    const ::Window xid =
        XCreateWindow(c.display, c.root, w.x, w.y, width, height, 0, depth, InputOutput, visual, mask, &attributes);
    if (!xid)
        return false;
    w.xid = xid;
    w.form = form;
    w.colormap = std::move(colormap);
    w.gc.reset(XCreateGC(c.display, w.xid, 0, nullptr));

    // Name, machine, class, focus and size, as the window manager reads them.
    XTextProperty name{};
    char* caption = const_cast<char*>(w.params.caption.c_str());
    Xutf8TextListToTextProperty(c.display, &caption, 1, XStdICCTextStyle, &name);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;  // accepts focus, so the window manager's close key works
    wm_hints.initial_state = NormalState;
    const std::string instance = DefaultApplicationTitle();
    std::string class_name = instance;
    if (!class_name.empty())
        class_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(class_name[0])));
    XClassHint class_hint{const_cast<char*>(instance.c_str()), const_cast<char*>(class_name.c_str())};
    XSetWMProperties(c.display, w.xid, &name, &name, nullptr, 0, nullptr, &wm_hints, &class_hint);
    if (name.value)
        XFree(name.value);
    XChangeProperty(c.display, w.xid, c.atoms.net_wm_name, c.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(w.params.caption.data()),
                    static_cast<int>(w.params.caption.size()));
    const long pid = getpid();
    XChangeProperty(c.display, w.xid, c.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom protocols[] = {c.atoms.wm_delete_window};
    XSetWMProtocols(c.display, w.xid, protocols, 1);
    set_size_hints(w, false);
    if (w.params.frame == WindowFrame::none) {
        const MotifHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
        XChangeProperty(c.display, w.xid, c.atoms.motif_wm_hints, c.atoms.motif_wm_hints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&motif), 5);
    }
    set_icon(w);
    if (w.params.pointer == PointerInput::passes) {
        if (c.has_shape)
            pass_every_click(w);
        else
            std::fprintf(stderr, "%s: this X server has no SHAPE extension, so clicks cannot pass through the clock\n",
                         DefaultApplicationTitle().c_str());
    }

    return true;
}

void send_shape(WindowObject& window, int kind, const std::vector<RECT>& rects)
{
    // The outline's rectangles are y-x-banded already, as the server's
    // fastest form of the request asks.
    window.rectangles.clear();
    for (const RECT& r : rects)
        window.rectangles.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                               static_cast<unsigned short>(r.right - r.left),
                                               static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(connection().display, window.xid, kind, 0, 0, window.rectangles.data(),
                            static_cast<int>(window.rectangles.size()), ShapeSet, YXBanded);
}

// Gives the server the window's outline (`window.spans`), or none. In the
// screen's pixel form the outline is the window's shape; clicks follow it,
// so on a cut-out pixel they reach the window behind. In the translucent
// form alpha decides what is seen, and the outline shapes clicks only,
// unless an input outline of its own does that.
void apply_outline(WindowObject& window, bool outlined)
{
    x11::Connection& c = connection();
    if (window.form == x11::PixelForm::translucent) {
        window.shaped = outlined;
        if (window.has_input || window.params.pointer == PointerInput::passes)
            return;
        if (outlined)
            send_shape(window, ShapeInput, window.spans);
        else
            XShapeCombineMask(c.display, window.xid, ShapeInput, 0, 0, None, ShapeSet);
        return;
    }
    if (outlined)
        send_shape(window, ShapeBounding, window.spans);
    else
        XShapeCombineMask(c.display, window.xid, ShapeBounding, 0, 0, None, ShapeSet);
    if (window.params.pointer == PointerInput::takes)
        XShapeCombineShape(c.display, window.xid, ShapeInput, 0, 0, window.xid, ShapeBounding, ShapeSet);
    // A window that loses its shape shows parts no paint has reached.
    if (window.shaped && !outlined)
        window.image.send_all();
    window.shaped = outlined;
}

// The translucent form's input shape: the input outline where there is
// one, else the outline.
void apply_input_outline(WindowObject& window)
{
    if (window.params.pointer == PointerInput::passes)
        return;
    if (window.has_input)
        send_shape(window, ShapeInput, window.input_spans);
    else
        apply_outline(window, window.shaped);
}


}  // namespace

void close_main_window()
{
    if (own_windows().empty())
        PostQuitMessage(0);
    else
        own_windows().front()->deliver(WM_CLOSE);
}

void WindowObject::handle_event(XEvent& event)
{
    x11::Connection& c = connection();
    switch (event.type) {
    case Expose:
        // Reshaping exposes the parts the outline gained, but the paint
        // that follows every reshape covers them already: they changed, so
        // the program marked them, and they lie in what the paint brought
        // up to date. Only what was exposed after the last paint went out,
        // or beside what it covered, needs painting again, all of it. A
        // translucent window is never reshaped, and its exposures come
        // from being mapped, which a paint on its way may have missed.
        if (event.xexpose.serial >= last_paint_serial || form == x11::PixelForm::translucent ||
            !contains(painted_part, RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                                         event.xexpose.y + event.xexpose.height})) {
            paint_due = true;
            image.send_all();
        }
        break;
    case MapNotify:
        unmapped = false;
        // Paints before the window manager mapped the window were lost.
        paint_due = true;
        image.send_all();
        // A window manager that frames the window copies its input shape
        // to the frame only when told of a change (openbox reads the
        // bounding shape when it takes a window on, never the input one),
        // and it listens by the time it maps the window: the input outline,
        // sent once while it changes seldom, is sent again now, as is the
        // empty one of a window every click passes through.
        if (params.pointer == PointerInput::passes && c.has_shape) {
            pass_every_click(*this);
            XFlush(c.display);
        } else if (form == x11::PixelForm::translucent && has_input && c.has_shape) {
            apply_input_outline(*this);
            XFlush(c.display);
        }
        tell_seen();
        break;
    case UnmapNotify:
        // The program's own hiding is not someone hiding the window from
        // view: that unmap came before the program's last map.
        if (visible && event.xunmap.serial >= map_serial) {
            unmapped = true;
            tell_seen();
        }
        break;
    case VisibilityNotify:
        fully_obscured = event.xvisibility.state == VisibilityFullyObscured;
        tell_seen();
        break;
    case PropertyNotify:
        if (event.xproperty.atom == c.atoms.wm_state) {
            const std::vector<unsigned long> state = window_property(xid, c.atoms.wm_state, c.atoms.wm_state);
            iconic = !state.empty() && state[0] == static_cast<unsigned long>(IconicState);
            tell_seen();
        } else if (event.xproperty.atom == c.atoms.net_wm_state) {
            const std::vector<unsigned long> states = window_property(xid, c.atoms.net_wm_state, XA_ATOM);
            state_hidden = std::find(states.begin(), states.end(), c.atoms.net_wm_state_hidden) != states.end();
            tell_seen();
        }
        break;
    case ButtonPress:
        last_press = event.xbutton;
        if (event.xbutton.button == Button1)
            deliver(WM_LBUTTONDOWN);
        else if (event.xbutton.button == Button3)
            deliver(WM_RBUTTONDOWN);
        break;
    case MotionNotify:
        if (moving)
            follow_pointer(event.xmotion);
        break;
    case ButtonRelease:
        if (moving && event.xbutton.button == last_press.button) {
            moving = false;
            XUngrabPointer(c.display, event.xbutton.time);
            XFlush(c.display);
            deliver(WM_EXITSIZEMOVE);
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == c.atoms.wm_protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == c.atoms.wm_delete_window)
            deliver(WM_CLOSE);
        break;
    default:
        if (event.type == c.shm_completion)
            image.completed();
        break;
    }
}

// The program cannot go on without its window, any more than without its
// display: one line, and the loop ends with a failure.
void WindowObject::destroyed_elsewhere()
{
    destroyed = true;
    visible = false;
    std::fprintf(stderr, "%s: the window was destroyed by another program\n", DefaultApplicationTitle().c_str());
    PostQuitMessage(1);
}

void WindowObject::follow_pointer(XMotionEvent& motion)
{
    // Only where the pointer is now matters; motion already queued behind
    // this event is taken at once.
    XEvent later;
    while (XCheckTypedWindowEvent(connection().display, xid, MotionNotify, &later))
        motion = later.xmotion;
    MoveWindow(this, move_window_x + motion.x_root - move_pointer_x, move_window_y + motion.y_root - move_pointer_y);
    XFlush(connection().display);
}

bool WindowObject::seen() const
{
    // A compositing manager has the server draw windows into pictures of
    // their own, and the server reports their visibility there, not on the
    // screen: under one, covering cannot be told.
    const x11::Connection& c = connection();
    const bool covered = fully_obscured && !c.compositing;
    return !(unmapped || iconic || state_hidden || covered || c.screen_saver_on);
}

void WindowObject::tell_seen()
{
    if (in_paint || destroyed)
        return;
    const bool now = seen();
    if (now == told_seen)
        return;
    // Set first: seen again, the program paints at once.
    told_seen = now;
    deliver(WM_SEENCHANGED, now ? 1 : 0);
}

void WindowObject::paint_if_needed()
{
    if (manager_moving && !destroyed) {
        ::Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(connection().display, xid, &root, &child, &root_x, &root_y, &x, &y, &buttons) ||
            !(buttons & manager_move_button_mask)) {
            manager_moving = false;
            deliver(WM_EXITSIZEMOVE);
        }
    }
    // Unseen, the window paints nothing, exposed or not: the paint_due and
    // the whole picture an exposure asked for wait for it to be seen again,
    // and until the program has heard so it has nothing new to show.
    if (!paint_due || in_paint || !visible || destroyed || !told_seen || !seen())
        return;
    painted_part = RECT{0, 0, 0, 0};
    deliver_paint(*sink);
}

void WindowObject::send_requests()
{
    XFlush(connection().display);
}

// A compositing manager started or stopped: the window is made anew in the
// pixel form that now shows the face alone, where the old one was, with its
// outline, and the old one goes.
void WindowObject::follow_compositor()
{
    x11::Connection& c = connection();
    const x11::PixelForm wanted = x11::form_for_screen();
    if (wanted == form || destroyed)
        return;
    // The window manager or the user may have moved the window since the
    // program last placed it.
    int root_x = 0, root_y = 0;
    ::Window child = 0;
    if (visible && XTranslateCoordinates(c.display, xid, c.root, 0, 0, &root_x, &root_y, &child)) {
        x = root_x;
        y = root_y;
    }
    const ::Window old_xid = xid;
    x11::UniqueGc old_gc = std::move(gc);
    x11::UniqueColormap old_colormap = std::move(colormap);
    const x11::PixelForm old_form = form;
    if (!create_x_window(*this, wanted)) {
        xid = old_xid;
        gc = std::move(old_gc);
        colormap = std::move(old_colormap);
        form = old_form;
        return;
    }
    moving = false;
    if (c.has_shape) {
        if (form == x11::PixelForm::translucent) {
            apply_input_outline(*this);
        } else if (has_input) {
            // The program stopped sending the outline while its input
            // outline served; until its next tick sends the picture's, the
            // part of the face that takes clicks shows.
            spans = input_spans;
            apply_outline(*this, true);
        } else if (shaped) {
            apply_outline(*this, true);
        }
    }
    x11::add_event_target(xid, *this);
    // The new window's map, visibility and properties are its own, and
    // the server and the window manager tell of them as they come; the
    // screen saver is still on or off.
    unmapped = iconic = state_hidden = fully_obscured = false;
    if (visible) {
        set_skip_taskbar(*this);
        set_size_hints(*this, true);
        map_serial = NextRequest(c.display);
        XMapRaised(c.display, xid);
        request_skip_taskbar(*this);
    }
    x11::remove_event_target(old_xid);
    old_gc.reset();
    XDestroyWindow(c.display, old_xid);
    old_colormap.reset();
    image.send_all();
    paint_due = true;
    XFlush(c.display);
}

namespace {

// Calls `act` with each own window. A handler it runs may close one: the
// windows are taken from a copy of the list, and one closed meanwhile is
// left out.
template <class Act>
void for_each_own_window(Act act)
{
    const std::vector<WindowObject*> windows = own_windows();
    for (WindowObject* w : windows)
        if (std::find(own_windows().begin(), own_windows().end(), w) != own_windows().end())
            act(*w);
}

}  // namespace

void compositing_changed()
{
    // Whether covering can be told changed too.
    for_each_own_window([](WindowObject& w) {
        w.follow_compositor();
        w.tell_seen();
    });
}

void screen_saver_changed()
{
    for_each_own_window([](WindowObject& w) { w.tell_seen(); });
}

HWND CreateFormWindow(const WindowParams& params, WindowSink& sink)
{
    auto w = std::make_unique<WindowObject>();
    w->params = params;
    w->sink = &sink;

    if (!create_x_window(*w, x11::form_for_screen()))
        return nullptr;

    WindowObject* raw = w.release();
    x11::add_event_target(raw->xid, *raw);
    own_windows().push_back(raw);
    x11::watch_display_changes([] {
        // A copy: a handler may close a window.
        const std::vector<WindowObject*> windows = own_windows();
        for (WindowObject* own : windows)
            if (!own->destroyed)
                own->deliver(WM_DISPLAYCHANGE);
    });
    return raw;
}

void DestroyFormWindow(HWND window)
{
    if (!window)
        return;
    x11::Connection& c = connection();
    auto& list = own_windows();
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    x11::remove_event_target(window->xid);
    std::unique_ptr<WindowObject> w(window);
    w->gc.reset();
    if (!w->destroyed)
        XDestroyWindow(c.display, w->xid);
    XFlush(c.display);
}

bool ShowWindow(HWND window, int command)
{
    x11::Connection& c = connection();
    const bool was_visible = window->visible;
    if (command == SW_HIDE) {
        if (was_visible)
            XWithdrawWindow(c.display, window->xid, c.screen);
        window->visible = false;
    } else {
        if (!was_visible) {
            set_skip_taskbar(*window);
            set_size_hints(*window, true);
            window->map_serial = NextRequest(c.display);
            XMapRaised(c.display, window->xid);
            request_skip_taskbar(*window);
        }
        window->visible = true;
        window->paint_due = true;
    }
    XFlush(c.display);
    return was_visible;
}

void MoveWindow(HWND window, int x, int y)
{
    window->x = x;
    window->y = y;
    set_size_hints(*window, true);
    XMoveWindow(connection().display, window->xid, x, y);
}

RECT WindowScreenRect(HWND window)
{
    x11::Connection& c = connection();
    int x = window->x, y = window->y;
    ::Window child = 0;
    // The window manager may have moved it (and may have put it in a frame):
    // the server knows where it is.
    if (!window->destroyed)
        XTranslateCoordinates(c.display, window->xid, c.root, 0, 0, &x, &y, &child);
    return RECT{x, y, x + window->params.client_width, y + window->params.client_height};
}

DisplayScale GetDisplayScale(HWND)
{
    // One scale for the whole screen: X has one resource database.
    const double scale = x11::display_scale();
    return DisplayScale{scale, scale};
}

void SetWindowBounds(HWND window, const RECT& client)
{
    window->x = client.left;
    window->y = client.top;
    window->params.client_width = std::max(client.right - client.left, 1);
    window->params.client_height = std::max(client.bottom - client.top, 1);
    // The window manager holds the window to the size its hints allow,
    // so they change first.
    set_size_hints(*window, true);
    if (!window->destroyed)
        XMoveResizeWindow(connection().display, window->xid, client.left, client.top,
                          static_cast<unsigned>(window->params.client_width),
                          static_cast<unsigned>(window->params.client_height));
    window->image.send_all();
    window->paint_due = true;
}

void display_scale_changed(double old_scale)
{
    const double factor = x11::display_scale() / old_scale;
    // A copy: a handler may close a window.
    const std::vector<WindowObject*> windows = own_windows();
    for (WindowObject* w : windows) {
        if (w->destroyed)
            continue;
        // The window grows or shrinks about its centre.
        RECT suggested = scaled_about_centre(WindowScreenRect(w), factor);
        TMessage m;
        m.Msg = WM_DPICHANGED;
        m.LParam = reinterpret_cast<intptr_t>(&suggested);
        w->sink->window_message(m);
    }
}

void SetWindowStacking(HWND window, WindowStacking stacking)
{
    window->stacking = stacking;
    // A window already on the screen asks the window manager directly; the
    // property is for when it next takes the window on.
    set_skip_taskbar(*window);
    if (window->visible)
        request_skip_taskbar(*window);
    XFlush(connection().display);
}

void BeginWindowMove(HWND window)
{
    x11::Connection& c = connection();
    const XButtonEvent& press = window->last_press;
    if (window->moving || press.window != window->xid)
        return;
    if (window_manager_supports(c.atoms.net_wm_moveresize)) {
        // The manager moves the window (and its frame, and snaps to edges as
        // its user set it up). It needs the pointer, which the press grabbed
        // for this program.
        XUngrabPointer(c.display, press.time);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window->xid;
        event.xclient.message_type = c.atoms.net_wm_moveresize;
        event.xclient.format = 32;
        event.xclient.data.l[0] = press.x_root;
        event.xclient.data.l[1] = press.y_root;
        event.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
        event.xclient.data.l[3] = static_cast<long>(press.button);
        event.xclient.data.l[4] = 1;  // from a normal application
        XSendEvent(c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(c.display);
        window->manager_moving = true;
        window->manager_move_button_mask = Button1Mask << (press.button - Button1);
        return;
    }
    // No one to hand it to: the pointer stays this program's until the
    // button goes up, and the window follows it. The grab takes over the
    // one the press made, so it reports motion and the release as well.
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(c.display, window->xid, c.root, 0, 0, &x, &y, &child))
        return;
    if (XGrabPointer(c.display, window->xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, press.time) != GrabSuccess)
        return;
    // A button released before the grab took hold would leave the window
    // following a pointer no one is dragging.
    ::Window root = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(c.display, window->xid, &root, &child, &root_x, &root_y, &window_x, &window_y, &buttons) ||
        !(buttons & (Button1Mask << (press.button - Button1)))) {
        XUngrabPointer(c.display, CurrentTime);
        XFlush(c.display);
        return;
    }
    window->moving = true;
    window->move_pointer_x = press.x_root;
    window->move_pointer_y = press.y_root;
    window->move_window_x = x;
    window->move_window_y = y;
}

void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap)
{
    window->last_paint_serial = NextRequest(connection().display);
    const RECT part =
        intersected(window->paint_part, RECT{0, 0, window->params.client_width, window->params.client_height});
    const RECT covered = window->image.put(window->xid, window->gc.get(), x, y, *bitmap, window->form,
                                           RECT{part.left - x, part.top - y, part.right - x, part.bottom - y});
    window->painted_part =
        united(window->painted_part,
               RECT{covered.left + x, covered.top + y, covered.right + x, covered.bottom + y});
}

void PaintBackground(HWND window, ColorRef color)
{
    x11::Connection& c = connection();
    XSetForeground(c.display, window->gc.get(), x11::pixel_of(color));
    XFillRectangle(c.display, window->xid, window->gc.get(), 0, 0, static_cast<unsigned>(window->params.client_width),
                   static_cast<unsigned>(window->params.client_height));
}

namespace {

// Reads a region's rectangles into `spans` (none for no region). Nothing
// of the old outline is touched until the new one is read and found to fit
// the protocol: a refused outline leaves the window as it was.
bool take_outline(WindowObject& w, HRGN region, std::vector<RECT>& spans)
{
    if (!region) {
        spans.clear();
        return true;
    }
    if (!read_region_rects(region, w.region_data, w.incoming) ||
        !std::all_of(w.incoming.begin(), w.incoming.end(), fits_protocol))
        return false;
    spans.swap(w.incoming);
    return true;
}

}  // namespace

int SetWindowRgn(HWND window, HRGN region, bool redraw)
{
    x11::Connection& c = connection();
    if (!take_outline(*window, region, window->spans))
        return 0;
    if (c.has_shape)
        apply_outline(*window, region != nullptr);
    window->region.reset(region);
    if (redraw)
        window->paint_due = true;
    return 1;
}

OutlineRole WindowOutlineRole(HWND window)
{
    return window->form == x11::PixelForm::translucent ? OutlineRole::input : OutlineRole::shape;
}

int SetWindowInputRgn(HWND window, HRGN region)
{
    x11::Connection& c = connection();
    if (!take_outline(*window, region, window->input_spans))
        return 0;
    window->has_input = region != nullptr;
    // In the screen's form the shape takes the clicks; the input outline
    // waits for a compositing manager.
    if (c.has_shape && window->form == x11::PixelForm::translucent)
        apply_input_outline(*window);
    window->input_region.reset(region);
    return 1;
}

}  // namespace platform::x11
