// Timers and close signals for the loops that sleep in poll.
#include "platform/posix/posix_loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

namespace {

int64_t now_on(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int g_signal_pipe[2] = {-1, -1};

extern "C" void on_close_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

LoopState& loop_state()
{
    static LoopState* state = new LoopState;
    return *state;
}

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    return loop_state().timers.add(interval_ms, sink);
}

void KillTimer(TimerId timer)
{
    loop_state().timers.remove(timer);
}

int take_exit_code()
{
    LoopState& state = loop_state();
    state.quit = false;
    return state.exit_code;
}

TimerId LoopTimers::add(unsigned interval_ms, TimerSink& sink)
{
    const Nanoseconds interval = static_cast<Nanoseconds>(std::max(interval_ms, 1u)) * 1000000;
    const Nanoseconds wall = now_on(CLOCK_REALTIME);
    const TimerId id = m_next++;
    m_timers[id] = Timer{interval, &sink, now_on(CLOCK_MONOTONIC) + (interval - wall % interval)};
    return id;
}

void LoopTimers::remove(TimerId timer)
{
    m_timers.erase(timer);
}

void LoopTimers::fire_due()
{
    const Nanoseconds now = now_on(CLOCK_MONOTONIC);
    const Nanoseconds wall = now_on(CLOCK_REALTIME);
    const TimerId last = m_next;
    for (auto it = m_timers.begin(); it != m_timers.end() && it->first < last;) {
        const TimerId id = it->first;
        Timer& timer = it->second;
        if (timer.due <= now) {
            // Each tick is put on the wall clock's next multiple of the
            // interval anew, as the monotonic clock the wait is measured on
            // drifts from it (it stands still while the machine sleeps, and
            // a set clock moves only the wall). A timer due on the
            // monotonic clock just before that multiple waits for it: a
            // tick is never early. So a late tick does not push the later
            // ones back, and ticks missed altogether are dropped rather than
            // fired in a burst.
            const Nanoseconds phase = wall % timer.interval;
            timer.due = now + (timer.interval - phase);
            if (phase <= timer.interval / 2)
                timer.sink->timer_fired();
        }
        it = m_timers.upper_bound(id);
    }
}

int LoopTimers::timeout_ms() const
{
    if (m_timers.empty())
        return -1;
    Nanoseconds due = m_timers.begin()->second.due;
    for (const auto& [id, timer] : m_timers)
        due = std::min(due, timer.due);
    const Nanoseconds wait = due - now_on(CLOCK_MONOTONIC);
    // Rounded up: waking early would only mean another poll.
    return wait <= 0 ? 0 : static_cast<int>((wait + 999999) / 1000000);
}

int close_signal_fd()
{
    if (g_signal_pipe[0] >= 0)
        return g_signal_pipe[0];
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action{};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return g_signal_pipe[0];
}

void drain_close_signals()
{
    char drained[16];
    while (g_signal_pipe[0] >= 0 && read(g_signal_pipe[0], drained, sizeof drained) > 0) {
    }
}

}  // namespace platform::posix
