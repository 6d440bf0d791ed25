// The clock's hot paths in the Windows build, against the same floor as the
// Linux benchmarks: one pass that reads the face's 1,080,000 bytes once.
// Google Benchmark is not built for Windows here, so a small timing loop of
// its own measures each path for about a second and prints its mean.
#include "app/Main1.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace platform;

namespace {

// Mean microseconds per run over at least `seconds` of runs.
double measure(const std::function<void()>& run, double seconds = 1.0)
{
    using Clock = std::chrono::steady_clock;
    run();  // warm up caches and the allocator
    long runs = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    while (std::chrono::duration<double>(now - start).count() < seconds) {
        run();
        ++runs;
        now = Clock::now();
    }
    return std::chrono::duration<double, std::micro>(now - start).count() / static_cast<double>(runs);
}

volatile uint64_t g_sink;

}  // namespace

int main()
{
    Application->Initialize();
    FixedClock clock(LocalTime{2026, 12, 15, 10, 8, 30, 0});
    FormPtr<TForm1> form = NewForm<TForm1>();
    const TBitmap& face = *form->BackBuffer();

    const uint8_t* bytes = face.ScanLine(0);
    const size_t size = static_cast<size_t>(face.ScanLine(face.Height() - 1) - bytes) + 3u * face.Width();
    const double floor_us = measure([&] {
        uint64_t all = ~uint64_t{0};
        for (size_t i = 0; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            all &= word;
        }
        g_sink = all;
    });

    TRegion region;
    const struct {
        const char* name;
        std::function<void()> run;
    } paths[] = {
        {"DrawFace", [&] { form->DrawFace(); }},
        {"makeRgnFromBitmap", [&] { region.makeRgnFromBitmap(face, clWhite); }},
        // The form is not shown: a hidden window is reshaped without the
        // desktop redrawing behind it, so this is the program's own work.
        {"UpdateClock (hidden window)", [&] { form->UpdateClock(); }},
    };
    std::printf("%-32s %12s %10s\n", "Against the floor", "time (us)", "x floor");
    std::printf("%-32s %12.1f %10.2f\n", "floor", floor_us, 1.0);
    for (const auto& path : paths) {
        const double us = measure(path.run);
        std::printf("%-32s %12.1f %10.2f\n", path.name, us, us / floor_us);
    }
    return 0;
}
