// Whether anyone sees the clock: under a fullscreen window on a headless
// sway, on a sway that stopped, or as a toplevel its compositor says is
// suspended, the clock sends nothing at all; seen again, it shows the time
// it is at once.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const test::PrivateStateFolder g_state_folder;

using test::Clock;

// The clock logs every request it makes and every event it reads on
// stderr, one a line, with WAYLAND_DEBUG; a request's line has " -> "
// after its time.
const std::vector<std::string> kLogRequests = {"WAYLAND_DEBUG=1"};

struct Requests {
    int all = 0;
    int commits = 0;
};

Requests requests_of(const Clock& clock)
{
    Requests counted;
    std::istringstream lines(clock.errors());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('[', 0) != 0 || line.find("]  -> ") == std::string::npos)
            continue;
        ++counted.all;
        if (line.find("-> wl_surface@") != std::string::npos && line.find(".commit(") != std::string::npos)
            ++counted.commits;
    }
    return counted;
}

// Runs a sway command, e.g. `[app_id="x"] fullscreen enable`, with swaymsg.
test::ClientRun sway_command(const test::SwayServer& sway, const std::string& command)
{
    return test::run_client({"swaymsg", "-s", sway.ipc_socket(), command}, {});
}

// What the clock wrote on stderr that is not the protocol's log.
std::string own_errors(const Clock& clock)
{
    std::istringstream lines(clock.errors());
    std::string own;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind('[', 0) != 0 && line.rfind("discarded", 0) != 0)
            own += line + "\n";
    return own;
}

