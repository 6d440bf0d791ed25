// The themes and the rim on the native Wayland clock (a layer surface on a
// headless sway): each part of the face stands out from what it touches on
// the desktops it is meant for.
#include <gtest/gtest.h>

#include "support/contrast.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const char* const kProgram = DIALCLOCK_PROGRAM;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Row by row from the top: pixel (x, y) lands at index y * width + x, so the result is only
// meaningful together with the shot's width.
std::vector<uint32_t> pixels_of(const test::Screenshot& shot)
{
    std::vector<uint32_t> rgb;
    rgb.reserve(static_cast<size_t>(shot.width()) * shot.height());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            rgb.push_back(shot.pixel(x, y));
    return rgb;
}

}  // namespace

TEST(WaylandTheme, EveryPartStandsOutOnTheDesktopsItIsMeantFor)
{
    const std::string reason = test::SwayServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    const std::vector<test::ReadableCase> cases = test::readable_cases();
    // The set folds equal grounds together, so cases that share one also share a compositor.
    std::set<uint32_t> grounds;
    for (const test::ReadableCase& c : cases)
        grounds.insert(c.ground);
    // One compositor for each ground, painted with it.
    for (uint32_t ground : grounds) {
        test::SwayServer sway(test::Xwayland::disable, ground);
        for (const test::ReadableCase& c : cases) {
            if (c.ground != ground)
                continue;
            const std::string name = test::describe(c);
            SCOPED_TRACE(name);
            // The process id keeps test processes running side by side apart; the cases of this
            // one reuse the path in turn, each removing the file at its end.
            const std::string errors = ::testing::TempDir() + "dialclock-wayland-theme-" + std::to_string(getpid());
            // After the script, sh takes kProgram as $0 and the errors path as $1; the shift drops
            // the path, leaving the case's own arguments in "$@". Because exec replaces the shell,
            // the spawned pid is the clock's own, and so are the signal and exit status below.
            std::vector<std::string> command = {"sh", "-c", "err=$1; shift; exec \"$0\" \"$@\" 2>\"$err\"", kProgram,
                                                errors};
            command.insert(command.end(), c.arguments.begin(), c.arguments.end());
            const pid_t clock = test::spawn(command, sway.client_env());
            std::vector<uint32_t> rgb;
            int width = 0, height = 0;
            const bool shown = test::eventually(
                [&] {
                    const test::Screenshot shot = test::take_screenshot(sway);
                    rgb = pixels_of(shot);
                    width = shot.width();
                    height = shot.height();
                    return test::part_contrasts(rgb, width, height, ground).size() >= 5;
                },
                10);
            // Taken anew once the wait ends, so the picture judged is also the one saved on a
            // failure, even after a timeout.
            const test::Screenshot shot = test::take_screenshot(sway);
            EXPECT_TRUE(shown) << "the face within ten seconds; stderr: " << read_file(errors);
            const std::string fault =
                test::contrast_fault(test::part_contrasts(pixels_of(shot), shot.width(), shot.height(), ground),
                                     test::kMinContrast);
            EXPECT_EQ(fault, "") << "saved as " << shot.save_png("wayland-" + name);
            kill(clock, SIGTERM);
            // Waiting for the exit before reading the file means that whatever the clock writes
            // while shutting down is checked too.
            EXPECT_EQ(test::wait_for_exit(clock, 5), 0);
            EXPECT_EQ(read_file(errors), "");
            std::remove(errors.c_str());
        }
    }
}
