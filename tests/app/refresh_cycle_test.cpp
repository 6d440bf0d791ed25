// The clock window on the headless backend: creation, ticks, failures, soak.
#include "app/Main1.h"
#include "app/small_icon.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace platform;

namespace {

// The fixture drives a TForm1 on the headless backend and judges it by what the backend records
// about its window. Tests set a fixed clock, fire the timers by hand and compare counters, region
// handles and back buffer pixels with a copy of the record taken beforehand. Region calls can be
// made to fail by number, and the count of live regions then shows whether the failing path
// cleaned up. Tests after the fixture's own use plain TEST and make forms with a chosen look,
// comparing whole pictures pixel by pixel.
class RefreshCycleTest : public ::testing::Test {
protected:
    // The order matters: the region count is taken before the form exists, so that TearDown can
    // compare against a state without its regions, and the clock is set before creation because
    // creating the form already draws the first face.
    void SetUp() override
    {
        headless::clear_reports();
        m_live_at_start = LiveRegionCount();
        m_clock.set(test::at(2026, 12, 15, 10, 8, 30, 0));
        m_form = NewForm<TForm1>();
        m_window = m_form->Handle();
    }

    void TearDown() override
    {
        // The hook goes first because a test's lambda may capture locals of the test body by
        // reference, and those are gone by the time TearDown runs.
        headless::set_report_open_hook({});
        // Failure injection outlives a single form, so a failure that a test armed but never
        // reached must not carry over into the next test.
        FailRegionCall(RegionCall::create, 0);
        FailRegionCall(RegionCall::combine, 0);
        // The form has to go before the count is read, since its window still holds an outline
        // until then.
        m_form.reset();
        EXPECT_EQ(LiveRegionCount(), m_live_at_start) << "every region made is deleted with the window";
    }

    // This is a reference to the live record, so its counters move as the window does. A test that
    // needs the state from before a step must copy the record. It follows m_window, which must be
    // set again whenever the form is replaced.
    const headless::WindowRecord& window() const { return headless::record(m_window); }

    // The window's outline is exactly the back buffer's non-white pixels.
    void expect_outline_is_face()
    {
        const TBitmap& face = *m_form->BackBuffer();
        bool outside = false;
        EXPECT_EQ(test::region_pixels(window().region, 600, 600, &outside), test::opaque_pixels(face, clWhite));
        // The masks cover only 600 x 600 pixels, so a region reaching past the picture would
        // compare equal without this second check.
        EXPECT_FALSE(outside);
    }

    // The empty time is only a placeholder until SetUp sets one. The clock is declared before the
    // form so that it is destroyed after it.
    FixedClock m_clock{LocalTime{}};
    FormPtr<TForm1> m_form;
    HWND m_window = nullptr;
    int m_live_at_start = 0;
};

}  // namespace

TEST_F(RefreshCycleTest, CreationMakesTheBufferAndTheFirstOutline)
{
    const TBitmap* buffer = m_form->BackBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetPixelFormat(), pf24bit);
    EXPECT_EQ(buffer->Width(), 600);
    EXPECT_EQ(buffer->Height(), 600);
    // No timer has been fired and the form has not been shown, so this one change can come only
    // from creation.
    EXPECT_EQ(window().region_changes, 1) << "the first refresh runs while the form is created";
    EXPECT_FALSE(window().visible) << "before the window is shown";
    expect_outline_is_face();
    EXPECT_TRUE(headless::reports().empty());
}

