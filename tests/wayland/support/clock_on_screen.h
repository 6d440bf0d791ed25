// The clock as the tests on a compositor start and watch it: a process
// with its stdout and stderr kept in files, and where its face shows on a
// screenshot of the compositor's output. Header-only: DIALCLOCK_PROGRAM,
// the clock's path, is defined by each test program that includes it.
#pragma once

#include "wayland/support/screenshot.h"
#include "x11/x_server.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace test {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The five colours the face is drawn in, 0xRRGGBB.
inline bool is_face_colour(uint32_t pixel)
{
    return pixel == 0x00FFFF || pixel == 0x008000 || pixel == 0xFF00FF || pixel == 0x000080 || pixel == 0x0000FF;
}

// The box of the face's colours on the output; empty (right <= left) on a
// bare one. The pointer's arrow, which the compositor draws into the
// output where a test has a pointer, is in none of them.
struct Box {
    int left, top, right, bottom;
};

inline Box drawn_box(const test::Screenshot& shot)
{
    Box box{shot.width(), shot.height(), 0, 0};
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (is_face_colour(shot.pixel(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// The face's strokes never reach its window's edges: the outermost are the
// minute ticks and hour marks, the same at every time of day. These are the
// margins between them and the window's edges on each side.
constexpr Box kStrokeMargins{2, 4, 1, 1};

// A clock on the test's compositor, its stdout and stderr kept in files.
class Clock {
public:
    template <class Server>
    Clock(const Server& server, const std::vector<std::string>& arguments, const std::vector<std::string>& env = {})
        : Clock(with(server.client_env(), env), arguments)
    {
    }
    // A clock with only the given environment changes; `program` is the
    // clock's file, or a copy of it under another name.
    Clock(const std::vector<std::string>& env, const std::vector<std::string>& arguments,
          const std::string& program = DIALCLOCK_PROGRAM)
    {
        const std::string stem = ::testing::TempDir() + "dialclock-wayland-" + std::to_string(getpid()) + "-" +
                                 std::to_string(s_count++);
        m_stdout = stem + "-stdout.txt";
        m_stderr = stem + "-stderr.txt";
        std::vector<std::string> command = {"sh", "-c", "out=$1 err=$2; shift 2; exec \"$0\" \"$@\" >\"$out\" 2>\"$err\"",
                                            program, m_stdout, m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_pid = test::spawn(command, env);
    }
    ~Clock()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            test::wait_for_exit(m_pid, 5);
        }
        std::remove(m_stdout.c_str());
        std::remove(m_stderr.c_str());
    }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits for the clock to end; its exit status, or -1 when it had not
    // within `seconds` (it is then killed).
    int wait(double seconds)
    {
        const int status = test::wait_for_exit(m_pid, seconds);
        m_pid = -1;
        return status;
    }
    // Ends it with the signal; its exit status, or -1 when it had not ended
    // within five seconds (it is then killed).
    int end_with(int signal)
    {
        kill(m_pid, signal);
        return wait(5);
    }
    std::string errors() const { return read_file(m_stderr); }
    // Whether it still runs: it has not ended, nor been waited for.
    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    static std::vector<std::string> with(std::vector<std::string> env, const std::vector<std::string>& more)
    {
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    static inline int s_count = 0;  // clocks started by this test program
    pid_t m_pid = -1;
    std::string m_stdout, m_stderr;
};

// Takes screenshots until something is drawn on the ground and two shots in
// a row agree on where; that box, or an empty one after ten seconds.
template <class Server>
Box wait_for_face(const Server& server)
{
    Box last{0, 0, 0, 0};
    Box found{0, 0, 0, 0};
    test::eventually(
        [&] {
            const Box box = drawn_box(take_screenshot(server));
            const bool settled = box.right > box.left && box.left == last.left && box.top == last.top &&
                                 box.right == last.right && box.bottom == last.bottom;
            last = box;
            if (settled)
                found = box;
            return settled;
        },
        10.0);
    return found;
}

// Where the classic face's second hand points on the shot, in degrees
// clockwise from twelve: the middle of its blue where it crosses the circle
// of `radius` pixels about the face's centre (cx, cy), which must lie
// within the hand's length and on the shot. -1 when no blue is there.
inline double second_hand_degrees(const test::Screenshot& shot, int cx, int cy, int radius)
{
    constexpr double kPi = 3.14159265358979323846;
    // Angles are summed as unit vectors, so a hand at twelve, seen on both
    // sides of 0, averages to 0 and not to 180.
    double sum_x = 0, sum_y = 0;
    int hits = 0;
    for (int step = 0; step < 360 * 8; ++step) {
        const double theta = step / 8.0 * kPi / 180.0;
        const int x = static_cast<int>(std::lround(cx + radius * std::sin(theta)));
        const int y = static_cast<int>(std::lround(cy - radius * std::cos(theta)));
        if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height() || shot.pixel(x, y) != 0x0000FF)
            continue;
        sum_x += std::sin(theta);
        sum_y += std::cos(theta);
        ++hits;
    }
    if (hits == 0)
        return -1;
    const double degrees = std::atan2(sum_x, sum_y) * 180.0 / kPi;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Where the second hand stands at the wall clock's `seconds` since the
// epoch: a whole degree every sixth of a second (time zones move the
// wall clock by whole minutes, which leave it where it is).
inline int second_hand_at(double seconds)
{
    return static_cast<int>(std::fmod(seconds, 60.0) * 6.0) % 360;
}

// Where the window's top-left corner is, from where its strokes are.
inline std::pair<int, int> window_origin(const Box& strokes)
{
    return {strokes.left - kStrokeMargins.left, strokes.top - kStrokeMargins.top};
}

// Whether the strokes are those of a window at (left, top), `size` device
// pixels square, on an output at `scale`: they lie within a few device
// pixels of its edges on every side, at any time of day.
inline bool window_at(const Box& strokes, int left, int top, int size, int scale)
{
    const int margin = 4 * scale;
    return strokes.left >= left && strokes.left <= left + margin && strokes.top >= top &&
           strokes.top <= top + margin && strokes.right <= left + size && strokes.right >= left + size - margin &&
           strokes.bottom <= top + size && strokes.bottom >= top + size - margin;
}

// The box as a failure message shows it.
inline std::string describe(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " to " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

}  // namespace test
