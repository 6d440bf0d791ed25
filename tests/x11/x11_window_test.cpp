// The clock window on a real X server (a private Xvfb with openbox), run in
// this process and looked at through a connection of the test's own.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "app/Main1.h"
#include "platform/handles.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_monitor.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// One X server for the whole program: the backend's connection is opened
// once, at start, as in the clock.
class XEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, test::WindowManager::openbox);
        setenv("DISPLAY", server->name().c_str(), 1);
        InitializePlatform();
        look = XOpenDisplay(server->name().c_str());
        ASSERT_NE(look, nullptr);
    }
    void TearDown() override
    {
        XCloseDisplay(look);
        server.reset();
    }

    static inline std::unique_ptr<test::XServer> server;
    static inline Display* look = nullptr;  // the test's own connection
};

// Runs the clock's message loop for a while, as the program would.
void run_loop_for(int milliseconds)
{
    struct Stop final : TimerSink {
        void timer_fired() noexcept override { PostQuitMessage(0); }
    } stop;
    const TimerId id = SetTimer(static_cast<unsigned>(milliseconds), stop);
    RunMessageLoop();
    KillTimer(id);
}

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form = NewForm<TForm1>();
        m_form->Show();
        look = XEnvironment::look;
        ASSERT_TRUE(test::eventually([&] {
            m_window = test::find_window(look, "Form1");
            return m_window && test::viewable(look, m_window);
        })) << "the clock window is mapped; window " << m_window << " map state "
            << [&] { XWindowAttributes a{}; if (m_window) XGetWindowAttributes(look, m_window, &a); return a.map_state; }()
            << " WM_STATE " << test::long_property(look, m_window, "WM_STATE").size();
        run_loop_for(50);
    }

    void TearDown() override
    {
        FailRegionCall(RegionCall::create, 0);
        m_form.reset();
        XSync(x11::connection().display, False);
        ASSERT_TRUE(test::eventually([&] { return test::find_window(look, "Form1") == 0; }));
    }

    // Syncs the clock's connection, so the server has all it was asked.
    void sync() { XSync(x11::connection().display, False); }

    FixedClock m_clock{test::at(2026, 12, 15, 10, 8, 30, 0)};
    FormPtr<TForm1> m_form;
    Display* look = nullptr;
    Window m_window = 0;
};

}  // namespace