TEST_F(RefreshCycleTest, FormResourceGivesTheWindowItsProperties)
{
    EXPECT_EQ(m_form->Name, "Form1");
    EXPECT_EQ(window().params.caption, "Form1");
    EXPECT_EQ(window().params.frame, WindowFrame::none);
    EXPECT_EQ(window().params.client_width, 600);
    EXPECT_EQ(window().params.client_height, 600);
    EXPECT_EQ(window().params.color, static_cast<ColorRef>(clGreen));
    // Four bytes a pixel: 32 * 32 * 4 = 4096.
    EXPECT_EQ(window().params.icon_rgba.size(), 32u * 32 * 4);
    EXPECT_EQ(window().params.icon_rgba, DrawSmallIcon(kIconSize).rgba) << "the clock's small icon at 32 pixels";
    EXPECT_FALSE(m_form->Scaled);
    ASSERT_NE(m_form->Timer1, nullptr);
    EXPECT_EQ(m_form->Timer1->Interval(), 200u);
    EXPECT_TRUE(m_form->Timer1->Enabled());

    // The screen size is fixed before Show so that the centred position is known: (1920 - 600) / 2
    // = 660 across and (1080 - 600) / 2 = 240 down.
    headless::set_screen(RECT{0, 0, 1920, 1080});
    m_form->Show();
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(window().x, 660) << "centred, not at the designed 381, 107";
    EXPECT_EQ(window().y, 240);
}

TEST_F(RefreshCycleTest, TickReshapesAndPaintsAtOnce)
{
    m_form->Show();
    m_clock.set(test::at(2026, 12, 15, 10, 8, 45, 500));
    // A copy, not a reference: the tick below changes the live record, and the differences are
    // what is checked.
    const headless::WindowRecord before = window();
    headless::fire_timers();
    EXPECT_EQ(window().region_changes, before.region_changes + 1);
    // This compares handles, not shapes; the shape is checked against the face at the end.
    EXPECT_NE(window().region, before.region) << "a new region every cycle";
    EXPECT_EQ(window().invalidations, before.invalidations + 1);
    EXPECT_EQ(window().paints, before.paints + 1) << "painted before the tick returns";
    EXPECT_EQ(window().last_painted, m_form->BackBuffer()->Handle());
    EXPECT_EQ(window().erases, 0) << "the background is never erased";
    // The second hand turns 6 degrees a second, so 45.5 seconds puts it at 45.5 * 6 = 273 degrees.
    // The pixel probed lies 285 from the centre of the dial.
    EXPECT_EQ(test::pixel(*m_form->BackBuffer(), PointOnDial({300, 300}, 285, 273).x,
                          PointOnDial({300, 300}, 285, 273).y),
              clBlue)
        << "the second hand shows the new time";
    expect_outline_is_face();
}

TEST_F(RefreshCycleTest, AnUnseenClockNeitherTicksNorDrawsAndIsDrawnAtOnceWhenSeenAgain)
{
    m_form->Show();
    headless::fire_timers();
    const headless::WindowRecord before = window();

    headless::set_seen(m_window, false);
    EXPECT_EQ(headless::armed_timers(), 0) << "no timer wakes the program while no one can see it";
    // The time moves on while the window is unseen, so the later checks can tell a face drawn
    // afresh from the old one shown again.
    m_clock.set(test::at(2026, 12, 15, 10, 20, 45, 500));
    headless::fire_timers();
    EXPECT_EQ(window().region_changes, before.region_changes);
    EXPECT_EQ(window().invalidations, before.invalidations);
    EXPECT_EQ(window().paints, before.paints);
    headless::set_seen(m_window, false);
    EXPECT_EQ(window().paints, before.paints) << "a second unseen changes nothing";

    headless::set_seen(m_window, true);
    // The braces make a vector with the single element 200, so this checks both that exactly one
    // timer is armed and its interval.
    EXPECT_EQ(headless::armed_timer_intervals(), std::vector<unsigned>{200}) << "the ticks take up their rhythm";
    // No timer has been fired since the window was seen again, so this drawing comes from the
    // message itself.
    EXPECT_EQ(window().region_changes, before.region_changes + 1);
    EXPECT_EQ(window().paints, before.paints + 1) << "drawn and painted before the message returns";
    const TBitmap& face = *m_form->BackBuffer();
    const TPoint second = PointOnDial({300, 300}, 285, 273);
    // The minute hand moves one degree every ten seconds, in whole steps: at 20 minutes 45
    // seconds, 1245 / 10 gives 124 in integer division, not 124.5.
    const TPoint minute = PointOnDial({300, 300}, 250, (60 * 20 + 45) / 10);
    EXPECT_EQ(test::pixel(face, second.x, second.y), clBlue) << "the second hand at the time it is now";
    EXPECT_EQ(test::pixel(face, minute.x, minute.y), clNavy) << "and the minute hand";
    expect_outline_is_face();

    headless::set_seen(m_window, true);
    EXPECT_EQ(window().paints, before.paints + 1) << "a second seen draws nothing more";
    headless::fire_timers();
    EXPECT_EQ(window().region_changes, before.region_changes + 2) << "ticks draw again";
}

