// The command line's place, stacking and clicks for the clock window on
// the win32 backend, looked at through the system: -geometry's corner, a
// window kept above all others, one kept below the windows one works in,
// and one every click passes through.
#include "app/Main1.h"
#include "app/command_line.h"
#include "app/position_store.h"
#include "platform/test_hooks.h"
#include "win32/win32_test_controls.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

struct NoSink final : WindowSink {
    void window_message(TMessage&) noexcept override {}
};

// Another program's window, as far as the clock is concerned: plain,
// visible, made after the clock.
class OtherWindow {
public:
    OtherWindow()
    {
        WindowParams params;
        params.caption = "other";
        params.client_width = 200;
        params.client_height = 100;
        m_window = CreateFormWindow(params, m_sink);
        if (m_window)
            ShowWindow(m_window, SW_SHOW);
        win32::pump_messages();
    }
    ~OtherWindow() { DestroyFormWindow(m_window); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND handle() const { return m_window; }

private:
    NoSink m_sink;
    HWND m_window = nullptr;
};

class Win32StackingTest : public ::testing::Test {
protected:
    // The clock's form, given the command line and shown.
    void show_clock(const std::vector<std::string>& arguments)
    {
        const CommandLine command = ParseCommandLine(arguments);
        ASSERT_EQ(command.action, CommandLine::Action::run);
        TForm1::SetOptionsOfNewForms(OptionsFor(command, std::nullopt));
        m_form = NewForm<TForm1>();
        // Forms made after it, other tests' among them, take the defaults.
        TForm1::SetOptionsOfNewForms(ClockOptions{});
        ApplyCommandLine(*m_form, command);
        m_form->Show();
        win32::pump_messages();
    }

    HWND clock() { return m_form->Handle(); }

    FixedClock m_time{test::at(2026, 12, 15, 10, 8, 30, 0)};
    FormPtr<TForm1> m_form;
};

}  // namespace

TEST_F(Win32StackingTest, GeometryPutsTheClockInTheMonitorsCorner)
{
    show_clock({"-geometry", "-0-0"});
    const RECT monitor = PrimaryMonitorRect();
    EXPECT_EQ(win32::window_facts(clock()).client,
              (RECT{monitor.right - 600, monitor.bottom - 600, monitor.right, monitor.bottom}));
}

TEST_F(Win32StackingTest, WithoutOptionsTheClockComesUpOverWindowsShownBeforeIt)
{
    // The ordinary case, against which --below shows.
    OtherWindow other;
    ASSERT_NE(other.handle(), nullptr);
    show_clock({});
    EXPECT_FALSE(win32::topmost(clock()));
    EXPECT_TRUE(win32::lies_under(other.handle(), clock()));
    win32::bring_to_front(other.handle());
    EXPECT_TRUE(win32::lies_under(clock(), other.handle())) << "a click on the other window brings it up";
}

TEST_F(Win32StackingTest, AboveKeepsTheClockOverWindowsBroughtToTheFront)
{
    show_clock({"--above"});
    OtherWindow other;
    ASSERT_NE(other.handle(), nullptr);
    EXPECT_TRUE(win32::topmost(clock()));
    EXPECT_TRUE(win32::lies_under(other.handle(), clock()));
    win32::bring_to_front(other.handle());
    EXPECT_TRUE(win32::lies_under(other.handle(), clock())) << "still above the active window";
}

TEST_F(Win32StackingTest, BelowKeepsTheClockUnderOtherWindowsWhenShownAndClicked)
{
    OtherWindow other;
    ASSERT_NE(other.handle(), nullptr);
    show_clock({"--below"});
    EXPECT_FALSE(win32::topmost(clock()));
    EXPECT_TRUE(win32::lies_under(clock(), other.handle())) << "showing it did not bring it up";
    win32::bring_to_front(clock());
    EXPECT_TRUE(win32::lies_under(clock(), other.handle())) << "nor did a click on it";
    EXPECT_TRUE(win32::window_facts(clock()).visible);
}

namespace {

// A window of the test's own under the clock, covering the whole primary
// monitor, that counts the presses that reach it.
class PressCounter final : private WindowSink {
public:
    PressCounter()
    {
        const RECT monitor = PrimaryMonitorRect();
        WindowParams params;
        params.caption = "below";
        params.client_width = monitor.right - monitor.left;
        params.client_height = monitor.bottom - monitor.top;
        params.frame = WindowFrame::none;
        m_window = CreateFormWindow(params, *this);
        if (m_window) {
            MoveWindow(m_window, monitor.left, monitor.top);
            ShowWindow(m_window, SW_SHOW);
        }
        win32::pump_messages();
    }
    ~PressCounter() { DestroyFormWindow(m_window); }
    PressCounter(const PressCounter&) = delete;
    PressCounter& operator=(const PressCounter&) = delete;

