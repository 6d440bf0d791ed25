// The clock on a headless Wayland compositor (sway): the face alone over the
// desktop, where the command line places it, and how it ends.
#include <gtest/gtest.h>

#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"
#include "x11/x_server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kProgram = DIALCLOCK_PROGRAM;
constexpr int kFace = 600;

#define SKIP_WITHOUT_SWAY()                                                  \
    do {                                                                     \
        const std::string reason = test::SwayServer::skip_reason();          \
        if (!reason.empty())                                                 \
            GTEST_SKIP() << reason;                                          \
    } while (false)

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The five colours the face is drawn in, 0xRRGGBB.
bool is_face_colour(uint32_t pixel)
{
    return pixel == 0x00FFFF || pixel == 0x008000 || pixel == 0xFF00FF || pixel == 0x000080 || pixel == 0x0000FF;
}

// The box of what is not the compositor's red ground; empty (right <= left)
// on a bare output.
struct Box {
    int left, top, right, bottom;
};

Box drawn_box(const test::Screenshot& shot)
{
    Box box{shot.width(), shot.height(), 0, 0};
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != test::SwayServer::ground) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// The face's strokes never reach its window's edges: the outermost are the
// minute ticks and hour marks, the same at every time of day. These are the
// margins between them and the window's edges on each side.
constexpr Box kStrokeMargins{2, 4, 1, 1};

// A clock on the test's compositor, its stdout and stderr kept in files.
class Clock {
public:
    Clock(const test::SwayServer& sway, std::vector<std::string> arguments, std::vector<std::string> env = {})
    {
        const std::string stem = ::testing::TempDir() + "dialclock-wayland-" + std::to_string(getpid()) + "-" +
                                 std::to_string(s_count++);
        m_stdout = stem + "-stdout.txt";
        m_stderr = stem + "-stderr.txt";
        std::vector<std::string> command = {"sh", "-c", "out=$1 err=$2; shift 2; exec \"$0\" \"$@\" >\"$out\" 2>\"$err\"",
                                            kProgram, m_stdout, m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = sway.client_env();
        environment.insert(environment.end(), env.begin(), env.end());
        m_pid = test::spawn(command, environment);
    }
    ~Clock()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            test::wait_for_exit(m_pid, 5);
        }
        std::remove(m_stdout.c_str());
        std::remove(m_stderr.c_str());
    }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits for the clock to end; its exit status, or -1 when it had not
    // within `seconds` (it is then killed).
    int wait(double seconds)
    {
        const int status = test::wait_for_exit(m_pid, seconds);
        m_pid = -1;
        return status;
    }
    std::string errors() const { return read_file(m_stderr); }

private:
    static inline int s_count = 0;
    pid_t m_pid = -1;
    std::string m_stdout, m_stderr;
};

// Takes screenshots until something is drawn on the ground and two shots in
// a row agree on where; that box, or an empty one after ten seconds.
Box wait_for_face(const test::SwayServer& sway)
{
    Box last{0, 0, 0, 0};
    Box found{0, 0, 0, 0};
    test::eventually(
        [&] {
            const Box box = drawn_box(test::take_screenshot(sway));
            const bool settled = box.right > box.left && box.left == last.left && box.top == last.top &&
                                 box.right == last.right && box.bottom == last.bottom;
            last = box;
            if (settled)
                found = box;
            return settled;
        },
        10.0);
    return found;
}

// Where the window's top-left corner is, from where its strokes are.
std::pair<int, int> window_origin(const Box& strokes)
{
    return {strokes.left - kStrokeMargins.left, strokes.top - kStrokeMargins.top};
}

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

}  // namespace
