// Top-level windows on Wayland. Where the compositor offers layer-shell, a
// window is a layer surface: in no window list, placed by anchors and
// margins, above or below the ordinary windows. Elsewhere it is an
// xdg_toplevel the compositor places. Either way the outline (or the input
// outline, once the program gives one) becomes the surface's input and
// opaque region, and white is see-through.
#include "platform/common/own_windows.h"
#include "platform/common/rect_math.h"
#include "platform/common/region_rects.h"
#include "platform/handles.h"
#include "platform/wayland/wayland_region.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/wayland/wayland_window.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>

namespace platform::wayland {

namespace {

// The name the desktop knows the program by (its desktop entry is
// dialclock.desktop) whatever its file is called: the toplevel's app id
// and the layer surface's namespace.
constexpr const char* kAppId = "dialclock";

// Region requests sent between waits for the compositor to take them: well
// under what libwayland's buffer holds (4096 bytes, a request 24).
constexpr size_t kRequestsPerFlush = 100;

// The toplevel's state `suspended`, of xdg_wm_base version 6. Older
// protocol descriptions (wayland-protocols before 1.32, Debian 12's 1.31)
// stop at version 5 and lack it.
#ifdef XDG_TOPLEVEL_STATE_SUSPENDED_SINCE_VERSION
constexpr uint32_t kToplevelSuspended = XDG_TOPLEVEL_STATE_SUSPENDED;
#else
constexpr uint32_t kToplevelSuspended = 9;
#endif

constexpr uint32_t kAnchorLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
constexpr uint32_t kAnchorRight = ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
constexpr uint32_t kAnchorTop = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
constexpr uint32_t kAnchorBottom = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;

bool same_rects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RECT& x, const RECT& y) {
               return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
           });
}

}  // namespace

void WindowObject::note_outline()
{
    const bool scaled = surface.width() != width() || surface.height() != height();
    outline_changed = cut_out() != sent_outline || scaled != sent_scaled || !same_rects(wanted_bands(), sent_bands);
}

namespace {

std::vector<WindowObject*>& own_windows()
{
    return common::own_windows<WindowObject>();
}

WindowObject& window_of(void* data)
{
    return *static_cast<WindowObject*>(data);
}

void on_layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t)
{
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    window_of(data).configured();
}

// Whether the surface was closed because its output went or because the
// user asked for it (KWin's Alt+F4 closes a layer surface): an output that
// goes has been removed by the time the compositor answers a request sent
// after the close.
void on_close_checked(void* data, wl_callback*, uint32_t)
{
    WindowObject& w = window_of(data);
    w.close_check.reset();
    const Output* was_on = output_by_global(w.refused_global);
    w.refused_global = 0;
    if (was_on && was_on->usable()) {
        w.deliver(WM_CLOSE);
        return;
    }
    w.follow_outputs();
    w.deliver(WM_DISPLAYCHANGE);
}

const wl_callback_listener kCloseCheckListener = {on_close_checked};

void on_layer_closed(void* data, zwlr_layer_surface_v1*)
{
    // The compositor no longer shows the surface. Until it is known why,
    // the window has none, and no new one goes on that output.
    WindowObject& w = window_of(data);
    w.refused_global = w.on_global;
    if (const Output* on = output_by_global(w.on_global); on && on->name == w.home)
        w.keep_home_place();
    w.drop_layer();
    w.close_check.reset(wl_display_sync(connection().display.get()));
    if (w.close_check)
        wl_callback_add_listener(w.close_check.get(), &kCloseCheckListener, &w);
}

const zwlr_layer_surface_v1_listener kLayerListener = {on_layer_configure, on_layer_closed};

void on_xdg_configure(void* data, xdg_surface* xdg, uint32_t serial)
{
    xdg_surface_ack_configure(xdg, serial);
    WindowObject& w = window_of(data);
    w.suspended = w.configure_suspended;
    w.configured();
}

const xdg_surface_listener kXdgSurfaceListener = {on_xdg_configure};

// The window has one size; the compositor's suggestions are not taken. Of
// the states, only whether the toplevel is suspended matters: the
// compositor shows it nowhere (minimized, wholly covered, on a workspace
// not shown, the screen locked or off) and will not answer its frames.
void on_toplevel_configure(void* data, xdg_toplevel*, int32_t, int32_t, wl_array* states)
{
    bool suspended = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        suspended = suspended || state[i] == kToplevelSuspended;
    window_of(data).configure_suspended = suspended;
}