    HWND handle() const { return m_window; }
    int presses() const { return m_presses; }

private:
    void window_message(TMessage& message) noexcept override
    {
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN)
            ++m_presses;
    }

    HWND m_window = nullptr;
    int m_presses = 0;
};

// A drag that moves the clock writes where it ended: while this lives, to a
// place of the test's own, forgotten at its end.
class PlaceOfItsOwn {
public:
    PlaceOfItsOwn() { UsePlaceOf("win32-click-test"); }
    ~PlaceOfItsOwn()
    {
        ForgetPlace();
        UsePlaceOf({});
    }
    PlaceOfItsOwn(const PlaceOfItsOwn&) = delete;
    PlaceOfItsOwn& operator=(const PlaceOfItsOwn&) = delete;
};

}  // namespace

// Presses through the system's input queue at a point of the clock, with a
// window below it that counts what reaches it: the strokes take them and
// the holes let them through, and with --click-through every press passes
// through, on a stroke too, and a right drag there moves nothing.
TEST_F(Win32StackingTest, ClickThroughLetsEveryPressOnTheFaceReachTheWindowBelow)
{
    // The hour mark at three is a stroke at every time; at 10:08:30 no hand
    // or mark is halfway from the centre to nine.
    const TPoint stroke{560, 300}, hole{150, 300};
    using win32::MouseButton;
    const struct {
        const char* why;
        std::vector<std::string> arguments;
        TPoint at;
        MouseButton button;
        bool reaches_below;
        bool moves_clock;
    } cases[] = {
        {"a stroke takes a click", {}, stroke, MouseButton::left, false, false},
        {"a hole lets a click through", {}, hole, MouseButton::left, true, false},
        {"a right drag on a stroke moves the clock", {}, stroke, MouseButton::right, false, true},
        {"a stroke lets a click through", {"--click-through"}, stroke, MouseButton::left, true, false},
        {"a right drag on a stroke passes and moves nothing", {"--click-through"}, stroke, MouseButton::right, true,
         false},
    };
    constexpr int kDx = -100, kDy = -50;
    const PlaceOfItsOwn place;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PressCounter below;
        ASSERT_NE(below.handle(), nullptr);
        show_clock(c.arguments);
        ASSERT_NE(test::pixel(*m_form->BackBuffer(), stroke.x, stroke.y), clWhite) << "the point is on a stroke";
        ASSERT_EQ(test::pixel(*m_form->BackBuffer(), hole.x, hole.y), clWhite) << "the point is in a hole";
        const RECT before = win32::window_facts(clock()).client;
        const int x = before.left + c.at.x, y = before.top + c.at.y;
        EXPECT_EQ(win32::window_at(x, y), c.reaches_below ? below.handle() : clock()) << "where the system sends it";

        const int dx = c.button == MouseButton::right ? kDx : 0, dy = c.button == MouseButton::right ? kDy : 0;
        ASSERT_TRUE(win32::drag(c.button, x, y, dx, dy));
        EXPECT_EQ(below.presses(), c.reaches_below ? 1 : 0);
        const RECT after = win32::window_facts(clock()).client;
        const RECT moved{before.left + dx, before.top + dy, before.right + dx, before.bottom + dy};
        EXPECT_EQ(after, c.moves_clock ? moved : before);
        m_form.reset();
    }
}

// Letting clicks through changes nothing else: the clock is still a
// frameless tool window cut to its outline, and it paints as ever.
TEST_F(Win32StackingTest, ClickThroughKeepsTheOutlineTheToolWindowAndThePicture)
{
    for (const bool through : {false, true}) {
        SCOPED_TRACE(through ? "with --click-through" : "without it");
        show_clock(through ? std::vector<std::string>{"--click-through"} : std::vector<std::string>{});
        const win32::WindowFacts facts = win32::window_facts(clock());
        EXPECT_EQ(facts.layered, through);
        EXPECT_EQ(facts.transparent, through);
        EXPECT_EQ(facts.opacity, through ? std::optional<int>(255) : std::nullopt)
            << "a layered window is given its opacity, or it shows nothing";
        EXPECT_TRUE(facts.visible);
        EXPECT_TRUE(facts.popup);
        EXPECT_TRUE(facts.tool_window) << "no taskbar button";
        const std::optional<std::vector<RECT>> outline = win32::window_region(clock());
        ASSERT_TRUE(outline) << "the window has an outline";
        bool outside = false;
        EXPECT_EQ(test::rect_pixels(*outline, 600, 600, &outside),
                  test::opaque_pixels(*m_form->BackBuffer(), clWhite));
        EXPECT_FALSE(outside);
        // The hour mark at three, in the classic face's green.
        EXPECT_EQ(win32::window_pixel(clock(), 560, 300), static_cast<ColorRef>(clGreen));
        m_form.reset();
    }
}