TEST_F(RefreshCycleTest, LeftClicksAndEraseRequestsChangeNothing)
{
    m_form->Show();
    // One tick first, so that the copy below describes a window that has been shaped and painted
    // in the ordinary way.
    headless::fire_timers();
    const headless::WindowRecord before = window();
    headless::send(m_window, WM_LBUTTONDOWN);
    headless::send(m_window, WM_ERASEBKGND);
    EXPECT_EQ(window().erases, 0);
    EXPECT_EQ(window().region, before.region);
    EXPECT_EQ(window().paints, before.paints);
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(window().moves_begun, 0) << "a left press starts no move";
}

TEST_F(RefreshCycleTest, RightPressMovesTheWindowAndChangesNothingElse)
{
    m_form->Show();
    headless::fire_timers();
    const headless::WindowRecord before = window();
    headless::send(m_window, WM_RBUTTONDOWN);
    EXPECT_EQ(window().moves_begun, 1);
    EXPECT_EQ(window().region, before.region);
    EXPECT_EQ(window().paints, before.paints);
    EXPECT_TRUE(window().visible);
}

TEST_F(RefreshCycleTest, ShowingHidesOnlyOurOwnWindowWithTheTitle)
{
    // A window of this program carrying the application's title stands for
    // the application window with the taskbar button.
    struct NoSink : WindowSink {
        void window_message(TMessage&) noexcept override {}
    } sink;
    WindowParams params;
    params.caption = Application->Title();
    HWND app_window = CreateFormWindow(params, sink);
    ShowWindow(app_window, SW_SHOW);
    m_form->Show();
    EXPECT_FALSE(headless::record(app_window).visible);
    EXPECT_TRUE(window().visible);
    // The second round brings the other window back by hand, so a form that hid it only on its
    // first show would fail here.
    m_form->Hide();
    ShowWindow(app_window, SW_SHOW);
    m_form->Show();
    EXPECT_FALSE(headless::record(app_window).visible) << "hidden again on every show";
    // The fixture knows nothing of this window, so the test destroys it while the sink still
    // exists.
    DestroyFormWindow(app_window);
}

