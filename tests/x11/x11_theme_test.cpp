// The themes and the rim on a real X server: each part of the face stands
// out from what it touches on the desktops it is meant for, a bad theme
// name is refused, and the automatic theme follows the desktop portal.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "support/contrast.h"
#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const std::string kProgram = DIALCLOCK_PROGRAM;
constexpr int kFace = 600;

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Paints the whole desktop one colour: the root window's background.
void paint_desktop(Display* display, uint32_t rgb)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XSync(display, False);
}

// The face's square as the screen shows it once the clock has drawn it:
// at least `parts` colours other than the ground cover 30 pixels or more.
test::Capture shown_face(Display* display, Window window, uint32_t ground, size_t parts)
{
    test::Capture square;
    test::eventually(
        [&] {
            const platform::RECT at = test::screen_rect(display, window);
            square = test::capture_screen(display, at.left, at.top, kFace, kFace);
            return test::part_contrasts(square.rgb, kFace, kFace, ground).size() >= parts;
        },
        10);
    return square;
}

class ThemeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new test::XServer(1024, 768, test::WindowManager::none);
        s_look = XOpenDisplay(s_server->name().c_str());
    }
    static void TearDownTestSuite()
    {
        if (s_look)
            XCloseDisplay(s_look);
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_look, nullptr);
        m_stderr = ::testing::TempDir() + "dialclock-theme-stderr-" + std::to_string(getpid()) + ".txt";
    }
    void TearDown() override
    {
        stop_clock();
        std::remove(m_stderr.c_str());
    }

    void start_clock(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> command = {"sh", "-c", "err=$1; shift; exec \"$0\" \"$@\" 2>\"$err\"", kProgram,
                                            m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = {"DISPLAY=" + s_server->name()};
        environment.insert(environment.end(), env.begin(), env.end());
        m_clock = test::spawn(command, environment);
    }
    int stop_clock()
    {
        if (m_clock <= 0)
            return -1;
        kill(m_clock, SIGTERM);
        const int status = test::wait_for_exit(m_clock, 10);
        m_clock = -1;
        test::eventually([] { return test::find_window(s_look, "Form1") == 0; }, 5);
        return status;
    }

    static test::XServer* s_server;
    static Display* s_look;
    pid_t m_clock = -1;
    std::string m_stderr;
};

test::XServer* ThemeTest::s_server = nullptr;
Display* ThemeTest::s_look = nullptr;

}  // namespace

TEST_F(ThemeTest, EveryPartStandsOutOnTheDesktopsItIsMeantFor)
{
    for (const test::ReadableCase& c : test::readable_cases()) {
        const std::string name = test::describe(c);
        SCOPED_TRACE(name);
        paint_desktop(s_look, c.ground);
        start_clock(c.arguments);
        const Window window = test::wait_for_viewable_window(s_look, "Form1");
        ASSERT_NE(window, 0u);
        const test::Capture square = shown_face(s_look, window, c.ground, 5);
        const std::string fault =
            test::contrast_fault(test::part_contrasts(square.rgb, kFace, kFace, c.ground), test::kMinContrast);
        EXPECT_EQ(fault, "") << "saved as " << test::save_capture(square, "x11-" + name);
        EXPECT_EQ(stop_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

// The measure is not met by chance: the classic colours, which the face
// keeps by default, do not read on a dark desktop.
TEST_F(ThemeTest, TheClassicFaceFallsShortOnADarkDesktop)
{
    constexpr uint32_t kDark = 0x202830;
    paint_desktop(s_look, kDark);
    start_clock({});
    const Window window = test::wait_for_viewable_window(s_look, "Form1");
    ASSERT_NE(window, 0u);
    const test::Capture square = shown_face(s_look, window, kDark, 5);
    const std::string fault = test::contrast_fault(test::part_contrasts(square.rgb, kFace, kFace, kDark), 3.0);
    EXPECT_NE(fault.find("#000080"), std::string::npos) << "the navy hands: " << fault;
    EXPECT_EQ(fault.find("#00FFFF"), std::string::npos) << "the aqua ticks read: " << fault;
}

TEST_F(ThemeTest, ABadThemeNameIsOneLineAndStatusTwoWithoutAWindow)
{
    start_clock({"--theme", "sepia"});
    const int status = test::wait_for_exit(m_clock, 10);
    m_clock = -1;
    EXPECT_EQ(status, 2);
    const std::string message = read_file(m_stderr);
    EXPECT_NE(message.find("'sepia'"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(test::find_window(s_look, "Form1"), 0u);
}
