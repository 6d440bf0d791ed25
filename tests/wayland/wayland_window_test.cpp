// The clock window on a headless sway, run in this process: the error
// report, a Wayland window of the backend's own, while ticks fail.
#include <gtest/gtest.h>

#include "app/Main1.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"
#include "wayland/support/client_process.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// One compositor for the whole program: the backend's connection is opened
// once, at start, as in the clock.
class SwayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        skip_reason = test::SwayServer::skip_reason();
        if (!skip_reason.empty())
            return;
        sway = std::make_unique<test::SwayServer>();
        // The seat has its keyboard before the backend connects, so the
        // backend takes it up at start; the test types into it without
        // waiting on this process, whose loop must run to take the keys.
        keyboard = std::make_unique<test::ClientProcess>(
            std::vector<std::string>{test::wayland_client("wl_keyboard_tool")}, sway->client_env());
        ASSERT_TRUE(keyboard->wait_for_line("ready")) << keyboard->output();
        setenv("WAYLAND_DISPLAY", sway->socket().c_str(), 1);
        unsetenv("DISPLAY");
        SelectWindowSystem("wayland");
        InitializePlatform();
    }
    void TearDown() override
    {
        keyboard.reset();
        sway.reset();
    }

    static inline std::string skip_reason;
    static inline std::unique_ptr<test::ClientProcess> keyboard;
    static inline std::unique_ptr<test::SwayServer> sway;
};

// Whether the report shows: its grey ground, over the clock, in the
// middle of the output.
bool report_shows(const test::Screenshot& shot)
{
    int grey = 0;
    for (int y = 300; y < 500; ++y)
        for (int x = 440; x < 840; ++x)
            grey += shot.pixel(x, y) == 0xF0F0F0;
    return grey > 10000;
}

// stderr into a file while the object lives.
class CapturedStderr {
public:
    CapturedStderr() : m_path(::testing::TempDir() + "wayland-window-stderr-" + std::to_string(getpid()))
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~CapturedStderr()
    {
        restore();
        std::remove(m_path.c_str());
    }
    // Puts stderr back and gives what was written.
    std::string restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// While ticks keep failing, one report is open at a time; closed with the
// keyboard, it goes, and the clock ticks on.
TEST(WaylandWindowTest, OneErrorReportAtATimeWhileTicksFail)
{
    if (!SwayEnvironment::skip_reason.empty())
        GTEST_SKIP() << SwayEnvironment::skip_reason;
    FixedClock clock(test::at(2026, 12, 15, 10, 8, 30, 0));
    FormPtr<TForm1> form = NewForm<TForm1>();
    form->Show();

    struct Watcher final : TimerSink {
        FixedClock* clock = nullptr;
        int polls = 0;
        bool seen = false;
        bool closed = false;
        std::string picture;

        void timer_fired() noexcept override
        {
            ++polls;
            // The minute hand moves on every tick, so every tick makes the
            // outline that takes clicks anew, and fails.
            const int seconds = 30 + 10 * polls;
            clock->set(test::at(2026, 12, 15, 10, 8 + seconds / 60, seconds % 60, 0));
            const test::Screenshot shot = test::take_screenshot(*SwayEnvironment::sway);
            const bool open = report_shows(shot);
            if (open && !closed) {
                seen = true;
                // Every tick fails while the report is open.
                FailRegionCall(RegionCall::create, 3);
                if (polls > 5) {
                    picture = shot.save_png("wayland-error-report");
                    FailRegionCall(RegionCall::create, 0);
                    // The report has the keyboard: Return is its OK.
                    closed = SwayEnvironment::keyboard->send("Return");
                }
            } else if (closed && !open) {
                PostQuitMessage(0);
            }
            if (polls > 60)
                PostQuitMessage(1);
        }
    } watcher;

    watcher.clock = &clock;
    CapturedStderr errors;
    FailRegionCall(RegionCall::create, 3);
    const TimerId id = SetTimer(100, watcher);
    const int status = RunMessageLoop();
    KillTimer(id);
    FailRegionCall(RegionCall::create, 0);
    const std::string written = errors.restore();

    EXPECT_EQ(status, 0) << "the report appeared and was closed; picture: " << watcher.picture;
    EXPECT_TRUE(watcher.seen);
    EXPECT_TRUE(watcher.closed);
    // Each report writes its line as it opens: one, however many ticks failed.
    EXPECT_EQ(written, Application->Title() + ": TRegion.LoadFromStream: Cannot Create Region.\n");
    form.reset();
    EXPECT_EQ(LiveRegionCount(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SwayEnvironment);
    return RUN_ALL_TESTS();
}
