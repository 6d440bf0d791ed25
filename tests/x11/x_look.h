// Looking at windows from outside, through a connection of the test's own,
// as a person with xprop and xwininfo would.
#pragma once

#include "platform/platform.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

// The first window below `root` (frames included) whose WM_NAME is `name`;
// 0 when there is none.
Window find_window(Display* display, const std::string& name);
// Top-level windows of the given _NET_WM_WINDOW_TYPE that are viewable.
std::vector<Window> viewable_windows_of_type(Display* display, const char* type);

std::vector<long> long_property(Display* display, Window window, const char* name);
std::vector<Atom> atom_property(Display* display, Window window, const char* name);
std::string string_property(Display* display, Window window, const char* name);
bool has_atom(Display* display, Window window, const char* property, const char* atom);

bool viewable(Display* display, Window window);
// The window named `name` once it is viewable (with the depth, unless that
// is 0); 0 when it is not within ten seconds.
Window wait_for_viewable_window(Display* display, const std::string& name, int depth = 0);
// The window's rectangle on the screen.
platform::RECT screen_rect(Display* display, Window window);
// Whether the window's rectangle on the screen is `wanted` within
// `seconds`.
bool eventually_placed(Display* display, Window window, const platform::RECT& wanted, double seconds = 10);
// A rectangle as X's geometry writes it: WxH+X+Y.
std::string geometry_of(const platform::RECT& r);

// The rectangles of one of the window's shapes (ShapeBounding, ShapeInput).
std::vector<platform::RECT> shape_rects(Display* display, Window window, int kind);

// The X resources of the client that made the window, by kind ("WINDOW",
// "PIXMAP", "COLORMAP", "GC", ...), as the server counts them; empty when
// the server has no X-Resource extension.
std::map<std::string, int> client_resources(Display* display, Window window);

// Asks the window to close, as a window manager's close button does.
void send_delete_window(Display* display, Window window);

// Paints the desktop one colour: the root window's background, and the
// picture a compositing manager draws below every window (_XROOTPMAP_ID).
// The picture is the connection's, and goes when it closes.
void paint_wallpaper(Display* display, uint32_t rgb);

}  // namespace test
