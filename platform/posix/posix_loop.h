// What the loops of the x11 and wayland backends share: timers kept on the
// monotonic clock for a loop that sleeps in poll, and SIGINT and SIGTERM
// turned into something poll wakes for.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <map>

namespace platform::posix {

class LoopTimers {
public:
    // A timer that calls the sink every interval_ms, each tick on a whole
    // multiple of the interval on the wall clock and never before it, so a
    // 200 ms timer ticks at .000, .200, .400 ... and the second hand passes
    // each mark on time, and a 10 s one steps the minute hand on its
    // second.
    TimerId add(unsigned interval_ms, TimerSink& sink);
    void remove(TimerId timer);
    // Calls the sinks of the timers that are due. A sink may add or remove
    // timers; those added meanwhile wait for the next call.
    void fire_due();
    // Milliseconds until the next timer is due, rounded up; -1 with none.
    int timeout_ms() const;

private:
    using Nanoseconds = int64_t;
    struct Timer {
        Nanoseconds interval;
        TimerSink* sink;
        Nanoseconds due;  // on the monotonic clock
    };
    std::map<TimerId, Timer> m_timers;
    TimerId m_next = 1;
};

// What a loop that sleeps in poll keeps from one call to the next. A
// program runs one window system's loop, so there is one of these.
struct LoopState {
    LoopTimers timers;
    // PostQuitMessage was called: the loop is to end with exit_code.
    bool quit = false;
    int exit_code = 0;
    // The close signals' pipe once the loop watches it; -1 before.
    int signal_fd = -1;
};
// Never destroyed: forms and timers may still be torn down by other static
// destructors at exit, after a function-local static would be gone.
LoopState& loop_state();

// platform.h's timer calls on the loop's timers.
TimerId SetTimer(unsigned interval_ms, TimerSink& sink);
void KillTimer(TimerId timer);
// The status PostQuitMessage gave the loop that just ended; the next loop
// runs until it is called again.
int take_exit_code();

// From the first call on, SIGINT and SIGTERM write a byte to a pipe instead
// of ending the program; returns the pipe's read end, which poll can wait
// on, or -1 when there is none.
int close_signal_fd();
// Empties the pipe after poll saw it readable.
void drain_close_signals();

}  // namespace platform::posix
