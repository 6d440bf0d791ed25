// The connection to the X server and what is known of the server.
#include "platform/platform_error.h"
#include "platform/posix/posix.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform::x11 {

namespace {

Connection g_connection;
// The display the command line named; empty for $DISPLAY.
std::string g_display_name;

// Errors seen while a trap is set; outside a trap each kind of error is
// written to stderr once, and the program goes on.
bool g_trapping = false;
bool g_trapped = false;

int on_error(::Display* display, XErrorEvent* error)
{
    if (g_trapping) {
        g_trapped = true;
        return 0;
    }
    // A window of ours that the server no longer knows was destroyed by
    // another client; the loop ends the program with one line about that,
    // and the errors of the requests that were on their way say nothing new.
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && is_own_window(error->resourceid)) {
        note_window_gone(error->resourceid);
        return 0;
    }
    static std::set<std::pair<int, int>> seen;
    if (seen.insert({error->request_code, error->error_code}).second) {
        char text[256];
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", DefaultApplicationTitle().c_str(), text,
                     error->request_code, error->minor_code);
    }
    return 0;
}

// Xlib cannot go on after this; neither can cleanup that talks to the
// server, so the program ends at once.
int on_io_error(::Display*)
{
    std::fprintf(stderr, "%s: lost the connection to the X server\n", DefaultApplicationTitle().c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// XOpenDisplay writes the server's refusal ("Authorization required, but
// no authorization protocol specified") and a blank line to stderr itself.
// This opens the display with stderr sent to a file meanwhile, and gives
// what was written as one line, so the program's own line can carry it.
::Display* open_display_quietly(const char* name, std::string& said)
{
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = capture ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        if (capture)
            std::fclose(capture);
        return XOpenDisplay(name);
    }
    ::Display* display = XOpenDisplay(name);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    char text[512];
    const size_t got = std::fread(text, 1, sizeof text - 1, capture);
    std::fclose(capture);
    for (size_t i = 0; i < got; ++i) {
        const char c = text[i] == '\n' || text[i] == '\r' || text[i] == '\t' ? ' ' : text[i];
        if (c != ' ' || (!said.empty() && said.back() != ' '))
            said += c;
    }
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    return display;
}

Atom intern(::Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}  // namespace

void open_connection()
{
    if (g_connection.display)
        return;
    std::string said;
    ::Display* display = open_display_quietly(g_display_name.empty() ? nullptr : g_display_name.c_str(), said);
    if (!display) {
        const char* name = g_display_name.empty() ? std::getenv("DISPLAY") : g_display_name.c_str();
        if (!name || !*name)
            throw PlatformError("no display: DISPLAY is not set");
        throw PlatformError("cannot open display \"" + std::string(name) + "\"" + (said.empty() ? "" : ": " + said));
    }
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);

    Connection& c = g_connection;
    c.display = display;
    c.screen = DefaultScreen(display);
    c.root = RootWindow(display, c.screen);
    c.visual = DefaultVisual(display, c.screen);
    c.depth = DefaultDepth(display, c.screen);

    Atoms& a = c.atoms;
    a.wm_protocols = intern(display, "WM_PROTOCOLS");
    a.wm_delete_window = intern(display, "WM_DELETE_WINDOW");
    a.wm_state = intern(display, "WM_STATE");
    a.net_wm_name = intern(display, "_NET_WM_NAME");
    a.net_wm_pid = intern(display, "_NET_WM_PID");
    a.net_wm_icon = intern(display, "_NET_WM_ICON");
    a.net_wm_state = intern(display, "_NET_WM_STATE");
    a.net_wm_state_skip_taskbar = intern(display, "_NET_WM_STATE_SKIP_TASKBAR");
    a.net_wm_state_skip_pager = intern(display, "_NET_WM_STATE_SKIP_PAGER");
    a.net_wm_state_hidden = intern(display, "_NET_WM_STATE_HIDDEN");
    a.net_wm_window_type = intern(display, "_NET_WM_WINDOW_TYPE");
    a.net_wm_window_type_dialog = intern(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    a.motif_wm_hints = intern(display, "_MOTIF_WM_HINTS");
    a.utf8_string = intern(display, "UTF8_STRING");
    a.cardinal = XA_CARDINAL;
    a.net_wm_state_above = intern(display, "_NET_WM_STATE_ABOVE");
    a.net_wm_state_below = intern(display, "_NET_WM_STATE_BELOW");
    a.net_supported = intern(display, "_NET_SUPPORTED");
    a.net_supporting_wm_check = intern(display, "_NET_SUPPORTING_WM_CHECK");
    a.net_wm_moveresize = intern(display, "_NET_WM_MOVERESIZE");

    int event_base = 0, error_base = 0;
    c.has_shape = XShapeQueryExtension(display, &event_base, &error_base);
    if (!c.has_shape)
        std::fprintf(stderr, "%s: warning: the X server has no SHAPE extension; the clock runs unshaped\n",
                     DefaultApplicationTitle().c_str());
    check_colours();
    watch_compositor();
    watch_screen_saver();
    watch_display_scale();
    if (XShmQueryExtension(display)) {
        c.has_shm = true;
        c.shm_completion = XShmGetEventBase(display) + ShmCompletion;
    }
}

Connection& connection()
{
    return g_connection;
}

bool succeeds(const std::function<void()>& calls)
{
    ::Display* display = g_connection.display;
    XSync(display, False);
    g_trapping = true;
    g_trapped = false;
    calls();
    XSync(display, False);
    g_trapping = false;
    return !g_trapped;
}

}  // namespace platform::x11

namespace platform::x11 {

void SelectDisplay(std::string_view name)
{
    x11::g_display_name = name;
}

void InitializePlatform()
{
    posix::adopt_user_locale();
    x11::open_connection();
    x11::install_signal_handlers();
}

}  // namespace platform::x11
