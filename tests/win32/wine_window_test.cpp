// The Windows build's windows as the X server sees them when Wine runs the
// programs: size, place, taskbar state, icon, outline and picture of the
// clock's window, closing it, placing and moving it, letting clicks through
// it, and the boxes of --version and of a bad option. A native test: it
// starts its own X server with a window manager and runs the Windows
// programs under Wine, the 64-bit build's under wine64 and the 32-bit
// build's under the 32-bit wine (which scripts/test-windows.sh may run
// through a processor emulator).
//
// It is told where things are through the environment:
//   DIALCLOCK_WINE           the Wine loader (default /usr/lib/wine/wine64)
//   DIALCLOCK_WINESERVER     wineserver (default /usr/lib/wine/wineserver)
//   WINEPREFIX               a prepared Wine prefix of the loader's kind
//   DIALCLOCK_WIN32_PROBE    wine_window_probe.exe of the same build
//   DIALCLOCK_WIN32_PROGRAM  dialclock.exe of that build
//   DIALCLOCK_WIN32_COLOUR_SET_CHANGE  wine_colour_set_change.exe of that build
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "support/contrast.h"
#include "tools/icon_image.h"
#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kFace = 600;
// Wine may take a while to start, the first time in a prefix most of all.
constexpr double kStartSeconds = 90;
constexpr double kExitSeconds = 30;

std::string environment(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using PixelMask = std::vector<bool>;

// A PBM picture ("P4", one bit a pixel, set for black) as a mask; empty
// when the file is not one of size x size pixels.
PixelMask read_pbm(const std::string& path, int size = kFace)
{
    std::istringstream in(read_file(path));
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    in.get();  // the one whitespace character before the pixels
    if (magic != "P4" || width != size || height != size)
        return {};
    PixelMask mask(static_cast<size_t>(width) * height);
    const int row_bytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < row_bytes; ++b) {
            const int byte = in.get();
            if (byte < 0)
                return {};
            for (int bit = 0; bit < 8 && 8 * b + bit < width; ++bit)
                mask[static_cast<size_t>(y) * width + 8 * b + bit] = (byte & (0x80 >> bit)) != 0;
        }
    return mask;
}

// The pixels of a size x size window that the rectangles cover; false when
// one lies outside the window.
bool mask_of(const std::vector<platform::RECT>& rects, PixelMask& mask, int size = kFace)
{
    mask.assign(static_cast<size_t>(size) * size, false);
    for (const platform::RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                if (x < 0 || y < 0 || x >= size || y >= size)
                    return false;
                mask[static_cast<size_t>(y) * size + x] = true;
            }
    return true;
}

// The 32 x 32 picture of a _NET_WM_ICON property (width, height, then
// ARGB pixels, for each size the window offers); empty when there is none.
std::vector<long> icon_of_size_32(const std::vector<long>& property)
{
    for (size_t at = 0; at + 2 <= property.size();) {
        const long width = property[at], height = property[at + 1];
        const size_t pixels = static_cast<size_t>(width * height);
        if (width <= 0 || height <= 0 || at + 2 + pixels > property.size())
            break;
        if (width == 32 && height == 32)
            return std::vector<long>(property.begin() + static_cast<long>(at) + 2,
                                     property.begin() + static_cast<long>(at + 2 + pixels));
        at += 2 + pixels;
    }
    return {};
}

class WineWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, test::WindowManager::openbox);
    }
    // Wine keeps processes of its own (its desktop) connected to the X
    // server for a while after the programs end; they go first, quietly.
    static void TearDownTestSuite()
    {
        test::wait_for_exit(test::spawn({environment("DIALCLOCK_WINESERVER", "/usr/lib/wine/wineserver"), "-k"}), 10);
        s_server.reset();
    }

    void SetUp() override
    {
        ASSERT_FALSE(environment("WINEPREFIX").empty()) << "WINEPREFIX names the prepared Wine prefix";
        m_look = XOpenDisplay(s_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
    }

    void TearDown() override
    {
        if (m_wine > 0)
            test::wait_for_exit(m_wine, 0);
        if (m_look)
            XCloseDisplay(m_look);
    }

    // Runs a Windows program under Wine on the test's X server.
    void start(const std::string& program, const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv{environment("DIALCLOCK_WINE", "/usr/lib/wine/wine64"), program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_wine = test::spawn(argv, {"DISPLAY=" + s_server->name(), "WINEDEBUG=-all",
                                    "WINEDLLOVERRIDES=mscoree,mshtml="});
    }

    // Runs a Windows program under Wine to its end; its exit status.
    int run(const std::vector<std::string>& arguments)
    {
        start(arguments.front(), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        const int status = test::wait_for_exit(m_wine, kExitSeconds);
        m_wine = -1;
        return status;
    }

    // The picture of the clock's face on the screen once at least `parts`
    // colours cover 30 pixels or more of it, over a desktop of `ground`.
    test::Capture shown_face(Window window, uint32_t ground, size_t parts = 5)
    {
        test::Capture square;
        test::eventually(
            [&] {
                const platform::RECT at = test::screen_rect(m_look, window);
                square = test::capture_screen(m_look, at.left, at.top, kFace, kFace);
                return test::part_contrasts(square.rgb, kFace, kFace, ground).size() >= parts;
            },
            10);
        return square;
    }

    // What is wrong with the face the screen shows at (left, top) over a
    // desktop of one colour: the face's colours inside the outline and the
    // desktop through the holes, where a black or white pixel is an
    // unpainted ground or a part of the square the outline should have cut
    // away. Wine sets each new outline before the program's paint arrives,
    // which under a processor emulator can be a while, so only a picture
    // that settles counts. Empty when it does; else the fault and where
    // the picture was saved, under `name`.
    std::string face_alone_fault(int left, int top, uint32_t desktop, const std::string& name)
    {
        test::Capture square;
        std::string fault;
        const bool alone = test::eventually(
            [&] {
                square = test::capture_screen(m_look, left, top, kFace, kFace);
                fault = test::face_alone_fault(square, desktop);
                return fault.empty();
            },
            20);
        return alone ? std::string() : fault + "saved as " + test::save_capture(square, name);
    }

    // Deletes the position the program remembers in the Wine prefix, so
    // that it starts centred.
    void forget_position(const std::string& program)
    {
        start(program, {"--forget-position"});
        ASSERT_EQ(test::wait_for_exit(m_wine, kExitSeconds), 0);
        m_wine = -1;
    }

    // The clock's window once it is on the screen, or 0.
    Window wait_for_clock_window()
    {
        Window window = 0;
        test::eventually(
            [&] {
                window = test::find_window(m_look, "Form1");
                return window && test::viewable(m_look, window);
            },
            kStartSeconds);
        return window;
    }

    // Closes the window as the window manager's close button does; the
    // program's exit status.
    int close(Window window)
    {
        test::send_delete_window(m_look, window);
        const int status = test::wait_for_exit(m_wine, kExitSeconds);
        m_wine = -1;
        return status;
    }

    // Runs the program with arguments that only show a box (a GUI program
    // has no console: the text is a box with the program's name as its
    // caption), closes the box, and returns the program's exit status, or
    // -1 when no box appeared.
    int status_after_box(const std::string& program, const std::vector<std::string>& arguments)
    {
        start(program, arguments);
        Window box = 0;
        const bool shown = test::eventually(
            [&] {
                box = test::find_window(m_look, "dialclock");
                return box && test::viewable(m_look, box);
            },
            kStartSeconds);
        EXPECT_TRUE(shown) << "no box appeared";
        if (!shown)
            return -1;
        EXPECT_EQ(test::find_window(m_look, "Form1"), 0u) << "no clock window";
        const int status = close(box);
        EXPECT_EQ(test::find_window(m_look, "Form1"), 0u) << "no clock window after the box either";
        return status;
    }

    void expect_centred_frameless_and_off_the_taskbar(Window window)
    {
        const int left = (kScreenWidth - kFace) / 2, top = (kScreenHeight - kFace) / 2;
        const platform::RECT r = test::screen_rect(m_look, window);
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{left, top, left + kFace, top + kFace}));
        EXPECT_TRUE(test::eventually(
            [&] { return test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }, 5))
            << "no taskbar button";
        EXPECT_TRUE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"));
    }

    static std::unique_ptr<test::XServer> s_server;
    Display* m_look = nullptr;
    pid_t m_wine = -1;
};

std::unique_ptr<test::XServer> WineWindowTest::s_server;

}  // namespace