void on_toplevel_close(void* data, xdg_toplevel*)
{
    window_of(data).deliver(WM_CLOSE);
}

void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                                 on_toplevel_capabilities};

// The outputs the surface is on decide its whole scale; the compositor's
// fractional preference, where it gives one, decides instead.
void on_surface_enter(void* data, wl_surface*, wl_output* output)
{
    WindowObject& w = window_of(data);
    if (std::find(w.entered.begin(), w.entered.end(), output) == w.entered.end())
        w.entered.push_back(output);
    w.scale_check = true;
}

void on_surface_leave(void* data, wl_surface*, wl_output* output)
{
    WindowObject& w = window_of(data);
    w.entered.erase(std::remove(w.entered.begin(), w.entered.end(), output), w.entered.end());
    w.scale_check = true;
}

const wl_surface_listener kSurfaceListener = {on_surface_enter, on_surface_leave};

void on_preferred_scale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    WindowObject& w = window_of(data);
    w.preferred120 = static_cast<int>(std::min<uint32_t>(scale, 8 * kScaleUnit));
    w.scale_check = true;
}

const wp_fractional_scale_v1_listener kFractionalScaleListener = {on_preferred_scale};

// The whole scale of the output, 1 for one this program does not know.
int output_scale(wl_output* proxy)
{
    const Output* output = output_of(proxy);
    return output ? output->scale : 1;
}

// The scale a new surface is drawn at before the compositor says where it
// is: the outputs' whole scale where they all have the same, else 1.
int first_scale120()
{
    int scale = 0;
    for (const auto& output : connection().outputs) {
        if (scale != 0 && output->scale != scale)
            return kScaleUnit;
        scale = output->scale;
    }
    return std::max(scale, 1) * kScaleUnit;
}

int picture_size(int logical, int scale120)
{
    return static_cast<int>((static_cast<long long>(logical) * scale120 + kScaleUnit / 2) / kScaleUnit);
}

uint32_t layer_of(WindowStacking stacking)
{
    return stacking == WindowStacking::below ? ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
}

void tell_unhonoured(const char* option, const char* what)
{
    // X11 is advice only where there is an X display to use.
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: %s is ignored: this Wayland compositor has no layer-shell to %s%s\n",
                 DefaultApplicationTitle().c_str(), option, what,
                 display && *display ? "; --platform x11 can" : "");
}

}  // namespace

void close_main_window()
{
    if (own_windows().empty())
        PostQuitMessage(0);
    else
        own_windows().front()->deliver(WM_CLOSE);
}

void displays_changed()
{
    for (WindowObject* w : own_windows()) {
        // An output that went takes its scale with it; one whose scale
        // changed may change the window's.
        auto gone = [](wl_output* proxy) {
            const Output* output = output_of(proxy);
            return !output || output->gone;
        };
        w->entered.erase(std::remove_if(w->entered.begin(), w->entered.end(), gone), w->entered.end());
        w->scale_check = true;
        w->follow_outputs();
        w->deliver(WM_DISPLAYCHANGE);
    }
}

const Output* first_window_output()
{
    return own_windows().empty() ? nullptr : own_windows().front()->current_output();
}

int WindowObject::wanted_scale120() const
{
    if (fractional && viewport && preferred120 > 0)
        return preferred120;
    if (entered.empty())
        return scale120;
    int scale = 1;
    for (wl_output* output : entered)
        scale = std::max(scale, output_scale(output));
    return scale * kScaleUnit;
}

// Tells the form of a new scale; it draws the face anew at it and sets the
// window's bounds, which size the picture. The window keeps its place and
// its size in logical pixels.
void WindowObject::follow_scale()
{
    scale_check = false;
    const int wanted = wanted_scale120();
    if (wanted == scale120)
        return;
    scale120 = wanted;
    RECT suggested = position_on_output();
    TMessage m;
    m.Msg = WM_DPICHANGED;
    m.LParam = reinterpret_cast<intptr_t>(&suggested);
    sink->window_message(m);
}

