// The dialclock program as a user meets it: started, closed, without a
// display, losing its display.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>


#include <array>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;


const std::string kProgram = DIALCLOCK_PROGRAM;

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<test::XServer>(1024, 768, test::WindowManager::openbox);
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
        m_stderr = ::testing::TempDir() + "dialclock-stderr-" + std::to_string(getpid()) + ".txt";
    }

    void TearDown() override
    {
        if (m_clock > 0)
            test::wait_for_exit(m_clock, 0);
        if (m_look)
            XCloseDisplay(m_look);
        std::remove(m_stderr.c_str());
    }

    // Starts the clock on the test's server, its stderr kept in a file.
    void start_clock(const std::string& display)
    {
        m_clock = test::spawn({"sh", "-c", "exec \"$0\" 2>\"$1\"", kProgram, m_stderr}, {"DISPLAY=" + display});
    }

    Window wait_for_clock_window() { return test::wait_for_viewable_window(m_look, "Form1"); }

    int exit_status(double seconds = 10)
    {
        const int status = test::wait_for_exit(m_clock, seconds);
        m_clock = -1;
        return status;
    }

    std::unique_ptr<test::XServer> m_server;
    Display* m_look = nullptr;
    pid_t m_clock = -1;
    std::string m_stderr;
};

}  // namespace

TEST_F(ProgramTest, ClosingTheWindowEndsWithStatusZero)
{
    start_clock(m_server->name());
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    test::send_delete_window(m_look, window);
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(read_file(m_stderr), "") << "nothing to report";
}

TEST_F(ProgramTest, SignalsFromATerminalEndWithStatusZero)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        start_clock(m_server->name());
        ASSERT_NE(wait_for_clock_window(), 0u);
        kill(m_clock, signal);
        EXPECT_EQ(exit_status(), 0);
        ASSERT_TRUE(test::eventually([&] { return test::find_window(m_look, "Form1") == 0; }));
    }
}

