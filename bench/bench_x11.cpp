// The clock's refresh cycle on a real X server: a private Xvfb started for
// the run, the real window shown on it, and each tick measured from the
// timer's handler to the moment the server has done the work it was asked
// for (XSync). Three ways to tick: at 10:08:30 every time, back to back;
// with the clock moving 200 ms a tick and the server's events handled as
// the program's loop handles them, back to back; and the same five times a
// second, the program's own pace. Beside Google Benchmark's wall time each
// reports the client's CPU and the server's CPU per tick, the heap
// allocations and the paints per tick, and the median client CPU of one
// cycle; the floor (one pass that reads the face's 1,080,000 bytes once)
// runs in the same process, so each cycle also reads as a multiple of it.
#include "app/Main1.h"
#include "platform/test_hooks.h"
#include "platform/x11/x11_internal.h"
#include "support/alloc_counter.h"
#include "support/floor.h"
#include "support/ratio_reporter.h"
#include "support/process_cpu.h"
#include "x11/x_server.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// 10:08:30 on a Tuesday: hands apart, the usual 1,600 to 2,100 runs; the
// same moment bench_core draws.
const LocalTime kFixedTime{2026, 12, 15, 10, 8, 30, 0};

// The target for the client's whole refresh cycle (draw, region, reshape
// request, paint): its median CPU time, in microseconds.
constexpr double kClientCycleTargetUs = 500.0;

// Long enough that the server's CPU is measured to about one per cent even
// where /proc counts it only in whole clock ticks (10 ms).
constexpr double kCycleMinSeconds = 3.0;

// Ticks of the benchmark that keeps the program's pace, five a second.
constexpr int kPacedTicks = 100;

// Everything the X11 benchmarks share, made once in main().
struct Session {
    std::optional<FixedClock> clock;
    FormPtr<TForm1> form;
    pid_t server_pid = 0;
};
Session g_session;

// The per-iteration times of the last run of each cycle benchmark, in
// microseconds; Google Benchmark calls a benchmark several times while it
// settles the iteration count, and the last call is the one it reports.
struct CycleSamples {
    std::vector<double> client_cpu_us;
    std::vector<double> wall_us;
};
std::map<std::string, CycleSamples> g_samples;

