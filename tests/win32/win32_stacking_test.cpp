// The command line's place and stacking for the clock window on the win32
// backend, looked at through the system: -geometry's corner, a window kept
// above all others, and one kept below the windows one works in.
#include "app/Main1.h"
#include "app/command_line.h"
#include "platform/test_hooks.h"
#include "win32/win32_test_controls.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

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
        m_form = NewForm<TForm1>();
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
