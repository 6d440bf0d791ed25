// The clock's hot paths on the real 600 x 600 face at a fixed time, against
// the floor: one pass that reads the face's 1,080,000 bytes once. The same
// again for the face on a desktop at 200 %, drawn 1200 pixels wide, against
// the floor of that picture: four times the pixels should cost no more
// than four times as much.
#include "app/Main1.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"
#include "support/alloc_counter.h"
#include "support/floor.h"
#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace platform;

namespace {

// 10:08:30 on a Tuesday: hands apart, the usual 1,600 to 2,100 runs.
const LocalTime kFixedTime{2026, 12, 15, 10, 8, 30, 0};

// A form made for the benchmarks: its timer stays off but while a
// refresh cycle of its own runs, so that no cycle ticks another form too.
FormPtr<TForm1> quiet_form()
{
    FormPtr<TForm1> form = NewForm<TForm1>();
    form->Timer1->SetEnabled(false);
    return form;
}

TForm1& clock_form()
{
    static FixedClock clock(kFixedTime);
    static FormPtr<TForm1> form = quiet_form();
    return *form;
}

// The same face with --outline's rim.
TForm1& outlined_form()
{
    static FixedClock clock(kFixedTime);
    static FormPtr<TForm1> form = [] {
        TForm1::SetLookOfNewForms(FaceLook{FaceTheme::classic, FaceRim::outline});
        FormPtr<TForm1> made = quiet_form();
        TForm1::SetLookOfNewForms(FaceLook{});
        return made;
    }();
    return *form;
}

// The default face on a display at twice the scale: 1200 device pixels.
TForm1& scaled_form()
{
    static FixedClock clock(kFixedTime);
    static FormPtr<TForm1> form = [] {
        headless::set_display_scale(DisplayScale{2, 2});
        FormPtr<TForm1> made = quiet_form();
        headless::set_display_scale(DisplayScale{});
        return made;
    }();
    return *form;
}

const TBitmap& face()
{
    return *clock_form().BackBuffer();
}

void count_allocations(benchmark::State& state, long before)
{
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
}

void BM_Floor(benchmark::State& state)
{
    bench::run_floor(state, face());
}

void draw_face(benchmark::State& state, TForm1& form)
{
    form.DrawFace();
    const long before = bench::allocations();
    for (auto _ : state)
        form.DrawFace();
    count_allocations(state, before);
}

void BM_DrawFace(benchmark::State& state)
{
    draw_face(state, clock_form());
}

void BM_DrawFaceOutlined(benchmark::State& state)
{
    draw_face(state, outlined_form());
}

void BM_ScanToStream(benchmark::State& state)
{
    const TBitmap& picture = face();
    TMemoryStream stream;
    for (auto _ : state) {
        stream.SetPosition(0);
        WriteRegionData(picture, clWhite, stream);
    }
    RGNDATAHEADER header;
    std::memcpy(&header, stream.Memory(), sizeof header);
    state.counters["runs"] = header.nCount;
}

void make_region(benchmark::State& state, const TBitmap& picture)
{
    TRegion region;
    const long before = bench::allocations();
    for (auto _ : state)
        region.makeRgnFromBitmap(picture, clWhite);
    count_allocations(state, before);
}

void BM_makeRgnFromBitmap(benchmark::State& state)
{
    make_region(state, face());
}

// The whole tick on the headless backend: draw, region, reshape, paint.
void refresh_cycle(benchmark::State& state, TForm1& form)
{
    form.Show();
    form.Timer1->SetEnabled(true);
    headless::fire_timers();
    const int live = LiveRegionCount();
    const long before = bench::allocations();
    for (auto _ : state)
        headless::fire_timers();
    count_allocations(state, before);
    form.Timer1->SetEnabled(false);
    if (LiveRegionCount() != live)
        state.SkipWithError("regions leaked");
}

void BM_RefreshCycle(benchmark::State& state)
{
    refresh_cycle(state, clock_form());
}

void BM_Floor1200(benchmark::State& state)
{
    bench::run_floor(state, *scaled_form().BackBuffer());
}

void BM_DrawFace1200(benchmark::State& state)
{
    draw_face(state, scaled_form());
}

void BM_makeRgnFromBitmap1200(benchmark::State& state)
{
    make_region(state, *scaled_form().BackBuffer());
}

void BM_RefreshCycle1200(benchmark::State& state)
{
    refresh_cycle(state, scaled_form());
}

}  // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFaceOutlined)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanToStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_makeRgnFromBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFace1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_makeRgnFromBitmap1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshCycle1200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::run_with_ratios(argc, argv, "BM_Floor",
                                  {{"BM_DrawFace", 4.0, ""},
                                   {"BM_DrawFaceOutlined", 4.0, ""},
                                   {"BM_makeRgnFromBitmap", 4.0, ""},
                                   {"BM_Floor1200", 0, "BM_Floor1200"},
                                   {"BM_DrawFace1200", 4.0, "BM_Floor1200"},
                                   {"BM_makeRgnFromBitmap1200", 4.0, "BM_Floor1200"},
                                   {"BM_RefreshCycle1200", 0, "BM_Floor1200"}});
}