TEST_F(WineWindowTest, ClockWindowIsItsFaceCentredAndOffTheTaskbar)
{
    const std::string probe = environment("DIALCLOCK_WIN32_PROBE");
    ASSERT_FALSE(probe.empty()) << "DIALCLOCK_WIN32_PROBE names wine_window_probe.exe";
    const std::string mask_path = ::testing::TempDir() + "wine-face-" + std::to_string(getpid()) + ".pbm";
    std::remove(mask_path.c_str());
    // Wine's drive Z: is the root of the Unix file system.
    start(probe, {"Z:" + mask_path});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    expect_centred_frameless_and_off_the_taskbar(window);

    const PixelMask face = read_pbm(mask_path);
    std::remove(mask_path.c_str());
    ASSERT_EQ(face.size(), static_cast<size_t>(kFace) * kFace) << "the probe wrote its face";
    PixelMask shape;
    bool inside = false;
    // The outline reaches the server with the window's first paint at the latest.
    const bool same = test::eventually(
        [&] {
            inside = mask_of(test::shape_rects(m_look, window, ShapeBounding), shape);
            return inside && shape == face;
        },
        10);
    EXPECT_TRUE(inside) << "the bounding shape lies within the window";
    EXPECT_TRUE(same) << "the X bounding shape is the face's non-white pixels";

    EXPECT_EQ(close(window), 0);
}

TEST_F(WineWindowTest, ProgramShowsTheClockWithTheFormsIconAndClosesWithStatusZero)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    forget_position(program);
    start(program);
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    expect_centred_frameless_and_off_the_taskbar(window);

    PixelMask shape;
    EXPECT_TRUE(mask_of(test::shape_rects(m_look, window, ShapeBounding), shape));
    const size_t opaque = static_cast<size_t>(std::count(shape.begin(), shape.end(), true));
    EXPECT_GT(opaque, 5000u) << "ticks, marks and hands";
    EXPECT_LT(opaque, shape.size() / 4) << "most of the square is cut away";

    // The icon the window shows, as Wine hands it to the desktop, is the
    // clock's small icon at 32 pixels, pixel for pixel and with its alpha;
    // transparent pixels are transparent.
    const std::vector<tools::RgbaRow> rows = tools::small_icon_rows(32);
    const std::vector<long> icon = icon_of_size_32(test::long_property(m_look, window, "_NET_WM_ICON"));
    ASSERT_EQ(icon.size(), 32u * 32);
    int differ = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* p = &rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 4];
            const unsigned long argb = static_cast<unsigned long>(icon[static_cast<size_t>(y) * 32 + x]) & 0xFFFFFFFFul;
            const unsigned long expected = static_cast<unsigned long>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
            differ += p[3] ? argb != expected : (argb >> 24) != 0;
        }
    EXPECT_EQ(differ, 0);

    EXPECT_EQ(close(window), 0);
}

namespace {

void pause_ms(int ms)
{
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// Presses the button at (x, y) on the screen, drags the pointer by
// (dx, dy) in steps and releases it there, as a hand would.
void drag(Display* display, unsigned button, int x, int y, int dx, int dy)
{
    XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
    XSync(display, False);
    pause_ms(200);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    // Wine hands the press to the program's thread before the pointer moves on.
    pause_ms(500);
    constexpr int kSteps = 5;
    for (int i = 1; i <= kSteps; ++i) {
        XTestFakeMotionEvent(display, 0, x + dx * i / kSteps, y + dy * i / kSteps, CurrentTime);
        XSync(display, False);
        pause_ms(80);
    }
    pause_ms(300);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

bool eventually_at(Display* display, Window window, int x, int y, double seconds = 10)
{
    return test::eventually(
        [&] {
            const platform::RECT r = test::screen_rect(display, window);
            return r.left == x && r.top == y;
        },
        seconds);
}

}  // namespace

TEST_F(WineWindowTest, GeometryPlacesTheClockAndTheRightButtonMovesIt)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(m_look, &event_base, &error_base, &major, &minor));

    forget_position(program);
    start(program, {"-geometry", "+10+20"});
    Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    EXPECT_TRUE(eventually_at(m_look, window, 10, 20));
    EXPECT_FALSE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(close(window), 0);

