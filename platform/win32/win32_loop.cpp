// Timers and the message loop of USER.
//
// Timers belong to the thread, not to a window: the system calls the timer
// procedure from whichever message loop the thread runs, the program's own
// or a message box's, so a clock keeps ticking while its error box is open.
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace platform {

namespace {

// The wall clock counts in units of 100 ns, as the system's file times do.
using WallTime = int64_t;
constexpr WallTime kUnitsPerMillisecond = 10000;
// The file times' epoch, 1601, lies this many units before 1970's: the
// multiples of an interval are those of the clock the Linux loops read.
constexpr WallTime kUnixEpoch = 116444736000000000;

// The wall clock now: to the microsecond where the system reads it so
// (Windows 8 and later), else to the system's tick.
WallTime wall_clock()
{
    using ReadClock = void(WINAPI*)(LPFILETIME);
    static const ReadClock precise =
        win32::find_call<ReadClock>(L"kernel32.dll", "GetSystemTimePreciseAsFileTime");
    FILETIME now;
    if (precise)
        precise(&now);
    else
        ::GetSystemTimeAsFileTime(&now);
    const WallTime units = static_cast<WallTime>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return units - kUnixEpoch;
}

// A timer of the platform, woken by a USER timer that is armed anew at
// each tick for the wait until the next tick is due.
struct Timer {
    WallTime interval = 0;
    TimerSink* sink = nullptr;
    UINT_PTR system_id = 0;
    // The multiple of the interval the sink was last called at (the wall
    // clock divided by the interval), so it is called once for each.
    WallTime last_tick = -1;
};

// The timers by the platform's id, which stays the same while the USER
// timer behind it may change.
struct Timers {
    std::map<TimerId, Timer> by_id;
    TimerId next = 1;
};

Timers& timers()
{
    static Timers state;
    return state;
}

void CALLBACK timer_procedure(::HWND, UINT, UINT_PTR system_id, DWORD);

// The milliseconds a USER timer waits for the next multiple of the
// interval after `wall`: rounded up, as a timer's wait is whole
// milliseconds and it must not end before the multiple. The system waits
// at least 10 ms whatever it is asked.
UINT wait_for_next_tick(WallTime interval, WallTime wall)
{
    const WallTime wait = interval - wall % interval;
    return static_cast<UINT>((wait + kUnitsPerMillisecond - 1) / kUnitsPerMillisecond);
}

// Arms the timer's USER timer for the wait given. The system replaces a
// thread's timer whose id it is given and answers with the same id; should
// it make another instead, the old one is killed. Refused, the USER timer
// keeps its last wait, and the next tick arms it again.
void arm(Timer& timer, UINT wait_ms)
{
    const UINT_PTR id = ::SetTimer(nullptr, timer.system_id, wait_ms, timer_procedure);
    if (!id || id == timer.system_id)
        return;
    ::KillTimer(nullptr, timer.system_id);
    timer.system_id = id;
}

void CALLBACK timer_procedure(::HWND, UINT, UINT_PTR system_id, DWORD)
{
    // A timer killed while its message waited in the queue fires no more.
    auto& by_id = timers().by_id;
    const auto found = std::find_if(by_id.begin(), by_id.end(),
                                    [&](const auto& entry) { return entry.second.system_id == system_id; });
    if (found == by_id.end())
        return;
    Timer& timer = found->second;
    // Each tick is put on the wall clock's next multiple of the interval
    // anew, as a USER timer's wait is measured in the system's clock ticks,
    // so that it may end a little before or after the time asked, and on a
    // clock that drifts from the wall clock (it stands still while the
    // machine sleeps, and a set clock moves only the wall). A tick that
    // comes just before that multiple waits for it: a tick is never early.
    // So a late tick does not push the later ones back, and ticks missed
    // altogether are dropped rather than fired in a burst. An interval
    // short beside the system's clock tick may see two ticks after the
    // same multiple; the sink hears of the first. The timer is armed again
    // before the sink is called, which may kill it.
    const WallTime wall = wall_clock();
    const WallTime phase = wall % timer.interval;
    const WallTime tick = wall / timer.interval;
    arm(timer, wait_for_next_tick(timer.interval, wall));
    if (phase <= timer.interval / 2 && tick != timer.last_tick) {
        timer.last_tick = tick;
        timer.sink->timer_fired();
    }
}

}  // namespace

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    const WallTime interval = static_cast<WallTime>(std::max(interval_ms, 1u)) * kUnitsPerMillisecond;
    const UINT_PTR system_id = ::SetTimer(nullptr, 0, wait_for_next_tick(interval, wall_clock()), timer_procedure);
    if (!system_id)
        return 0;
    Timers& state = timers();
    try {
        const TimerId id = state.next;
        state.by_id.emplace(id, Timer{interval, &sink, system_id});
        ++state.next;
        return id;
    } catch (...) {
        ::KillTimer(nullptr, system_id);
        return 0;
    }
}

void KillTimer(TimerId timer)
{
    auto& by_id = timers().by_id;
    const auto found = by_id.find(timer);
    if (found == by_id.end())
        return;
    ::KillTimer(nullptr, found->second.system_id);
    by_id.erase(found);
}

int RunMessageLoop()
{
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);  // WM_QUIT carries the exit code
        if (got == -1)
            return 1;  // the queue cannot be read: the program cannot go on
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void PostQuitMessage(int exit_code)
{
    ::PostQuitMessage(exit_code);
}

}  // namespace platform
