/*
 * Asks an X server what it holds about windows, through a connection the caller opened: where they
 * are, whether they show, their properties, shapes and client resources. Two functions change
 * something instead, one sending a close request and one painting the root. The window searches
 * share one recursive walk of the tree, and the number and atom reads share one property reader.
 * Nothing is remembered between calls, so an answer is only as fresh as its request; the waiting
 * functions therefore ask again on every try.
 */
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace test {

namespace {

// A property that is missing, or has another type than wanted, comes back with no items, so
// callers get an empty list in both cases. The length limit counts 32-bit units: 1 << 20 of them
// leave ample room for a 32 by 32 icon, which takes 2 + 1024.
template <class T>
std::vector<T> property_items(Display* display, Window window, const char* name, Atom wanted)
{
    const Atom property = XInternAtom(display, name, False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<T> items;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, wanted, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // 32-bit items arrive as longs.
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items.push_back(static_cast<T>(values[i]));
    }
    if (data)
        XFree(data);
    return items;
}

// Visits a window before its children. A true from visit skips only what lies below that window;
// its siblings are still visited.
void walk(Display* display, Window window, const std::function<bool(Window)>& visit)
{
    if (visit(window))
        return;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    // Copied so that Xlib's list is freed before the recursion; a childless window gives an empty
    // list.
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    for (Window child : list)
        walk(display, child, visit);
}

}  // namespace

Window find_window(Display* display, const std::string& name)
{
    Window found = 0;
    walk(display, DefaultRootWindow(display), [&](Window w) {
        // The walk still reaches the siblings after a match, so this keeps a later window of the
        // same name from replacing the first and saves fetching more names.
        if (found)
            return true;
        char* window_name = nullptr;
        if (XFetchName(display, w, &window_name) && window_name) {
            if (name == window_name)
                found = w;
            XFree(window_name);
        }
        return found != 0;
    });
    return found;
}

std::vector<Window> viewable_windows_of_type(Display* display, const char* type)
{
    std::vector<Window> windows;
    walk(display, DefaultRootWindow(display), [&](Window w) {
        if (has_atom(display, w, "_NET_WM_WINDOW_TYPE", type) && viewable(display, w))
            windows.push_back(w);
        // Never cuts the walk short: a window manager may put client windows inside frames, below
        // the root's own children.
        return false;
    });
    return windows;
}

std::vector<long> long_property(Display* display, Window window, const char* name)
{
    return property_items<long>(display, window, name, AnyPropertyType);
}

std::vector<Atom> atom_property(Display* display, Window window, const char* name)
{
    return property_items<Atom>(display, window, name, XA_ATOM);
}

// Only 8-bit data is text here; a missing property or one of another format gives an empty string.
std::string string_property(Display* display, Window window, const char* name)
{
    const Atom property = XInternAtom(display, name, False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

bool has_atom(Display* display, Window window, const char* property, const char* atom)
{
    const Atom wanted = XInternAtom(display, atom, False);
    const std::vector<Atom> atoms = atom_property(display, window, property);
    return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

// IsViewable needs the ancestors mapped too, so a mapped window inside an unmapped frame does not
// count.
bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A depth of 0 accepts any. Each try looks the name up afresh, so a window created again in the
// meantime is found under its new id. On a timeout the result is 0, even if a window of that name
// exists but is hidden or has another depth.
Window wait_for_viewable_window(Display* display, const std::string& name, int depth)
{
    Window window = 0;
    const bool shown = eventually([&] {
        window = find_window(display, name);
        XWindowAttributes attributes{};
        return window && viewable(display, window) &&
               (depth == 0 || (XGetWindowAttributes(display, window, &attributes) && attributes.depth == depth));
    });
    return shown ? window : 0;
}

platform::RECT screen_rect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner is translated to the root. A 600 by 600 window at 340, 212 gives 340, 212, 940,
    // 812, with right and bottom exclusive.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return platform::RECT{x, y, x + attributes.width, y + attributes.height};
}

bool eventually_placed(Display* display, Window window, const platform::RECT& wanted, double seconds)
{
    return eventually(
        [&] {
            const platform::RECT r = screen_rect(display, window);
            return r.left == wanted.left && r.top == wanted.top && r.right == wanted.right &&
                   r.bottom == wanted.bottom;
        },
        seconds);
}

std::string geometry_of(const platform::RECT& r)
{
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) +
           "+" + std::to_string(r.top);
}

// The rectangles are relative to the window, not the screen, and keep the server's order.
std::vector<platform::RECT> shape_rects(Display* display, Window window, int kind)
{
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, window, kind, &count, &ordering);
    std::vector<platform::RECT> out;
    for (int i = 0; i < count; ++i)
        out.push_back(platform::RECT{rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
    if (rects)
        XFree(rects);
    return out;
}

void send_delete_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, whatever events it
    // selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void paint_wallpaper(Display* display, uint32_t rgb)
{
    const Window root = DefaultRootWindow(display);
    Pixmap wallpaper = XCreatePixmap(display, root, 8, 8, static_cast<unsigned>(DefaultDepth(display, 0)));
    GC gc = XCreateGC(display, wallpaper, 0, nullptr);
    XSetForeground(display, gc, rgb);
    XFillRectangle(display, wallpaper, gc, 0, 0, 8, 8);
    // The pixmap, unlike the GC, is kept: the root property set below hands its id to other
    // clients, which can read it while this connection stays open.
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, root, wallpaper);
    // A new background is not drawn by itself; clearing the root makes it visible.
    XClearWindow(display, root);
    const Atom root_pixmap = XInternAtom(display, "_XROOTPMAP_ID", False);
    XChangeProperty(display, root, root_pixmap, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&wallpaper), 1);
    XSync(display, False);
}

std::map<std::string, int> client_resources(Display* display, Window window)
{
    std::map<std::string, int> counts;
    int event_base = 0, error_base = 0;
    if (!XResQueryExtension(display, &event_base, &error_base))
        return counts;
    int client_count = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(display, &client_count, &clients))
        return counts;
    for (int i = 0; i < client_count; ++i) {
        // An id is its client's base plus bits within the mask: with base 0x600000 and mask
        // 0x1fffff, window 0x600007 reduces to 0x600000 and matches. The counts therefore cover
        // everything that client owns, not just this window.
        if ((window & ~clients[i].resource_mask) != clients[i].resource_base)
            continue;
        int type_count = 0;
        XResType* types = nullptr;
        if (XResQueryClientResources(display, clients[i].resource_base, &type_count, &types)) {
            for (int t = 0; t < type_count; ++t) {
                char* name = XGetAtomName(display, types[t].resource_type);
                counts[name ? name : "?"] = static_cast<int>(types[t].count);
                if (name)
                    XFree(name);
            }
            XFree(types);
        }
    }
    XFree(clients);
    return counts;
}

}  // namespace test
