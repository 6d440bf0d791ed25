// Timers and the message loop on Wayland: one thread, asleep in poll between
// events, woken by the compositor, a signal or the next timer.
#include "platform/wayland/wayland_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace platform::wayland {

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

extern "C" void wayland_on_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(state().signal_pipe[1], &byte, 1);
    errno = saved;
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
            // A late tick does not push the later ones back, and ticks
            // missed altogether are dropped rather than fired in a burst.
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

bool ending(const std::function<bool()>& done)
{
    return state().quit || check_connection() || done();
}

// Waits for the compositor, a signal or the next timer, and reads what the
// compositor sent. The read was prepared by the caller.
void wait_and_read(wl_display* display)
{
    LoopState& s = state();
    // What could not be sent at once goes out as soon as the socket takes it.
    bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
    pollfd fds[2] = {{wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                     {s.signal_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, s.signal_pipe[0] >= 0 ? 2 : 1, poll_timeout_ms());
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drained[16];
        while (read(s.signal_pipe[0], drained, sizeof drained) > 0) {
        }
        close_main_window();
    }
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
    action.sa_handler = wayland_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool quitting()
{
    return state().quit;
}

void run_until(const std::function<bool()>& done)
{
    wl_display* display = connection().display.get();
    install_signal_handlers();
    while (!ending(done)) {
        wl_display_dispatch_pending(display);
        if (ending(done))
            break;
        paint_surfaces();
        if (ending(done))
            break;
        fire_due_timers();
        if (ending(done))
            break;
        // Events that came in meanwhile are dispatched before any wait.
        if (wl_display_prepare_read(display) != 0)
            continue;
        wait_and_read(display);
    }
}

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    LoopState& s = state();
    const Nanoseconds interval = static_cast<Nanoseconds>(std::max(interval_ms, 1u)) * 1000000;
    const TimerId id = s.next_timer++;
    s.timers[id] = Timer{interval, &sink, first_due(interval)};
    return id;
}

void KillTimer(TimerId timer)
{
    state().timers.erase(timer);
}

int RunMessageLoop()
{
    LoopState& s = state();
    run_until([] { return false; });
    s.quit = false;
    return s.exit_code;
}

void PostQuitMessage(int exit_code)
{
    // A failure already reported keeps its status.
    if (state().quit && state().exit_code != 0)
        return;
    state().quit = true;
    state().exit_code = exit_code;
}

}  // namespace platform::wayland