    // -0-0 is the bottom-right corner; --above keeps it over other windows.
    start(program, {"-geometry", "-0-0", "--above"});
    window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    const int left = kScreenWidth - kFace, top = kScreenHeight - kFace;
    ASSERT_TRUE(eventually_at(m_look, window, left, top));
    EXPECT_TRUE(test::eventually(
        [&] { return test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, 5));
    EXPECT_TRUE(test::has_atom(m_look, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
        << "still off the taskbar";

    // Every hand starts at the face's centre, so it is never cut out.
    drag(m_look, Button1, left + kFace / 2, top + kFace / 2, -100, -50);
    pause_ms(500);
    EXPECT_TRUE(eventually_at(m_look, window, left, top, 1)) << "a left drag moves nothing";
    drag(m_look, Button3, left + kFace / 2, top + kFace / 2, -100, -50);
    EXPECT_TRUE(eventually_at(m_look, window, left - 100, top - 50));
    // Once the button is up the pointer moves alone.
    XTestFakeMotionEvent(m_look, 0, 20, 20, CurrentTime);
    XSync(m_look, False);
    pause_ms(500);
    EXPECT_TRUE(eventually_at(m_look, window, left - 100, top - 50, 1));
    EXPECT_EQ(close(window), 0);

    // Where the drag ended is where the clock starts next, at the size it
    // had; a size on the command line wins over that.
    start(program, {"--size", "300"});
    window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    EXPECT_TRUE(eventually_at(m_look, window, left - 100, top - 50, 1));
    const platform::RECT r = test::screen_rect(m_look, window);
    EXPECT_EQ((std::vector<int>{r.right - r.left, r.bottom - r.top}), (std::vector<int>{300, 300}));
    EXPECT_EQ(close(window), 0);
    forget_position(program);
}

TEST_F(WineWindowTest, BadOptionShowsOneErrorBoxAndEndsWithStatusTwo)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-geometry", "600x400+0+0"},
          std::vector<std::string>{"--zone", "Mars/Olympus"}}) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(status_after_box(program, arguments), 2);
    }
}

namespace {

// Paints the whole desktop one colour: the root window's background.
void paint_desktop(Display* display, uint32_t rgb)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XSync(display, False);
}

}  // namespace

TEST_F(WineWindowTest, EveryPartStandsOutOnTheDesktopsItIsMeantFor)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    forget_position(program);
    for (const test::ReadableCase& c : test::readable_cases()) {
        const std::string name = test::describe(c);
        SCOPED_TRACE(name);
        paint_desktop(m_look, c.ground);
        start(program, c.arguments);
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u) << "no clock window appeared";
        // On a loaded machine a capture can fall between Wine's new outline
        // and its new picture, a tick apart; a steady face passes within a
        // few looks, a faulty one never does.
        test::Capture square;
        std::string fault;
        test::eventually(
            [&] {
                square = shown_face(window, c.ground);
                fault = test::contrast_fault(test::part_contrasts(square.rgb, kFace, kFace, c.ground),
                                             test::kMinContrast);
                return fault.empty();
            },
            10);
        EXPECT_EQ(fault, "") << "saved as " << test::save_capture(square, "wine-" + name);
        EXPECT_EQ(close(window), 0);
    }
}

// The user's choice for apps, AppsUseLightTheme (0 dark, 1 light), read at
// start and again when the system announces a new colour set.
TEST_F(WineWindowTest, AutoFollowsTheUsersChoiceForApps)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    const std::string announce = environment("DIALCLOCK_WIN32_COLOUR_SET_CHANGE");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    ASSERT_FALSE(announce.empty()) << "DIALCLOCK_WIN32_COLOUR_SET_CHANGE names wine_colour_set_change.exe";
    const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    auto choose = [&](const char* light) {
        return run({"reg", "add", key, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", light, "/f"});
    };
    forget_position(program);
    paint_desktop(m_look, 0x808080);
    auto theme_of = [&](Window window) {
        const platform::RECT at = test::screen_rect(m_look, window);
        return test::theme_shown(test::capture_screen(m_look, at.left, at.top, kFace, kFace).rgb);
    };

    for (const auto& [light, theme] : {std::pair<const char*, const char*>{"0", "dark"}, {"1", "light"}}) {
        SCOPED_TRACE(std::string("AppsUseLightTheme ") + light);
        ASSERT_EQ(choose(light), 0);
        start(program, {"--theme", "auto"});
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u) << "no clock window appeared";
        std::string shown;
        EXPECT_TRUE(test::eventually([&] { return !(shown = theme_of(window)).empty(); }, 10));
        EXPECT_EQ(shown, theme);
        EXPECT_EQ(close(window), 0);
    }

    // Changed while it runs, and announced: the next tick shows it.
    ASSERT_EQ(choose("0"), 0);
    start(program, {"--theme", "auto"});
    const pid_t clock = m_wine;
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    EXPECT_TRUE(test::eventually([&] { return theme_of(window) == "dark"; }, 10));
    ASSERT_EQ(choose("1"), 0);
    ASSERT_EQ(run({announce}), 0);
    m_wine = clock;
    std::string shown;
    EXPECT_TRUE(test::eventually([&] { return (shown = theme_of(window)) == "light"; }, 5)) << "shows " << shown;
    EXPECT_EQ(close(window), 0);

    // Without the value, as before Windows 10: light.
    ASSERT_EQ(run({"reg", "delete", key, "/v", "AppsUseLightTheme", "/f"}), 0);
    start(program, {"--theme", "auto"});
    const Window plain = wait_for_clock_window();
    ASSERT_NE(plain, 0u) << "no clock window appeared";
    EXPECT_TRUE(test::eventually([&] { return (shown = theme_of(plain)) == "light"; }, 10)) << "shows " << shown;
    EXPECT_EQ(close(plain), 0);
}

