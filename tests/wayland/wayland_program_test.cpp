// The clock on a headless Wayland compositor (sway): the face alone over the
// desktop, where the command line places it, and how it ends.
#include <gtest/gtest.h>

#include "wayland/support/client_process.h"
#include "wayland/support/clock_on_screen.h"
#include "wayland/support/screenshot.h"
#include "wayland/support/sway_clock_test.h"
#include "wayland/support/sway_server.h"
#include "tools/libpng_reader.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const char* const kProgram = DIALCLOCK_PROGRAM;

using test::Box;
using test::Clock;
using test::drawn_box;
using test::is_face_colour;
using test::kStrokeMargins;
using test::read_file;
using test::wait_for_face;
using test::window_origin;
constexpr int kFace = 600;

TEST(WaylandClock, ShowsTheFaceAloneCentredForTenSeconds)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    Clock clock(sway, {});
    const Box box = wait_for_face(sway);
    ASSERT_GT(box.right, box.left) << "no face within ten seconds; stderr: " << clock.errors();
    // The compositor centres a surface anchored nowhere.
    const auto [x, y] = window_origin(box);
    EXPECT_EQ(x, (test::SwayServer::output_width - kFace) / 2);
    EXPECT_EQ(y, (test::SwayServer::output_height - kFace) / 2);
    EXPECT_EQ(box.right + kStrokeMargins.right - x, kFace);
    EXPECT_EQ(box.bottom + kStrokeMargins.bottom - y, kFace);

    // Over ten seconds the second hand sweeps through sixty degrees: a
    // trail of old hands would pile up blue pixels, and a white ground or
    // stray colours would show anywhere.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int shots = 0;
    while (std::chrono::steady_clock::now() < until || shots < 10) {
        const test::Screenshot shot = test::take_screenshot(sway);
        ++shots;
        int foreign = 0, blue = 0, outside = 0;
        for (int py = 0; py < shot.height(); ++py)
            for (int px = 0; px < shot.width(); ++px) {
                const uint32_t pixel = shot.pixel(px, py);
                if (pixel == test::SwayServer::ground)
                    continue;
                foreign += !is_face_colour(pixel);
                blue += pixel == 0x0000FF;
                outside += px < x || px >= x + kFace || py < y || py >= y + kFace;
            }
        const std::string name = "wayland-face-alone-" + std::to_string(shots);
        ASSERT_EQ(foreign, 0) << "pixels neither ground nor face colour; picture: " << shot.save_png(name);
        ASSERT_EQ(outside, 0) << "pixels outside the window; picture: " << shot.save_png(name);
        // One second hand: 3 pixels wide and 285 long.
        ASSERT_LT(blue, 1300) << "a trail of second hands; picture: " << shot.save_png(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    EXPECT_EQ(clock.errors(), "");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
}

// -geometry anchors the clock to the corner its signs name, with the
// offsets as margins from the output's edges.
TEST(WaylandClock, GeometryPlacesTheClockFromTheCornerItsSignsName)
{
    SKIP_WITHOUT_SWAY();
    const struct {
        const char* geometry;
        int x, y;
    } cases[] = {
        {"+100+80", 100, 80},
        {"-0-0", test::SwayServer::output_width - kFace, test::SwayServer::output_height - kFace},
        {"-30+0", test::SwayServer::output_width - kFace - 30, 0},
    };
    test::SwayServer sway;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        Clock clock(sway, {"--above", "-geometry", c.geometry});
        const Box box = wait_for_face(sway);
        ASSERT_GT(box.right, box.left) << "no face; stderr: " << clock.errors();
        const auto [x, y] = window_origin(box);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(clock.errors(), "");
        kill(clock.pid(), SIGTERM);
        EXPECT_EQ(clock.wait(5), 0);
        // The output is bare again before the next clock starts.
        EXPECT_TRUE(test::eventually([&] { return drawn_box(test::take_screenshot(sway)).right == 0; }, 5.0));
    }
}

TEST(WaylandClock, EndsWithOneLineAndStatusOneWithinASecondWhenTheCompositorDies)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    Clock clock(sway, {});
    ASSERT_GT(wait_for_face(sway).right, 0) << clock.errors();
    sway.kill();
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_EQ(clock.wait(5), 1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count(), 1.0);
    const std::string message = clock.errors();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("lost the connection to the Wayland compositor"), std::string::npos) << message;
}