TEST(X11Monitor, PrimaryThenTheOneUnderThePointerThenTheFirstThenTheWholeScreen)
{
    const RECT whole{0, 0, 3840, 1080};
    const RECT left{0, 0, 1920, 1080}, right{1920, 0, 3840, 1080};
    const MonitorInfo a{"A", left, false}, b{"B", right, false}, b_primary{"B", right, true};
    const std::pair<int, int> on_b{2000, 10};
    const struct {
        std::vector<MonitorInfo> found;
        std::optional<std::pair<int, int>> pointer;
        std::vector<std::string> expected;  // names, the primary first
        RECT first;
        const char* reason;
    } cases[] = {
        {{a, b_primary}, std::nullopt, {"B", "A"}, right, "the server's primary goes first"},
        {{a, b_primary}, std::make_pair(10, 10), {"B", "A"}, right, "the primary wins over the pointer"},
        {{a, b}, on_b, {"B", "A"}, right, "no primary: the one under the pointer"},
        {{b, a}, std::nullopt, {"B", "A"}, right, "no primary, no pointer: the first"},
        {{MonitorInfo{"C", RECT{0, 0, 0, 0}, true}, a}, std::nullopt, {"A"}, left, "a monitor without a size is skipped"},
        {{}, std::nullopt, {"SCREEN"}, whole, "none at all: the whole screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::vector<MonitorInfo> ordered = x11::ordered_monitors(c.found, whole, c.pointer);
        std::vector<std::string> names;
        for (const MonitorInfo& m : ordered)
            names.push_back(m.name);
        EXPECT_EQ(names, c.expected);
        ASSERT_FALSE(ordered.empty());
        EXPECT_EQ(ordered.front().rect, c.first);
        for (const MonitorInfo& m : ordered)
            EXPECT_EQ(m.primary, &m == &ordered.front()) << m.name << ": only the first is primary";
    }
}

TEST_F(X11WindowTest, FramelessCentredAndOffTheTaskbar)
{
    const RECT r = test::screen_rect(look, m_window);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(r.left, (kScreenWidth - 600) / 2);
    EXPECT_EQ(r.top, (kScreenHeight - 600) / 2);

    const std::vector<long> motif = test::long_property(look, m_window, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 2, 2) << "decorations are given";
    EXPECT_EQ(motif[2], 0) << "and there are none";
    EXPECT_EQ(test::long_property(look, m_window, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}))
        << "the window manager drew no frame";
    EXPECT_TRUE(test::has_atom(look, m_window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(test::has_atom(look, m_window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"));

    EXPECT_EQ(test::string_property(look, m_window, "_NET_WM_NAME"), "Form1");
    EXPECT_EQ(test::long_property(look, m_window, "_NET_WM_PID"), (std::vector<long>{getpid()}));
    EXPECT_FALSE(test::string_property(look, m_window, "WM_CLIENT_MACHINE").empty());
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(look, m_window, &hint));
    EXPECT_EQ(std::string(hint.res_name), DefaultApplicationTitle());
    XFree(hint.res_name);
    XFree(hint.res_class);
    const std::vector<long> icon = test::long_property(look, m_window, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    EXPECT_TRUE(test::has_atom(look, m_window, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
}

TEST_F(X11WindowTest, ShapeIsTheFacesNonWhitePixels)
{
    m_clock.set(test::at(2026, 12, 15, 17, 42, 5, 300));
    m_form->UpdateClock();
    sync();
    const test::Mask face = test::opaque_pixels(*m_form->BackBuffer(), clWhite);
    for (int kind : {ShapeBounding, ShapeInput}) {
        SCOPED_TRACE(kind == ShapeBounding ? "bounding shape" : "input shape");
        test::Mask shape(600 * 600);
        for (const RECT& r : test::shape_rects(look, m_window, kind))
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (x >= 0 && y >= 0 && x < 600 && y < 600)
                        shape[static_cast<size_t>(y) * 600 + x] = true;
        EXPECT_TRUE(shape == face);
    }
}

// A tick paints only what it changed; what the screen shows inside the
// shape is the back buffer all the same, tick after tick: the second hand
// moving over the white, over the marks and across the minute hand, and
// the dial drawn anew when the minute hand steps.
TEST_F(X11WindowTest, PaintShowsTheBackBufferInsideTheShape)
{
    const struct {
        LocalTime time;
        const char* why;
    } ticks[] = {
        {test::at(2026, 12, 15, 10, 8, 30, 0), "the first paints"},
        {test::at(2026, 12, 15, 10, 8, 30, 200), "the second hand moves"},
        {test::at(2026, 12, 15, 10, 8, 30, 400), "and on"},
        {test::at(2026, 12, 15, 10, 8, 39, 800), "a jump of nine seconds"},
        {test::at(2026, 12, 15, 10, 8, 40, 0), "the minute hand steps"},
        {test::at(2026, 12, 15, 10, 8, 52, 0), "the second hand over the minute hand"},
        {test::at(2026, 12, 15, 10, 8, 52, 200), "and off it"},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.why);
        m_clock.set(tick.time);
        run_loop_for(250);
        sync();
        const RECT r = test::screen_rect(look, m_window);
        XImage* image = XGetImage(look, DefaultRootWindow(look), r.left, r.top, 600, 600, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const TBitmap& face = *m_form->BackBuffer();
        int compared = 0, differ = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) {
                const TColor expected = test::pixel(face, x, y);
                if (expected == clWhite)
                    continue;  // cut out: the root shows there
                const unsigned long p = XGetPixel(image, x, y);
                const TColor shown = static_cast<TColor>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
                ++compared;
                differ += shown != expected;
            }
        XDestroyImage(image);
        EXPECT_GT(compared, 10000);
        EXPECT_EQ(differ, 0);
    }
}

// A part marked for repainting reaches the screen with the next paint, also
// where only colours changed and no reshape exposed anything.
TEST_F(X11WindowTest, APaintBringsThePartMarkedForRepaintingUpToDate)
{
    m_form->UpdateClock();
    UpdateWindow(m_form->Handle());
    sync();
    // The hour mark at three turns red, in the same shape.
    auto& back = const_cast<TBitmap&>(*m_form->BackBuffer());
    const TRect mark{520, 290, 600, 311};
    int recoloured = 0;
    for (int y = mark.Top; y < mark.Bottom; ++y)
        for (int x = mark.Left; x < mark.Right; ++x)
            if (test::pixel(back, x, y) != clWhite) {
                uint8_t* p = back.ScanLine(y) + 3 * x;
                p[0] = 0, p[1] = 0, p[2] = 0xFF;
                ++recoloured;
            }
    ASSERT_GT(recoloured, 100);
    InvalidateWindowRect(m_form->Handle(), RECT{mark.Left, mark.Top, mark.Right, mark.Bottom});
    UpdateWindow(m_form->Handle());
    sync();
    const RECT w = test::screen_rect(look, m_window);
    XImage* image = XGetImage(look, DefaultRootWindow(look), w.left + 560, w.top + 300, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long shown = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    EXPECT_EQ(shown, 0xFF0000u) << "red, as the back buffer has it";
}

// An outline the window refuses leaves the one it has. The window used to
// drop the outline's spans it paints through before it had read the new
// region, so a refusal left later paints drawing nothing; and rectangles past
// the 16-bit coordinates of the X protocol were sent wrapped around.
TEST_F(X11WindowTest, RefusedOutlineLeavesTheOldOneInPlace)
{
    m_form->UpdateClock();
    sync();
    const std::vector<RECT> before = test::shape_rects(look, m_window, ShapeBounding);
    ASSERT_GT(before.size(), 100u);
    const RECT out_of_range[] = {
        {0, 0, 32768, 10},       // right edge one past the largest coordinate
        {-32769, 0, 10, 10},     // left edge one below the smallest
        {0, 0, 10, 40000},       // bottom edge far below
        {0, -40000, 10, 10},     // top edge far above
        {-70000, 5, 70000, 6},   // wider than any window can be
    };
    for (const RECT& r : out_of_range) {
        SCOPED_TRACE(::testing::Message() << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom);
        UniqueRgn far(CreateRectRgn(r.left, r.top, r.right, r.bottom));
        ASSERT_TRUE(far);
        EXPECT_EQ(SetWindowRgn(m_form->Handle(), far.get(), true), 0) << "refused, still the caller's";
        sync();
        EXPECT_EQ(test::shape_rects(look, m_window, ShapeBounding), before);
    }

    // A paint after the refusals still draws through the old outline: the
    // hour mark at three turns red when the back buffer does.
    auto& back = const_cast<TBitmap&>(*m_form->BackBuffer());
    back.Canvas().Brush.Color = clRed;
    back.Canvas().FillRect(TRect{0, 0, 600, 600});
    InvalidateWindow(m_form->Handle());
    UpdateWindow(m_form->Handle());
    sync();
    const RECT w = test::screen_rect(look, m_window);
    XImage* image = XGetImage(look, DefaultRootWindow(look), w.left + 560, w.top + 300, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long shown = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    EXPECT_EQ(shown, 0xFF0000u) << "red, as the server has it";
}

TEST_F(X11WindowTest, ClicksOnCutOutPixelsReachTheWindowBehind)
{
    // A window behind the clock that reports presses; the window manager
    // leaves it alone.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask;
    const Window behind = XCreateWindow(look, DefaultRootWindow(look), 0, 0, kScreenWidth, kScreenHeight, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWEventMask, &attributes);
    XMapWindow(look, behind);
    XLowerWindow(look, behind);
    XSync(look, False);

    const RECT r = test::screen_rect(look, m_window);
    const TBitmap& face = *m_form->BackBuffer();
    ASSERT_NE(test::pixel(face, 560, 300), clWhite) << "the hour mark at three";
    ASSERT_EQ(test::pixel(face, 150, 150), clWhite) << "inside the dial, between the strokes";
    auto click = [&](int x, int y) {
        XTestFakeMotionEvent(look, -1, r.left + x, r.top + y, CurrentTime);
        XTestFakeButtonEvent(look, 1, True, CurrentTime);
        XTestFakeButtonEvent(look, 1, False, CurrentTime);
        XSync(look, False);
    };
    // On the stroke first: the press belongs to the clock. Then on the
    // cut-out: the first press the window behind gets must be that one.
    click(560, 300);
    click(150, 150);
    XEvent event{};
    ASSERT_TRUE(test::eventually([&] { return XCheckWindowEvent(look, behind, ButtonPressMask, &event); }))
        << "the click on the cut-out reached the window behind";
    EXPECT_EQ(event.xbutton.x_root, r.left + 150);
    EXPECT_EQ(event.xbutton.y_root, r.top + 150);
    XDestroyWindow(look, behind);
    XSync(look, False);

    // The press on the stroke changed nothing.
    run_loop_for(50);
    EXPECT_TRUE(test::viewable(look, m_window));
}

TEST_F(X11WindowTest, HideAndShowKeepItOffTheTaskbar)
{
    for (int round = 0; round < 2; ++round) {
        m_form->Hide();
        ASSERT_TRUE(test::eventually([&] { return !test::viewable(look, m_window); }));
        m_form->Show();
        ASSERT_TRUE(test::eventually([&] { return test::viewable(look, m_window); }));
        ASSERT_TRUE(test::eventually([&] {
            return test::has_atom(look, m_window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
        })) << "round " << round;
        EXPECT_TRUE(test::has_atom(look, m_window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"));
    }
}

TEST_F(X11WindowTest, FailingTickShowsOneReportAndTheNextTickRecovers)
{
    const std::vector<RECT> before = test::shape_rects(look, m_window, ShapeBounding);
    m_clock.set(test::at(2026, 12, 15, 10, 9, 0, 0));

    // Watches the screen while the loop runs: keeps the region calls failing
    // while a report is up, counts the reports, closes them, and ends the
    // loop once the clock has ticked normally again.
    struct Watcher final : TimerSink {
        Display* look;
        std::set<Window> reports;
        int polls_since_closed = -1;
        int polls = 0;
        bool shape_kept_while_failing = true;
        std::vector<RECT> before;
        Window clock;

        void timer_fired() noexcept override
        {
            ++polls;
            const std::vector<Window> open = test::viewable_windows_of_type(look, "_NET_WM_WINDOW_TYPE_DIALOG");
            reports.insert(open.begin(), open.end());
            if (!open.empty() && polls_since_closed < 0) {
                // Every tick fails while the report is open.
                FailRegionCall(RegionCall::create, 3);
                if (polls > 10) {
                    shape_kept_while_failing = test::shape_rects(look, clock, ShapeBounding) == before;
                    for (Window w : open)
                        test::send_delete_window(look, w);
                    FailRegionCall(RegionCall::create, 0);
                    polls_since_closed = 0;
                }
            } else if (polls_since_closed >= 0 && ++polls_since_closed > 10) {
                PostQuitMessage(0);
            }
            if (polls > 200)
                PostQuitMessage(1);
        }
    } watcher;
    watcher.look = look;
    watcher.before = before;
    watcher.clock = m_window;

    FailRegionCall(RegionCall::create, 3);
    const TimerId id = SetTimer(40, watcher);
    const int status = RunMessageLoop();
    KillTimer(id);

    EXPECT_EQ(status, 0) << "the report appeared and was closed";
    EXPECT_EQ(watcher.reports.size(), 1u) << "one report, however many ticks failed";
    EXPECT_TRUE(watcher.shape_kept_while_failing) << "the previous outline stays while ticks fail";
    sync();
    EXPECT_TRUE(test::viewable_windows_of_type(look, "_NET_WM_WINDOW_TYPE_DIALOG").empty());
    const test::Mask face = test::opaque_pixels(*m_form->BackBuffer(), clWhite);
    test::Mask shape(600 * 600);
    for (const RECT& r : test::shape_rects(look, m_window, ShapeBounding))
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                shape[static_cast<size_t>(y) * 600 + x] = true;
    EXPECT_TRUE(shape == face) << "the clock is shaped by its face again";
}

TEST_F(X11WindowTest, ReportClosesWithEnterEscapeOrItsButton)
{
    Application->SetTitle("clocktest");
    enum class Way { enter, escape, click };
    for (Way way : {Way::enter, Way::escape, Way::click}) {
        SCOPED_TRACE(way == Way::enter ? "Enter" : way == Way::escape ? "Escape" : "click on OK");
        // Acts on the report once it is up, as a person would.
        struct Person final : TimerSink {
            Display* look;
            Way way;
            std::string caption;
            int polls = 0;
            void timer_fired() noexcept override
            {
                if (++polls > 250) {
                    PostQuitMessage(1);  // never showed up; end the test
                    return;
                }
                const std::vector<Window> open = test::viewable_windows_of_type(look, "_NET_WM_WINDOW_TYPE_DIALOG");
                if (open.empty())
                    return;
                char* name = nullptr;
                if (XFetchName(look, open[0], &name) && name) {
                    caption = name;
                    XFree(name);
                }
                const RECT r = test::screen_rect(look, open[0]);
                if (way == Way::click) {
                    // The OK button sits at the bottom, in the middle.
                    XTestFakeMotionEvent(look, -1, (r.left + r.right) / 2, r.bottom - 16 - 13, CurrentTime);
                    XTestFakeButtonEvent(look, 1, True, CurrentTime);
                    XTestFakeButtonEvent(look, 1, False, CurrentTime);
                } else {
                    XSetInputFocus(look, open[0], RevertToParent, CurrentTime);
                    const KeyCode key = XKeysymToKeycode(look, way == Way::enter ? XK_Return : XK_Escape);
                    XTestFakeKeyEvent(look, key, True, CurrentTime);
                    XTestFakeKeyEvent(look, key, False, CurrentTime);
                }
                XSync(look, False);
            }
        } person;
        person.look = look;
        person.way = way;
        const TimerId id = SetTimer(40, person);
        Application->HandleException(Exception("Something broke"));
        KillTimer(id);
        EXPECT_EQ(person.caption, "clocktest") << "the application title is the caption";
        EXPECT_LE(person.polls, 250);
        EXPECT_FALSE(Application->ReportOpen());
        EXPECT_TRUE(test::eventually(
            [&] { return test::viewable_windows_of_type(look, "_NET_WM_WINDOW_TYPE_DIALOG").empty(); }));
    }
    Application->SetTitle("");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XEnvironment);
    return RUN_ALL_TESTS();
}

// The desktop's scale comes from the Xft.dpi line among the root window's
// resources, as xrdb writes them; anything else there is not ours to read.
TEST(XftDpi, IsReadFromTheResourcesWithoutTheLocale)
{
    const struct {
        const char* resources;
        std::optional<double> dpi;
        const char* reason;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192, "as xrdb writes it"},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144, "among other resources"},
        {"  Xft.dpi :  120.5  \r\n", 120.5, "blanks around, a fraction, a carriage return"},
        {"Xft.dpi: 96\nXft.dpi: 192", 192, "the last line wins, with no newline at the end"},
        {"", std::nullopt, "no resources"},
        {"Xft.dpis: 192\n", std::nullopt, "another resource"},
        {"*dpi: 192\n", std::nullopt, "a pattern is not Xft's own line"},
        {"Xft.dpi: 144,5\n", std::nullopt, "a comma is no decimal point here, whatever the locale"},
        {"Xft.dpi: 0\n", std::nullopt, "no scale of nothing"},
        {"Xft.dpi: 100000\n", std::nullopt, "beyond any screen"},
        {"Xft.dpi: 192\nXft.dpi: x\n", std::nullopt, "a broken last line takes back the earlier one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::x11::xft_dpi_of(c.resources), c.dpi) << c.reason;
}
