// The clock window on the win32 backend, looked at through the system:
// the outline USER holds, the pixels it shows, the window's style and icon,
// the error box a failing tick opens, a clock that no one can see, and a
// long run of refresh cycles.
#include "app/Main1.h"
#include "platform/test_hooks.h"
#include "win32/win32_test_controls.h"
#include "shape/Reg.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A timer that closes the error boxes the thread opens, as a user would,
// keeping what they said; after `ticks_after_box` more ticks following the
// first box, or after `give_up_ticks` in all, it ends the message loop.
class BoxCloser final : private TimerSink {
public:
    BoxCloser(int ticks_after_box, int give_up_ticks)
        : m_ticks_after_box(ticks_after_box), m_give_up_ticks(give_up_ticks), m_id(SetTimer(20, *this))
    {
    }
    ~BoxCloser() { KillTimer(m_id); }
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;

    bool armed() const { return m_id != 0; }
    const std::vector<win32::ErrorBox>& boxes() const { return m_boxes; }

private:
    void timer_fired() noexcept override
    {
        ++m_ticks;
        if (auto box = win32::close_error_box()) {
            m_boxes.push_back(*box);
            m_closed_at = m_ticks;
        }
        if (m_ticks == m_give_up_ticks)
            PostQuitMessage(1);
        else if (m_closed_at && m_ticks == m_closed_at + m_ticks_after_box)
            PostQuitMessage(0);
    }

    int m_ticks_after_box;
    int m_give_up_ticks;
    TimerId m_id;
    int m_ticks = 0;
    int m_closed_at = 0;
    std::vector<win32::ErrorBox> m_boxes;
};

struct NoSink final : WindowSink {
    void window_message(TMessage&) noexcept override {}
};

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_live_at_start = LiveRegionCount();
        m_clock.set(test::at(2026, 12, 15, 10, 8, 30, 0));
        m_form = NewForm<TForm1>();
        m_window = m_form->Handle();
    }

    void TearDown() override
    {
        FailRegionCall(RegionCall::create, 0);
        FailRegionCall(RegionCall::combine, 0);
        if (HasFailure() && m_form->BackBuffer())
            std::printf("face saved as %s\n",
                        test::save_picture(*m_form->BackBuffer(),
                                           testing::UnitTest::GetInstance()->current_test_info()->name())
                            .c_str());
        m_form.reset();
        EXPECT_FALSE(win32::window_facts(m_window).exists) << "the window goes with the form";
        EXPECT_EQ(LiveRegionCount(), m_live_at_start) << "every region made is deleted, the window's with it";
    }

    // The outline the system holds is exactly the back buffer's non-white pixels.
    void expect_outline_is_face()
    {
        const std::optional<std::vector<RECT>> outline = win32::window_region(m_window);
        ASSERT_TRUE(outline) << "the window has an outline";
        bool outside = false;
        EXPECT_EQ(test::rect_pixels(*outline, 600, 600, &outside), test::opaque_pixels(*m_form->BackBuffer(), clWhite));
        EXPECT_FALSE(outside);
    }

    static TPoint tip(int radius, int angle) { return PointOnDial({300, 300}, radius, angle); }

    FixedClock m_clock{LocalTime{}};
    FormPtr<TForm1> m_form;
    HWND m_window = nullptr;
    int m_live_at_start = 0;
};

}  // namespace

TEST_F(Win32WindowTest, CreationGivesTheHiddenWindowItsOutline)
{
    expect_outline_is_face();
    const win32::WindowFacts facts = win32::window_facts(m_window);
    EXPECT_FALSE(facts.visible) << "before the form is shown";
    EXPECT_EQ(LiveRegionCount(), m_live_at_start + 1) << "the outline the window holds is still a live region";
}