double seconds_of(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// The resident size of this process in kB, from /proc/self/status; -1 when
// it cannot be read.
long resident_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

::Display* display()
{
    return x11::connection().display;
}

// One pass of the program's message loop without its timers: every queued
// event is handled as the program handles it (an Expose marks the window
// for painting, an MIT-SHM completion frees the picture for the next paint)
// and a window so marked is painted.
void run_one_loop_pass()
{
    bool asked = false;
    x11::run_until([&asked] {
        const bool stop = asked;
        asked = true;
        return stop;
    });
}

// How many events of the type wait in the client's queue, counted without
// taking any out: the predicate sees every queued event and accepts none.
int queued_events(int type)
{
    struct Count {
        int type;
        int seen;
    } count{type, 0};
    XEvent event;
    XCheckIfEvent(
        display(), &event,
        [](::Display*, XEvent* e, XPointer arg) -> Bool {
            auto* c = reinterpret_cast<Count*>(arg);
            if (e->type == c->type)
                ++c->seen;
            return False;
        },
        reinterpret_cast<XPointer>(&count));
    return count.seen;
}

TForm1& clock_form()
{
    return *g_session.form;
}

void BM_Floor(benchmark::State& state)
{
    bench::run_floor(state, *clock_form().BackBuffer());
}

// How a cycle benchmark ticks.
struct CycleKind {
    // The clock advances 200 ms a tick from 10:08:30, so the second hand
    // moves and the outline changes as they do on a desktop, and the events
    // the server sends back (Expose where the outline grew, paint
    // completions) are handled by one pass of the program's loop, which
    // repaints when an Expose asked for it. Otherwise every tick draws
    // 10:08:30 again and nothing is asked of the loop.
    bool moving;
    // Ticks 200 ms apart, as the program's timer fires them, so each one
    // starts with the caches and the processor as an idle desktop leaves
    // them; otherwise back to back.
    bool paced;
};

constexpr int64_t kTimerIntervalNs = 200'000'000;

// The tick as the program runs it: the timer's handler (UpdateClock draws
// the face, builds the outline and sends it, then Update paints), and XSync
// so the time includes the server doing what it was asked.
void run_cycle(benchmark::State& state, const char* name, CycleKind kind)
{
    TForm1& form = clock_form();
    FixedClock& clock = *g_session.clock;
    clock.set(kFixedTime);
    const int64_t planned = static_cast<int64_t>(state.max_iterations);
    CycleSamples samples;
    samples.client_cpu_us.reserve(static_cast<size_t>(planned));
    samples.wall_us.reserve(static_cast<size_t>(planned));

    // One tick first, so the picture in shared memory and the outline's
    // buffers exist before anything is counted.
    form.Timer1Timer(form);
    XSync(display(), False);
    run_one_loop_pass();
    XSync(display(), False);

    const int live = LiveRegionCount();
    int64_t tick = 0;
    // Each paint ends in one MIT-SHM completion event, which waits in the
    // queue until the next paint or the loop takes it.
    const int completion = x11::connection().shm_completion;
    long exposes = 0, paints = 0;
    // Allocations of the program's own calls (the timer's handler and the
    // loop's pass), without those of the benchmark's XSync, in which Xlib
    // and xcb allocate for the reply and the events they read.
    long program_allocations = 0;
    const long allocations_before = bench::allocations();
    const double server_before = bench::process_cpu_seconds(g_session.server_pid);
    const double client_before = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    timespec next_tick{};
    clock_gettime(CLOCK_MONOTONIC, &next_tick);
    for (auto _ : state) {
        if (kind.paced) {
            state.PauseTiming();
            const int64_t due = next_tick.tv_nsec + kTimerIntervalNs;
            next_tick.tv_sec += static_cast<time_t>(due / 1'000'000'000);
            next_tick.tv_nsec = static_cast<long>(due % 1'000'000'000);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_tick, nullptr);
            state.ResumeTiming();
        }
        const double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = seconds_of(CLOCK_MONOTONIC);
        if (kind.moving) {
            // 300 ticks make a minute; then it starts again at 10:08:30.
            const int ms = static_cast<int>(tick++ % 300) * 200;
            LocalTime now = kFixedTime;
            now.second += ms / 1000;
            now.millisecond = ms % 1000;
            clock.set(now);
        }
        long mark = bench::allocations();
        form.Timer1Timer(form);
        program_allocations += bench::allocations() - mark;
        XSync(display(), False);
        if (kind.moving) {
            exposes += queued_events(Expose);
            paints += queued_events(completion);
            mark = bench::allocations();
            run_one_loop_pass();
            program_allocations += bench::allocations() - mark;
            XSync(display(), False);
        }
        paints += queued_events(completion);
        samples.client_cpu_us.push_back((seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e6);
        samples.wall_us.push_back((seconds_of(CLOCK_MONOTONIC) - wall0) * 1e6);
    }
    const double client_seconds = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - client_before;
    const double server_seconds = bench::process_cpu_seconds(g_session.server_pid) - server_before;
    const long allocations = bench::allocations() - allocations_before;
    clock.set(kFixedTime);

    using benchmark::Counter;
    state.counters["client_us"] = Counter(client_seconds * 1e6, Counter::kAvgIterations);
    state.counters["server_us"] = Counter(server_seconds * 1e6, Counter::kAvgIterations);
    state.counters["client_med_us"] = median(samples.client_cpu_us);
    // The sample vectors were reserved before counting, so they add nothing.
    state.counters["allocs/iter"] = Counter(static_cast<double>(allocations), Counter::kAvgIterations);
    state.counters["tick_allocs/iter"] =
        Counter(static_cast<double>(program_allocations), Counter::kAvgIterations);
    if (x11::connection().has_shm)
        state.counters["paints/iter"] = Counter(static_cast<double>(paints), Counter::kAvgIterations);
    if (kind.moving)
        state.counters["exposes/iter"] = Counter(static_cast<double>(exposes), Counter::kAvgIterations);
    g_samples[name] = std::move(samples);
    if (LiveRegionCount() != live)
        state.SkipWithError("regions leaked");
}

void BM_X11RefreshCycle(benchmark::State& state)
{
    run_cycle(state, "BM_X11RefreshCycle", {false, false});
}

void BM_X11RefreshCycleMoving(benchmark::State& state)
{
    run_cycle(state, "BM_X11RefreshCycleMoving", {true, false});
}

void BM_X11RefreshCyclePaced(benchmark::State& state)
{
    run_cycle(state, "BM_X11RefreshCyclePaced", {true, true});
}

// The desktop at 200 %, as its settings leave it (Xft.dpi 192 among the
// root window's resources): the clock follows, and draws its face 1200
// pixels wide. Done once, before the first benchmark that wants it.
void scale_the_desktop_to_200_percent()
{
    if (clock_form().DeviceFaceSize() == 1200)
        return;
    const char resources[] = "Xft.dpi:\t192\n";
    XChangeProperty(display(), x11::connection().root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(sizeof resources - 1));
    for (int pass = 0; pass < 100 && clock_form().DeviceFaceSize() != 1200; ++pass) {
        XSync(display(), False);
        run_one_loop_pass();
    }
}

void BM_Floor1200(benchmark::State& state)
{
    scale_the_desktop_to_200_percent();
    if (clock_form().DeviceFaceSize() != 1200) {
        state.SkipWithError("the clock did not follow Xft.dpi");
        return;
    }
    bench::run_floor(state, *clock_form().BackBuffer());
}

void BM_X11RefreshCycle1200(benchmark::State& state)
{
    scale_the_desktop_to_200_percent();
    run_cycle(state, "BM_X11RefreshCycle1200", {false, false});
}

void BM_X11RefreshCycleMoving1200(benchmark::State& state)
{
    scale_the_desktop_to_200_percent();
    run_cycle(state, "BM_X11RefreshCycleMoving1200", {true, false});
}

}  // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_X11RefreshCycle)->Unit(benchmark::kMicrosecond)->MinTime(kCycleMinSeconds);
BENCHMARK(BM_X11RefreshCycleMoving)->Unit(benchmark::kMicrosecond)->MinTime(kCycleMinSeconds);
// At five ticks a second, 100 ticks take 20 s; fewer would leave the
// server's CPU, which /proc counts in 10 ms clock ticks, too coarse.
BENCHMARK(BM_X11RefreshCyclePaced)->Unit(benchmark::kMicrosecond)->Iterations(kPacedTicks);
// Last, as the desktop stays at 200 % from the first of them on.
BENCHMARK(BM_Floor1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_X11RefreshCycle1200)->Unit(benchmark::kMicrosecond)->MinTime(kCycleMinSeconds);
BENCHMARK(BM_X11RefreshCycleMoving1200)->Unit(benchmark::kMicrosecond)->MinTime(kCycleMinSeconds);

int main(int argc, char** argv)
{
    const long rss_at_start = resident_kb();

    std::optional<test::XServer> server;
    try {
        server.emplace(1280, 1024, test::WindowManager::none);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_x11: %s\n", e.what());
        return 1;
    }
    setenv("DISPLAY", server->name().c_str(), 1);
    g_session.server_pid = server->server_pid();

    int status = 0;
    try {
        InitializePlatform();
        // The program's own loop installs handlers that turn SIGINT and
        // SIGTERM into closing the window, which only a running loop would
        // do; the benchmark keeps the default, so Ctrl-C still stops it.
        run_one_loop_pass();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);

        g_session.clock.emplace(kFixedTime);
        g_session.form = NewForm<TForm1>();
        clock_form().Show();
        XSync(display(), False);
        run_one_loop_pass();
        XSync(display(), False);
        const long rss_shown = resident_kb();

        std::printf("Private X server %s (pid %d); MIT-SHM %s, SHAPE %s\n", server->name().c_str(),
                    static_cast<int>(server->server_pid()), x11::connection().has_shm ? "in use" : "absent",
                    x11::connection().has_shape ? "in use" : "absent");
        std::fflush(stdout);

        status = bench::run_with_ratios(argc, argv, "BM_Floor",
                                        {{"BM_Floor1200", 0, "BM_Floor1200"},
                                         {"BM_X11RefreshCycle1200", 0, "BM_Floor1200"},
                                         {"BM_X11RefreshCycleMoving1200", 0, "BM_Floor1200"}});

        const long rss_after = resident_kb();
        for (const auto& [name, samples] : g_samples) {
            const double client = median(samples.client_cpu_us);
            std::printf("\n%s: %zu ticks\n", name.c_str(), samples.client_cpu_us.size());
            // Four times the pixels at 200 %, four times the time.
            const bool scaled = name.size() > 4 && name.compare(name.size() - 4, 4, "1200") == 0;
            const double target = kClientCycleTargetUs * (scaled ? 4 : 1);
            std::printf("  median client CPU %8.1f us  (target under %.0f us: %s)\n", client, target,
                        client < target ? "met" : "MISSED");
            std::printf("  median wall time  %8.1f us  (client, server and the round trip)\n",
                        median(samples.wall_us));
        }
        std::printf("\nResident size (VmRSS): %ld kB at start, %ld kB with the clock shown, %ld kB after the run\n",
                    rss_at_start, rss_shown, rss_after);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_x11: %s\n", e.what());
        status = 1;
    }
    // The window goes while its server still runs; the server goes with
    // `server`.
    g_session.form.reset();
    if (display())
        XSync(display(), False);
    return status;
}
