// Timers and the message loop on Wayland: one thread, asleep in poll between
// events, woken by the compositor, a signal or the next timer.
#include "platform/posix/posix_loop.h"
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

posix::LoopState& state()
{
    return posix::loop_state();
}

bool ending(const std::function<bool()>& done)
{
    return state().quit || check_connection() || done();
}

// Waits for the compositor, a signal or the next timer, and reads what the
// compositor sent. The read was prepared by the caller.
void wait_and_read(wl_display* display)
{
    posix::LoopState& s = state();
    // What could not be sent at once goes out as soon as the socket takes it.
    bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
    pollfd fds[2] = {{wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                     {s.signal_fd, POLLIN, 0}};
    const int ready = poll(fds, s.signal_fd >= 0 ? 2 : 1, s.timers.timeout_ms());
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        posix::drain_close_signals();
        close_main_window();
    }
}

}  // namespace

// The signal only wakes the loop, which does the closing.
void install_signal_handlers()
{
    state().signal_fd = posix::close_signal_fd();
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
        state().timers.fire_due();
        if (ending(done))
            break;
        // After the timers: a tick's paint may have found that no one sees
        // a window, which the window is told before the loop sleeps.
        paint_surfaces();
        if (ending(done))
            break;
        // Events that came in meanwhile are dispatched before any wait.
        if (wl_display_prepare_read(display) != 0)
            continue;
        wait_and_read(display);
    }
}

int RunMessageLoop()
{
    run_until([] { return false; });
    return posix::take_exit_code();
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