// The input tests on an output at scale 1.
using WaylandInputTest = test::SwayInputTest;
INSTANTIATE_TEST_SUITE_P(AtScale, WaylandInputTest, ::testing::Values(1), test::scale_name);

TEST_P(WaylandInputTest, AClickOnACutOutPixelReachesTheSurfaceBelowAndOneOnAStrokeDoesNot)
{
    pointer("click " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY) + " left");
    pointer("click " + std::to_string(kHoleX) + " " + std::to_string(kHoleY) + " left");
    // The first press the logger sees is the one through the hole.
    EXPECT_EQ(logged_press(), "press 272 " + std::to_string(kHoleX) + " " + std::to_string(kHoleY))
        << "logged: " << m_logger->output();
}

// The second hand takes no clicks: the input region is the face without
// it, handed over when the rest changes rather than on every tick. The
// hand stands at whole degrees, each for a sixth of a second; a point a few
// degrees ahead of it, inside the hour marks and away from the other hands,
// is clicked again and again while the hand passes over it, and every
// press reaches the surface below.
TEST_P(WaylandInputTest, ClicksOnTheMovingSecondHandFallThrough)
{
    const int cx = kX + 300, cy = kY + 300;
    auto on_dial = [&](int radius, int angle) {
        const double theta = angle * 3.14159265358979323846 / 180.0;
        return std::make_pair(static_cast<int>(std::lround(cx + radius * std::sin(theta))),
                              static_cast<int>(std::lround(cy - radius * std::cos(theta))));
    };
    auto angle_gap = [](int a, int b) {
        const int d = std::abs(a - b) % 360;
        return std::min(d, 360 - d);
    };
    int target = -1;
    for (int attempt = 0; attempt < 5 && target < 0; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        const test::Screenshot shot = test::take_screenshot(*m_sway);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const int hour = 30 * local.tm_hour + local.tm_min / 2, minute = (60 * local.tm_min + local.tm_sec) / 10;
        for (int angle = 0; angle < 360 && target < 0; ++angle) {
            const auto [x, y] = on_dial(210, angle);
            const int ahead = (angle + 4) % 360;
            if (shot.pixel(x, y) == 0x0000FF && angle_gap(ahead, hour) > 10 && angle_gap(ahead, minute) > 10 &&
                angle_gap(angle, hour) > 10 && angle_gap(angle, minute) > 10)
                target = ahead;
        }
    }
    ASSERT_GE(target, 0) << "the second hand, clear of the others, within ten seconds";
    const auto [x, y] = on_dial(210, target);
    const std::string click = "click " + std::to_string(x) + " " + std::to_string(y) + " left";
    // Four degrees take two thirds of a second; the hand then stays a sixth.
    int clicks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        pointer(click);
        ++clicks;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    int presses = 0;
    std::string line;
    while (!(line = logged(presses < clicks ? 2.0 : 0.5)).empty())
        if (line.rfind("press", 0) == 0) {
            EXPECT_EQ(line, "press 272 " + std::to_string(x) + " " + std::to_string(y));
            ++presses;
        }
    EXPECT_EQ(presses, clicks) << "every click on the second hand's path reached the surface below; logged: "
                               << m_logger->output();
}

TEST_P(WaylandInputTest, ARightDragFromAStrokeMovesTheClockWithThePointerExactly)
{
    // Several steps: each motion is measured from the press, not added to
    // the one before.
    right_drag(kStrokeX, kStrokeY, 150, 85, 5);
    const Box box = wait_for_face(*m_sway);
    EXPECT_EQ(window_origin(box), std::make_pair(kX + 150, kY + 85));

    // Where it was left, it stays: a new drag starts from there.
    right_drag(kStrokeX + 150, kStrokeY + 85, -50, 0);
    EXPECT_EQ(window_origin(wait_for_face(*m_sway)), std::make_pair(kX + 100, kY + 85));
    EXPECT_EQ(m_clock->errors(), "");
}

