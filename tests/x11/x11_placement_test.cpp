// Where the dialclock program puts its window and how it is moved: the
// command line's -geometry, -display, --above and --below, a right-button
// drag, and bad options. Each runs with a window manager and without one,
// since the program places, stacks and moves its window differently then.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// start_clock hands this to the shell as $0, and the script there execs it.
const std::string kProgram = DIALCLOCK_PROGRAM;
// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;
// Expected positions are worked out from these two and kFace: a window placed with -20+30 has its
// left edge at 1024 - 600 - 20 = 404.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The side of the clock's window in pixels when no size is given or remembered. Tests that start
// it without one take the face's centre to be kFace / 2 from the window's corner.
constexpr int kFace = 600;

// A file that is missing or cannot be opened reads as an empty string, so a comparison with ""
// holds both for an empty file and for none at all. The tests of the position file count on that.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Each test has an X server of its own and runs one clock at a time on it. m_look is the test's
// own connection to that server, through which it looks at the clock's window and plays the user's
// mouse. The clock is a separate process, so what it does shows up with a delay and is waited for.
class PlacementTest : public ::testing::TestWithParam<test::WindowManager> {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, GetParam());
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
        int event_base, error_base, major, minor;
        // drag() sends its pointer events through XTest, so a server without the extension fails
        // here and not halfway through a test.
        ASSERT_TRUE(XTestQueryExtension(m_look, &event_base, &error_base, &major, &minor));
        // The process id keeps the output files of test programs running at the same time apart.
        const std::string stem = ::testing::TempDir() + "dialclock-placement-" + std::to_string(getpid());
        m_stdout = stem + "-stdout.txt";
        m_stderr = stem + "-stderr.txt";
        // The state folder is shared by every test in this process. A position left by an earlier
        // test would otherwise decide where the next clock starts.
        std::remove(g_state_folder.position_file().c_str());
    }

    void TearDown() override
    {
        // m_clock is still set here only when a test stopped early, at a failed ASSERT:
        // close_clock and exit_status both put it back to -1.
        if (m_clock > 0)
            test::wait_for_exit(m_clock, 0);
        // m_look is null if SetUp failed before or while opening it, since GoogleTest runs
        // TearDown even then. The connection is closed before m_server is destroyed with the
        // fixture.
        if (m_look)
            XCloseDisplay(m_look);
        std::remove(m_stdout.c_str());
        std::remove(m_stderr.c_str());
    }

    // Starts the clock with the arguments, its output kept in files. The
    // environment names the test's display unless `env` says otherwise.
    void start_clock(const std::vector<std::string>& arguments, std::vector<std::string> env = {})
    {
        // The shell gets the program as $0 and the two files as $1 and $2; shift 2 leaves just the
        // clock's own arguments in "$@". Because of exec the clock takes over the shell's process,
        // so m_clock is its own id: SIGTERM reaches it directly and the exit status is its own.
        // The redirections empty both files, so they hold the output of the latest start alone.
        std::vector<std::string> command = {"sh", "-c", "out=$1 err=$2; shift 2; exec \"$0\" \"$@\" >\"$out\" 2>\"$err\"",
                                            kProgram, m_stdout, m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // An empty list means the default, so a test that wants no display passes {"DISPLAY="}
        // instead.
        if (env.empty())
            env = {"DISPLAY=" + m_server->name()};
        // This overwrites the last process id, so an earlier clock must have been waited for with
        // close_clock or exit_status first.
        m_clock = test::spawn(command, env);
    }

    // Gives 0 when no such window turns up, which the tests check before using it.
    Window wait_for_clock_window() { return test::wait_for_viewable_window(m_look, "Form1"); }

    // A screen of its own in place of the fixture's.
    void use_server(int width, int height)
    {
        // The connection goes before its server, since Xlib by default ends the whole process when
        // it finds a connection broken. Call this before start_clock, as a clock on the old server
        // would lose its display.
        XCloseDisplay(m_look);
        m_server.reset();
        m_server = std::make_unique<test::XServer>(width, height, GetParam());
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
    }

    // Runs xrandr on the test's display with the arguments.
    int xrandr(std::vector<std::string> arguments)
    {
        // spawn takes the whole command as one list, with the program first. The result is
        // xrandr's exit status, 0 when it did what was asked.
        arguments.insert(arguments.begin(), XRANDR_PROGRAM);
        return test::wait_for_exit(test::spawn(arguments, {"DISPLAY=" + m_server->name()}), 10);
    }

    // Waits for the window's top left corner to reach (x, y), and returns as soon as it is there.
    // It therefore cannot show by itself that a window stays put: a test of that has to pause
    // first, so that a late move would have happened.
    bool eventually_at(Window window, int x, int y)
    {
        return test::eventually([&] {
            const platform::RECT r = test::screen_rect(m_look, window);
            return r.left == x && r.top == y;
        });
    }

    // For failure messages. It asks for the position afresh, so it may differ from the one
    // eventually_at saw last.
    std::string position_of(Window window)
    {
        const platform::RECT r = test::screen_rect(m_look, window);
        return "at " + std::to_string(r.left) + ", " + std::to_string(r.top);
    }

    // Ends a running clock with SIGTERM and returns its exit status; the tests expect 0, so the
    // clock has to end in good order on that signal. Forgetting the process id keeps TearDown from
    // waiting for a process that is already gone.
    int close_clock()
    {
        kill(m_clock, SIGTERM);
        const int status = test::wait_for_exit(m_clock, 10);
        m_clock = -1;
        return status;
    }

    // For starts that should end by themselves, such as bad options or --version. Unlike
    // close_clock it sends no signal.
    int exit_status()
    {
        const int status = test::wait_for_exit(m_clock, 10);
        m_clock = -1;
        return status;
    }

    // Presses the button at (x, y) on the screen, drags the pointer by
    // (dx, dy) in steps and releases it there, as a hand would.
    void drag(unsigned button, int x, int y, int dx, int dy)
    {
        // The pointer must be in place before the press, because a button event carries no
        // position of its own and lands wherever the pointer is.
        XTestFakeMotionEvent(m_look, 0, x, y, CurrentTime);
        XSync(m_look, False);
        pause_ms(100);
        XTestFakeButtonEvent(m_look, button, True, CurrentTime);
        XSync(m_look, False);
        // The program answers the press, and a window manager it hands the
        // move to takes the pointer, before the pointer moves on.
        pause_ms(300);
        // Multiplying before dividing makes the last step land exactly on the full distance: a dx
        // of 30 gives 6, 12, 18, 24 and 30.
        constexpr int kSteps = 5;
        for (int i = 1; i <= kSteps; ++i) {
            XTestFakeMotionEvent(m_look, 0, x + dx * i / kSteps, y + dy * i / kSteps, CurrentTime);
            XSync(m_look, False);
            pause_ms(40);
        }
        // Lets the last step be acted on before the button goes up, so that the move does not end
        // short.
        pause_ms(200);
        XTestFakeButtonEvent(m_look, button, False, CurrentTime);
        XSync(m_look, False);
    }

    // How many requests to move the window with the pointer from the
    // right button's press reached the root window since the last call.
    int move_requests(Window window)
    {
        // Sees only what was sent after the test selected SubstructureNotifyMask on the root
        // window; without that the count stays 0.
        const Atom moveresize = XInternAtom(m_look, "_NET_WM_MOVERESIZE", False);
        int count = 0;
        XEvent event;
        // Takes the client messages that have arrived off the queue without waiting for more,
        // whatever they are about, so the next call starts from nothing.
        while (XCheckTypedEvent(m_look, ClientMessage, &event))
            if (event.xclient.message_type == moveresize && event.xclient.window == window &&
                event.xclient.data.l[2] == 8 /* move */ && event.xclient.data.l[3] == Button3)
                ++count;
        return count;
    }

    std::unique_ptr<test::XServer> m_server;
    Display* m_look = nullptr;
    // The running clock's process id, or -1 when there is none to wait for.
    pid_t m_clock = -1;
    std::string m_stdout, m_stderr;
};

