// What the tests of the clock on sway share: skipping where sway cannot run,
// and the fixture of the input tests, on an output at the scale each test
// program gives it. Header-only, as clock_on_screen.h is.
#pragma once

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Skips the test, with the reason, where sway cannot run.
#define SKIP_WITHOUT_SWAY()                                                  \
    do {                                                                     \
        const std::string reason = test::SwayServer::skip_reason();          \
        if (!reason.empty())                                                 \
            GTEST_SKIP() << reason;                                          \
    } while (false)

namespace test {

// The clock at a known place over a click logger in the background layer,
// painted in the ground's red so that screenshots see the clock alone, with
// a virtual pointer to click and drag with, on an output at the scale that
// is the test's parameter. Input and places are in logical pixels, as the
// pointer tool and the click logger work in them; screenshots are in the
// output's device pixels.
class SwayInputTest : public ::testing::TestWithParam<int> {
protected:
    // Where the clock's window is put, and its size; corner pixels of the
    // window are always cut out (the face is round), the mark at three
    // o'clock is always drawn.
    static constexpr int kFace = 600;
    static constexpr int kX = 100, kY = 80;
    static constexpr int kHoleX = kX + 10, kHoleY = kY + 10;
    static constexpr int kStrokeX = kX + 560, kStrokeY = kY + 300;

    // The output's scale.
    int scale() const { return GetParam(); }

    void SetUp() override
    {
        SKIP_WITHOUT_SWAY();
        m_sway = std::make_unique<SwayServer>(Xwayland::disable, SwayServer::ground, scale());
        m_logger = std::make_unique<ClientProcess>(
            std::vector<std::string>{wayland_client("wl_click_logger"), "--layer", "background", "--colour",
                                     "ff0000"},
            m_sway->client_env());
        ASSERT_TRUE(m_logger->wait_for_line("ready 1280 800")) << m_logger->output();
        m_pointer = std::make_unique<ClientProcess>(std::vector<std::string>{wayland_client("wl_pointer_tool")},
                                                    m_sway->client_env());
        ASSERT_TRUE(m_pointer->wait_for_line("ready")) << m_pointer->output();
        m_clock = std::make_unique<Clock>(*m_sway, std::vector<std::string>{"-geometry", "+100+80"});
        const Box box = wait_for_face(*m_sway);
        ASSERT_GT(box.right, box.left) << m_clock->errors();
        // The strokes' margins in the window are known to the pixel at scale
        // 1 only; finer strokes lie within a few device pixels of its edges.
        if (scale() == 1) {
            ASSERT_EQ(window_origin(box), std::make_pair(kX, kY))
                << take_screenshot(*m_sway).save_png("wayland-input-start");
        } else {
            ASSERT_TRUE(window_at(box, kX * scale(), kY * scale(), kFace * scale(), scale()))
                << describe(box) << "; " << m_clock->errors() << take_screenshot(*m_sway).save_png("scale-input");
        }
    }

    // Runs one pointer command and waits until the compositor has handled it.
    void pointer(const std::string& command)
    {
        ASSERT_TRUE(m_pointer->send(command));
        ASSERT_TRUE(m_pointer->wait_for_line("ok " + command)) << m_pointer->output();
    }

    // A right drag from (x, y) by (dx, dy) in `steps` motions, each from
    // the press to its share of the way.
    void right_drag(int x, int y, int dx, int dy, int steps = 1)
    {
        pointer("move " + std::to_string(x) + " " + std::to_string(y));
        pointer("press right");
        for (int step = 1; step <= steps; ++step)
            pointer("move " + std::to_string(x + dx * step / steps) + " " + std::to_string(y + dy * step / steps));
        pointer("release right");
    }

    // The logger's next line, or "" when it says nothing within the time.
    std::string logged(double seconds = 2.0) { return m_logger->read_line(seconds).value_or(""); }

    // The first press the logger reports from now, or "" when none comes.
    std::string logged_press()
    {
        std::string line;
        while ((line = logged()).rfind("press", 0) != 0 && !line.empty()) {
        }
        return line;
    }

    std::unique_ptr<SwayServer> m_sway;
    std::unique_ptr<ClientProcess> m_logger, m_pointer;
    std::unique_ptr<Clock> m_clock;
};

// The scale as the name of a test's instance: AtScale/Suite.Test/2.
inline std::string scale_name(const ::testing::TestParamInfo<int>& info)
{
    return std::to_string(info.param);
}

}  // namespace test