// Every motion of a drag was once taken as measured from where the surface
// was at the press, as sway reports it; a compositor that reports it from
// where the surface is after each new margin then moved the clock half as
// far as the pointer in ten steps. Ten steps, and the place written at the
// end, must match the pointer's travel exactly.
TEST_P(WaylandInputTest, ARightDragInTenStepsMovesTheClockExactlyAndRemembersThatPlace)
{
    right_drag(kStrokeX, kStrokeY, 100, 50, 10);
    EXPECT_EQ(window_origin(wait_for_face(*m_sway)), std::make_pair(kX + 100, kY + 50))
        << test::take_screenshot(*m_sway).save_png("wayland-drag-ten-steps");
    ASSERT_EQ(m_clock->end_with(SIGTERM), 0);
    EXPECT_EQ(m_clock->errors(), "");
    const std::string remembered = read_file(g_state_folder.position_file());
    EXPECT_NE(remembered.find("\nx=" + std::to_string(kX + 100) + "\ny=" + std::to_string(kY + 50) + "\n"),
              std::string::npos)
        << remembered;
}

// The layer surface's margins carry the remembered place: where a drag
// left the clock, the next start without -geometry puts it.
TEST_P(WaylandInputTest, TheNextStartPutsTheClockWhereADragLeftIt)
{
    right_drag(kStrokeX, kStrokeY, 70, 40);
    ASSERT_EQ(window_origin(wait_for_face(*m_sway)), std::make_pair(kX + 70, kY + 40));
    ASSERT_EQ(m_clock->end_with(SIGTERM), 0);
    EXPECT_EQ(m_clock->errors(), "");

    Clock again(*m_sway, {});
    EXPECT_TRUE(test::eventually(
        [&] { return window_origin(wait_for_face(*m_sway)) == std::make_pair(kX + 70, kY + 40); }, 5.0))
        << test::take_screenshot(*m_sway).save_png("wayland-remembered");
    EXPECT_EQ(again.errors(), "");
}

// With --click-through the surface takes no click anywhere: a click on a
// stroke reaches the surface below, and a right drag from it moves nothing.
TEST_P(WaylandInputTest, ClickThroughLetsAClickOnAStrokeReachTheSurfaceBelow)
{
    EXPECT_EQ(m_clock->end_with(SIGTERM), 0);
    m_clock = std::make_unique<test::Clock>(*m_sway,
                                            std::vector<std::string>{"-geometry", "+100+80", "--click-through"});
    ASSERT_EQ(window_origin(test::wait_for_face(*m_sway)), std::make_pair(kX, kY)) << m_clock->errors();
    pointer("click " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY) + " left");
    EXPECT_EQ(logged_press(), "press 272 " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY))
        << "logged: " << m_logger->output();
    right_drag(kStrokeX, kStrokeY, 200, 100);
    EXPECT_EQ(logged_press(), "press 273 " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY))
        << "the right press reached the surface below; logged: " << m_logger->output();
    EXPECT_EQ(window_origin(test::wait_for_face(*m_sway)), std::make_pair(kX, kY)) << "the clock was not dragged";
    EXPECT_EQ(m_clock->errors(), "");
}

TEST_P(WaylandInputTest, ARightDragFromAHoleMovesNothing)
{
    right_drag(kHoleX, kHoleY, 200, 100);
    EXPECT_EQ(window_origin(wait_for_face(*m_sway)), std::make_pair(kX, kY));
}

// A click on the face gives it the keyboard; then either close key ends it
// with 0. The seat gets its keyboard before the click, so that the clock
// has taken it up by the time the keys come.
TEST_P(WaylandInputTest, AClickThenTheCloseKeysEndItWithZero)
{
    for (const char* keys : {"ctrl+w", "alt+F4"}) {
        SCOPED_TRACE(keys);
        if (!m_clock) {
            m_clock = std::make_unique<Clock>(*m_sway, std::vector<std::string>{"-geometry", "+100+80"});
            ASSERT_EQ(window_origin(wait_for_face(*m_sway)), std::make_pair(kX, kY)) << m_clock->errors();
        }
        test::ClientProcess keyboard({test::wayland_client("wl_keyboard_tool")}, m_sway->client_env());
        ASSERT_TRUE(keyboard.wait_for_line("ready")) << keyboard.output();
        pointer("click " + std::to_string(kStrokeX) + " " + std::to_string(kStrokeY) + " left");
        ASSERT_TRUE(keyboard.send(keys));
        ASSERT_TRUE(keyboard.wait_for_line(std::string("ok ") + keys)) << keyboard.output();
        EXPECT_EQ(m_clock->wait(5), 0) << m_clock->errors();
        EXPECT_EQ(m_clock->errors(), "");
        m_clock.reset();
    }
}