std::string manager_name(const ::testing::TestParamInfo<test::WindowManager>& info)
{
    // Becomes the end of each test's name. GoogleTest wants these names to be unique, so another
    // kind of window manager needs a name of its own here.
    return info.param == test::WindowManager::openbox ? "WithOpenbox" : "WithoutWindowManager";
}

TEST_P(PlacementTest, GeometryPutsTheWindowThere)
{
    // A minus sign counts from the right or bottom edge to the window's far side, so -0-0 is the
    // bottom right corner, at 1024 - 600 = 424 and 768 - 600 = 168.
    const struct {
        std::string geometry;
        int x, y;
    } cases[] = {
        {"+10+20", 10, 20},
        {"-0-0", kScreenWidth - kFace, kScreenHeight - kFace},
        {"-20+30", kScreenWidth - kFace - 20, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("-geometry " + c.geometry);
        start_clock({"-geometry", c.geometry});
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(eventually_at(window, c.x, c.y)) << position_of(window);
        EXPECT_EQ(close_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

TEST_P(PlacementTest, RightDragMovesTheClockAndLeftDragDoesNot)
{
    start_clock({"-geometry", "+100+50"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(eventually_at(window, 100, 50)) << position_of(window);

    // Every hand starts at the face's centre, so it is never cut out.
    drag(Button1, 100 + kFace / 2, 50 + kFace / 2, 100, 50);
    // Without the pause the check below would pass at once, on the position from before a late
    // move.
    pause_ms(500);
    EXPECT_TRUE(eventually_at(window, 100, 50)) << "a left drag moves nothing; " << position_of(window);

    // Requests to the window manager reach whoever listens on the root.
    XSelectInput(m_look, DefaultRootWindow(m_look), SubstructureNotifyMask);
    drag(Button3, 100 + kFace / 2, 50 + kFace / 2, 100, 50);
    EXPECT_TRUE(eventually_at(window, 200, 100)) << position_of(window);
    // Exactly one request is expected with openbox: a second would mean the clock asked again
    // during the same drag.
    EXPECT_EQ(move_requests(window), GetParam() == test::WindowManager::openbox ? 1 : 0)
        << "a window manager that offers it moves the window; without one the program does";

    // The move is over once the button is up: the pointer moves alone.
    XTestFakeMotionEvent(m_look, 0, 20, 20, CurrentTime);
    XSync(m_look, False);
    // Gives a clock that still followed the pointer time to move away before it is looked at.
    pause_ms(300);
    EXPECT_TRUE(eventually_at(window, 200, 100)) << position_of(window);

    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}

TEST_P(PlacementTest, AboveAndBelowAreStatesOfTheWindow)
{
    const struct {
        const char* option;
        const char* state;
        const char* other;
    } cases[] = {
        {"--below", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_ABOVE"},
        {"--above", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        start_clock({c.option});
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u);
        // The state is set some time after the start, so it is waited for. The two checks after it
        // look once, at a window whose states are already there.
        EXPECT_TRUE(test::eventually([&] { return test::has_atom(m_look, window, "_NET_WM_STATE", c.state); }));
        EXPECT_FALSE(test::has_atom(m_look, window, "_NET_WM_STATE", c.other));
        EXPECT_TRUE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
            << "still off the taskbar";
        EXPECT_EQ(close_clock(), 0);
    }
    // Without the options, neither.
    start_clock({});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    // Waiting for the taskbar state shows that the window's states have been written. Before that,
    // the two checks below would pass whatever the options did.
    ASSERT_TRUE(test::eventually(
        [&] { return test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }));
    EXPECT_FALSE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_BELOW"));
    EXPECT_EQ(close_clock(), 0);
}

TEST_P(PlacementTest, SizeDrawsTheFaceAtThatSize)
{
    // The size comes from --size or from the geometry's width and height, and the place follows
    // from it: 700 pixels without a geometry are centred at (1024 - 700) / 2 = 162 and (768 - 700)
    // / 2 = 34.
    const struct {
        std::vector<std::string> arguments;
        int x, y, size;
    } cases[] = {
        {{"--size", "300", "-geometry", "+10+20"}, 10, 20, 300},
        {{"-geometry", "120x120-0-0"}, kScreenWidth - 120, kScreenHeight - 120, 120},
        {{"--size=700"}, (kScreenWidth - 700) / 2, (kScreenHeight - 700) / 2, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        start_clock(c.arguments);
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(eventually_at(window, c.x, c.y)) << position_of(window);
        const platform::RECT r = test::screen_rect(m_look, window);
        EXPECT_EQ(r.right - r.left, c.size);
        EXPECT_EQ(r.bottom - r.top, c.size);
        EXPECT_EQ(close_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

TEST_P(PlacementTest, TheClockStartsWhereItWasLastMoved)
{
    const std::string file = g_state_folder.position_file();
    start_clock({"-geometry", "300x300+100+50"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(eventually_at(window, 100, 50)) << position_of(window);
    // Time for a clock that did write its starting position to do so, since a file not yet written
    // also reads as empty.
    pause_ms(300);
    EXPECT_EQ(read_file(file), "") << "-geometry alone is not written back";

    // The move ends when the button goes up, whoever did the moving.
    drag(Button3, 100 + 150, 50 + 150, 100, 50);
    EXPECT_TRUE(eventually_at(window, 200, 100)) << position_of(window);
    // The newline at the end keeps a size such as 3000 from matching. The size is stored along
    // with the place, though only the place was changed by the drag.
    EXPECT_TRUE(test::eventually([&] { return read_file(file).find("x=200\ny=100\nsize=300\n") != std::string::npos; }))
        << read_file(file);
    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");

    // No arguments, so both the place and the 300 pixel size have to come from the file.
    start_clock({});
    const Window again = wait_for_clock_window();
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(eventually_at(again, 200, 100)) << position_of(again);
    EXPECT_EQ(test::screen_rect(m_look, again).right - test::screen_rect(m_look, again).left, 300);
    EXPECT_EQ(close_clock(), 0);

    // This start only clears the file and ends by itself, hence exit_status and not close_clock.
    start_clock({"--forget-position"});
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(read_file(file), "");
    start_clock({});
    const Window centred = wait_for_clock_window();
    ASSERT_NE(centred, 0u);
    // With nothing remembered the clock is back to 600 pixels in the middle: (1024 - 600) / 2 =
    // 212 and (768 - 600) / 2 = 84.
    EXPECT_TRUE(eventually_at(centred, (kScreenWidth - kFace) / 2, (kScreenHeight - kFace) / 2))
        << position_of(centred);
    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}

TEST_P(PlacementTest, ClockComesBackWhenTheScreenShrinksUnderIt)
{
    // A screen of its own, which RandR can shrink: 1280 x 1024 to 640 x 480.
    use_server(1280, 1024);
    start_clock({"--size", "300"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    // The middle of the big screen: (1280 - 300) / 2 = 490 and (1024 - 300) / 2 = 362. The window
    // reaches to 790, well past the 640 pixels that will be left.
    ASSERT_TRUE(eventually_at(window, 490, 362)) << position_of(window);

    const std::string display = "DISPLAY=" + m_server->name();
    // The order matters: a mode has to exist before it can be added to the output, and be added
    // before the output can switch to it. --fb shrinks the screen itself along with the output.
    for (std::vector<std::string> step : {
             std::vector<std::string>{XRANDR_PROGRAM, "--newmode", "640x480", "25.175", "640", "656", "752", "800", "480",
                                      "490", "492", "525"},
             std::vector<std::string>{XRANDR_PROGRAM, "--addmode", "screen", "640x480"},
             std::vector<std::string>{XRANDR_PROGRAM, "--output", "screen", "--mode", "640x480", "--fb", "640x480"},
         }) {
        SCOPED_TRACE(step[1]);
        ASSERT_EQ(test::wait_for_exit(test::spawn(step, {display}), 10), 0);
    }
    // The window is centred anew, at 170, 90, and not just pushed back to the nearest edge.
    EXPECT_TRUE(eventually_at(window, (640 - 300) / 2, (480 - 300) / 2)) << position_of(window);
    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
    EXPECT_EQ(read_file(g_state_folder.position_file()), "") << "only the user's moves are remembered";
}

TEST_P(PlacementTest, MonitorsSetUpByHandAreTheOnesTheClockGoesOn)
{
    // One screen split in two, the right half primary, as RandR's
    // monitors a user sets up by hand.
    use_server(2560, 800);
    // The geometry is width in pixels/millimetres, height likewise, then the offset. "none" ties
    // the monitor to no output, and the star in the next call marks B as primary.
    ASSERT_EQ(xrandr({"--setmonitor", "A", "1280/340x800/210+0+0", "none"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "*B", "1280/340x800/210+1280+0", "none"}), 0);
    // B starts at x = 1280, so its middle puts the window at 1280 + 340 = 1620, and A's puts it at
    // 340. With --output, the offsets of -geometry count from that monitor's edges: 1280 - 20 -
    // 600 = 660.
    const struct {
        std::vector<std::string> arguments;
        int x, y;
        const char* reason;
    } cases[] = {
        {{}, 1280 + (1280 - kFace) / 2, (800 - kFace) / 2, "centred on the primary monitor, not across both"},
        {{"--output", "A"}, (1280 - kFace) / 2, (800 - kFace) / 2, "centred on the monitor --output names"},
        {{"--output", "A", "-geometry", "-20+20"}, 1280 - 20 - kFace, 20, "20 pixels from A's top right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        start_clock(c.arguments);
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(eventually_at(window, c.x, c.y)) << position_of(window);
        EXPECT_EQ(close_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }

    // Moved onto A, the place is kept from A's corner with A's name, and the
    // next start comes back to it.
    start_clock({"--output", "A", "-geometry", "+100+50"});
    Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(eventually_at(window, 100, 50)) << position_of(window);
    drag(Button3, 100 + kFace / 2, 50 + kFace / 2, 30, 40);
    ASSERT_TRUE(eventually_at(window, 130, 90)) << position_of(window);
    // A's corner is the screen's own, so the kept offsets equal the window's place on the screen,
    // 130, 90.
    EXPECT_TRUE(test::eventually([&] {
        return read_file(g_state_folder.position_file()).find("x=130\ny=90\nsize=600\noutput=A\n") != std::string::npos;
    })) << read_file(g_state_folder.position_file());
    EXPECT_EQ(close_clock(), 0);

    // While the clock is on A, A goes: it comes back to the middle of B, the
    // primary, at once.
    start_clock({});
    window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    // The clock has to be on A, by its remembered place, before A is removed; B is the primary and
    // would be the choice otherwise.
    ASSERT_TRUE(eventually_at(window, 130, 90)) << position_of(window);
    ASSERT_EQ(xrandr({"--delmonitor", "A"}), 0);
    EXPECT_TRUE(eventually_at(window, 1280 + (1280 - kFace) / 2, (800 - kFace) / 2)) << position_of(window);
    EXPECT_EQ(close_clock(), 0);

    // Started with its remembered monitor gone, it starts on the primary.
    start_clock({});
    window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(eventually_at(window, 1280 + (1280 - kFace) / 2, (800 - kFace) / 2)) << position_of(window);
    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}

TEST_P(PlacementTest, AFaceBiggerThanTheScreenIsDrawnWholeOnIt)
{
    start_clock({"--size", "1200"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    const int side = kScreenHeight;
    // The face is cut down to the screen's shorter side, 768, which fills the height and leaves
    // (1024 - 768) / 2 = 128 pixels at the left.
    EXPECT_TRUE(eventually_at(window, (kScreenWidth - side) / 2, 0)) << position_of(window);
    const platform::RECT r = test::screen_rect(m_look, window);
    EXPECT_EQ(r.right - r.left, side) << "as high as the screen";
    EXPECT_EQ(r.bottom - r.top, side);
    EXPECT_EQ(close_clock(), 0);
    const std::string said = read_file(m_stderr);
    EXPECT_NE(said.find("bigger than its monitor"), std::string::npos) << said;
    // A face that does not fit is still shown, with a single line of warning.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // X carries window positions in 16 signed bits, at most 32767.
    start_clock({"-geometry", "+99999+99999"});
    EXPECT_EQ(exit_status(), 2) << "an offset X cannot hold is refused";
    EXPECT_NE(read_file(m_stderr).find("'+99999+99999'"), std::string::npos) << read_file(m_stderr);
}

// Every PlacementTest test runs twice, once for each value.
INSTANTIATE_TEST_SUITE_P(X11, PlacementTest,
                         ::testing::Values(test::WindowManager::none, test::WindowManager::openbox), manager_name);

// The command line's own answers need no window manager.
class CommandLineProgramTest : public PlacementTest {};

TEST_P(CommandLineProgramTest, BadOptionsEndWithStatusTwoOneLineAndNoWindow)
{
    // The last argument of each case is the one the message must name, so keep that order when
    // adding one. A size of 100 is refused here while 120 is accepted in
    // SizeDrawsTheFaceAtThatSize, so the smallest size lies between them.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-geometry", "600x400+0+0"},
        {"--size", "100"},
        {"-geometry"},
        {"--above", "--below"},
        {"stray"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        start_clock(arguments);
        EXPECT_EQ(exit_status(), 2);
        const std::string message = read_file(m_stderr);
        // The first newline must also be the last character. An empty message would pass this too,
        // as both sides are then npos, but not the checks that follow.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
        EXPECT_NE(message.find(arguments.back()), std::string::npos) << "names the option: " << message;
        EXPECT_NE(message.find("--help"), std::string::npos) << message;
        EXPECT_EQ(read_file(m_stdout), "");
        EXPECT_EQ(test::find_window(m_look, "Form1"), 0u) << "no window";
    }
}

TEST_P(CommandLineProgramTest, HelpAndVersionNeedNoDisplay)
{
    start_clock({"--version"}, {"DISPLAY="});
    EXPECT_EQ(exit_status(), 0);
    // Compares the whole output, so this line changes with the program's version.
    EXPECT_EQ(read_file(m_stdout), "dialclock 1.1.0\n");
    EXPECT_EQ(read_file(m_stderr), "");

    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        start_clock({option}, {"DISPLAY="});
        EXPECT_EQ(exit_status(), 0);
        const std::string usage = read_file(m_stdout);
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with".
        EXPECT_EQ(usage.rfind("Usage: dialclock", 0), 0u) << usage;
        EXPECT_NE(usage.find("-geometry"), std::string::npos) << usage;
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

TEST_P(CommandLineProgramTest, DisplayOptionNamesTheDisplay)
{
    // The environment names no display, so only the option can lead the clock to the test's
    // server.
    start_clock({"-display", m_server->name(), "-geometry", "+1+2"}, {"DISPLAY="});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << read_file(m_stderr);
    EXPECT_TRUE(eventually_at(window, 1, 2)) << position_of(window);
    EXPECT_EQ(close_clock(), 0);

    // It wins over $DISPLAY, and a display that is not there says so.
    start_clock({"--display=:987"});
    // $DISPLAY names the test's working server here, so a clock that ignored the option would open
    // its window there. A display that cannot be opened ends with 1, bad options with 2.
    EXPECT_EQ(exit_status(), 1);
    const std::string message = read_file(m_stderr);
    EXPECT_NE(message.find("cannot open display \":987\""), std::string::npos) << message;
    EXPECT_EQ(test::find_window(m_look, "Form1"), 0u);
}

// Only this class's own tests run here; those of PlacementTest are not repeated through the
// inheritance.
INSTANTIATE_TEST_SUITE_P(X11, CommandLineProgramTest, ::testing::Values(test::WindowManager::none), manager_name);

}  // namespace
