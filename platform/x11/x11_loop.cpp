// Timers and the message loop on X11: one thread, asleep in poll between
// events, woken by the X connection, a signal or the next timer.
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

using Nanoseconds = int64_t;

Nanoseconds now_on(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<Nanoseconds>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Timer {
    Nanoseconds interval;
    TimerSink* sink;
    Nanoseconds due;  // on the monotonic clock
};

struct LoopState {
    std::map<TimerId, Timer> timers;
    TimerId next_timer = 1;
    std::map<::Window, EventTarget*> targets;
    // Own windows another client destroyed: those not yet told, and all.
    std::set<::Window> gone_untold, gone;
    bool quit = false;
    int exit_code = 0;
    int signal_pipe[2] = {-1, -1};
};

// Never destroyed: forms and timers may still be torn down by other static
// destructors at exit, after a function-local static would be gone.
LoopState& state()
{
    static LoopState* s = new LoopState;
    return *s;
}

// The first due time of a timer: the next whole multiple of its interval on
// the wall clock, so a 200 ms timer ticks at .000, .200, .400 ... and the
// second hand passes each mark on time.
Nanoseconds first_due(Nanoseconds interval)
{
    const Nanoseconds wall = now_on(CLOCK_REALTIME);
    return now_on(CLOCK_MONOTONIC) + (interval - wall % interval);
}

extern "C" void on_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(state().signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

// The handler only wakes the loop, which does the closing.
void install_signal_handlers()
{
    LoopState& s = state();
    if (s.signal_pipe[0] >= 0)
        return;
    if (pipe2(s.signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

namespace {

void dispatch(XEvent& event)
{
    LoopState& s = state();
    if (is_compositor_event(event))
        return;
    if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window) {
        note_window_gone(event.xdestroywindow.window);
        return;
    }
    const auto found = s.targets.find(event.xany.window);
    if (found != s.targets.end())
        found->second->handle_event(event);
}

void fire_due_timers()
{
    LoopState& s = state();
    const Nanoseconds now = now_on(CLOCK_MONOTONIC);
    const TimerId last = s.next_timer;
    for (auto it = s.timers.begin(); it != s.timers.end() && it->first < last;) {
        const TimerId id = it->first;
        Timer& timer = it->second;
        if (timer.due <= now) {
            // The next tick keeps to the schedule: a late tick does not
            // push the later ones back, and ticks missed altogether are
            // dropped rather than fired in a burst.
            timer.due += timer.interval;
            if (timer.due <= now)
                timer.due += ((now - timer.due) / timer.interval + 1) * timer.interval;
            timer.sink->timer_fired();
        }
        it = s.timers.upper_bound(id);
    }
}

int poll_timeout_ms()
{
    LoopState& s = state();
    if (s.timers.empty())
        return -1;
    Nanoseconds due = s.timers.begin()->second.due;
    for (const auto& [id, timer] : s.timers)
        due = std::min(due, timer.due);
    const Nanoseconds wait = due - now_on(CLOCK_MONOTONIC);
    // Rounded up: waking early would only mean another poll.
    return wait <= 0 ? 0 : static_cast<int>((wait + 999999) / 1000000);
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
        fire_due_timers();
        if (XPending(display))
            continue;
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {s.signal_pipe[0], POLLIN, 0}};
        if (poll(fds, s.signal_pipe[0] >= 0 ? 2 : 1, poll_timeout_ms()) > 0 && (fds[1].revents & POLLIN)) {
            char drained[16];
            while (read(s.signal_pipe[0], drained, sizeof drained) > 0) {
            }
            close_main_window();
        }
    }
}

}  // namespace x11

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    x11::LoopState& s = x11::state();
    const x11::Nanoseconds interval = static_cast<x11::Nanoseconds>(std::max(interval_ms, 1u)) * 1000000;
    const TimerId id = s.next_timer++;
    s.timers[id] = x11::Timer{interval, &sink, x11::first_due(interval)};
    return id;
}

void KillTimer(TimerId timer)
{
    x11::state().timers.erase(timer);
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

}  // namespace platform