TEST_F(RefreshCycleTest, FailingTickKeepsTheOutlineReportsOnceAndRecovers)
{
    m_form->Show();
    headless::fire_timers();
    const headless::WindowRecord before = window();
    const int live = LiveRegionCount();

    // Creation 1 is the cycle's TRegion, 2 the accumulator, 3 the first chunk.
    m_clock.set(test::at(2026, 12, 15, 10, 9, 0, 0));
    // Failing at the third creation leaves two regions already made, so the live count below shows
    // whether the error path deletes them.
    FailRegionCall(RegionCall::create, 3);
    headless::fire_timers();
    // ASSERT rather than EXPECT, because the lines after it index the first report and must not
    // run when there is none.
    ASSERT_EQ(headless::reports().size(), 1u);
    EXPECT_EQ(headless::reports()[0].text, "TRegion.LoadFromStream: Cannot Create Region.");
    EXPECT_EQ(headless::reports()[0].title, Application->Title());
    EXPECT_EQ(window().region, before.region) << "the previous outline is kept";
    EXPECT_EQ(window().region_changes, before.region_changes);
    EXPECT_EQ(window().invalidations, before.invalidations) << "not invalidated";
    EXPECT_EQ(LiveRegionCount(), live);
    // At 10:09:00 the second hand points straight up, so the pixel 285 above the centre is (300,
    // 300 - 285) = (300, 15). Finding it blue shows that the face is drawn before the region is
    // built.
    EXPECT_EQ(test::pixel(*m_form->BackBuffer(), 300, 15), clBlue) << "the buffer holds the new face";

    // The injected failure is used up and the clock has not moved. The tick must still hand over
    // an outline, so an unchanged time alone is no reason to skip work after a failure.
    headless::fire_timers();
    EXPECT_EQ(headless::reports().size(), 1u);
    EXPECT_EQ(window().region_changes, before.region_changes + 1) << "the next tick recovers";
    expect_outline_is_face();
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST_F(RefreshCycleTest, RepeatedFailuresOpenOneReport)
{
    m_form->Show();
    const int live = LiveRegionCount();
    int ticks_while_open = 0;
    // The hook runs while the report is open and fires ticks from inside it, the way a modal
    // message loop would. Each nested tick needs its own injected failure, as one is used up by
    // the tick it breaks.
    headless::set_report_open_hook([&] {
        // The report's own loop keeps the timer running; every tick fails.
        for (int i = 0; i < 10; ++i, ++ticks_while_open) {
            FailRegionCall(RegionCall::combine, 1);
            headless::fire_timers();
        }
    });
    // This outer failure opens the report; with the ten nested ones, eleven ticks fail and a
    // single report is expected.
    FailRegionCall(RegionCall::combine, 1);
    headless::fire_timers();
    EXPECT_EQ(ticks_while_open, 10);
    ASSERT_EQ(headless::reports().size(), 1u);
    EXPECT_EQ(headless::reports()[0].text, "TRegion.LoadFromStream: Cannot Add Region.");
    EXPECT_EQ(LiveRegionCount(), live);
}

// A refused outline used to stay alive, owned by no one.
TEST_F(RefreshCycleTest, RefusedOutlineIsDeleted)
{
    const headless::WindowRecord before = window();
    const int live = LiveRegionCount();
    // SetWindowRgn takes ownership of a region only when it succeeds. After a refusal the region
    // still belongs to the caller, which has to delete it, and the live count shows that it did.
    headless::fail_next_set_window_rgn();
    m_form->UpdateClock();
    EXPECT_EQ(window().region, before.region);
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST_F(RefreshCycleTest, FailingCreationIsReportedAndTheFormMadeAnyway)
{
    // The fixture's form was created without trouble, so it is dropped and a new one made with the
    // failure already armed.
    m_form.reset();
    FailRegionCall(RegionCall::create, 1);
    m_form = NewForm<TForm1>();
    ASSERT_EQ(headless::reports().size(), 1u);
    EXPECT_EQ(headless::reports()[0].text, "TRegion.Add: Cannot Create Region.");
    // The stored handle belonged to the form just destroyed and must be replaced before window()
    // is used again.
    m_window = m_form->Handle();
    EXPECT_EQ(window().region, nullptr) << "no outline yet";
    // The window is never shown here; the next tick alone supplies the outline that creation could
    // not.
    headless::fire_timers();
    expect_outline_is_face();
}

TEST_F(RefreshCycleTest, DestroyFreesTheBackBuffer)
{
    // Called directly so that the form is still there to be asked about its buffer. TearDown
    // destroys the form afterwards, with the buffer already gone.
    m_form->BeforeDestruction();
    EXPECT_EQ(m_form->BackBuffer(), nullptr);
}

TEST_F(RefreshCycleTest, SoakKeepsRegionsAndMemoryFlat)
{
    m_form->Show();
    // Each run starts again at midnight and moves 200 ms a cycle. The long one covers 20000 * 200
    // ms = 4000 s, so it ends just before 01:06:40 and passes through many minute steps and an
    // hour change.
    auto run = [&](int cycles) {
        for (int i = 0; i < cycles; ++i) {
            // Move through the day so the outline changes every time.
            const int ms = i * 200;
            m_clock.set(test::at(2026, 12, 15, (ms / 3600000) % 24, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000));
            headless::fire_timers();
        }
    };
    run(500);  // settle caches and the allocator
    const int live = LiveRegionCount();
    // uordblks is the number of bytes the allocator has handed out and not got back, so freed
    // memory it keeps for reuse does not count as growth.
    const size_t heap = mallinfo2().uordblks;
    run(20000);
    EXPECT_EQ(LiveRegionCount(), live);
    // Converted to signed before subtracting, since the heap may have shrunk and an unsigned
    // difference would wrap to a huge number.
    const long grown = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heap);
    // The allowance is about 3 bytes a cycle (65536 / 20000), so even a leak of 4 bytes on every
    // tick, 80000 in all, would exceed it.
    EXPECT_LT(grown, 64 * 1024) << "heap in use grew by " << grown << " bytes";
    EXPECT_TRUE(headless::reports().empty());
}

// Where the outline only takes clicks (a compositing desktop), it is the
// dial: every stroke but the second hand, which moves on every tick. It is
// handed over when the dial changes, not on ticks that only move the second
// hand; the outline that shows is not made at all there. Back where the
// outline is what shows, it is the whole face on every tick again.
TEST_F(RefreshCycleTest, WhereTheOutlineOnlyTakesClicksItIsTheDialSentWhenItChanges)
{
    m_form->Show();
    headless::set_outline_role(m_window, OutlineRole::input);
    const headless::WindowRecord before = window();
    m_clock.set(test::at(2026, 12, 15, 10, 8, 30, 200));
    headless::fire_timers();
    ASSERT_EQ(window().input_region_changes, before.input_region_changes + 1) << "the window has no dial yet";
    EXPECT_EQ(window().region_changes, before.region_changes) << "no outline of the picture is made";
    EXPECT_EQ(window().paints, before.paints + 1);

    // The dial is the face but for the second hand: what the face has
    // beyond it is blue, the second hand's colour, which no other stroke
    // has. The second hand inside the hour marks, away from the other
    // hands at these times, is not in it; the hour hand is.
    auto expect_dial = [&](int second_angle) {
        const TBitmap& face = *m_form->BackBuffer();
        bool outside = false;
        const test::Mask dial = test::region_pixels(window().input_region, 600, 600, &outside);
        const test::Mask shown = test::opaque_pixels(face, clWhite);
        EXPECT_FALSE(outside);
        int beyond = 0, not_blue = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) {
                const size_t i = static_cast<size_t>(y) * 600 + x;
                if (dial[i] && !shown[i])
                    ++beyond;
                if (shown[i] && !dial[i] && test::pixel(face, x, y) != clBlue)
                    ++not_blue;
            }
        EXPECT_EQ(beyond, 0) << "pixels of the dial the face does not show";
        EXPECT_EQ(not_blue, 0) << "pixels of the face other than the second hand's outside the dial";
        const TPoint tip = PointOnDial({300, 300}, 210, second_angle);
        EXPECT_EQ(test::pixel(face, tip.x, tip.y), clBlue);
        EXPECT_FALSE(dial[static_cast<size_t>(tip.y) * 600 + tip.x]) << "the second hand takes no clicks";
        const TPoint hour = PointOnDial({300, 300}, 120, AnglesOfHands(10, 8, 0, 0).hour);
        EXPECT_TRUE(dial[static_cast<size_t>(hour.y) * 600 + hour.x]) << "the hour hand takes clicks";
    };
    // 30.2 seconds * 6 = 181.2, cut to 181 degrees.
    expect_dial(181);

    // Ticks until the minute hand's next step at 10:08:40 move the second
    // hand only.
    const int sent = window().input_region_changes;
    const int paints = window().paints;
    // Tick 2 is 10:08:30.4 and tick 49 is 10:08:39.8, which makes 48 ticks. The minute hand stays
    // at (8 * 60 + 39) / 10 = 51 degrees throughout and steps to 52 at 10:08:40.
    for (int tick = 2; tick < 50; ++tick) {
        m_clock.set(test::at(2026, 12, 15, 10, 8, 30 + tick / 5, 200 * (tick % 5)));
        headless::fire_timers();
    }
    EXPECT_EQ(window().input_region_changes, sent) << "nothing but the second hand moved";
    EXPECT_EQ(window().paints, paints + 48) << "every tick is painted";
    m_clock.set(test::at(2026, 12, 15, 10, 8, 40, 0));
    headless::fire_timers();
    EXPECT_EQ(window().input_region_changes, sent + 1) << "the minute hand moved";
    expect_dial(240);
    EXPECT_EQ(window().region_changes, before.region_changes);

    // The compositing manager stops: the outline is the whole picture
    // again, every tick; when it comes back, the dial is handed over again.
    headless::set_outline_role(m_window, OutlineRole::shape);
    for (int ms : {200, 400}) {
        m_clock.set(test::at(2026, 12, 15, 10, 8, 40, ms));
        headless::fire_timers();
        expect_outline_is_face();
    }
    EXPECT_EQ(window().region_changes, before.region_changes + 2);
    headless::set_outline_role(m_window, OutlineRole::input);
    // The dial is the same as the one handed over at 10:08:40.0, so only the change of role can
    // cause the second sending counted here.
    m_clock.set(test::at(2026, 12, 15, 10, 8, 40, 600));
    headless::fire_timers();
    EXPECT_EQ(window().input_region_changes, sent + 2) << "the window may have lost it meanwhile";
    EXPECT_TRUE(headless::reports().empty());
}

