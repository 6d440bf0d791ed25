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

struct LoopState {
    posix::LoopTimers timers;
    std::map<::Window, EventTarget*> targets;
    // Own windows another client destroyed: those not yet told, and all.
    std::set<::Window> gone_untold, gone;
    bool quit = false;
    int exit_code = 0;
    int signal_fd = -1;
};

// Never destroyed: forms and timers may still be torn down by other static
// destructors at exit, after a function-local static would be gone.
LoopState& state()
{
    static LoopState* s = new LoopState;
    return *s;
}

}  // namespace

// The signal only wakes the loop, which does the closing.
void install_signal_handlers()
{
    state().signal_fd = posix::close_signal_fd();
}

namespace {

void dispatch(XEvent& event)
{
    LoopState& s = state();
    if (is_compositor_event(event) || is_display_scale_event(event))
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
    LoopState& s = state();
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
    const LoopState& s = state();
    return s.targets.count(window) != 0 || s.gone.count(window) != 0;
}

void note_window_gone(::Window window)
{
    LoopState& s = state();
    if (s.targets.count(window) && s.gone.insert(window).second)
        s.gone_untold.insert(window);
}

void add_event_target(::Window window, EventTarget& target)
{
    state().targets[window] = &target;
}

void remove_event_target(::Window window)
{
    state().targets.erase(window);
}

void run_until(const std::function<bool()>& done)
{
    LoopState& s = state();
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
        for (auto& [window, target] : s.targets)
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

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    return x11::state().timers.add(interval_ms, sink);
}

void KillTimer(TimerId timer)
{
    x11::state().timers.remove(timer);
}

int RunMessageLoop()
{
    x11::LoopState& s = x11::state();
    x11::run_until([] { return false; });
    s.quit = false;
    return s.exit_code;
}

void PostQuitMessage(int exit_code)
{
    x11::state().quit = true;
    x11::state().exit_code = exit_code;
}

}  // namespace x11
}  // namespace platform