double wall_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void sleep_until_wall(double seconds)
{
    const double left = seconds - wall_seconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// The end of a wait that lasts at least `seconds` and takes in a step of
// the minute hand (every tenth second on the wall clock), for which a
// clock that ticks while no one sees it would send its new outline: half
// a second after such a step.
double past_a_minute_step(double seconds)
{
    return std::ceil((wall_seconds() + seconds - 0.5) / 10.0) * 10.0 + 0.5;
}

// The requests the clock makes from now on, for at least `seconds` and
// over a step of the minute hand; it ends half a second after the step.
Requests requests_during(const Clock& clock, double seconds)
{
    const Requests before = requests_of(clock);
    sleep_until_wall(past_a_minute_step(seconds));
    const Requests after = requests_of(clock);
    return Requests{after.all - before.all, after.commits - before.commits};
}

// A clock centred on the output shows the time it is: its second hand, read
// where it crosses the circle of `radius`, stands where it stood at some
// moment of the screenshot or just before it (a tick lasts 200 ms, and a
// frame takes one refresh to show).
struct TimeShown {
    bool current = false;
    double shot_started = 0;  // wall seconds
    double shown = -1;        // degrees
    int expected_from = 0, expected_to = 0;
};

TimeShown look_at_time(const test::SwayServer& sway, int radius)
{
    TimeShown look;
    look.shot_started = wall_seconds();
    const test::Screenshot shot = test::take_screenshot(sway);
    const double ended = wall_seconds();
    look.shown = test::second_hand_degrees(shot, test::SwayServer::output_width / 2,
                                           test::SwayServer::output_height / 2, radius);
    look.expected_from = test::second_hand_at(look.shot_started - 0.4);
    look.expected_to = test::second_hand_at(ended);
    if (look.shown < 0)
        return look;
    // Both measured clockwise from the earliest time the hand may show.
    const auto after_from = [&](double degrees) { return std::fmod(degrees - look.expected_from + 720.0, 360.0); };
    look.current = after_from(look.shown) <= after_from(look.expected_to) + 1.0;
    return look;
}

// Screenshots from `since` (wall seconds) on until one shows the time it
// is, at most `seconds`: how long after `since` that screenshot was
// started, or -1 with the last look's numbers in `why`.
double time_shown_after(const test::SwayServer& sway, int radius, double since, double seconds, std::string& why)
{
    TimeShown look;
    while (wall_seconds() - since < seconds) {
        look = look_at_time(sway, radius);
        if (look.current)
            return look.shot_started - since;
    }
    why = "the second hand stood at " + std::to_string(look.shown) + " degrees, not between " +
          std::to_string(look.expected_from) + " and " + std::to_string(look.expected_to) +
          "; picture: " + test::take_screenshot(sway).save_png("wayland-seen-time");
    return -1;
}

// Where the default clock's second hand is read: well inside its 285
// pixels, clear of the hands' hub.
constexpr int kReadRadius = 200;

// Under a fullscreen window sway shows nothing of the layer above the
// windows and answers none of its frames: the clock sends not one request,
// over a step of the minute hand too (a new outline). Uncovered, by the
// window leaving fullscreen or closing, it shows the time at once.
TEST(WaylandSeen, UnderAFullscreenWindowTheClockSendsNothingAndUncoveredShowsTheTimeAtOnce)
{
    if (const std::string reason = test::SwayServer::skip_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    test::SwayServer sway;
    Clock clock(sway, {}, kLogRequests);
    ASSERT_GT(test::wait_for_face(sway).right, 0) << own_errors(clock);
    const struct {
        const char* uncover;
    } cases[] = {{"fullscreen disable"}, {"kill"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uncover);
        test::ClientProcess window({test::wayland_client("wl_plain_window"), "--colour", "00ff00"}, sway.client_env());
        ASSERT_TRUE(window.wait_for_line("ready 400 300")) << window.output();
        const test::ClientRun cover = sway_command(sway, "[app_id=\"wl_plain_window\"] fullscreen enable");
        ASSERT_EQ(cover.status, 0) << cover.output;
        ASSERT_TRUE(test::eventually([&] { return test::drawn_box(test::take_screenshot(sway)).right == 0; }, 5.0))
            << "the fullscreen window did not cover the clock; picture: "
            << test::take_screenshot(sway).save_png("wayland-seen-covered");

        // Two ticks find the last frame unanswered; then the clock is quiet.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Requests covered = requests_during(clock, 5.0);
        EXPECT_EQ(covered.all, 0) << "requests while covered, of them commits: " << covered.commits;
        const int commits_covered = requests_of(clock).commits;

        const test::ClientRun uncover = sway_command(sway, std::string("[app_id=\"wl_plain_window\"] ") + c.uncover);
        ASSERT_EQ(uncover.status, 0) << uncover.output;
        const double uncovered = wall_seconds();
        std::string why;
        const double shown = time_shown_after(sway, kReadRadius, uncovered, 3.0, why);
        ASSERT_GE(shown, 0) << why;
        EXPECT_LT(shown, 0.5) << "seconds from uncovering to a screenshot that shows the time";
        // It ticks again: a second later it still shows the time.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(look_at_time(sway, kReadRadius).current);
        EXPECT_GT(requests_of(clock).commits, commits_covered);
        if (std::string(c.uncover) == "kill") {
            EXPECT_EQ(window.wait(5), 0) << window.output();
        }
    }
    EXPECT_EQ(own_errors(clock), "");
    EXPECT_EQ(clock.end_with(SIGTERM), 0);
}

// sway stopped, as a compositor that hangs, for longer than a step of the
// minute hand: a clock of the largest size the output holds, whose outline
// alone is thousands of requests, sends none meanwhile, so nothing piles up
// in its connection or the compositor's socket; resumed, it shows the time
// within a second and goes on.
TEST(WaylandSeen, AStoppedCompositorIsSentNothingAndResumedTheClockShowsTheTime)
{
    if (const std::string reason = test::SwayServer::skip_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    test::SwayServer sway;
    Clock clock(sway, {"--size", "2400"}, kLogRequests);
    ASSERT_GT(test::wait_for_face(sway).right, 0) << own_errors(clock);
    // The face is drawn as large as the output is high, centred on it, and
    // says so once.
    const std::string capped = "dialclock: a face of 2400 pixels at the display's scale of 1 would be bigger than "
                               "its monitor, 800 pixels high; it is drawn 800 pixels wide\n";
    constexpr int radius = 350;
    std::string why;
    ASSERT_GE(time_shown_after(sway, radius, wall_seconds(), 5.0, why), 0) << why;

    sway.pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Requests stopped = requests_during(clock, 5.0);
    EXPECT_EQ(stopped.all, 0) << "requests while sway was stopped, of them commits: " << stopped.commits;
    sway.resume();
    const double resumed = wall_seconds();

    const double shown = time_shown_after(sway, radius, resumed, 5.0, why);
    ASSERT_GE(shown, 0) << why;
    EXPECT_LT(shown, 1.0) << "seconds from resuming sway to a screenshot that shows the time";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(look_at_time(sway, radius).current);
    EXPECT_EQ(kill(clock.pid(), 0), 0) << "the clock ended";
    EXPECT_EQ(own_errors(clock), capped);
    EXPECT_EQ(clock.end_with(SIGTERM), 0);
}

// A toplevel its compositor says is suspended (the one compositor here
// that says so is the tests' own) sends nothing, over a step of the minute
// hand too, until a configure says it no longer is; then it draws the
// time it is at once. The clock binds xdg_wm_base at version 6, where the
// state is, though its description may be older. Without its second hand
// it ticks only on the minute hand's steps, so a frame soon after the
// configure, half a second after a step, is the one drawn at once.
TEST(WaylandSeen, ASuspendedToplevelSendsNothingUntilItIsNoLonger)
{
    char dir_template[] = "/tmp/dialclock-shell.XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    struct Remove {
        std::string dir;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remove{dir};
    test::ClientProcess shell({test::wayland_client("wl_suspending_shell"), "wayland-shell"},
                              {"XDG_RUNTIME_DIR=" + dir});
    ASSERT_TRUE(shell.wait_for_line("ready")) << shell.output();
    // Without an X display the clock speaks Wayland, and without
    // layer-shell it is a toplevel.
    Clock clock({"WAYLAND_DISPLAY=" + dir + "/wayland-shell", "WAYLAND_SOCKET=", "DISPLAY=", "WAYLAND_DEBUG=1"},
                {"--no-seconds"});
    ASSERT_TRUE(shell.wait_for_line("bound xdg_wm_base 6")) << shell.output() << own_errors(clock);
    ASSERT_TRUE(shell.wait_for_line("commit buffer", 5.0)) << "the clock shows; " << own_errors(clock);

    ASSERT_TRUE(shell.send("suspend"));
    ASSERT_TRUE(shell.wait_for_line("ok suspend")) << shell.output();
    // The clock acknowledges the configure, and from then on is quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Requests suspended = requests_during(clock, 2.0);
    EXPECT_EQ(suspended.all, 0) << "requests while suspended, of them commits: " << suspended.commits;

    ASSERT_TRUE(shell.send("resume"));
    ASSERT_TRUE(shell.wait_for_line("ok resume")) << shell.output();
    // The minute hand stepped while the clock was suspended: the new face
    // goes out with the first frame.
    EXPECT_TRUE(shell.wait_for_line("commit buffer", 1.0)) << shell.output();
    EXPECT_EQ(own_errors(clock), "");
    EXPECT_EQ(clock.end_with(SIGTERM), 0);
}

}  // namespace
