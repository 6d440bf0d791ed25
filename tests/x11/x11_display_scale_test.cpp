// The clock at the desktop's scale on X11: Xft.dpi in the root window's
// resources makes the face that many times 96 bigger, at start and while
// it runs, about its centre; without it the face is as it always was.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const std::string kProgram = DIALCLOCK_PROGRAM;
const test::PrivateStateFolder g_state_folder;
constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1600;

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DisplayScaleTest : public ::testing::TestWithParam<test::WindowManager> {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, GetParam());
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
        m_stderr = ::testing::TempDir() + "dialclock-scale-" + std::to_string(getpid()) + "-stderr.txt";
        std::remove(g_state_folder.position_file().c_str());
    }

    void TearDown() override
    {
        if (m_clock > 0)
            test::wait_for_exit(m_clock, 0);
        if (m_look)
            XCloseDisplay(m_look);
        std::remove(m_stderr.c_str());
    }

    // Sets the root window's resources, as xrdb does; empty removes them.
    void set_resources(const std::string& text)
    {
        const Window root = DefaultRootWindow(m_look);
        if (text.empty())
            XDeleteProperty(m_look, root, XA_RESOURCE_MANAGER);
        else
            XChangeProperty(m_look, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(m_look, False);
    }

    Window start_clock(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"sh", "-c", "err=$1; shift; exec \"$0\" \"$@\" 2>\"$err\"", kProgram,
                                            m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_clock = test::spawn(command, {"DISPLAY=" + m_server->name()});
        return test::wait_for_viewable_window(m_look, "Form1");
    }

    int close_clock()
    {
        kill(m_clock, SIGTERM);
        const int status = test::wait_for_exit(m_clock, 10);
        m_clock = -1;
        return status;
    }

    // The box around the window's outline: the face's strokes reach to
    // within a few pixels of every edge of the picture it was cut from.
    platform::RECT outline_box(Window window)
    {
        platform::RECT box{1 << 20, 1 << 20, -1, -1};
        for (const platform::RECT& r : test::shape_rects(m_look, window, ShapeInput)) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        return box;
    }

    // The window is `size` pixels square, centred on the screen, and its
    // outline is cut from a face drawn that big: it spans the picture.
    void expect_centred_face(Window window, int size)
    {
        const platform::RECT wanted{(kScreenWidth - size) / 2, (kScreenHeight - size) / 2,
                                    (kScreenWidth + size) / 2, (kScreenHeight + size) / 2};
        EXPECT_TRUE(test::eventually_placed(m_look, window, wanted)) << test::geometry_of(test::screen_rect(m_look, window)) << ", not " << test::geometry_of(wanted);
        EXPECT_TRUE(test::eventually([&] {
            const platform::RECT box = outline_box(window);
            return box.left >= 0 && box.left <= size / 30 && box.right >= size - size / 30 && box.right <= size;
        })) << "the outline spans " << outline_box(window).left << " to " << outline_box(window).right;
    }

    std::unique_ptr<test::XServer> m_server;
    Display* m_look = nullptr;
    pid_t m_clock = -1;
    std::string m_stderr;
};

std::string manager_name(const ::testing::TestParamInfo<test::WindowManager>& info)
{
    return info.param == test::WindowManager::openbox ? "WithOpenbox" : "WithoutWindowManager";
}

TEST_P(DisplayScaleTest, XftDpiSetsTheScaleAtStart)
{
    const struct {
        const char* resources;
        std::vector<std::string> arguments;
        int size;
    } cases[] = {
        {"Xft.antialias:\t1\nXft.dpi:\t192\n", {}, 1200},
        {"Xft.dpi:\t192\n", {"--size", "300"}, 600},
        {"Xft.dpi:\t144\n", {}, 900},
        {"Xft.antialias:\t1\n", {}, 600},
        {"", {}, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("resources \"") + c.resources + "\", size " + std::to_string(c.size));
        set_resources(c.resources);
        const Window window = start_clock(c.arguments);
        ASSERT_NE(window, 0u);
        expect_centred_face(window, c.size);
        EXPECT_EQ(close_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

TEST_P(DisplayScaleTest, AChangeOfXftDpiResizesTheClockAboutItsCentre)
{
    set_resources("");
    const Window window = start_clock({"-geometry", "+700+500"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test::eventually_placed(m_look, window, platform::RECT{700, 500, 1300, 1100})) << test::geometry_of(test::screen_rect(m_look, window));

    // Twice as big about the same centre, (1000, 800).
    set_resources("Xft.dpi:\t192\n");
    EXPECT_TRUE(test::eventually_placed(m_look, window, platform::RECT{400, 200, 1600, 1400})) << test::geometry_of(test::screen_rect(m_look, window));
    EXPECT_TRUE(test::eventually([&] { return outline_box(window).right > 1100; }))
        << "the outline is cut from the bigger face";

    set_resources("Xft.antialias:\t1\n");
    EXPECT_TRUE(test::eventually_placed(m_look, window, platform::RECT{700, 500, 1300, 1100})) << test::geometry_of(test::screen_rect(m_look, window));
    EXPECT_EQ(close_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}

INSTANTIATE_TEST_SUITE_P(X11, DisplayScaleTest,
                         ::testing::Values(test::WindowManager::none, test::WindowManager::openbox), manager_name);

}  // namespace