// Each tick marks for repainting only what it changed, and every pixel it
// changed: a pixel left out would stay old on the screen, as the window
// shows the rest of the picture as it was. A tick whose region steps fail
// is not painted, so the next paint must bring its changes too.
TEST_F(RefreshCycleTest, EachPaintCoversEveryPixelChangedSinceTheLastOne)
{
    m_form->Show();
    headless::fire_timers();
    auto snapshot = [&] {
        const TBitmap& face = *m_form->BackBuffer();
        std::vector<TColor> pixels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                pixels.push_back(test::pixel(face, x, y));
        return pixels;
    };
    // Holds the picture as of the last paint, which is what the screen still shows, not the
    // picture as of the last tick.
    std::vector<TColor> shown = snapshot();
    const struct {
        LocalTime time;
        bool fails;
        const char* why;
    } ticks[] = {
        {test::at(2026, 12, 15, 10, 8, 30, 200), false, "the second hand moves over the hour marks"},
        {test::at(2026, 12, 15, 10, 8, 30, 400), false, "and on"},
        {test::at(2026, 12, 15, 10, 8, 33, 0), false, "a jump of a few seconds"},
        {test::at(2026, 12, 15, 10, 8, 33, 200), true, "the outline fails: nothing is painted"},
        {test::at(2026, 12, 15, 10, 8, 33, 400), false, "so this paint brings both ticks' changes"},
        {test::at(2026, 12, 15, 10, 8, 40, 0), false, "the minute hand steps: the dial is drawn anew"},
        {test::at(2026, 12, 15, 10, 8, 52, 0), false, "the second hand crosses the minute hand"},
        {test::at(2026, 12, 15, 10, 8, 52, 200), false, "and leaves it"},
        {test::at(2026, 12, 15, 23, 59, 59, 800), false, "a clock jump to just before midnight"},
        {test::at(2026, 12, 16, 0, 0, 0, 0), false, "the date changes"},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.why);
        m_clock.set(tick.time);
        const int paints = window().paints;
        if (tick.fails)
            FailRegionCall(RegionCall::combine, 1);
        headless::fire_timers();
        if (tick.fails) {
            EXPECT_EQ(window().paints, paints);
            // Leaving here keeps shown as it was, so the next row is compared with the last
            // picture painted and has to cover the changes of both ticks.
            continue;
        }
        ASSERT_EQ(window().paints, paints + 1);
        const std::vector<TColor> now = snapshot();
        const RECT part = window().painted_part;
        int changed = 0, left_out = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) {
                if (now[static_cast<size_t>(y) * 600 + x] == shown[static_cast<size_t>(y) * 600 + x])
                    continue;
                ++changed;
                // The rectangle's right and bottom edges are exclusive, as usual for a RECT. When
                // the whole window was painted, nothing can be left out, whatever the rectangle
                // says.
                if (!window().painted_whole && !(x >= part.left && x < part.right && y >= part.top && y < part.bottom))
                    ++left_out;
            }
        // Without a changed pixel the check below would pass while proving nothing.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(left_out, 0) << "changed pixels outside what the paint covers";
        shown = now;
    }
    headless::clear_reports();

    // A tick that moves the second hand alone marks its old and new places,
    // not the whole window.
    m_clock.set(test::at(2026, 12, 16, 0, 0, 0, 200));
    headless::fire_timers();
    const RECT part = window().painted_part;
    EXPECT_FALSE(window().painted_whole);
    EXPECT_LT(static_cast<long>(part.right - part.left) * (part.bottom - part.top), 600L * 600 / 8);
}