TEST_F(WineWindowTest, VersionShowsOneBoxAndEndsWithStatusZero)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    EXPECT_EQ(status_after_box(program, {"--version"}), 0);
}

TEST_F(WineWindowTest, FaceShowsAloneOverTheDesktopWhereTheGeometryPutsIt)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    constexpr unsigned long kDesktop = 0xC08040;
    const Window root = DefaultRootWindow(m_look);
    XSetWindowBackground(m_look, root, kDesktop);
    XClearWindow(m_look, root);
    XSync(m_look, False);

    forget_position(program);
    start(program, {"-geometry", "+100+80"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    ASSERT_TRUE(eventually_at(m_look, window, 100, 80));
    const platform::RECT r = test::screen_rect(m_look, window);
    EXPECT_EQ((std::vector<int>{r.right - r.left, r.bottom - r.top}), (std::vector<int>{kFace, kFace}));

    EXPECT_EQ(face_alone_fault(100, 80, kDesktop, "wine-face"), "");

    EXPECT_EQ(close(window), 0);
    forget_position(program);
}

// With --click-through the clock shows as it does without it, the white
// ground cut away by its outline, on a bare server and under a compositing
// manager; and a right drag on a stroke passes through it and moves
// nothing.
TEST_F(WineWindowTest, ClickThroughShowsTheFaceAloneAndARightDragOnAStrokeMovesNothing)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(m_look, &event_base, &error_base, &major, &minor));
    constexpr uint32_t kDesktop = 0xC08040;
    test::paint_wallpaper(m_look, kDesktop);
    forget_position(program);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "under picom" : "on a bare server");
        std::unique_ptr<test::CompositingManager> picom;
        if (composited) {
            if (!test::CompositingManager::installed())
                GTEST_SKIP() << "picom is not installed (apt-get install picom): no compositing manager to test under";
            picom = std::make_unique<test::CompositingManager>(s_server->name());
        }
        start(program, {"-geometry", "+100+80", "--click-through"});
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u) << "no clock window appeared";
        ASSERT_TRUE(eventually_at(m_look, window, 100, 80));
        EXPECT_EQ(face_alone_fault(100, 80, kDesktop,
                                   composited ? "wine-click-through-composited" : "wine-click-through-bare"),
                  "");
        // The hour mark at three, a stroke at every time.
        drag(m_look, Button3, 100 + 560, 80 + 300, -100, -50);
        pause_ms(500);
        EXPECT_TRUE(eventually_at(m_look, window, 100, 80, 1)) << "a right drag on a stroke moves nothing";
        EXPECT_EQ(close(window), 0);
        if (picom) {
            EXPECT_TRUE(picom->stop()) << "picom let go of the compositing manager's selection";
        }
    }
    forget_position(program);
}

// ---------------------------------------------------------------------------
// The clock at the desktop's scale: the DPI Windows gives the window
// (LogPixels, which the display settings set, under Wine), on a screen
// big enough for the largest face centred.

namespace {

constexpr int kWideScreenWidth = 2560;
constexpr int kWideScreenHeight = 1600;

class WineScaleTest : public WineWindowTest {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<test::XServer>(kWideScreenWidth, kWideScreenHeight, test::WindowManager::openbox);
    }

    void TearDown() override
    {
        set_log_pixels(96);
        WineWindowTest::TearDown();
    }

    void set_log_pixels(int dpi)
    {
        EXPECT_EQ(run({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                       std::to_string(dpi), "/f"}),
                  0);
    }

