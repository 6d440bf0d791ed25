// Whether anyone can see a window of the win32 backend: what the system
// reports (minimizing, the session's lock, the display's power, DWM's
// cloaking) reaches the window's sink as WM_SEENCHANGED, once for each
// change of whether anything hides the window. Wine sends none of these
// reports but the ones that follow minimizing, so the tests send them as
// the system would. What the clock does with them is in
// win32_window_test.cpp.
#include "platform/platform.h"
#include "win32/win32_test_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform;

namespace {

// Keeps what each WM_SEENCHANGED said: 0 unseen, 1 seen again.
struct SeenRecorder final : WindowSink {
    void window_message(TMessage& message) noexcept override
    {
        if (message.Msg == WM_SEENCHANGED)
            told.push_back(message.WParam);
    }
    std::vector<uintptr_t> told;
};

HWND make_window(WindowSink& sink, const char* caption)
{
    WindowParams params;
    params.caption = caption;
    params.client_width = 60;
    params.client_height = 60;
    params.frame = WindowFrame::none;
    return CreateFormWindow(params, sink);
}

}  // namespace

TEST(Win32Seen, EachChangeOfWhetherAnythingHidesTheWindowIsToldOnce)
{
    SeenRecorder sink, other_sink;
    HWND window = make_window(sink, "seen");
    HWND other = make_window(other_sink, "other");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    ShowWindow(window, SW_SHOW);
    ShowWindow(other, SW_SHOW);
    win32::pump_messages();
    ASSERT_TRUE(sink.told.empty()) << "a window starts seen";

    win32::FakeCloaking dwm;
    using win32::PowerSetting;
    using win32::SessionChange;
    const auto lock = [&] { win32::send_session_change(window, SessionChange::lock); };
    const auto unlock = [&] { win32::send_session_change(window, SessionChange::unlock); };
    const auto display = [&](uint32_t value) {
        return [&, value] { win32::send_power_setting(window, PowerSetting::display, value); };
    };
    const struct {
        const char* why;
        std::function<void()> act;
        std::vector<uintptr_t> told;
    } steps[] = {
        {"locking the session hides it", lock, {0}},
        {"a second lock changes nothing", lock, {}},
        {"minimized as well", [&] { win32::minimize(window); }, {}},
        {"unlocked, it is still minimized", unlock, {}},
        {"restored, nothing hides it", [&] { win32::restore(window); }, {1}},
        {"an unlock of an unlocked session changes nothing", unlock, {}},
        {"the display goes off", display(win32::kDisplayOff), {0}},
        {"dimmed, the display shows it", display(win32::kDisplayDimmed), {1}},
        {"off again", display(win32::kDisplayOff), {0}},
        {"the power source is not the display",
         [&] { win32::send_power_setting(window, PowerSetting::power_source, 0); }, {}},
        {"on", display(win32::kDisplayOn), {1}},
        {"another window cloaked", [&] { dwm.set(other, true); }, {}},
        {"cloaked, as on another virtual desktop", [&] { dwm.set(window, true); }, {0}},
        {"the display goes off while it is cloaked", display(win32::kDisplayOff), {}},
        {"uncloaked, the display still off", [&] { dwm.set(window, false); }, {}},
        {"the display on, nothing hides it", display(win32::kDisplayOn), {1}},
        {"an uncloak event for a window not cloaked changes nothing", [&] { dwm.set(window, false); }, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        sink.told.clear();
        step.act();
        EXPECT_EQ(sink.told, step.told);
    }
    EXPECT_EQ(other_sink.told, (std::vector<uintptr_t>{0})) << "each window hears of its own cloaking alone";
    DestroyFormWindow(window);
    DestroyFormWindow(other);
}