namespace {

// Every pixel of a 600 x 600 picture, row by row.
std::vector<TColor> PixelsOf(const TBitmap& picture)
{
    std::vector<TColor> pixels;
    // Pixel (x, y) ends up at index y * 600 + x, which callers turn back into i % 600 and i / 600
    // for their messages.
    pixels.reserve(600 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            pixels.push_back(test::pixel(picture, x, y));
    return pixels;
}

// The face drawn at a fixed time, with or without its second hand.
std::vector<TColor> FaceAt(const LocalTime& time, SecondHand seconds)
{
    // The clock must be in place before the form is made, because creation draws the face. That
    // first drawing is all that is needed, so the form is neither shown nor ticked.
    FixedClock clock(time);
    TForm1::SetLookOfNewForms(FaceLook{FaceTheme::classic, FaceRim::none, seconds});
    FormPtr<TForm1> form = NewForm<TForm1>();
    // The look is shared by all forms made later, so the default is put back at once to keep it
    // from reaching other tests.
    TForm1::SetLookOfNewForms(FaceLook{});
    return PixelsOf(*form->BackBuffer());
}

}  // namespace

TEST(NoSecondsTest, TheFaceIsTheFullFaceWithoutItsSecondHand)
{
    const LocalTime time = test::at(2026, 12, 15, 10, 8, 30, 0);
    const std::vector<TColor> full = FaceAt(time, SecondHand::shown);
    const std::vector<TColor> bare = FaceAt(time, SecondHand::hidden);
    const TColor second_hand = PaletteOf(FaceTheme::classic).second_hand;
    int differing = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // This relies on no other stroke of the classic face having the second hand's colour.
        // ASSERT stops at the first wrong pixel instead of printing up to 360000 failures.
        ASSERT_NE(bare[i], second_hand) << "no second-hand pixel at " << i % 600 << "," << i / 600;
        if (full[i] != bare[i]) {
            ++differing;
            ASSERT_EQ(full[i], second_hand) << "only the second hand's pixels differ, not " << i % 600 << ","
                                            << i / 600;
        }
    }
    // Guards against two equal pictures, which would pass the loop without a single difference.
    EXPECT_GT(differing, 500) << "the second hand is a stroke 285 pixels long";
}

