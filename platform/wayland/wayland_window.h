// The Wayland backend's top-level window, for the files that work on it:
// the window itself, and the table that hands it to the program as an HWND.
#pragma once

#include "platform/common/painted_window.h"
#include "platform/handles.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/wayland/wayland_region.h"

#include <vector>

namespace platform::wayland {

enum class Role { none, layer, toplevel };

struct WindowObject final : SurfaceTarget, common::PaintedWindow {
    WindowSink* sink = nullptr;
    WindowParams params;
    ShmSurface surface;
    Role role = Role::none;
    Owned<zwlr_layer_surface_v1> layer;
    Owned<xdg_surface> xdg;
    Owned<xdg_toplevel> toplevel;
    Owned<zxdg_toplevel_decoration_v1> decoration;
    bool visible = false;
    bool state_changed = false;  // role state or the outline wait for a commit
    // Whether anyone can see the window. A toplevel the compositor says is
    // suspended is not seen until a configure no longer says so (the state
    // comes with the toplevel's configure and holds from the surface's that
    // ends it); a surface whose last frame the compositor leaves unanswered
    // (ShmSurface::frame_late) is not seen until it answers. What the form
    // was last told is told_seen; a window starts seen.
    bool suspended = false;
    bool configure_suspended = false;
    bool told_seen = true;
    // A frame went out since the window was mapped. The first goes out
    // even to a toplevel suspended from its first configure: a compositor
    // shows a window only once it has a buffer, and may say it is suspended
    // until it is shown.
    bool mapped_frame = false;
    WindowStacking stacking = WindowStacking::normal;

    // The scale the picture is drawn at, in 120ths: the fractional scale
    // the compositor prefers for the surface where it says one (the
    // picture then shown at the window's size through the viewport), else
    // the largest whole scale of the outputs the surface is on (the
    // buffer's scale). The window's size (params) is in logical pixels,
    // the picture's (surface.width()) in the buffer's.
    int scale120 = kScaleUnit;
    std::vector<wl_output*> entered;
    int preferred120 = 0;  // the compositor's fractional preference; 0 before it says one
    Owned<wp_viewport> viewport;
    Owned<wp_fractional_scale_v1> fractional;
    bool scale_check = false;       // the outputs or the preference changed: see whether the scale did
    bool scale_unsent = true;       // the next frame carries the buffer's scale or the viewport's size

    // Where the program put the window, and how the layer surface keeps
    // it there: the edges of its output it is anchored to and its margins
    // from them. Anchored nowhere, the compositor centres it. The anchors
    // and margins are the place: they hold on whichever output the surface
    // is on, so the window keeps its place on its output when the outputs
    // move about it, and takes the same place on another output it falls
    // back to. A place given while there is no output at all to measure it
    // from waits (place_pending) in x and y.
    bool placed = false;
    bool place_pending = false;
    int x = 0, y = 0;
    uint32_t anchor = 0;
    int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    bool told_unplaceable = false;

    // The output a layer surface belongs on, by name: the one it was made
    // for, or the one the user or the program moved it to; empty until it
    // is on one. Made for an output not there yet, the window waits for it
    // (wait_for_home) with no surface. On another output while its own is
    // gone, it comes back when an output of that name does, to the place
    // it had there (home_anchor and home_margins).
    std::string home;
    bool wait_for_home = false;
    bool home_place_kept = false;
    uint32_t home_anchor = 0;
    int home_margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    // The global of the output the layer surface was made on; 0 without
    // one. The output of a layer surface the compositor closed is not used
    // again (refused_global) until close_check, a round trip, has told
    // whether it went or stays: staying, the close was the user's.
    uint32_t on_global = 0;
    uint32_t refused_global = 0;
    Owned<wl_callback> close_check;
    bool told_waiting = false;

    // The outline, as the compositor was last sent it and as it is now.
    UniqueRgn region;
    bool has_outline = false;
    std::vector<uint8_t> region_data;
    std::vector<RECT> incoming, bands, sent_bands;
    // The outline that takes clicks, once SetWindowInputRgn gave one: the
    // input and opaque regions follow it, not the outline, from then on.
    UniqueRgn input_region;
    bool has_input = false;
    std::vector<RECT> input_bands;
    // Scratch storage for an outline brought from the picture's pixels to
    // the surface's.
    std::vector<uint8_t> outline_mask;
    std::vector<RECT> logical_rows;
    // The region the compositor was sent the outline in, kept holding
    // sent_bands, so that a new outline changes only what differs.
    Owned<wl_region> shape;
    // The empty region a window every click passes through takes input in.
    Owned<wl_region> no_input;
    std::vector<RegionStep> steps;
    bool outline_changed = false;
    bool sent_outline = false;  // the compositor has an outline, sent_bands
    // The outline was sent for a picture finer than the surface, without
    // an opaque region: a logical pixel the outline takes may hold picture
    // pixels that are see-through.
    bool sent_scaled = false;

