// The error report on X11: a small modal box of our own with an error icon,
// the message and an OK button. Its loop runs the program's timers, so the
// clock keeps ticking behind it.
#include "platform/software/software_report.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::x11 {

namespace {

using x11::connection;

// A centred, fixed-size window that shows a ready-made report picture and remembers when the user
// dismisses it. The constructor creates and maps the window and registers it with the loop; from
// then on run_until drives it through handle_event, paint_if_needed and destroyed_elsewhere.
// Handlers only set flags: m_dirty asks for a paint, m_closed ends the loop ShowErrorBox runs. The
// loop paints after emptying the event queue, so a burst of Expose events costs one paint.
class MessageBox final : public x11::EventTarget {
public:
    MessageBox(std::string_view title, std::string_view text)
        : m_report(text), m_width(m_report.width()), m_height(m_report.height())
    {
        x11::Connection& c = connection();
        XSetWindowAttributes attributes{};
        // Without a background the server does not clear exposed areas, so no blank flash precedes
        // the paint.
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
        m_window = XCreateWindow(c.display, c.root, 0, 0, static_cast<unsigned>(m_width),
                                 static_cast<unsigned>(m_height), 0, c.depth, InputOutput, c.visual,
                                 CWBackPixmap | CWEventMask, &attributes);
        m_gc = XCreateGC(c.display, m_window, 0, nullptr);

        // Xlib's text list needs a terminated string, which a string_view does not promise.
        const std::string caption(title);
        XTextProperty name{};
        char* list = const_cast<char*>(caption.c_str());
        Xutf8TextListToTextProperty(c.display, &list, 1, XStdICCTextStyle, &name);
        XWMHints wm_hints{};
        wm_hints.flags = InputHint;
        // Asks the window manager for keyboard focus; the closing keys depend on it.
        wm_hints.input = True;
        XSizeHints size{};
        const RECT monitor = x11::Monitors().front().rect;  // never empty: the whole screen at least
        size.flags = USPosition | PSize | PMinSize | PMaxSize;
        // Centres the box: on a monitor from 1920 to 3840, a box 400 wide starts at 1920 + (1920 -
        // 400) / 2 = 2680. A box wider than the monitor sticks out equally on both sides.
        size.x = monitor.left + (monitor.right - monitor.left - m_width) / 2;
        size.y = monitor.top + (monitor.bottom - monitor.top - m_height) / 2;
        // Equal minimum and maximum sizes ask for a fixed size, as the picture is never scaled.
        size.width = size.min_width = size.max_width = m_width;
        size.height = size.min_height = size.max_height = m_height;
        XSetWMProperties(c.display, m_window, &name, &name, nullptr, 0, &size, &wm_hints, nullptr);
        if (name.value)
            XFree(name.value);
        XChangeProperty(c.display, m_window, c.atoms.net_wm_name, c.atoms.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
        // Xlib reads format 32 data as an array of longs, which is what an Atom is, so its address
        // can be passed directly.
        XChangeProperty(c.display, m_window, c.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&c.atoms.net_wm_window_type_dialog), 1);
        // Without this protocol a window manager may cut the whole program's connection when the
        // box is closed.
        Atom protocols[] = {c.atoms.wm_delete_window};
        XSetWMProtocols(c.display, m_window, protocols, 1);
        XMoveWindow(c.display, m_window, size.x, size.y);

        x11::add_event_target(m_window, *this);
        XMapRaised(c.display, m_window);
        XFlush(c.display);
    }

    ~MessageBox()
    {
        x11::Connection& c = connection();
        // Comes first, as the loop holds a bare pointer to this object; events still queued for
        // the window then find no target.
        x11::remove_event_target(m_window);
        XFreeGC(c.display, m_gc);
        XDestroyWindow(c.display, m_window);
        // Sends the destruction now, since no loop need run soon after.
        XFlush(c.display);
    }

    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    bool closed() const { return m_closed; }

    void handle_event(XEvent& event) override
    {
        x11::Connection& c = connection();
        switch (event.type) {
        case Expose:
            m_dirty = true;
            break;
        case ButtonPress:
            m_pressed_on_button = m_report.on_button(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            // Both press and release must land on the button, so dragging off it before letting go
            // cancels the click.
            if (m_pressed_on_button && m_report.on_button(event.xbutton.x, event.xbutton.y))
                m_closed = true;
            m_pressed_on_button = false;
            break;
        case KeyPress: {
            // Index 0 gives the key's unshifted symbol, so Shift makes no difference.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
                m_closed = true;
            break;
        }
        case ClientMessage:
            if (event.xclient.message_type == c.atoms.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == c.atoms.wm_delete_window)
                m_closed = true;
            break;
        default:
            // The extension's event number is known only at run time, so it cannot be a case
            // label.
            if (event.type == c.shm_completion)
                m_image.completed();
            break;
        }
    }

    // Closed by another client: the report is over.
    void destroyed_elsewhere() override { m_closed = true; }

    void paint_if_needed() override
    {
        // Without a picture m_dirty stays set, and the next pass tries again.
        if (!m_dirty || !m_report.picture())
            return;
        m_dirty = false;
        // Painted only when exposed or changed: all of it each time.
        m_image.send_all();
        const BitmapObject& picture = *m_report.picture();
        // The window was created with the screen's own visual and depth, so its pixels must take
        // the screen form even while a compositing manager runs.
        m_image.put(m_window, m_gc, 0, 0, *m_report.picture(), x11::PixelForm::screen,
                    RECT{0, 0, picture.width, picture.height});
    }

private:
    // Must stay declared before the sizes, which are initialised from it.
    software::ReportPicture m_report;
    int m_width = 0, m_height = 0;
    ::Window m_window = 0;
    GC m_gc = nullptr;
    x11::ServerImage m_image;
    bool m_dirty = true;
    bool m_pressed_on_button = false;
    bool m_closed = false;
};

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text)
{
    MessageBox box(title, text);
    // Blocks the caller until the box is closed or PostQuitMessage ends the loop; either way the
    // box's destructor then removes the window.
    x11::run_until([&box] { return box.closed(); });
}

}  // namespace platform::x11