// Goes with the first frame drawn at the scale: the buffer's scale, or the
// viewport's size, and the picture's size agree in every commit.
void WindowObject::send_scale()
{
    if (!scale_unsent)
        return;
    scale_unsent = false;
    wl_surface* s = surface.surface();
    // A whole scale that the picture is exactly that many times the
    // window is the buffer's scale; any other picture, a fractional scale
    // or one capped below the window's size, is shown at the window's size
    // through the viewport.
    const int whole = std::max(scale120 / kScaleUnit, 1);
    const bool exact = scale120 % kScaleUnit == 0 && surface.width() == width() * whole &&
                       surface.height() == height() * whole;
    if (viewport && !exact) {
        wl_surface_set_buffer_scale(s, 1);
        wp_viewport_set_destination(viewport.get(), width(), height());
        return;
    }
    if (viewport)
        wp_viewport_set_destination(viewport.get(), -1, -1);
    // Without a viewport the buffer's scale must divide the picture.
    const bool divides = surface.width() % whole == 0 && surface.height() % whole == 0;
    wl_surface_set_buffer_scale(s, divides ? whole : 1);
}

const Output* WindowObject::current_output() const
{
    if (role == Role::layer)
        return output_by_global(on_global);
    for (wl_output* proxy : entered)
        if (const Output* output = output_of(proxy); output && !output->gone)
            return output;
    return nullptr;
}

const Output* WindowObject::output_to_go_on() const
{
    if (const Output* own = usable_output_named(home); own && own->global != refused_global)
        return own;
    if (wait_for_home)
        return nullptr;
    for (const Output* output : usable_outputs())
        if (output->global != refused_global)
            return output;
    return nullptr;
}

RECT WindowObject::output_rect() const
{
    const Output* on = current_output();
    if (!on && role == Role::none)
        on = output_to_go_on();
    if (!on) {
        const std::vector<const Output*> outputs = usable_outputs();
        if (!outputs.empty())
            on = outputs.front();
    }
    return on ? on->rect() : RECT{0, 0, 0, 0};
}

RECT WindowObject::position_on_output() const
{
    const RECT monitor = output_rect();
    const int w = width(), h = height();
    int left = monitor.left + (monitor.right - monitor.left) / 2 - w / 2;
    int top = monitor.top + (monitor.bottom - monitor.top) / 2 - h / 2;
    if (anchor & kAnchorLeft)
        left = monitor.left + margin_left;
    else if (anchor & kAnchorRight)
        left = monitor.right - w - margin_right;
    if (anchor & kAnchorTop)
        top = monitor.top + margin_top;
    else if (anchor & kAnchorBottom)
        top = monitor.bottom - h - margin_bottom;
    return RECT{left, top, left + w, top + h};
}

// Each axis is anchored to the nearer edge of the output, so a place
// counted from the right or bottom edge stays at that distance from it; a
// place in the middle of an axis is left to the compositor's centring.
void WindowObject::set_place(int to_x, int to_y, const RECT& monitor)
{
    anchor = 0;
    const int w = width(), h = height();
    const int centre_x = monitor.left + (monitor.right - monitor.left) / 2 - w / 2;
    const int centre_y = monitor.top + (monitor.bottom - monitor.top) / 2 - h / 2;
    const int from_left = to_x - monitor.left, from_right = monitor.right - (to_x + w);
    const int from_top = to_y - monitor.top, from_bottom = monitor.bottom - (to_y + h);
    if (to_x != centre_x) {
        anchor |= from_left <= from_right ? kAnchorLeft : kAnchorRight;
        margin_left = from_left;
        margin_right = from_right;
    }
    if (to_y != centre_y) {
        anchor |= from_top <= from_bottom ? kAnchorTop : kAnchorBottom;
        margin_top = from_top;
        margin_bottom = from_bottom;
    }
}

void WindowObject::send_place()
{
    if (!layer)
        return;
    zwlr_layer_surface_v1_set_anchor(layer.get(), anchor);
    zwlr_layer_surface_v1_set_margin(layer.get(), margin_top, margin_right, margin_bottom, margin_left);
    state_changed = true;
}

void WindowObject::keep_home_place()
{
    home_place_kept = true;
    home_anchor = anchor;
    home_margins[0] = margin_left;
    home_margins[1] = margin_top;
    home_margins[2] = margin_right;
    home_margins[3] = margin_bottom;
}