TEST(NoSecondsTest, TheClockWakesEveryTenSecondsAndATickBetweenStepsChangesNoPixel)
{
    FixedClock clock(test::at(2026, 12, 15, 10, 8, 30, 0));
    TForm1::SetLookOfNewForms(FaceLook{FaceTheme::classic, FaceRim::none, SecondHand::hidden});
    FormPtr<TForm1> form = NewForm<TForm1>();
    TForm1::SetLookOfNewForms(FaceLook{});
    form->Show();
    // With no second hand, nothing on the face moves more often than the minute hand's ten-second
    // step, so one timer at that interval is enough.
    EXPECT_EQ(headless::armed_timer_intervals(), std::vector<unsigned>{10000});

    const std::vector<TColor> before = PixelsOf(*form->BackBuffer());
    // Just short of the step: (8 * 60 + 39) / 10 is 51, the same as at 10:08:30, while 10:08:40
    // gives 52. The tick is fired by hand, so this also covers a wake-up that comes between steps.
    clock.set(test::at(2026, 12, 15, 10, 8, 39, 900));
    headless::fire_timers();
    EXPECT_EQ(PixelsOf(*form->BackBuffer()), before) << "the minute hand steps only on the tenth second";

    clock.set(test::at(2026, 12, 15, 10, 8, 40, 0));
    headless::fire_timers();
    EXPECT_NE(PixelsOf(*form->BackBuffer()), before) << "the minute hand stepped";
    const TPoint minute = PointOnDial({300, 300}, 250, (60 * 8 + 40) / 10);
    EXPECT_EQ(test::pixel(*form->BackBuffer(), minute.x, minute.y), clNavy);
}
