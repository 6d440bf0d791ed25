// Noticing that the monitors changed: RandR tells the root window when the
// screen is resized or an output comes or goes. Monitors a user sets up by
// hand (RandR 1.5's `xrandr --setmonitor` and `--delmonitor`) change
// nothing RandR reports: the server tells them only as a ConfigureNotify
// of the root window.
#include "platform/x11/x11_internal.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {

namespace {

class DisplayWatch final : public EventTarget {
public:
    void start(std::function<void()> changed)
    {
        m_changed = std::move(changed);
        if (m_started)
            return;
        Connection& c = connection();
        int error_base = 0, major = 0, minor = 0;
        if (!XRRQueryExtension(c.display, &m_event_base, &error_base) ||
            !XRRQueryVersion(c.display, &major, &minor))
            return;
        int mask = RRScreenChangeNotifyMask;
        // Outputs and their CRTCs change without the screen's size changing
        // when one of two monitors goes; RandR 1.2 tells those apart.
        if (major > 1 || (major == 1 && minor >= 2))
            mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
        XRRSelectInput(c.display, c.root, mask);
        // Added to what the program already hears of the root window (the
        // display scale's property changes), which a plain XSelectInput
        // would replace.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(c.display, c.root, &attributes))
            XSelectInput(c.display, c.root, attributes.your_event_mask | StructureNotifyMask);
        add_event_target(c.root, *this);
        m_started = true;
    }

    void handle_event(XEvent& event) override
    {
        if (event.type == m_event_base + RRScreenChangeNotify) {
            // Xlib's idea of the screen's size follows only when told.
            XRRUpdateConfiguration(&event);
            m_changed();
        } else if (event.type == m_event_base + RRNotify ||
                   (event.type == ConfigureNotify && event.xconfigure.window == connection().root)) {
            m_changed();
        }
    }

private:
    bool m_started = false;
    int m_event_base = 0;
    std::function<void()> m_changed;
};

}  // namespace

void watch_display_changes(std::function<void()> changed)
{
    // Like the connection, kept to the end of the program.
    static auto* watch = new DisplayWatch;
    watch->start(std::move(changed));
}

}  // namespace platform::x11
