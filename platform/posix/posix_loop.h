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
    // A timer that calls the sink every interval_ms, its first tick on the
    // next whole multiple of the interval on the wall clock, so a 200 ms
    // timer ticks at .000, .200, .400 ... and the second hand passes each
    // mark on time.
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

// From the first call on, SIGINT and SIGTERM write a byte to a pipe instead
// of ending the program; returns the pipe's read end, which poll can wait
// on, or -1 when there is none.
int close_signal_fd();
// Empties the pipe after poll saw it readable.
void drain_close_signals();

}  // namespace platform::posix