TEST(WaylandClock, SigtermAndSigintEndItWithZero)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Clock clock(sway, {});
        ASSERT_GT(wait_for_face(sway).right, 0) << clock.errors();
        kill(clock.pid(), signal);
        EXPECT_EQ(clock.wait(5), 0);
        EXPECT_EQ(clock.errors(), "");
        EXPECT_TRUE(test::eventually([&] { return drawn_box(test::take_screenshot(sway)).right == 0; }, 5.0));
    }
}

// --above keeps the clock over an ordinary window, --below under it; the
// clock is in no window list either way, where the ordinary window is.
TEST(WaylandClock, AboveAndBelowAnOrdinaryWindowAndInNoWindowList)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    // sway floats a window of one size centred: over the clock's centre,
    // where the hands always meet.
    test::ClientProcess window({test::wayland_client("wl_plain_window"), "--colour", "00ff00"}, sway.client_env());
    ASSERT_TRUE(window.wait_for_line("ready 400 300")) << window.output();
    const struct {
        const char* option;
        bool over;
    } cases[] = {{"--above", true}, {"--below", false}, {nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "no option");
        Clock clock(sway, c.option ? std::vector<std::string>{c.option} : std::vector<std::string>{});
        uint32_t centre = 0;
        EXPECT_TRUE(test::eventually(
            [&] {
                centre = test::take_screenshot(sway).pixel(640, 400);
                return c.over ? is_face_colour(centre) : centre == 0x00FF00;
            },
            5.0))
            << std::hex << "the centre shows " << centre;
        if (!c.over) {
            // Beside the window the clock still shows: the mark at three
            // o'clock. The window covers the centre whether the clock has
            // come up yet or not, so this waits for the clock.
            EXPECT_TRUE(test::eventually(
                [&] { return is_face_colour(test::take_screenshot(sway).pixel(900, 400)); }, 5.0))
                << test::take_screenshot(sway).save_png("wayland-below");
        }
        const test::ClientRun list = test::run_client({test::wayland_client("wl_toplevel_list")}, sway.client_env());
        EXPECT_EQ(list.status, 0);
        EXPECT_NE(list.output.find("wl_plain_window"), std::string::npos) << list.output;
        EXPECT_EQ(list.output.find("dialclock"), std::string::npos) << list.output;
        kill(clock.pid(), SIGTERM);
        EXPECT_EQ(clock.wait(5), 0);
    }
}

// ---------------------------------------------------------------------------
// Which window system the program speaks.

// A private headless weston, a compositor without layer-shell, in a
// runtime folder of its own.
class WestonServer {
public:
    static std::string skip_reason()
    {
        return std::system("command -v weston >/dev/null 2>&1") == 0 ? "" : "weston is not installed";
    }

    WestonServer()
    {
        char stem[] = "/tmp/dialclock-weston-XXXXXX";
        if (!mkdtemp(stem))
            throw std::runtime_error("cannot make a folder for weston");
        m_dir = stem;
        // --debug offers the screenshot protocol weston-screenshooter uses.
        m_pid = test::spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--no-config", "--debug",
                             "--idle-time=0", "--socket=wayland-test"},
                            {"XDG_RUNTIME_DIR=" + m_dir, "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "DISPLAY="},
                            test::Output::discard);
        if (!test::eventually([&] { return std::filesystem::exists(socket()); }, 10.0))
            throw std::runtime_error("weston did not start within ten seconds");
    }
    ~WestonServer()
    {
        kill(m_pid, SIGTERM);
        if (test::wait_for_exit(m_pid, 5) == -1)
            test::wait_for_exit(m_pid, 5);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    std::string socket() const { return m_dir + "/wayland-test"; }

    // The output as weston-screenshooter saves it; empty when it cannot.
    std::vector<tools::RgbaRow> screenshot() const
    {
        const std::string shots = m_dir + "/shots";
        std::filesystem::create_directories(shots);
        const pid_t pid = test::spawn({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", shots},
                                      {"XDG_RUNTIME_DIR=" + m_dir, "WAYLAND_DISPLAY=wayland-test"},
                                      test::Output::discard);
        test::wait_for_exit(pid, 10);
        std::vector<tools::RgbaRow> rows;
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string error;
            rows = test::decode_with_libpng(file, error);
            std::filesystem::remove(entry.path());
        }
        return rows;
    }

private:
    std::string m_dir;
    pid_t m_pid = -1;
};

