// The clock's cost on a Wayland desktop, native against through Xwayland:
// one headless sway with Xwayland, the native clock (--platform wayland)
// for a stretch of time, then the X11 clock (--platform x11) on its
// Xwayland for the same stretch. For each it reports the CPU per frame
// (200 ms) of the client and of the compositor (sway, and Xwayland for the
// X11 clock), and the ratio of the two totals; the target is a native clock
// cheaper than the one through Xwayland.
//
// With --unseen, what the native clock costs where no one sees it, in CPU
// a minute: visible; covered by a fullscreen window, against its own
// visible figure (target: at most 2 %) and the compositor against the
// same window with no clock beside it (target: no more); and with
// --no-seconds, visible, against xclock through Xwayland (target: client
// and compositor together at most xclock's).
//
//   usage: bench_wayland [SECONDS]            (the measured stretch of each, 20 by default)
//          bench_wayland --unseen [SECONDS]
#include "support/process_cpu.h"
#include "wayland/support/client_process.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kProgram = DIALCLOCK_PROGRAM;
// CPU a client spends starting (fonts, the first face) is not what is
// compared: the measured stretch opens this long after the start.
constexpr double kSettleSeconds = 3.0;
constexpr double kFrameSeconds = 0.2;

// The Xwayland that serves the display (":N"); -1 when there is none.
// wlroots starts it detached from the compositor, so it is found by its
// command line rather than by its parent.
pid_t xwayland_serving(const std::string& display)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> words;
        for (std::string word; std::getline(cmdline, word, '\0');)
            words.push_back(word);
        if (!words.empty() && words[0].find("Xwayland") != std::string::npos && words.size() > 1 &&
            words[1] == display) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

struct Cost {
    double client_ms = 0;      // per frame
    double compositor_ms = 0;  // per frame: sway, and Xwayland where it works
    double total() const { return client_ms + compositor_ms; }
};

double cpu_of(const std::vector<pid_t>& pids)
{
    double sum = 0;
    for (pid_t pid : pids)
        sum += bench::process_cpu_seconds(pid);
    return sum;
}

void sleep_seconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The CPU seconds a client and the compositor's processes use in one
// stretch, which opens after the settling time; `readable` is false when a
// process could not be read.
struct Spent {
    double client = 0;
    double compositor = 0;
    bool readable = true;
};

Spent spend(pid_t client, const std::vector<pid_t>& compositor, double seconds)
{
    sleep_seconds(kSettleSeconds);
    const double client_before = bench::process_cpu_seconds(client);
    const double compositor_before = cpu_of(compositor);
    sleep_seconds(seconds);
    const double client_after = bench::process_cpu_seconds(client);
    const double compositor_after = cpu_of(compositor);
    return Spent{client_after - client_before, compositor_after - compositor_before,
                 client_before >= 0 && client_after >= 0};
}