    // The last press on the window: the pointer's place on the surface.
    uint32_t press_serial = 0;
    uint32_t press_button = 0;
    double press_x = 0, press_y = 0;
    // A move under way. The window follows the pointer's own travel since
    // the press, summed from the compositor's reports of it (a mouse's
    // motion). A motion's position on the surface says less: a compositor
    // may measure it from where the surface was at the press (sway) or from
    // where it is after some of the margins sent since (KWin, which applies
    // them when it gets to it), and the client cannot tell which. Only
    // while the surface has not moved do both mean the same; so a drag the
    // compositor reports no travel for (a tablet's, or where there is no
    // relative-pointer) keeps the window still and puts it, at the release,
    // where the last such motion says.
    bool moving = false;
    bool moved_by_travel = false;
    int move_from_x = 0, move_from_y = 0;
    double travel_x = 0, travel_y = 0;
    int wanted_x = 0, wanted_y = 0;

    void deliver(uint32_t msg)
    {
        TMessage m;
        m.Msg = msg;
        sink->window_message(m);
    }

    void pointer_motion(const PointerMotion& motion) override;
    void pointer_lost() override;
    void pointer_button(uint32_t serial, uint32_t button, bool pressed) override;
    void key_pressed(xkb_keysym_t symbol, bool alt, bool control) override;
    void paint_if_needed() override;
    void tell_seen() override;
    void send_requests() override;

    // A shown window with no surface, waiting for an output, is seen by no
    // one either.
    bool seen() const { return !waiting() && !suspended && !surface.frame_late(); }
    bool waiting() const { return visible && role == Role::none; }
    // Whether requests may go to the compositor: nothing does while no one
    // sees the window, but for its first frame.
    bool may_send() const { return seen() || !mapped_frame; }

    // Whether white is see-through: an outline of either kind cuts it out.
    bool cut_out() const { return has_outline || has_input; }
    // The bands the compositor's regions are to hold.
    const std::vector<RECT>& wanted_bands() const { return has_input ? input_bands : bands; }
    void note_outline();
    // Reads an outline cut from the picture as bands in the surface's
    // logical pixels, which the compositor takes; false when it cannot be
    // read.
    bool read_outline(HRGN region, std::vector<RECT>& into);

    void map();
    void unmap();
    void configured() { surface.set_ready(true); paint_due = true; }
    void send_outline();
    // Gives the surface the region that takes clicks: the outline's, or
    // none at all where every click passes through.
    void set_input(wl_region* outline);
    void commit_state();
    void move_to(int to_x, int to_y);
    void end_move();
    RECT position_on_output() const;
    // The output the window is on: the layer surface's, or the first a
    // toplevel entered; null on none.
    const Output* current_output() const;
    // The output a layer surface goes on now: its own where it is there,
    // else (unless it waits for its own) the first usable one; null for
    // none.
    const Output* output_to_go_on() const;
    // The rectangle the window's place is measured from: its output's, or
    // that of the output it would go on.
    RECT output_rect() const;
    // Turns a place in the compositor's space into anchors and margins on
    // the output `monitor`.
    void set_place(int to_x, int to_y, const RECT& monitor);
    void keep_home_place();
    void restore_home_place();
    // Makes the layer surface on `output`, a new surface for a window that
    // had one before.
    void map_layer(const Output& output);
    // Lets the layer surface go, and the surface with it, keeping the
    // window's picture and place.
    void drop_layer();
    // Puts the layer surface on the output it belongs on, if it is not on
    // it: after the outputs changed, or the compositor closed it.
    void follow_outputs();
    // Hooks the listeners, the viewport and the fractional scale to a new
    // surface.
    void hook_surface();
    void send_place();
    int wanted_scale120() const;
    void follow_scale();
    void send_scale();
    int width() const { return params.client_width; }
    int height() const { return params.client_height; }
};

}  // namespace platform::wayland