void WindowObject::restore_home_place()
{
    if (!home_place_kept)
        return;
    home_place_kept = false;
    anchor = home_anchor;
    margin_left = home_margins[0];
    margin_top = home_margins[1];
    margin_right = home_margins[2];
    margin_bottom = home_margins[3];
}

void WindowObject::hook_surface()
{
    Connection& c = connection();
    wl_surface* s = surface.surface();
    wl_surface_add_listener(s, &kSurfaceListener, this);
    if (c.viewporter)
        viewport.reset(wp_viewporter_get_viewport(c.viewporter.get(), s));
    if (c.fractional_scale && viewport) {
        fractional.reset(wp_fractional_scale_manager_v1_get_fractional_scale(c.fractional_scale.get(), s));
        if (fractional)
            wp_fractional_scale_v1_add_listener(fractional.get(), &kFractionalScaleListener, this);
    }
    add_surface_target(s, *this);
}

void WindowObject::map_layer(const Output& output)
{
    Connection& c = connection();
    wl_surface* s = surface.surface();
    role = Role::layer;
    on_global = output.global;
    if (home.empty() || output.name == home) {
        home = output.name;
        wait_for_home = false;
    }
    layer.reset(zwlr_layer_shell_v1_get_layer_surface(c.layer_shell.get(), s, output.proxy.get(), layer_of(stacking),
                                                      kAppId));
    zwlr_layer_surface_v1_add_listener(layer.get(), &kLayerListener, this);
    if (params.pointer == PointerInput::passes)
        set_input(nullptr);
    zwlr_layer_surface_v1_set_size(layer.get(), static_cast<uint32_t>(width()), static_cast<uint32_t>(height()));
    // Placed against the output's edges, not against the room the panels
    // leave.
    zwlr_layer_surface_v1_set_exclusive_zone(layer.get(), -1);
    // A click on the face gives it the keyboard, so the close keys work; it
    // never takes the keyboard by itself.
    if (c.layer_shell_version >= ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND_SINCE_VERSION)
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer.get(),
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    if (place_pending) {
        // A place given while there was no output to measure it from is
        // kept when it lies on this one; elsewhere the window is centred.
        place_pending = false;
        const RECT at{x, y, x + width(), y + height()};
        const RECT shared = intersected(at, output.rect());
        if (shared.right > shared.left && shared.bottom > shared.top)
            set_place(x, y, output.rect());
        else
            anchor = 0;
    }
    send_place();
    // The outline goes with the first commit, which asks for the configure.
    outline_changed = true;
    send_outline();
    wl_surface_commit(s);
    state_changed = false;
}

void WindowObject::drop_layer()
{
    // A drag on the surface ends with it; the place it reached is on an
    // output that is going, and is not kept.
    moving = false;
    remove_surface_target(surface.surface());
    fractional.reset();
    viewport.reset();
    layer.reset();
    role = Role::none;
    on_global = 0;
    entered.clear();
    mapped_frame = false;
    scale_unsent = true;
    // A new surface takes the next layer surface: the old one leaves with
    // whatever its compositor kept of it.
    if (surface.renew())
        hook_surface();
}

void WindowObject::follow_outputs()
{
    if (!visible || role == Role::toplevel || !connection().layer_shell)
        return;
    if (role == Role::layer) {
        const Output* on = output_by_global(on_global);
        const bool lost = !on || on->gone || on_global == refused_global;
        if (!lost) {
            // On an output that stays: back to its own once that is there.
            if (home.empty() || on->name == home)
                return;
            const Output* own = output_to_go_on();
            if (!own || own->name != home)
                return;
            drop_layer();
            restore_home_place();
            map_layer(*own);
            return;
        }
        // Its own output went: the place it had there waits for it.
        if (on && on->name == home)
            keep_home_place();
        drop_layer();
    }
    if (const Output* to = output_to_go_on()) {
        if (to->name == home)
            restore_home_place();
        map_layer(*to);
    }
}

