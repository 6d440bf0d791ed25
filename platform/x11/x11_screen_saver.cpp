// Whether the screen saver is on, followed while the program runs.
//
// The MIT-SCREEN-SAVER extension tells a client that asks when the
// server's screen saver goes on or off, whether it blanks the screen itself
// or an external saver draws over it. While it is on no one sees the clock
// (see x11_window.cpp). A server without the extension never says so.
#include "platform/x11/x11_internal.h"

#include <X11/extensions/scrnsaver.h>

namespace platform::x11 {

void watch_screen_saver()
{
    Connection& c = connection();
    int error_base = 0;
    c.has_screen_saver = XScreenSaverQueryExtension(c.display, &c.screen_saver_event_base, &error_base);
    if (!c.has_screen_saver)
        return;
    // Asked before the state is read, so no change falls between.
    XScreenSaverSelectInput(c.display, c.root, ScreenSaverNotifyMask);
    XScreenSaverInfo info{};
    c.screen_saver_on = XScreenSaverQueryInfo(c.display, c.root, &info) && info.state == ScreenSaverOn;
}

bool is_screen_saver_event(const XEvent& event)
{
    Connection& c = connection();
    if (!c.has_screen_saver || event.type != c.screen_saver_event_base + ScreenSaverNotify)
        return false;
    // A saver that cycles (draws another picture) is still on.
    const int state = reinterpret_cast<const XScreenSaverNotifyEvent&>(event).state;
    const bool on = state == ScreenSaverOn || state == ScreenSaverCycle;
    if (on != c.screen_saver_on) {
        c.screen_saver_on = on;
        screen_saver_changed();
    }
    return true;
}

}  // namespace platform::x11
