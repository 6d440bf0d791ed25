// Timers and the message loop of USER.
//
// Timers belong to the thread, not to a window: the system calls the timer
// procedure from whichever message loop the thread runs, the program's own
// or a message box's, so a clock keeps ticking while its error box is open.
#include "platform/win32/win32_internal.h"

#include <map>

namespace platform {

namespace {

std::map<UINT_PTR, TimerSink*>& timer_sinks()
{
    static std::map<UINT_PTR, TimerSink*> sinks;
    return sinks;
}

void CALLBACK timer_procedure(::HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer killed while its message waited in the queue fires no more.
    const auto found = timer_sinks().find(id);
    if (found != timer_sinks().end())
        found->second->timer_fired();
}

}  // namespace

TimerId SetTimer(unsigned interval_ms, TimerSink& sink)
{
    const UINT_PTR id = ::SetTimer(nullptr, 0, interval_ms, timer_procedure);
    if (!id)
        return 0;
    try {
        timer_sinks()[id] = &sink;
    } catch (...) {
        ::KillTimer(nullptr, id);
        return 0;
    }
    return id;
}

void KillTimer(TimerId timer)
{
    if (timer_sinks().erase(timer))
        ::KillTimer(nullptr, timer);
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