// A window system named on the command line that cannot start is one line
// naming what is missing, and status 1; so is no display at all.
TEST(WaylandSelection, AWindowSystemThatCannotStartIsOneLineAndStatusOne)
{
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        const char* named;
    } cases[] = {
        {{"--platform", "wayland"}, {"WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "DISPLAY=:0"},
         "WAYLAND_DISPLAY is not set"},
        {{"--platform", "wayland"}, {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "WAYLAND_SOCKET=", "DISPLAY="},
         "cannot connect to the Wayland compositor \"/nonexistent/wayland-9\""},
        {{"--platform", "x11"}, {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "WAYLAND_SOCKET=", "DISPLAY="},
         "no display"},
        {{}, {"WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "DISPLAY="}, "neither WAYLAND_DISPLAY nor DISPLAY is set"},
        {{}, {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "WAYLAND_SOCKET=", "DISPLAY="},
         "cannot connect to the Wayland compositor"},
        // The library's own complaint is its reason alone, inside the line.
        {{}, {"WAYLAND_DISPLAY=nope", "WAYLAND_SOCKET=", "DISPLAY=", "XDG_RUNTIME_DIR="},
         "cannot connect to the Wayland compositor \"nope\": XDG_RUNTIME_DIR is invalid or not set in the environment\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Clock clock(c.env, c.arguments);
        EXPECT_EQ(clock.wait(5), 1);
        const std::string message = clock.errors();
        EXPECT_EQ(message.rfind("dialclock: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// Where the compositor offers layer-shell, Wayland; --platform and -display
// overrule that.
TEST(WaylandSelection, WithLayerShellWaylandUnlessTheCommandLineSaysX11)
{
    SKIP_WITHOUT_SWAY();
    test::SwayServer sway;
    test::XServer x(1280, 800, test::WindowManager::none);
    Display* display = XOpenDisplay(x.name().c_str());
    ASSERT_NE(display, nullptr);
    const struct {
        std::vector<std::string> arguments;
        bool wayland;
    } cases[] = {
        {{}, true},
        {{"--platform", "x11"}, false},
        {{"-display", x.name()}, false},
        {{"--platform", "wayland", "-display", x.name()}, true},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        SCOPED_TRACE(shown);
        Clock clock(sway, c.arguments, {"DISPLAY=" + x.name()});
        if (c.wayland) {
            EXPECT_GT(wait_for_face(sway).right, 0) << clock.errors();
            EXPECT_EQ(test::find_window(display, "Form1"), 0u);
        } else {
            EXPECT_NE(test::wait_for_viewable_window(display, "Form1"), 0u) << clock.errors();
            EXPECT_EQ(drawn_box(test::take_screenshot(sway)).right, 0);
        }
        EXPECT_EQ(clock.errors(), "");
        kill(clock.pid(), SIGTERM);
        EXPECT_EQ(clock.wait(5), 0);
        XSync(display, False);
    }
    XCloseDisplay(display);
}

// Without layer-shell the X display is preferred; with none, or forced,
// the clock is an ordinary Wayland window, and says which options it cannot
// honour there.
TEST(WaylandSelection, WithoutLayerShellX11WhereThereIsAnXDisplayElseAToplevel)
{
    const std::string reason = WestonServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    WestonServer weston;
    test::XServer x(1280, 800, test::WindowManager::none);
    Display* display = XOpenDisplay(x.name().c_str());
    ASSERT_NE(display, nullptr);
    const std::string wayland = "WAYLAND_DISPLAY=" + weston.socket();
    {
        Clock clock({wayland, "DISPLAY=" + x.name()}, {});
        EXPECT_NE(test::wait_for_viewable_window(display, "Form1"), 0u) << clock.errors();
        kill(clock.pid(), SIGTERM);
        EXPECT_EQ(clock.wait(5), 0);
        EXPECT_EQ(clock.errors(), "");
    }
    // Each line names what is ignored, and points at X11 only where there
    // is an X display for it.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        std::vector<std::string> told;  // the options each line names
        bool x_advice;
    } cases[] = {
        {{}, {wayland, "DISPLAY="}, {}, false},
        {{"--platform", "wayland"}, {wayland, "DISPLAY=" + x.name()}, {}, false},
        {{"--platform", "wayland", "-geometry", "+10+10", "--below"},
         {wayland, "DISPLAY="},
         {"-geometry", "--below"},
         false},
        {{"--above"}, {wayland, "DISPLAY="}, {"--above"}, false},
        {{"--platform", "wayland", "--above"}, {wayland, "DISPLAY=" + x.name()}, {"--above"}, true},
    };
    for (const auto& c : cases) {
        Clock clock(c.env, c.arguments);
        // It runs: on weston, as it has no other display or was told to.
        EXPECT_EQ(test::wait_for_exit(clock.pid(), 1.5), -1) << clock.errors();
        const std::string message = clock.errors();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), static_cast<long>(c.told.size())) << message;
        for (const std::string& option : c.told) {
            const size_t line = message.find("dialclock: " + option + " is ignored");
            EXPECT_NE(line, std::string::npos) << message;
            EXPECT_EQ(message.find("--platform x11", line) != std::string::npos, c.x_advice) << message;
        }
        EXPECT_EQ(test::find_window(display, "Form1"), 0u);
    }
    XCloseDisplay(display);
}

// An X server that refuses this program: it lets in only clients with its
// cookie, which the clock is not given.
class RefusingXServer {
public:
    RefusingXServer()
        : m_cookie_file(::testing::TempDir() + "dialclock-refusing-" + std::to_string(getpid()) + ".auth"),
          m_server((write_cookie(m_cookie_file), 1280), 800, test::WindowManager::none, {"-auth", m_cookie_file})
    {
    }
    ~RefusingXServer() { std::remove(m_cookie_file.c_str()); }
    const std::string& name() const { return m_server.name(); }

private:
    // One MIT-MAGIC-COOKIE-1 entry of an authority file: big-endian
    // lengths before each field.
    static void write_cookie(const std::string& path)
    {
        std::string entry;
        const auto field = [&](const std::string& bytes) {
            entry += static_cast<char>(bytes.size() >> 8);
            entry += static_cast<char>(bytes.size() & 0xff);
            entry += bytes;
        };
        entry += '\x01';  // FamilyLocal, 256
        entry += '\x00';
        field("localhost");
        field("0");
        field("MIT-MAGIC-COOKIE-1");
        std::random_device random;
        std::string cookie;
        for (int i = 0; i < 16; ++i)
            cookie += static_cast<char>(random() & 0xff);
        field(cookie);
        std::ofstream(path, std::ios::binary) << entry;
    }

    std::string m_cookie_file;
    test::XServer m_server;
};

// An X display the rule picked (no layer-shell here) that cannot be opened
// gives way to the compositor, with one line saying why; one named on the
// command line, or forced, is the answer, in one line. Xlib's own lines
// about the refusal never reach stderr.
TEST(WaylandSelection, AnXDisplayTheRulePickedThatCannotBeOpenedGivesWayToWayland)
{
    const std::string reason = WestonServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    WestonServer weston;
    RefusingXServer refusing;
    const std::string wayland = "WAYLAND_DISPLAY=" + weston.socket();
    const std::string refused = "cannot open display \"" + refusing.name() +
                                "\": Authorization required, but no authorization protocol specified";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        bool runs;
        std::string named;
    } cases[] = {
        {{}, {wayland, "DISPLAY=" + refusing.name()}, true,
         refused + "; the clock runs on the Wayland compositor instead"},
        {{}, {wayland, "DISPLAY=:9999"}, true,
         "cannot open display \":9999\"; the clock runs on the Wayland compositor instead"},
        {{}, {"WAYLAND_DISPLAY=", "DISPLAY=" + refusing.name()}, false, refused},
        {{"-display", refusing.name()}, {wayland, "DISPLAY="}, false, refused},
        {{"--platform", "x11"}, {wayland, "DISPLAY=" + refusing.name()}, false, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Clock clock(c.env, c.arguments);
        if (c.runs) {
            EXPECT_EQ(test::wait_for_exit(clock.pid(), 1.5), -1) << clock.errors();
        } else {
            EXPECT_EQ(clock.wait(5), 1);
        }
        EXPECT_EQ(clock.errors(), "dialclock: " + c.named + "\n");
    }
}

// A copy of the program under another file name still tells the desktop it
// is dialclock (the name its desktop entry and icons go by), as the layer
// surface's namespace and the toplevel's app id; its messages carry the
// name it was started by. The requests are read from libwayland's log of
// what the clock sent.
TEST(WaylandSelection, ARenamedCopyIsStillDialclockToTheCompositor)
{
    const std::string sway_reason = test::SwayServer::skip_reason();
    const std::string weston_reason = WestonServer::skip_reason();
    if (!sway_reason.empty() || !weston_reason.empty())
        GTEST_SKIP() << sway_reason << weston_reason;
    const std::string copy = ::testing::TempDir() + "dialclock-renamed-" + std::to_string(getpid()) + "/myclock";
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::filesystem::copy_file(kProgram, copy, std::filesystem::copy_options::overwrite_existing);
    test::SwayServer sway;
    WestonServer weston;
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> arguments;
        const char* request;  // as libwayland logs it
        const char* message;  // a line of the clock's own, or none
    } cases[] = {
        {{"WAYLAND_DISPLAY=" + sway.socket(), "DISPLAY="}, {}, "\"dialclock\")", nullptr},
        {{"WAYLAND_DISPLAY=" + weston.socket(), "DISPLAY="}, {"--above"}, ".set_app_id(\"dialclock\")",
         "myclock: --above is ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        std::vector<std::string> env = c.env;
        env.push_back("WAYLAND_DEBUG=1");
        Clock clock(env, c.arguments, copy);
        std::string log;
        EXPECT_TRUE(test::eventually(
            [&] {
                log = clock.errors();
                return log.find(c.request) != std::string::npos;
            },
            5.0))
            << log;
        EXPECT_EQ(log.find("myclock\""), std::string::npos) << "the file's name reached the compositor";
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos);
        }
        kill(clock.pid(), SIGTERM);
        EXPECT_EQ(clock.wait(5), 0);
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

// Forced onto a compositor without layer-shell, the clock is an ordinary
// window without decorations, and still shows the face alone.
TEST(WaylandSelection, OnAToplevelTheFaceShowsAloneWithoutDecorations)
{
    const std::string reason = WestonServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    WestonServer weston;
    Clock clock({"WAYLAND_DISPLAY=" + weston.socket(), "DISPLAY="}, {"--platform", "wayland"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE(shot);
        const std::vector<tools::RgbaRow> rows = weston.screenshot();
        ASSERT_FALSE(rows.empty()) << "no screenshot from weston-screenshooter";
        // Below weston's panel, whose clock is drawn in white: no white
        // ground anywhere, the face's strokes, one second hand.
        int white = 0, face = 0, blue = 0;
        for (size_t y = 40; y < rows.size(); ++y)
            for (size_t x = 0; x + 3 < rows[y].size(); x += 4) {
                const uint32_t pixel = static_cast<uint32_t>(rows[y][x]) << 16 |
                                       static_cast<uint32_t>(rows[y][x + 1]) << 8 | rows[y][x + 2];
                white += pixel == 0xFFFFFF;
                face += is_face_colour(pixel);
                blue += pixel == 0x0000FF;
            }
        EXPECT_EQ(white, 0);
        EXPECT_GT(face, 5000);
        EXPECT_LT(blue, 1300);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    EXPECT_EQ(clock.errors(), "");
    kill(clock.pid(), SIGTERM);
    EXPECT_EQ(clock.wait(5), 0);
}

}  // namespace