TEST_F(Win32WindowTest, ShownWindowIsAFramelessToolWindowCentredOnThePrimaryMonitor)
{
    m_form->Show();
    win32::pump_messages();
    const win32::WindowFacts facts = win32::window_facts(m_window);
    const RECT monitor = PrimaryMonitorRect();
    const int left = monitor.left + (monitor.right - monitor.left - 600) / 2;
    const int top = monitor.top + (monitor.bottom - monitor.top - 600) / 2;
    EXPECT_TRUE(facts.visible);
    EXPECT_EQ(facts.caption, "Form1");
    EXPECT_TRUE(facts.popup) << "no caption, no frame";
    EXPECT_TRUE(facts.tool_window) << "no taskbar button";
    EXPECT_EQ(facts.client, (RECT{left, top, left + 600, top + 600}));
    EXPECT_EQ(facts.window, facts.client) << "a frameless window is all client area";
    EXPECT_EQ(facts.icon_rgba, m_form->Icon.Rgba) << "the form's icon, transparent pixels included";
}

TEST_F(Win32WindowTest, TickReshapesAndPaintsBeforeItReturns)
{
    m_form->Show();
    win32::pump_messages();
    const std::vector<RECT> before = *win32::window_region(m_window);
    m_clock.set(test::at(2026, 12, 15, 10, 8, 45, 500));
    m_form->Timer1Timer(*m_form);
    expect_outline_is_face();
    EXPECT_NE(*win32::window_region(m_window), before) << "the second hand moved";
    // What the window shows, read back from the system: the new second
    // hand, and no background colour where the face is white.
    const TPoint second = tip(285, 273);
    EXPECT_EQ(win32::window_pixel(m_window, second.x, second.y), static_cast<ColorRef>(clBlue));
    EXPECT_EQ(win32::window_pixel(m_window, 300, 300), static_cast<ColorRef>(clBlue));
    const TPoint hour = tip(150, 30 * 10 + 4);
    EXPECT_EQ(win32::window_pixel(m_window, hour.x, hour.y), static_cast<ColorRef>(clNavy));
}

TEST_F(Win32WindowTest, ClicksAndEraseRequestsChangeNothing)
{
    m_form->Show();
    win32::pump_messages();
    const std::vector<RECT> before = *win32::window_region(m_window);
    const TPoint hour = tip(150, 30 * 10 + 4);
    for (uint32_t msg : {WM_LBUTTONDOWN, WM_ERASEBKGND}) {
        SCOPED_TRACE(testing::Message() << "message " << msg);
        win32::send_message(m_window, msg);
        EXPECT_EQ(*win32::window_region(m_window), before);
        // Erasing would have filled the window with the form's green.
        EXPECT_EQ(win32::window_pixel(m_window, hour.x, hour.y), static_cast<ColorRef>(clNavy));
        EXPECT_TRUE(win32::window_facts(m_window).visible);
    }
}

TEST_F(Win32WindowTest, CloseHidesAFormThatIsNotTheMainForm)
{
    // The form was not made by the application, so it is not the main
    // form: closing hides it. The system's default would destroy it.
    m_form->Show();
    win32::send_message(m_window, WM_CLOSE);
    const win32::WindowFacts facts = win32::window_facts(m_window);
    EXPECT_TRUE(facts.exists);
    EXPECT_FALSE(facts.visible);
    EXPECT_FALSE(m_form->Visible());
}