// Runs the clock with the arguments for the settling time and the measured
// stretch, and what it and the compositor's processes cost in the stretch.
Cost measure(const test::SwayServer& sway, const std::vector<std::string>& arguments,
             const std::vector<pid_t>& compositor, double seconds)
{
    std::vector<std::string> command = {kProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t clock = test::spawn(command, sway.client_env());
    const Spent spent = spend(clock, compositor, seconds);
    kill(clock, SIGTERM);
    const int status = test::wait_for_exit(clock, 5);
    if (status != 0 || !spent.readable)
        std::fprintf(stderr, "the clock (%s) ended with %d or could not be measured\n",
                     arguments.empty() ? "" : arguments.back().c_str(), status);
    const double frames = seconds / kFrameSeconds;
    return Cost{spent.client * 1000 / frames, spent.compositor * 1000 / frames};
}

// The default mode: the native clock against the X11 clock through Xwayland.
void compare_native_with_xwayland(const test::SwayServer& sway, pid_t xwayland, double seconds)
{
    std::printf("headless sway %dx%d, %.0f s measured after %.0f s settling, CPU per 200 ms frame\n",
                test::SwayServer::output_width, test::SwayServer::output_height, seconds, kSettleSeconds);
    const Cost native = measure(sway, {"--platform", "wayland"}, {sway.pid()}, seconds);
    std::printf("%-28s client %6.3f ms  compositor %6.3f ms  total %6.3f ms\n", "native (layer surface)",
                native.client_ms, native.compositor_ms, native.total());
    const Cost x11 = measure(sway, {"--platform", "x11"}, {sway.pid(), xwayland}, seconds);
    std::printf("%-28s client %6.3f ms  compositor %6.3f ms  total %6.3f ms\n", "X11 through Xwayland",
                x11.client_ms, x11.compositor_ms, x11.total());
    const double ratio = x11.total() > 0 ? native.total() / x11.total() : 0;
    const double compositor_ratio = x11.compositor_ms > 0 ? native.compositor_ms / x11.compositor_ms : 0;
    std::printf("native / Xwayland: total %.2f, compositor alone %.2f (target: total below 1) %s\n", ratio,
                compositor_ratio, ratio < 1 ? "met" : "NOT MET");
}

// The --unseen mode: what the clock costs where no one sees it.

constexpr double kHiddenPercentTarget = 2;
// The window that covers the clock: as big as the output, in one colour
// that is neither the ground nor the face's, so a screenshot tells whether
// anything of the clock still shows.
constexpr unsigned kCoverColour = 0x00ff00;
constexpr const char* kCoverAppId = "wl_plain_window";

// The socket sway takes commands on (what swaymsg talks to), in its
// runtime folder: sway names it sway-ipc.UID.PID.sock.
std::string ipc_socket(const test::SwayServer& sway)
{
    DIR* dir = opendir(sway.runtime_dir().c_str());
    if (!dir)
        throw std::runtime_error("cannot read sway's runtime folder " + sway.runtime_dir() + ": " +
                                 std::strerror(errno));
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("sway-ipc.", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
            found = sway.runtime_dir() + "/" + name;
    }
    closedir(dir);
    if (found.empty())
        throw std::runtime_error("sway's command socket is not in " + sway.runtime_dir());
    return found;
}

// Runs a sway command through swaymsg until sway carries it out (swaymsg
// ends with 0; with 2 while, say, no window matches its criteria yet);
// throws when it does not within ten seconds.
void sway_command(const std::string& socket, const std::string& command)
{
    const auto carried_out = [&] { return test::run_client({"swaymsg", "-s", socket, command}, {}, 10).status == 0; };
    if (!test::eventually(carried_out, 10))
        throw std::runtime_error("sway did not carry out: " + command);
}

// The pixels of the output that are not the colour.
long pixels_other_than(const test::Screenshot& shot, unsigned colour)
{
    long count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixel(x, y) != colour;
    return count;
}

// A stretch's cost in ms of CPU a minute.
struct PerMinute {
    double client_ms = 0;
    double compositor_ms = 0;
    double total() const { return client_ms + compositor_ms; }
};

PerMinute per_minute(const Spent& spent, double seconds)
{
    if (!spent.readable)
        throw std::runtime_error("a process could not be measured");
    return PerMinute{spent.client * 1000 * 60 / seconds, spent.compositor * 1000 * 60 / seconds};
}

void print_row(const char* label, const PerMinute& cost)
{
    std::printf("  %-36s client %8.1f  compositor %8.1f  total %8.1f\n", label, cost.client_ms, cost.compositor_ms,
                cost.total());
}

// Asks a client to end and waits for it. The clock ends with status 0; the
// other clients have no handler of their own for SIGTERM and die of it.
int end_client(test::ClientProcess& client)
{
    kill(client.pid(), SIGTERM);
    return client.wait(5);
}

void stop_clock(test::ClientProcess& clock)
{
    if (const int status = end_client(clock); status != 0)
        std::fprintf(stderr, "note: the clock ended with %d when asked to stop\n", status);
}

void compare_unseen(const test::SwayServer& sway, pid_t xwayland, double seconds)
{
    const std::string socket = ipc_socket(sway);
    std::printf("headless sway %dx%d, each state %.0f s after %.0f s settling; CPU a minute (ms/min),\n"
                "the compositor being sway, and Xwayland where it serves:\n",
                test::SwayServer::output_width, test::SwayServer::output_height, seconds, kSettleSeconds);

    // The native clock visible, then covered, then the cover alone: what
    // the compositor does for a fullscreen window with nothing else to show.
    PerMinute visible, covered, cover_alone;
    {
        test::ClientProcess clock({kProgram, "--platform", "wayland"}, sway.client_env());
        visible = per_minute(spend(clock.pid(), {sway.pid()}, seconds), seconds);
        print_row("native clock, visible", visible);
        if (pixels_other_than(test::take_screenshot(sway), test::SwayServer::ground) == 0)
            throw std::runtime_error("the clock does not show on sway's output");

        char size[32], colour[8];
        std::snprintf(size, sizeof size, "%dx%d", test::SwayServer::output_width, test::SwayServer::output_height);
        std::snprintf(colour, sizeof colour, "%06x", kCoverColour);
        test::ClientProcess cover({test::wayland_client("wl_plain_window"), "--size", size, "--colour", colour,
                                   "--app-id", kCoverAppId},
                                  sway.client_env());
        if (!cover.wait_for_line(std::string("ready ") + std::to_string(test::SwayServer::output_width) + " " +
                                 std::to_string(test::SwayServer::output_height)))
            throw std::runtime_error("the covering window did not show; it said:\n" + cover.output());
        // Only a fullscreen window goes above the layer the clock is on.
        sway_command(socket, std::string("[app_id=\"") + kCoverAppId + "\"] fullscreen enable");
        if (!test::eventually(
                [&] { return pixels_other_than(test::take_screenshot(sway), kCoverColour) == 0; }, 10)) {
            const std::string path = test::take_screenshot(sway).save_png("bench-unseen-cover");
            throw std::runtime_error("the fullscreen window does not cover the whole output; see " + path);
        }
        covered = per_minute(spend(clock.pid(), {sway.pid()}, seconds), seconds);
        print_row("native clock, covered (fullscreen)", covered);
        stop_clock(clock);
        cover_alone = per_minute(spend(cover.pid(), {sway.pid()}, seconds), seconds);
        print_row("the covering window alone", cover_alone);
        end_client(cover);
    }

    PerMinute no_seconds, xclock;
    {
        test::ClientProcess clock({kProgram, "--platform", "wayland", "--no-seconds"}, sway.client_env());
        no_seconds = per_minute(spend(clock.pid(), {sway.pid()}, seconds), seconds);
        print_row("native clock --no-seconds, visible", no_seconds);
        stop_clock(clock);
    }
    {
        // sway would tile xclock over the whole output; a window whose
        // least and greatest sizes are the same floats at that size, where
        // it draws as much as the clock does.
        test::ClientProcess x({"xclock", "-analog", "-update", "1", "-geometry", "600x600", "-xrm", "*minWidth: 600",
                               "-xrm", "*maxWidth: 600", "-xrm", "*minHeight: 600", "-xrm", "*maxHeight: 600"},
                              {"DISPLAY=" + sway.x_display()});
        xclock = per_minute(spend(x.pid(), {sway.pid(), xwayland}, seconds), seconds);
        print_row("xclock through Xwayland, visible", xclock);
        end_client(x);
    }

    int missed = 0;
    const double percent = visible.client_ms > 0 ? 100 * covered.client_ms / visible.client_ms : 100;
    missed += percent > kHiddenPercentTarget;
    std::printf("covered: the clock %.1f %% of visible (target at most %.0f %%: %s);\n"
                "         the compositor %.1f against %.1f for the cover alone (no more: %s)\n",
                percent, kHiddenPercentTarget, percent <= kHiddenPercentTarget ? "met" : "MISSED",
                covered.compositor_ms, cover_alone.compositor_ms,
                covered.compositor_ms <= cover_alone.compositor_ms ? "met" : "MISSED");
    missed += covered.compositor_ms > cover_alone.compositor_ms;
    const double ratio = xclock.total() > 0 ? no_seconds.total() / xclock.total() : 0;
    missed += !(xclock.total() > 0 && ratio <= 1);
    std::printf("--no-seconds: the clock %.1f / xclock %.1f ms/min = %.2f (target at most 1: %s)\n",
                no_seconds.total(), xclock.total(), ratio, xclock.total() > 0 && ratio <= 1 ? "met" : "MISSED");
    std::printf("%d target(s) missed.\n", missed);
}

}  // namespace

int main(int argc, char** argv)
{
    // Each row goes out as it is measured, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool unseen = argc > 1 && std::strcmp(argv[1], "--unseen") == 0;
    const int seconds_at = unseen ? 2 : 1;
    const double seconds = argc > seconds_at ? std::atof(argv[seconds_at]) : 20.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_wayland [--unseen] [SECONDS]\n");
        return 2;
    }
    const std::string reason = test::SwayServer::skip_reason();
    if (!reason.empty()) {
        std::fprintf(stderr, "bench_wayland: %s\n", reason.c_str());
        return 1;
    }
    try {
        test::SwayServer sway(test::Xwayland::force);
        const pid_t xwayland = xwayland_serving(sway.x_display());
        if (xwayland < 0) {
            std::fprintf(stderr, "bench_wayland: the process of Xwayland %s was not found\n",
                         sway.x_display().c_str());
            return 1;
        }
        if (unseen)
            compare_unseen(sway, xwayland, seconds);
        else
            compare_native_with_xwayland(sway, xwayland, seconds);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_wayland: %s\n", error.what());
        return 1;
    }
}