    // Whether the window's bounding shape is, within ten seconds, exactly
    // the mask the probe wrote of a face `size` pixels wide.
    bool shape_is_face(Window window, const std::string& mask_path, int size)
    {
        const PixelMask face = read_pbm(mask_path, size);
        EXPECT_EQ(face.size(), static_cast<size_t>(size) * size) << "the probe wrote a face " << size << " wide";
        PixelMask shape;
        return !face.empty() && test::eventually(
                                    [&] {
                                        return mask_of(test::shape_rects(m_look, window, ShapeBounding), shape,
                                                       size) &&
                                               shape == face;
                                    },
                                    10);
    }
};

}  // namespace

TEST_F(WineScaleTest, TheFaceIsDrawnAtTheMonitorsDpiCentredWithItsOutline)
{
    const std::string probe = environment("DIALCLOCK_WIN32_PROBE");
    ASSERT_FALSE(probe.empty()) << "DIALCLOCK_WIN32_PROBE names wine_window_probe.exe";
    const std::string mask_path = ::testing::TempDir() + "wine-scaled-face-" + std::to_string(getpid()) + ".pbm";
    const struct {
        int dpi, size;
    } cases[] = {{96, 600}, {120, 750}, {144, 900}, {192, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE("LogPixels " + std::to_string(c.dpi));
        set_log_pixels(c.dpi);
        std::remove(mask_path.c_str());
        start(probe, {"Z:" + mask_path});
        const Window window = wait_for_clock_window();
        ASSERT_NE(window, 0u) << "no clock window appeared";
        const int left = (kWideScreenWidth - c.size) / 2, top = (kWideScreenHeight - c.size) / 2;
        EXPECT_TRUE(test::eventually_placed(m_look, window, platform::RECT{left, top, left + c.size, top + c.size}))
            << test::geometry_of(test::screen_rect(m_look, window));
        EXPECT_TRUE(shape_is_face(window, mask_path, c.size)) << "the X bounding shape is the face's pixels";
        EXPECT_EQ(close(window), 0);
    }
    std::remove(mask_path.c_str());
}

TEST_F(WineScaleTest, TheProgramAt192DpiIsTwiceAsBigAndCentred)
{
    const std::string program = environment("DIALCLOCK_WIN32_PROGRAM");
    ASSERT_FALSE(program.empty()) << "DIALCLOCK_WIN32_PROGRAM names dialclock.exe";
    forget_position(program);
    set_log_pixels(192);
    start(program);
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    EXPECT_TRUE(test::eventually_placed(m_look, window, platform::RECT{680, 200, 1880, 1400})) << test::geometry_of(test::screen_rect(m_look, window));
    EXPECT_EQ(close(window), 0);
}

TEST_F(WineScaleTest, DpiChangedTakesTheSuggestedRectangleAndRedraws)
{
    const std::string probe = environment("DIALCLOCK_WIN32_PROBE");
    ASSERT_FALSE(probe.empty()) << "DIALCLOCK_WIN32_PROBE names wine_window_probe.exe";
    const std::string mask_path = ::testing::TempDir() + "wine-moved-face-" + std::to_string(getpid()) + ".pbm";
    std::remove(mask_path.c_str());
    // Told, once shown at 96 dpi, that it is now on a monitor at 192.
    start(probe, {"Z:" + mask_path, "192", "300", "150", "1500", "1350"});
    const Window window = wait_for_clock_window();
    ASSERT_NE(window, 0u) << "no clock window appeared";
    EXPECT_TRUE(test::eventually_placed(m_look, window, platform::RECT{300, 150, 1500, 1350})) << test::geometry_of(test::screen_rect(m_look, window));
    // The outline is the face drawn 1200 wide: it reaches beyond where a
    // 600-pixel face ends, out to near the new edges.
    EXPECT_TRUE(test::eventually([&] {
        int right = 0, bottom = 0;
        for (const platform::RECT& r : test::shape_rects(m_look, window, ShapeBounding)) {
            right = std::max(right, static_cast<int>(r.right));
            bottom = std::max(bottom, static_cast<int>(r.bottom));
        }
        return right > 1150 && right <= 1200 && bottom > 1150 && bottom <= 1200;
    })) << "the outline is cut from the face at the new size";
    EXPECT_EQ(close(window), 0);
    std::remove(mask_path.c_str());
}
