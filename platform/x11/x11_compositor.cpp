// Whether a compositing manager runs on the clock's screen, followed while
// the program runs.
//
// A compositing manager owns the selection _NET_WM_CM_S<screen number>.
// XFixes tells the program when that selection changes hands, so a manager
// that starts or stops while the clock runs is seen at once; the windows
// then change the way they show the face (see x11_window.cpp).
#include "platform/x11/x11_internal.h"

#include <X11/extensions/Xfixes.h>

#include <string>

namespace platform::x11 {

namespace {

// A visual whose pixels carry an alpha channel: 32 bits deep, TrueColor,
// and 8 bits left over beside red, green and blue.
Visual* find_translucent_visual(::Display* display, int screen)
{
    XVisualInfo info{};
    if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info))
        return nullptr;
    const unsigned long colour_bits = info.red_mask | info.green_mask | info.blue_mask;
    if (colour_bits != 0xFFFFFFul)
        return nullptr;
    return info.visual;
}

}  // namespace

void watch_compositor()
{
    Connection& c = connection();
    c.translucent_visual = find_translucent_visual(c.display, c.screen);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(c.screen);
    c.compositor_selection = XInternAtom(c.display, selection.c_str(), False);
    int error_base = 0;
    c.has_xfixes = XFixesQueryExtension(c.display, &c.xfixes_event_base, &error_base);
    if (c.has_xfixes) {
        int major = 0, minor = 0;
        XFixesQueryVersion(c.display, &major, &minor);
        // Asked before the owner is read, so no change falls between.
        XFixesSelectSelectionInput(c.display, c.root, c.compositor_selection,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    c.compositing = XGetSelectionOwner(c.display, c.compositor_selection) != 0;
}

PixelForm form_for_screen()
{
    const Connection& c = connection();
    return c.compositing && c.translucent_visual ? PixelForm::translucent : PixelForm::screen;
}

bool is_compositor_event(const XEvent& event)
{
    Connection& c = connection();
    if (!c.has_xfixes || event.type != c.xfixes_event_base + XFixesSelectionNotify)
        return false;
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notify.selection != c.compositor_selection)
        return false;
    // A new owner names itself; a destroyed window or a closed client
    // leaves the selection without one.
    const bool compositing = notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != 0;
    if (compositing != c.compositing) {
        c.compositing = compositing;
        compositing_changed();
    }
    return true;
}

}  // namespace platform::x11
