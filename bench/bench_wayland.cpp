// The clock's cost on a Wayland desktop, native against through Xwayland:
// one headless sway with Xwayland, the native clock (--platform wayland)
// for a stretch of time, then the X11 clock (--platform x11) on its
// Xwayland for the same stretch. For each it reports the CPU per frame
// (200 ms) of the client and of the compositor (sway, and Xwayland for the
// X11 clock), and the ratio of the two totals; the target is a native clock
// cheaper than the one through Xwayland.
//
//   usage: bench_wayland [SECONDS]   (the measured stretch of each, 20 by default)
#include "support/process_cpu.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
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

// Runs the clock with the arguments for the settling time and the measured
// stretch, and what it and the compositor's processes cost in the stretch.
Cost measure(const test::SwayServer& sway, const std::vector<std::string>& arguments,
             const std::vector<pid_t>& compositor, double seconds)
{
    std::vector<std::string> command = {kProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t clock = test::spawn(command, sway.client_env());
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const double client_before = bench::process_cpu_seconds(clock);
    const double compositor_before = cpu_of(compositor);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double client_after = bench::process_cpu_seconds(clock);
    const double compositor_after = cpu_of(compositor);
    kill(clock, SIGTERM);
    const int status = test::wait_for_exit(clock, 5);
    if (status != 0 || client_before < 0 || client_after < 0)
        std::fprintf(stderr, "the clock (%s) ended with %d or could not be measured\n",
                     arguments.empty() ? "" : arguments.back().c_str(), status);
    const double frames = seconds / kFrameSeconds;
    return Cost{(client_after - client_before) * 1000 / frames, (compositor_after - compositor_before) * 1000 / frames};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_wayland [SECONDS]\n");
        return 2;
    }
    const std::string reason = test::SwayServer::skip_reason();
    if (!reason.empty()) {
        std::fprintf(stderr, "bench_wayland: %s\n", reason.c_str());
        return 1;
    }
    test::SwayServer sway(test::Xwayland::force);
    const pid_t xwayland = xwayland_serving(sway.x_display());
    if (xwayland < 0) {
        std::fprintf(stderr, "bench_wayland: the process of Xwayland %s was not found\n", sway.x_display().c_str());
        return 1;
    }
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
    return 0;
}