void WindowObject::map()
{
    Connection& c = connection();
    wl_surface* s = surface.surface();
    if (c.layer_shell) {
        if (const Output* output = output_to_go_on()) {
            map_layer(*output);
        } else if (!told_waiting && !wait_for_home && usable_outputs().empty()) {
            // A window made for an output not there yet was said to wait
            // for it by whoever asked for it.
            told_waiting = true;
            std::fprintf(stderr, "%s: the compositor has no output yet; the clock shows once it has one\n",
                         DefaultApplicationTitle().c_str());
        }
        return;
    }
    role = Role::toplevel;
    xdg.reset(xdg_wm_base_get_xdg_surface(c.wm_base.get(), s));
    xdg_surface_add_listener(xdg.get(), &kXdgSurfaceListener, this);
    toplevel.reset(xdg_surface_get_toplevel(xdg.get()));
    xdg_toplevel_add_listener(toplevel.get(), &kToplevelListener, this);
    if (params.pointer == PointerInput::passes)
        set_input(nullptr);
    xdg_toplevel_set_title(toplevel.get(), params.caption.c_str());
    xdg_toplevel_set_app_id(toplevel.get(), kAppId);
    xdg_toplevel_set_min_size(toplevel.get(), width(), height());
    xdg_toplevel_set_max_size(toplevel.get(), width(), height());
    if (c.decorations && params.frame == WindowFrame::none) {
        // The face draws no frame, and asks the compositor to draw none.
        decoration.reset(zxdg_decoration_manager_v1_get_toplevel_decoration(c.decorations.get(), toplevel.get()));
        zxdg_toplevel_decoration_v1_set_mode(decoration.get(), ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    if (!told_unplaceable) {
        told_unplaceable = true;
        const RECT centred = position_on_output();
        if (placed && (x != centred.left || y != centred.top))
            tell_unhonoured("-geometry", "place the clock");
        if (stacking == WindowStacking::above)
            tell_unhonoured("--above", "keep the clock above other windows");
        else if (stacking == WindowStacking::below)
            tell_unhonoured("--below", "keep the clock below other windows");
    }
    outline_changed = true;
    send_outline();
    wl_surface_commit(s);
    state_changed = false;
}

void WindowObject::unmap()
{
    surface.set_ready(false);
    // The next toplevel starts as any new one does, not suspended.
    suspended = configure_suspended = false;
    mapped_frame = false;
    decoration.reset();
    toplevel.reset();
    xdg.reset();
    layer.reset();
    role = Role::none;
    on_global = 0;
    moving = false;
    // The surface without a role shows nothing; it is mapped again with a
    // whole new frame.
    wl_surface_attach(surface.surface(), nullptr, 0, 0);
    wl_surface_commit(surface.surface());
    surface.reset_frames();
    scale_unsent = true;
}

void WindowObject::set_input(wl_region* outline)
{
    if (params.pointer == PointerInput::passes) {
        if (!no_input)
            no_input.reset(wl_compositor_create_region(connection().compositor.get()));
        if (!no_input)
            return;
        outline = no_input.get();
    }
    wl_surface_set_input_region(surface.surface(), outline);
}

// Sends the outline as the input region (clicks on a cut-out pixel reach
// what is below) and the opaque region, when it changed since it was sent.
void WindowObject::send_outline()
{
    if (!outline_changed)
        return;
    outline_changed = false;
    wl_surface* s = surface.surface();
    if (!cut_out()) {
        set_input(nullptr);
        wl_surface_set_opaque_region(s, nullptr);
        sent_bands.clear();
        sent_outline = false;
        shape.reset();
        return;
    }
    if (!shape) {
        shape.reset(wl_compositor_create_region(connection().compositor.get()));
        sent_bands.clear();
        if (!shape)
            return;
    }
    const std::vector<RECT>& wanted = wanted_bands();
    region_update(sent_bands, wanted, steps);
    size_t sent = 0;
    for (const RegionStep& step : steps) {
        // An outline is thousands of requests, more than the connection's
        // buffer holds; a compositor slow to read must not see it cut off.
        if (++sent % kRequestsPerFlush == 0)
            flush_requests();
        const RECT& r = step.rect;
        if (step.kind == RegionStep::Kind::add)
            wl_region_add(shape.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
        else
            wl_region_subtract(shape.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    const bool scaled = surface.width() != width() || surface.height() != height();
    set_input(shape.get());
    wl_surface_set_opaque_region(s, scaled ? nullptr : shape.get());
    sent_bands = wanted;
    sent_outline = true;
    sent_scaled = scaled;
}

// Commits what changed without a new frame: the outline alone, or a move.
// While no one sees the window it waits, and goes with the first frame
// after.
void WindowObject::commit_state()
{
    if (role == Role::none || !may_send() || (!state_changed && !outline_changed))
        return;
    send_outline();
    wl_surface_commit(surface.surface());
    state_changed = false;
}

void WindowObject::pointer_motion(const PointerMotion& motion)
{
    if (!moving || !layer)
        return;
    if (motion.has_travel) {
        travel_x += motion.dx;
        travel_y += motion.dy;
        wanted_x = move_from_x + static_cast<int>(std::lround(travel_x));
        wanted_y = move_from_y + static_cast<int>(std::lround(travel_y));
        moved_by_travel = true;
        move_to(wanted_x, wanted_y);
    } else if (!moved_by_travel) {
        // The surface is where it was at the press, whichever way the
        // compositor measures: the point grabbed follows the pointer.
        wanted_x = move_from_x + static_cast<int>(std::lround(motion.x - press_x));
        wanted_y = move_from_y + static_cast<int>(std::lround(motion.y - press_y));
    }
}

// Sends the layer surface's new place.
void WindowObject::move_to(int to_x, int to_y)
{
    const RECT monitor = output_rect();
    const RECT at = position_on_output();
    if (at.left == to_x && at.top == to_y)
        return;
    margin_left = to_x - monitor.left;
    margin_top = to_y - monitor.top;
    zwlr_layer_surface_v1_set_margin(layer.get(), margin_top, margin_right, margin_bottom, margin_left);
    state_changed = true;
    commit_state();
}

// The move ends where the pointer left the window; the window is then at
// home on the output it was dragged on.
void WindowObject::end_move()
{
    if (!moving)
        return;
    if (layer)
        move_to(wanted_x, wanted_y);
    moving = false;
    if (const Output* on = current_output(); on && !on->gone) {
        home = on->name;
        wait_for_home = false;
        home_place_kept = false;
    }
    deliver(WM_EXITSIZEMOVE);
}

void WindowObject::pointer_lost()
{
    end_move();
}

void WindowObject::pointer_button(uint32_t serial, uint32_t button, bool pressed)
{
    if (!pressed) {
        if (moving && button == press_button)
            end_move();
        return;
    }
    press_serial = serial;
    press_button = button;
    press_x = connection().input.pointer_x;
    press_y = connection().input.pointer_y;
    if (button == BTN_LEFT)
        deliver(WM_LBUTTONDOWN);
    else if (button == BTN_RIGHT)
        deliver(WM_RBUTTONDOWN);
}

void WindowObject::key_pressed(xkb_keysym_t symbol, bool alt, bool control)
{
    // The close keys of the desktops: a layer surface gets none of the
    // compositor's own.
    if ((alt && symbol == XKB_KEY_F4) || (control && (symbol == XKB_KEY_w || symbol == XKB_KEY_W)))
        deliver(WM_CLOSE);
}

void WindowObject::paint_if_needed()
{
    if (scale_check && !in_paint)
        follow_scale();
    if (!visible || role == Role::none)
        return;
    if (paint_due && !in_paint)
        surface.note_paint_request();
    deliver_paint(*sink);
    // No one sees the window: nothing goes to the compositor, neither a
    // frame nor the outline nor a commit of its own, so a compositor that
    // stopped is not sent request after request meanwhile. The picture is
    // kept up to date, and goes out once the window is seen again.
    if (!may_send())
        return;
    if (surface.has_pending_frame())
        surface.present([this] {
            send_scale();
            send_outline();
            state_changed = false;
            mapped_frame = true;
        });
    commit_state();
}

// A paint that found the window unseen (see seen) noted it; the form
// hears of it here, from the loop, and not inside the tick that asked for
// the paint: told there, the form would disarm its timer inside that
// timer's own handler, and a form seen again would draw and paint inside
// its own paint. Seen again, the form draws and paints at once, and the
// frame goes out.
void WindowObject::tell_seen()
{
    const bool now = seen();
    if (now == told_seen)
        return;
    told_seen = now;
    TMessage m;
    m.Msg = WM_SEENCHANGED;
    m.WParam = now ? 1 : 0;
    sink->window_message(m);
}

HWND CreateFormWindow(const WindowParams& params, WindowSink& sink)
{
    auto w = std::make_unique<WindowObject>();
    w->params = params;
    w->sink = &sink;
    w->home = params.monitor;
    w->wait_for_home = !params.monitor.empty();
    // The form sizes its first picture for the scale GetDisplayScale gave
    // it before the window existed, which is this one.
    w->scale120 = first_scale120();
    if (!w->surface.create(picture_size(params.client_width, w->scale120),
                           picture_size(params.client_height, w->scale120)))
        return nullptr;
    w->hook_surface();
    own_windows().push_back(w.get());
    return w.release();
}

void DestroyFormWindow(HWND window)
{
    if (!window)
        return;
    auto& list = own_windows();
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    remove_surface_target(window->surface.surface());
    std::unique_ptr<WindowObject> w(window);
    w->decoration.reset();
    w->toplevel.reset();
    w->xdg.reset();
    w->layer.reset();
    w->shape.reset();
    w->fractional.reset();
    w->viewport.reset();
    if (wl_display* display = connection().display.get())
        wl_display_flush(display);
}

bool ShowWindow(HWND window, int command)
{
    const bool was_visible = window->visible;
    if (command == SW_HIDE) {
        if (was_visible)
            window->unmap();
        window->visible = false;
    } else {
        if (!was_visible)
            window->map();
        window->visible = true;
        window->paint_due = true;
    }
    wl_display_flush(connection().display.get());
    return was_visible;
}

RECT WindowScreenRect(HWND window)
{
    return window->position_on_output();
}

std::string WindowMonitor(HWND window)
{
    const Output* on = window->current_output();
    return on && !on->gone ? on->name : std::string();
}

namespace {

// The usable output that holds the most of the rectangle; null for none.
const Output* output_holding_most(const RECT& window)
{
    const Output* best = nullptr;
    long long best_area = 0;
    for (const Output* output : usable_outputs()) {
        const RECT shared = intersected(output->rect(), window);
        const long long area =
            static_cast<long long>(std::max(shared.right - shared.left, 0)) * std::max(shared.bottom - shared.top, 0);
        if (area > best_area) {
            best = output;
            best_area = area;
        }
    }
    return best;
}

}  // namespace

// A place is in the compositor's logical space. It becomes anchors and
// margins on the output that holds the most of the window there; a place
// on another output than the surface's makes the surface anew on that one,
// which is the window's own from then on. A toplevel cannot be placed.
void MoveWindow(HWND window, int x, int y)
{
    window->placed = true;
    window->x = x;
    window->y = y;
    if (!connection().layer_shell)
        return;
    const Output* on = window->role == Role::layer ? window->current_output() : nullptr;
    const Output* to = output_holding_most(RECT{x, y, x + window->width(), y + window->height()});
    if (!to)
        to = on && on->usable() ? on : window->output_to_go_on();
    if (!to) {
        window->place_pending = true;
        return;
    }
    window->place_pending = false;
    window->set_place(x, y, to->rect());
    if (on && to != on) {
        window->home = to->name;
        window->home_place_kept = false;
        window->drop_layer();
        window->map_layer(*to);
        return;
    }
    // A window not yet shown belongs where it is put, unless it waits for
    // an output of its own: it then takes there the place it was given
    // here.
    if (window->role == Role::none && !window->wait_for_home)
        window->home = to->name;
    if (window->layer) {
        window->send_place();
        window->commit_state();
    }
}

DisplayScale GetDisplayScale(HWND window)
{
    // Surfaces are placed and sized in logical pixels; only the picture
    // is finer.
    const int scale120 = window ? window->scale120 : first_scale120();
    return DisplayScale{scale120 / static_cast<double>(kScaleUnit), 1.0};
}

void SetWindowBounds(HWND window, const RECT& client)
{
    const int width = std::max(client.right - client.left, 1), height = std::max(client.bottom - client.top, 1);
    const int picture_width = picture_size(width, window->scale120);
    const int picture_height = picture_size(height, window->scale120);
    if (width != window->width() || height != window->height() || picture_width != window->surface.width() ||
        picture_height != window->surface.height()) {
        window->params.client_width = width;
        window->params.client_height = height;
        window->surface.resize(picture_width, picture_height);
        window->scale_unsent = true;
        if (window->layer) {
            zwlr_layer_surface_v1_set_size(window->layer.get(), static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height));
            window->state_changed = true;
        } else if (window->toplevel) {
            xdg_toplevel_set_min_size(window->toplevel.get(), width, height);
            xdg_toplevel_set_max_size(window->toplevel.get(), width, height);
            window->state_changed = true;
        }
        window->paint_due = true;
    }
    MoveWindow(window, client.left, client.top);
}

void SetWindowStacking(HWND window, WindowStacking stacking)
{
    window->stacking = stacking;
    if (window->layer && zwlr_layer_surface_v1_get_version(window->layer.get()) >=
                             ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION) {
        zwlr_layer_surface_v1_set_layer(window->layer.get(), layer_of(stacking));
        window->state_changed = true;
        window->commit_state();
    }
}

void BeginWindowMove(HWND window)
{
    if (window->moving || window->press_button != BTN_RIGHT)
        return;
    if (window->toplevel) {
        // The compositor moves toplevels itself, from the press that started it.
        if (wl_seat* seat = connection().input.seat.get())
            xdg_toplevel_move(window->toplevel.get(), seat, window->press_serial);
        return;
    }
    if (!window->layer)
        return;
    // From here on the surface is held by its top left corner, wherever
    // its anchors kept it before.
    const RECT at = window->position_on_output();
    const RECT monitor = window->output_rect();
    window->anchor = kAnchorTop | kAnchorLeft;
    window->margin_left = at.left - monitor.left;
    window->margin_top = at.top - monitor.top;
    zwlr_layer_surface_v1_set_anchor(window->layer.get(), window->anchor);
    zwlr_layer_surface_v1_set_margin(window->layer.get(), window->margin_top, window->margin_right,
                                     window->margin_bottom, window->margin_left);
    window->state_changed = true;
    window->commit_state();
    window->moving = true;
    window->moved_by_travel = false;
    window->move_from_x = window->wanted_x = at.left;
    window->move_from_y = window->wanted_y = at.top;
    window->travel_x = window->travel_y = 0;
}

void WindowObject::send_requests()
{
    wl_display_flush(connection().display.get());
}

void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap)
{
    // A picture capped below the window's size times the scale is shown
    // over the whole window all the same.
    if (x == 0 && y == 0 && (bitmap->width != window->surface.width() || bitmap->height != window->surface.height()) &&
        bitmap->width > 0 && bitmap->height > 0) {
        window->surface.resize(bitmap->width, bitmap->height);
        window->scale_unsent = true;
    }
    // With an outline, white is the see-through colour, as everything
    // outside the outline is.
    window->surface.paint(x, y, *bitmap,
                          window->cut_out() ? ShmSurface::White::see_through : ShmSurface::White::opaque,
                          window->paint_part);
}

void PaintBackground(HWND window, ColorRef color)
{
    window->surface.fill(color);
}

bool WindowObject::read_outline(HRGN region, std::vector<RECT>& into)
{
    if (!read_region_rects(region, region_data, incoming))
        return false;
    // The outline is cut from the picture; the compositor takes it in the
    // surface's logical pixels.
    if (surface.width() != width()) {
        const int scale120 =
            static_cast<int>(static_cast<long long>(surface.width()) * kScaleUnit / std::max(width(), 1));
        logical_outline(incoming, scale120, width(), height(), outline_mask, logical_rows);
        incoming.swap(logical_rows);
    }
    merge_bands(incoming, into);
    return true;
}

int SetWindowRgn(HWND window, HRGN region, bool redraw)
{
    // Nothing of the old outline is touched until the new one is read: a
    // refused outline leaves the window as it was.
    if (region) {
        if (!window->read_outline(region, window->bands))
            return 0;
    } else {
        window->bands.clear();
    }
    window->has_outline = region != nullptr;
    // Only an outline the compositor does not have yet is sent.
    window->note_outline();
    window->region.reset(region);
    if (redraw)
        window->paint_due = true;
    return 1;
}

OutlineRole WindowOutlineRole(HWND)
{
    // The compositor draws the buffer's alpha, which hides the white.
    return OutlineRole::input;
}

int SetWindowInputRgn(HWND window, HRGN region)
{
    if (region) {
        if (!window->read_outline(region, window->input_bands))
            return 0;
    } else {
        window->input_bands.clear();
    }
    window->has_input = region != nullptr;
    window->note_outline();
    // The regions go with the next commit: the next frame's, or one of
    // their own when no frame is due.
    window->input_region.reset(region);
    return 1;
}

}  // namespace platform::wayland