TEST_F(ProgramTest, NoDisplayGivesOneLineAndAFailure)
{
    const struct {
        const char* display;
        const char* says;
    } cases[] = {{"", "no display"}, {":987", "cannot open display \":987\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        start_clock(c.display);
        EXPECT_NE(exit_status(), 0);
        const std::string message = read_file(m_stderr);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    }
}

// A system without fonts used to end the clock at start with std::terminate:
// the date line could not be drawn, and neither could the report of that.
// Now the clock shows its whole face, the date line in the built-in face,
// and says so in one line.
TEST_F(ProgramTest, WithoutFontsTheFaceShowsWithItsDateLine)
{
    const std::string config = ::testing::TempDir() + "dialclock-nofonts-" + std::to_string(getpid()) + ".conf";
    std::ofstream(config) << "<fontconfig></fontconfig>\n";
    m_clock = test::spawn({"sh", "-c", "exec \"$0\" 2>\"$1\"", kProgram, m_stderr},
                          {"DISPLAY=" + m_server->name(), "FONTCONFIG_FILE=" + config});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u);
    const platform::RECT r = test::screen_rect(m_look, window);
    // The date line is fuchsia, somewhere in its band below the centre.
    auto fuchsia_in_date_band = [&] {
        XImage* image = XGetImage(m_look, DefaultRootWindow(m_look), r.left, r.top + 395, 600, 45, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        int count = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 600; ++x)
                count += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFF00FF;
        XDestroyImage(image);
        return count;
    };
    EXPECT_TRUE(test::eventually([&] { return fuchsia_in_date_band() > 200; }, 3)) << fuchsia_in_date_band();
    EXPECT_GT(test::shape_rects(m_look, window, ShapeBounding).size(), 500u) << "shaped to the face";
    kill(m_clock, SIGTERM);
    EXPECT_EQ(exit_status(), 0);
    const std::string message = read_file(m_stderr);
    EXPECT_NE(message.find("warning: no fonts found"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    std::remove(config.c_str());
}

TEST_F(ProgramTest, LosingTheDisplayGivesOneLineAndAFailure)
{
    start_clock(m_server->name());
    ASSERT_NE(wait_for_clock_window(), 0u);
    XCloseDisplay(m_look);
    m_look = nullptr;
    m_server.reset();
    EXPECT_EQ(exit_status(), 1);
    const std::string message = read_file(m_stderr);
    EXPECT_NE(message.find("lost the connection to the X server"), std::string::npos) << message;
}

// Another client destroying the clock's window ends the clock like a lost
// display. It used to hang for good with shared memory (waiting for the
// completion of a paint that had failed, deaf to SIGTERM) and to tick on
// without a window without it.
TEST(ProgramLosingItsWindow, EndsWithOneLineAndAFailure)
{
    const struct {
        const char* why;
        std::vector<std::string> options;
    } cases[] = {{"with shared memory", {}}, {"without shared memory", {"-extension", "MIT-SHM"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        test::XServer server(1024, 768, test::WindowManager::none, c.options);
        Display* look = XOpenDisplay(server.name().c_str());
        ASSERT_NE(look, nullptr);
        const std::string errors = ::testing::TempDir() + "dialclock-lost-" + std::to_string(getpid()) + ".txt";
        const pid_t clock =
            test::spawn({"sh", "-c", "exec \"$0\" 2>\"$1\"", kProgram, errors}, {"DISPLAY=" + server.name()});
        const Window window = test::wait_for_viewable_window(look, "Form1");
        ASSERT_NE(window, 0u);
        usleep(300 * 1000);  // a tick or two, so paints are under way
        XDestroyWindow(look, window);
        XSync(look, False);
        EXPECT_EQ(test::wait_for_exit(clock, 3), 1) << "ends by itself, soon";
        const std::string message = read_file(errors);
        EXPECT_NE(message.find("window was destroyed"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
        std::remove(errors.c_str());
        XCloseDisplay(look);
    }
}

namespace {

// Takes every free cell of the default colormap and fills them with colours
// a few steps off the face's own, so a client that needs a colour can only
// use the nearest cell there is.
void fill_colormap_with_near_colours(Display* look)
{
    const Colormap map = DefaultColormap(look, DefaultScreen(look));
    const unsigned short near_face[][3] = {
        {4, 124, 4}, {4, 250, 250}, {4, 4, 250}, {250, 4, 250}, {4, 4, 124}, {250, 250, 250}};
    std::vector<XColor> cells;
    unsigned long pixel = 0;
    while (XAllocColorCells(look, map, False, nullptr, 0, &pixel, 1)) {
        XColor cell{};
        cell.pixel = pixel;
        const unsigned short* rgb = near_face[cells.size() % 6];
        cell.red = static_cast<unsigned short>(rgb[0] * 257);
        cell.green = static_cast<unsigned short>(rgb[1] * 257);
        cell.blue = static_cast<unsigned short>(rgb[2] * 257);
        cell.flags = DoRed | DoGreen | DoBlue;
        cells.push_back(cell);
    }
    XStoreColors(look, map, cells.data(), static_cast<int>(cells.size()));
    XSync(look, False);
}

}  // namespace

// The face shows in its colours whatever the screen's depth and visual. On
// an 8-bit screen (PseudoColor) it used to be all black: pixels were made as
// if every screen were TrueColor.
TEST(ProgramOnOtherScreens, ShowsTheFaceInItsColours)
{
    const struct {
        const char* why;
        const char* depth;
        bool full_colormap;
    } cases[] = {
        {"8-bit PseudoColor: colours allocated in the colormap", "8", false},
        {"8-bit PseudoColor, the colormap full: the nearest cells", "8", true},
        {"16-bit TrueColor", "16", false},
        {"30-bit TrueColor", "30", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The later -screen option replaces the helper's own.
        test::XServer server(1024, 768, test::WindowManager::none,
                             {"-screen", "0", std::string("1024x768x") + c.depth});
        Display* look = XOpenDisplay(server.name().c_str());
        ASSERT_NE(look, nullptr);
        ASSERT_EQ(DefaultDepth(look, DefaultScreen(look)), std::atoi(c.depth));
        if (c.full_colormap)
            fill_colormap_with_near_colours(look);
        const pid_t clock = test::spawn({kProgram}, {"DISPLAY=" + server.name()});
        const Window window = test::wait_for_viewable_window(look, "Form1");
        ASSERT_NE(window, 0u) << "the clock runs";
        const platform::RECT r = test::screen_rect(look, window);
        // The colour the screen shows at a point of the face, as 8-bit red,
        // green, blue, whatever the pixel's form.
        auto shown = [&](int x, int y) {
            XImage* image = XGetImage(look, DefaultRootWindow(look), r.left + x, r.top + y, 1, 1, AllPlanes, ZPixmap);
            XColor colour{};
            colour.pixel = image ? XGetPixel(image, 0, 0) : 0;
            if (image)
                XDestroyImage(image);
            XQueryColor(look, DefaultColormap(look, DefaultScreen(look)), &colour);
            return std::array<int, 3>{colour.red >> 8, colour.green >> 8, colour.blue >> 8};
        };
        auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
            for (int i = 0; i < 3; ++i)
                if (std::abs(a[i] - b[i]) > 8)
                    return false;
            return true;
        };
        const struct {
            const char* what;
            int x, y;
            std::array<int, 3> rgb;
        } points[] = {
            {"the green hour mark at three", 560, 300, {0, 128, 0}},
            {"the green hour mark at six", 300, 560, {0, 128, 0}},
            {"the aqua minute tick at one minute", 330, 14, {0, 255, 255}},
            {"the blue second hand's end at the centre", 300, 300, {0, 0, 255}},
        };
        for (const auto& p : points) {
            SCOPED_TRACE(p.what);
            std::array<int, 3> last{};
            EXPECT_TRUE(test::eventually([&] { return near(last = shown(p.x, p.y), p.rgb); }, 3))
                << "shown " << last[0] << ", " << last[1] << ", " << last[2];
        }
        kill(clock, SIGTERM);
        EXPECT_EQ(test::wait_for_exit(clock, 10), 0);
        XCloseDisplay(look);
    }
}

// Xvfb cannot turn SHAPE off, but it can turn off shared memory: the
// picture then travels over the connection.
TEST(ProgramWithoutSharedMemory, PaintsOverTheConnection)
{
    test::XServer server(1024, 768, test::WindowManager::none, {"-extension", "MIT-SHM"});
    Display* look = XOpenDisplay(server.name().c_str());
    ASSERT_NE(look, nullptr);
    int opcode, event_base, error_base;
    ASSERT_FALSE(XQueryExtension(look, "MIT-SHM", &opcode, &event_base, &error_base)) << "MIT-SHM is off";
    const pid_t clock = test::spawn({kProgram}, {"DISPLAY=" + server.name()});
    const Window window = test::wait_for_viewable_window(look, "Form1");
    ASSERT_NE(window, 0u) << "the clock runs";
    const platform::RECT r = test::screen_rect(look, window);
    // The hour marks at three and at six are green (0, 128, 0).
    auto shown = [&](int x, int y) {
        XImage* image = XGetImage(look, DefaultRootWindow(look), r.left + x, r.top + y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
        if (image)
            XDestroyImage(image);
        return pixel & 0xFFFFFF;
    };
    EXPECT_TRUE(test::eventually([&] { return shown(560, 300) == 0x008000 && shown(300, 560) == 0x008000; }));
    kill(clock, SIGTERM);
    EXPECT_EQ(test::wait_for_exit(clock, 10), 0);
    XCloseDisplay(look);
}
