// Timers and the message loop on X11: one thread, asleep in poll between
// events, woken by the X connection, a signal or the next timer.
#include "platform/posix/posix_loop.h"
#include "platform/x11/x11_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace x11 {
namespace {

// The X windows the loop delivers events to. Never destroyed, like the
// loop's own state.
struct Targets {
    std::map<::Window, EventTarget*> targets;
    // Own windows another client destroyed: those not yet told, and all.
    std::set<::Window> gone_untold, gone;
};

Targets& targets()
{
    static Targets* t = new Targets;
    return *t;
}

}  // namespace

// The signal only wakes the loop, which does the closing.
void install_signal_handlers()
{
    posix::loop_state().signal_fd = posix::close_signal_fd();
}

namespace {

void dispatch(XEvent& event)
{
    Targets& s = targets();
    if (is_compositor_event(event) || is_screen_saver_event(event) || is_display_scale_event(event))
        return;
    if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window) {
        note_window_gone(event.xdestroywindow.window);
        return;
    }
    const auto found = s.targets.find(event.xany.window);
    if (found != s.targets.end())
        found->second->handle_event(event);
}

// Tells the targets of windows that went from under them, once each.
void tell_gone_windows()
{
    Targets& s = targets();
    while (!s.gone_untold.empty()) {
        const ::Window window = *s.gone_untold.begin();
        s.gone_untold.erase(s.gone_untold.begin());
        const auto found = s.targets.find(window);
        if (found == s.targets.end())
            continue;
        EventTarget* target = found->second;
        s.targets.erase(found);
        target->destroyed_elsewhere();
    }
}

}  // namespace

bool is_own_window(::Window window)
{
    const Targets& s = targets();
    return s.targets.count(window) != 0 || s.gone.count(window) != 0;
}

void note_window_gone(::Window window)
{
    Targets& s = targets();
    if (s.targets.count(window) && s.gone.insert(window).second)
        s.gone_untold.insert(window);
}

void add_event_target(::Window window, EventTarget& target)
{
    targets().targets[window] = &target;
}

void remove_event_target(::Window window)
{
    targets().targets.erase(window);
}

void run_until(const std::function<bool()>& done)
{
    posix::LoopState& s = posix::loop_state();
    Targets& own = targets();
    ::Display* display = connection().display;
    install_signal_handlers();
    while (!done() && !s.quit) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
        tell_gone_windows();
        if (done() || s.quit)
            break;
        for (auto& [window, target] : own.targets)
            target->events_handled();
        if (done() || s.quit)
            break;
        for (auto& [window, target] : own.targets)
            target->paint_if_needed();
        if (done() || s.quit)
            break;
        s.timers.fire_due();
        if (XPending(display))
            continue;
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {s.signal_fd, POLLIN, 0}};
        if (poll(fds, s.signal_fd >= 0 ? 2 : 1, s.timers.timeout_ms()) > 0 && (fds[1].revents & POLLIN)) {
            posix::drain_close_signals();
            close_main_window();
        }
    }
}

int RunMessageLoop()
{
    x11::run_until([] { return false; });
    return posix::take_exit_code();
}

void PostQuitMessage(int exit_code)
{
    posix::LoopState& s = posix::loop_state();
    s.quit = true;
    s.exit_code = exit_code;
}

}  // namespace x11
}  // namespace platform
