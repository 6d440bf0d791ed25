// The error report on Wayland: a small window of our own with an error icon,
// the message and an OK button, drawn with the software canvas. Its loop
// runs the program's timers, so the clock keeps ticking behind it.
#include "platform/platform_error.h"
#include "platform/software/software_report.h"
#include "platform/wayland/wayland_internal.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::wayland {

namespace {

// Paints the whole report once into a shared-memory surface, then gives that surface a role: a
// layer surface where layer-shell exists, otherwise an xdg toplevel. Nothing is drawn again later;
// the configure handlers mark the surface ready and paint_if_needed presents it. Button, key and
// close events all end in m_closed, which ShowErrorBox polls through run_until. The listeners and
// the surface-target registry refer to this object, so it must stay at one address from
// construction to destruction.
class MessageBox final : public SurfaceTarget {
public:
    MessageBox(std::string_view title, std::string_view text)
        : m_report(text), m_width(m_report.width()), m_height(m_report.height())
    {
        Connection& c = connection();
        // The throw comes before the surface is registered as a target, so a failed constructor,
        // whose destructor does not run, leaves no entry behind. It also guarantees that wm_base
        // exists whenever layer_shell does not.
        if (!m_report.picture() || (!c.wm_base && !c.layer_shell) || !m_surface.create(m_width, m_height))
            throw PlatformError("the error report cannot be shown");
        m_surface.paint(0, 0, *m_report.picture(), ShmSurface::White::opaque, RECT{0, 0, m_width, m_height});
        add_surface_target(m_surface.surface(), *this);

        if (c.layer_shell) {
            // The clock may be a layer surface above the ordinary windows;
            // its report goes above it, centred, and takes the keyboard
            // while it is open.
            m_layer.reset(zwlr_layer_shell_v1_get_layer_surface(c.layer_shell.get(), m_surface.surface(), nullptr,
                                                                ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                                DefaultApplicationTitle().c_str()));
            zwlr_layer_surface_v1_add_listener(m_layer.get(), &kLayerListener, this);
            zwlr_layer_surface_v1_set_size(m_layer.get(), static_cast<uint32_t>(m_width),
                                           static_cast<uint32_t>(m_height));
            zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer.get(),
                                                             ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        } else {
            show_as_toplevel(title);
        }
        // The first commit gives the surface its role and asks for a configure; the picture may be
        // attached only after that is acknowledged.
        wl_surface_commit(m_surface.surface());
        wl_display_flush(c.display.get());
    }

    void show_as_toplevel(std::string_view title)
    {
        Connection& c = connection();
        m_xdg.reset(xdg_wm_base_get_xdg_surface(c.wm_base.get(), m_surface.surface()));
        xdg_surface_add_listener(m_xdg.get(), &kSurfaceListener, this);
        m_toplevel.reset(xdg_surface_get_toplevel(m_xdg.get()));
        xdg_toplevel_add_listener(m_toplevel.get(), &kToplevelListener, this);
        // A string_view need not end in a null character, which the C call requires.
        const std::string caption(title);
        xdg_toplevel_set_title(m_toplevel.get(), caption.c_str());
        xdg_toplevel_set_app_id(m_toplevel.get(), DefaultApplicationTitle().c_str());
        // One size: compositors that tile keep such a window floating.
        xdg_toplevel_set_min_size(m_toplevel.get(), m_width, m_height);
        xdg_toplevel_set_max_size(m_toplevel.get(), m_width, m_height);
    }

    // The target is removed while its surface still exists to identify it. The protocol wants the
    // toplevel destroyed before its xdg_surface, and both before the wl_surface, which goes with
    // m_surface after this body. The flush takes the box off the screen even if no loop runs
    // afterwards.
    ~MessageBox()
    {
        remove_surface_target(m_surface.surface());
        m_layer.reset();
        m_toplevel.reset();
        m_xdg.reset();
        if (wl_display* display = connection().display.get())
            wl_display_flush(display);
    }

    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    bool closed() const { return m_closed; }

    void pointer_motion(const PointerMotion&) override {}

    // Closes on release, and only if the press was on the button too: press on OK, slide off and
    // release leaves the box open, as does a press outside released on OK. The flag is cleared
    // after the test, so each click starts afresh.
    void pointer_button(uint32_t, uint32_t button, bool pressed) override
    {
        if (button != BTN_LEFT)
            return;
        const bool on = m_report.on_button(connection().input.pointer_x, connection().input.pointer_y);
        if (pressed)
            m_pressed_on_button = on;
        else if (m_pressed_on_button && on)
            m_closed = true;
        if (!pressed)
            m_pressed_on_button = false;
    }

    void key_pressed(xkb_keysym_t symbol, bool, bool) override
    {
        if (symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape ||
            symbol == XKB_KEY_space)
            m_closed = true;
    }

    void paint_if_needed() override { m_surface.present(); }

private:
    static void on_configure(void* data, xdg_surface* xdg, uint32_t serial)
    {
        // The acknowledgement must precede the commit that carries the first buffer, so the
        // surface becomes ready only after it.
        xdg_surface_ack_configure(xdg, serial);
        static_cast<MessageBox*>(data)->m_surface.set_ready(true);
    }
    static void on_layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t)
    {
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        static_cast<MessageBox*>(data)->m_surface.set_ready(true);
    }
    static void on_layer_closed(void* data, zwlr_layer_surface_v1*) { static_cast<MessageBox*>(data)->m_closed = true; }
    static constexpr zwlr_layer_surface_v1_listener kLayerListener = {on_layer_configure, on_layer_closed};
    // Events of no interest still need a handler: libwayland aborts on a null listener entry.
    static void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
    static void on_close(void* data, xdg_toplevel*) { static_cast<MessageBox*>(data)->m_closed = true; }
    static void on_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
    static void on_capabilities(void*, xdg_toplevel*, wl_array*) {}
    static constexpr xdg_surface_listener kSurfaceListener = {on_configure};
    static constexpr xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_close, on_bounds,
                                                                on_capabilities};

    // Declared before the sizes because their initialisers read it, and members are initialised in
    // declaration order.
    software::ReportPicture m_report;
    int m_width = 0, m_height = 0;
    ShmSurface m_surface;
    Owned<zwlr_layer_surface_v1> m_layer;
    Owned<xdg_surface> m_xdg;
    Owned<xdg_toplevel> m_toplevel;
    bool m_pressed_on_button = false;
    bool m_closed = false;
};

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text)
{
    MessageBox box(title, text);
    // Blocks until the box closes, but also returns early if the program is quitting or
    // check_connection ends the loop, so a return does not prove that the user pressed OK.
    run_until([&box] { return box.closed(); });
}

}  // namespace platform::wayland