TEST_F(Win32WindowTest, FailedRefreshKeepsTheOutlineAndLeaksNothing)
{
    const struct {
        const char* why;
        RegionCall call;
        int nth;
    } cases[] = {
        {"the cycle's region cannot be made", RegionCall::create, 1},
        {"the first chunk cannot be made", RegionCall::create, 3},
        {"the first chunk cannot be added", RegionCall::combine, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<RECT> before = *win32::window_region(m_window);
        const int live = LiveRegionCount();
        m_clock.set(test::at(2026, 12, 15, 10, 9, c.nth * 7, 0));
        FailRegionCall(c.call, c.nth);
        EXPECT_THROW(m_form->UpdateClock(), ERgnError);
        FailRegionCall(c.call, 0);
        EXPECT_EQ(*win32::window_region(m_window), before) << "the system keeps the previous outline";
        EXPECT_EQ(LiveRegionCount(), live);
        m_form->UpdateClock();
        expect_outline_is_face();
        EXPECT_EQ(LiveRegionCount(), live);
    }
}

TEST_F(Win32WindowTest, FailingTickOpensOneErrorBoxAndTheNextTickRecovers)
{
    m_form->Show();
    BoxCloser closer(/*ticks_after_box=*/25, /*give_up_ticks=*/500);
    ASSERT_TRUE(closer.armed());
    m_clock.set(test::at(2026, 12, 15, 10, 9, 0, 0));
    FailRegionCall(RegionCall::create, 3);
    EXPECT_EQ(RunMessageLoop(), 0) << "the box was closed and the loop ended";
    ASSERT_EQ(closer.boxes().size(), 1u);
    EXPECT_EQ(closer.boxes()[0].title, Application->Title());
    EXPECT_EQ(closer.boxes()[0].text, "TRegion.LoadFromStream: Cannot Create Region.");
    EXPECT_TRUE(closer.boxes()[0].error_icon);
    expect_outline_is_face();
    EXPECT_EQ(LiveRegionCount(), m_live_at_start + 1);
}

// The refresh cycle of a hidden form: drawing, the outline and its handing
// over are all real; only painting is left out, which the tests above cover
// and which under Wine would make the run many times longer.
TEST_F(Win32WindowTest, SoakKeepsRegionsAndGdiObjectsFlat)
{
    auto run = [&](int cycles) {
        for (int i = 0; i < cycles; ++i) {
            // Move through the day so the outline changes every time.
            const int ms = i * 200;
            m_clock.set(test::at(2026, 12, 15, (ms / 3600000) % 24, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000));
            m_form->UpdateClock();
            if (i % 100 == 0)
                win32::pump_messages();
        }
        win32::pump_messages();
    };
    run(500);  // settle the caches
    const int live = LiveRegionCount();
    const int cached = win32::cached_gdi_objects();
    const std::optional<int> system = win32::system_gdi_objects();
    run(20000);
    EXPECT_EQ(LiveRegionCount(), live);
    EXPECT_EQ(win32::cached_gdi_objects(), cached);
    if (system) {
        EXPECT_EQ(win32::system_gdi_objects(), system) << "the system's count of the process's GDI objects";
    }
    expect_outline_is_face();
}

// Whatever hides the window (the system's reports of it sent as the system
// would, since Wine sends only minimizing's), the clock neither ticks nor
// draws; seen again, it is drawn and painted at once for the time it is
// now, and ticks again.
TEST_F(Win32WindowTest, HiddenTheClockNeitherTicksNorDrawsAndSeenAgainItIsDrawnAtOnceAndTicks)
{
    m_form->Show();
    win32::pump_messages();
    win32::FakeCloaking dwm;
    using win32::PowerSetting;
    using win32::SessionChange;
    const struct {
        const char* why;
        std::function<void()> hide;
        std::function<void()> show;
    } cases[] = {
        {"minimized", [&] { win32::minimize(m_window); }, [&] { win32::restore(m_window); }},
        {"the session locked", [&] { win32::send_session_change(m_window, SessionChange::lock); },
         [&] { win32::send_session_change(m_window, SessionChange::unlock); }},
        {"the display off", [&] { win32::send_power_setting(m_window, PowerSetting::display, win32::kDisplayOff); },
         [&] { win32::send_power_setting(m_window, PowerSetting::display, win32::kDisplayOn); }},
        {"cloaked", [&] { dwm.set(m_window, true); }, [&] { dwm.set(m_window, false); }},
    };
    int second = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(m_form->Timer1->Enabled());
        c.hide();
        EXPECT_FALSE(m_form->Timer1->Enabled()) << "no timer wakes the program";
        // Several ticks' time passes with the clock moved on; none of them
        // draws the new time.
        const std::vector<RECT> hidden = *win32::window_region(m_window);
        m_clock.set(test::at(2026, 12, 15, 10, 9, second, 500));
        win32::pump_messages_for(700);
        EXPECT_EQ(*win32::window_region(m_window), hidden) << "the outline the window had when it was hidden";

        c.show();
        EXPECT_TRUE(m_form->Timer1->Enabled());
        // Drawn, reshaped and painted before the report returned: the
        // outline is the face of the time it is now, and the window shows
        // its second hand.
        const std::vector<RECT> shown = *win32::window_region(m_window);
        EXPECT_NE(shown, hidden);
        expect_outline_is_face();
        const TPoint second_tip = tip(285, second * 6 + 3);
        EXPECT_EQ(win32::window_pixel(m_window, second_tip.x, second_tip.y), static_cast<ColorRef>(clBlue));

        // The next tick draws the time it is then, within a generous while.
        m_clock.set(test::at(2026, 12, 15, 10, 9, second + 5, 500));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (*win32::window_region(m_window) == shown && std::chrono::steady_clock::now() < end)
            win32::pump_messages_for(50);
        EXPECT_NE(*win32::window_region(m_window), shown) << "the clock ticks again";
        second += 10;
    }
}

// ---------------------------------------------------------------------------
// Windows made directly through the platform calls.

TEST(Win32Windows, TheSystemOwnsAnOutlineOnlyOnceItTookIt)
{
    NoSink sink;
    WindowParams params;
    params.caption = "outline";
    params.client_width = 50;
    params.client_height = 40;
    params.frame = WindowFrame::none;
    const int live = LiveRegionCount();
    HWND window = CreateFormWindow(params, sink);
    ASSERT_NE(window, nullptr);

    HRGN first = CreateRectRgn(0, 0, 10, 10);
    ASSERT_NE(SetWindowRgn(window, first, false), 0);
    EXPECT_EQ(LiveRegionCount(), live + 1) << "held by the window, still alive";
    EXPECT_EQ(win32::window_region(window), (std::vector<RECT>{{0, 0, 10, 10}}));

    HRGN second = CreateRectRgn(5, 5, 20, 20);
    ASSERT_NE(SetWindowRgn(window, second, false), 0);
    EXPECT_EQ(LiveRegionCount(), live + 1) << "the system deleted the first outline";

    ASSERT_NE(SetWindowRgn(window, nullptr, false), 0);
    EXPECT_EQ(LiveRegionCount(), live) << "the plain rectangle again; the second outline deleted";
    EXPECT_EQ(win32::window_region(window), std::nullopt);

    ASSERT_NE(SetWindowRgn(window, CreateRectRgn(1, 1, 2, 2), false), 0);
    DestroyFormWindow(window);
    EXPECT_EQ(LiveRegionCount(), live) << "the outline went with the window";

    // A refused outline stays with the caller, who must delete it.
    HRGN refused = CreateRectRgn(0, 0, 3, 3);
    EXPECT_EQ(SetWindowRgn(window, refused, false), 0) << "the window is gone";
    EXPECT_EQ(LiveRegionCount(), live + 1);
    EXPECT_TRUE(DeleteObject(refused));
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST(Win32Windows, FindOwnWindowLooksForThisProgramsWindowsByCaption)
{
    NoSink sink;
    WindowParams alpha, clock;
    alpha.caption = "Alpha";
    clock.caption = "\xC3\x9Chr \xE2\x8C\x9A";  // "Ühr" and a watch, in UTF-8
    HWND a = CreateFormWindow(alpha, sink);
    HWND c = CreateFormWindow(clock, sink);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(win32::window_facts(c).caption, clock.caption) << "the caption survives the trip through UTF-16";
    EXPECT_EQ(FindOwnWindow("Alpha"), a);
    EXPECT_EQ(FindOwnWindow(clock.caption), c);
    EXPECT_EQ(FindOwnWindow("Beta"), nullptr);
    EXPECT_EQ(FindOwnWindow("alpha"), nullptr) << "captions are compared exactly";
    DestroyFormWindow(a);
    EXPECT_EQ(FindOwnWindow("Alpha"), nullptr);
    DestroyFormWindow(c);
}

TEST(Win32Windows, ShowWindowReportsWhetherTheWindowWasVisible)
{
    NoSink sink;
    WindowParams params;
    params.caption = "framed";
    params.client_width = 120;
    params.client_height = 80;
    HWND window = CreateFormWindow(params, sink);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(ShowWindow(window, SW_HIDE));
    // A framed window's client area is moved to the point asked; its frame
    // lies around it.
    MoveWindow(window, 200, 150);
    const win32::WindowFacts facts = win32::window_facts(window);
    EXPECT_EQ(facts.client, (RECT{200, 150, 320, 230}));
    EXPECT_FALSE(facts.popup);
    EXPECT_FALSE(facts.tool_window);
    EXPECT_LT(facts.window.top, facts.client.top) << "the caption is above the client area";
    DestroyFormWindow(window);
}
