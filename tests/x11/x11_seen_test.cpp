// Whether anyone can see the dialclock program, on a private Xvfb with
// openbox, with and without a compositing manager (picom). Covered whole,
// iconified or under the screen saver, the clock sends no outline, draws
// nothing into its window and no timer wakes it; seen again, it shows the
// time it is at once. Under a compositing manager covering cannot be told,
// so a covered clock goes on ticking there.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <thread>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const std::string kProgram = DIALCLOCK_PROGRAM;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr double kWatchSeconds = 5;
// The clock ticks five times a second, and each tick ends in a wait; a
// clock no one sees waits only for the few events that still reach it.
constexpr long kFewWaits = 5;
constexpr long kTicking = 15;
// The colour of the test's own window that covers the clock: none of the
// face's, nor the grey picom shows where there is no wallpaper.
constexpr uint32_t kCoverColour = 0xA05A2C;

// How often the process went to sleep, over all its threads: a program
// asleep in poll wakes once for every wait it ends.
long waits_of(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    long total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0)
                total += std::stol(line.substr(key.size()));
    }
    closedir(dir);
    return total;
}

// The hands' directions for the time it is now, as the clock computes them:
// the second hand's to the millisecond, the minute hand's in whole degrees.
struct HandsNow {
    double second;
    int minute;
};

HandsNow hands_now()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return HandsNow{6.0 * (local.tm_sec + now.tv_usec / 1e6), (60 * local.tm_min + local.tm_sec) / 10};
}

// What the clock did while the test watched it.
struct Activity {
    int shape_changes = 0;  // ShapeNotify on its window, either kind
    int drawings = 0;       // DamageNotify: the server drew into its window
    long waits = 0;         // times it went to sleep
};

class SeenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<test::XServer>(kScreenWidth, kScreenHeight, test::WindowManager::openbox);
        m_look = XOpenDisplay(m_server->name().c_str());
        ASSERT_NE(m_look, nullptr);
        int error_base = 0, major = 1, minor = 1;
        ASSERT_TRUE(XShapeQueryExtension(m_look, &m_shape_event, &error_base));
        ASSERT_TRUE(XDamageQueryExtension(m_look, &m_damage_event, &error_base)) << "the server counts drawing";
        ASSERT_TRUE(XDamageQueryVersion(m_look, &major, &minor));
    }

    void TearDown() override
    {
        if (m_clock > 0)
            test::wait_for_exit(m_clock, 0);
        m_picom.reset();
        if (m_look)
            XCloseDisplay(m_look);
    }

    void start_picom()
    {
        if (!test::CompositingManager::installed())
            GTEST_SKIP() << "picom is not installed (apt-get install picom): no compositing manager to test under";
        m_picom = std::make_unique<test::CompositingManager>(m_server->name());
    }

    // Waits for the clock's window of the depth it has with or without a
    // compositing manager, and from then on counts its shape changes and
    // the drawing into it.
    Window clock_window()
    {
        const int depth = m_picom ? 32 : DefaultDepth(m_look, DefaultScreen(m_look));
        m_window = test::wait_for_viewable_window(m_look, "Form1", depth);
        if (m_window) {
            XShapeSelectInput(m_look, m_window, ShapeNotifyMask);
            XDamageCreate(m_look, m_window, XDamageReportRawRectangles);
            XSync(m_look, False);
        }
        return m_window;
    }

    void start_clock(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command{kProgram};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_clock = test::spawn(command, {"DISPLAY=" + m_server->name()});
        ASSERT_NE(clock_window(), 0u) << "the clock's window shows";
    }

    // Counts what the clock does for kWatchSeconds, after half a second in
    // which it may finish what it had under way; `meanwhile` runs a second
    // into the count.
    Activity activity(void (SeenTest::*meanwhile)() = nullptr)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        XSync(m_look, False);
        Activity counted;
        auto count_events = [&] {
            XSync(m_look, False);
            while (XPending(m_look)) {
                XEvent event{};
                XNextEvent(m_look, &event);
                if (event.xany.window != m_window)
                    continue;
                counted.shape_changes += event.type == m_shape_event + ShapeNotify;
                counted.drawings += event.type == m_damage_event + XDamageNotify;
            }
        };
        count_events();
        counted = Activity{};
        const long waits_before = waits_of(m_clock);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(kWatchSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (meanwhile && std::chrono::steady_clock::now() > start + std::chrono::seconds(1)) {
                (this->*meanwhile)();
                meanwhile = nullptr;
            }
            count_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        count_events();
        counted.waits = waits_of(m_clock) - waits_before;
        return counted;
    }

    void expect_unseen(const Activity& a)
    {
        EXPECT_EQ(a.shape_changes, 0) << "no outline is sent";
        EXPECT_EQ(a.drawings, 0) << "nothing is drawn into the window";
        EXPECT_LE(a.waits, kFewWaits) << "no timer wakes the clock";
    }

    // Whether the face shows the time it is now within `seconds`: the
    // second hand within half a second of it, the minute hand on its
    // degree, and nothing left of a window that covered it. The last
    // capture is saved when it never does.
    void expect_current_time(double seconds, const std::string& name)
    {
        test::Capture square;
        test::HandDirections shown;
        HandsNow wanted{};
        long cover_left = 0;
        const bool current = test::eventually(
            [&] {
                const platform::RECT r = test::screen_rect(m_look, m_window);
                square = test::capture_screen(m_look, r.left, r.top, 600, 600);
                wanted = hands_now();
                shown = test::read_hands(square);
                cover_left = std::count(square.rgb.begin(), square.rgb.end(), kCoverColour);
                return shown.second && shown.minute && test::angle_between(*shown.second, wanted.second) <= 3 &&
                       test::angle_between(*shown.minute, wanted.minute) <= 1 && cover_left == 0;
            },
            seconds);
        if (current)
            return;
        std::ostringstream read;
        read << "second hand at " << (shown.second ? std::to_string(*shown.second) : "none") << " for "
             << wanted.second << ", minute hand at " << (shown.minute ? std::to_string(*shown.minute) : "none")
             << " for " << wanted.minute << ", " << cover_left << " pixels of the cover";
        ADD_FAILURE() << "the face does not show the time within " << seconds << " s: " << read.str()
                      << "; saved as " << test::save_capture(square, name);
    }

public:
    // What the cases below do to the clock, and undo.

    // A plain window of the test's own over the clock's square and a
    // margin around it, or over all of it but a strip at its right.
    void cover_with(int strip)
    {
        const platform::RECT r = test::screen_rect(m_look, m_window);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kCoverColour;
        m_cover = XCreateWindow(m_look, DefaultRootWindow(m_look), r.left - 10, r.top - 10,
                                static_cast<unsigned>(620 - strip), 620, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(m_look, m_cover);
        XSync(m_look, False);
    }
    void cover() { cover_with(0); }
    void cover_but_a_strip() { cover_with(110); }
    void uncover()
    {
        XDestroyWindow(m_look, m_cover);
        m_cover = 0;
        XSync(m_look, False);
    }
    // A window passes over the clock, which the server then tells to paint
    // what it showed again.
    void pass_over()
    {
        cover();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uncover();
    }

    void iconify()
    {
        XIconifyWindow(m_look, m_window, DefaultScreen(m_look));
        XSync(m_look, False);
        EXPECT_TRUE(test::eventually([&] { return !test::viewable(m_look, m_window); })) << "openbox iconified it";
    }
    void restore()
    {
        XMapRaised(m_look, m_window);
        XSync(m_look, False);
    }

    // As `xset s activate` and `xset s reset` do.
    void screen_saver_on()
    {
        XForceScreenSaver(m_look, ScreenSaverActive);
        XSync(m_look, False);
    }
    void screen_saver_off()
    {
        XForceScreenSaver(m_look, ScreenSaverReset);
        XSync(m_look, False);
    }

protected:
    std::unique_ptr<test::XServer> m_server;
    std::unique_ptr<test::CompositingManager> m_picom;
    Display* m_look = nullptr;
    int m_shape_event = 0, m_damage_event = 0;
    pid_t m_clock = -1;
    Window m_window = 0;
    Window m_cover = 0;
};

enum class Manager { none, picom };

// A way of hiding the clock, and of showing it again; what else happens
// while it is hidden, if anything; whether no one sees it then, and why.
struct Hiding {
    const char* name;
    Manager manager;
    void (SeenTest::*hide)();
    void (SeenTest::*reveal)();
    void (SeenTest::*meanwhile)();
    bool unseen;
    const char* why;
};

const Hiding kHidings[] = {
    {"CoveredWhole", Manager::none, &SeenTest::cover, &SeenTest::uncover, nullptr, true,
     "another window covers every pixel of it"},
    {"CoveredButAStrip", Manager::none, &SeenTest::cover_but_a_strip, &SeenTest::uncover, nullptr, false,
     "the hour mark at three still shows"},
    {"Iconified", Manager::none, &SeenTest::iconify, &SeenTest::restore, nullptr, true,
     "the window manager unmapped it and calls it iconic"},
    {"UnderTheScreenSaver", Manager::none, &SeenTest::screen_saver_on, &SeenTest::screen_saver_off,
     &SeenTest::pass_over, true, "the saver is on; an exposure meanwhile waits for it to go off"},
    {"CoveredWholeUnderACompositingManager", Manager::picom, &SeenTest::cover, &SeenTest::uncover, nullptr, false,
     "the server cannot tell a window drawn off the screen that it is covered"},
    {"IconifiedUnderACompositingManager", Manager::picom, &SeenTest::iconify, &SeenTest::restore, nullptr, true,
     "unmapped and iconic, composited or not"},
};

// Names the case in GoogleTest's messages.
void PrintTo(const Hiding& hiding, std::ostream* out)
{
    *out << hiding.name;
}

class HidingTest : public SeenTest, public ::testing::WithParamInterface<Hiding> {};

}  // namespace

// Hidden, the clock does nothing at all until it is seen again, then shows
// the time it is at once; where it is still seen it ticks as ever. Sending
// the outline, painting on an exposure or keeping the timer armed while no
// one sees the clock each fail one of the rows.
TEST_P(HidingTest, DrawsNothingUnseenAndTheTimeAtOnceWhenSeenAgain)
{
    const Hiding& hiding = GetParam();
    SCOPED_TRACE(hiding.why);
    if (hiding.manager == Manager::picom)
        start_picom();
    if (IsSkipped())
        return;
    start_clock();
    ASSERT_NE(m_window, 0u);
    expect_current_time(5, std::string(hiding.name) + "-before");

    (this->*hiding.hide)();
    const Activity hidden = activity(hiding.meanwhile);
    if (hiding.unseen) {
        expect_unseen(hidden);
    } else {
        EXPECT_GE(hidden.waits, kTicking) << "the timer still wakes the clock";
        EXPECT_GE(hidden.shape_changes + hidden.drawings, kTicking) << "and it still reshapes or paints";
    }

    (this->*hiding.reveal)();
    expect_current_time(0.5, std::string(hiding.name) + "-after");
}

INSTANTIATE_TEST_SUITE_P(Hidings, HidingTest, ::testing::ValuesIn(kHidings),
                         [](const ::testing::TestParamInfo<Hiding>& info) { return info.param.name; });

// A compositing manager that starts makes the clock's window anew; the new
// window is as unseen as the old one while the screen saver is on, and
// seen again it shows the time at once.
TEST_F(SeenTest, ANewWindowForACompositingManagerStaysUnseen)
{
    start_clock();
    screen_saver_on();
    expect_unseen(activity());
    start_picom();
    if (IsSkipped())
        return;
    ASSERT_NE(clock_window(), 0u) << "the window with alpha replaced the old one";
    expect_unseen(activity());
    screen_saver_off();
    expect_current_time(0.5, "new-window-after-saver");
}

// Without its second hand the clock draws nothing between two steps of the
// minute hand, which it shows at the time it is.
TEST_F(SeenTest, WithoutItsSecondHandTheFaceChangesOnlyWhenTheMinuteHandSteps)
{
    start_clock({"--no-seconds"});
    // The watch starts a second after a step, so that the next step comes
    // after it ends.
    ASSERT_TRUE(test::eventually(
        [] {
            timeval now{};
            gettimeofday(&now, nullptr);
            return now.tv_sec % 10 == 1;
        },
        11.0));
    const platform::RECT r = test::screen_rect(m_look, m_window);
    const test::Capture square = test::capture_screen(m_look, r.left, r.top, 600, 600);
    EXPECT_EQ(std::count(square.rgb.begin(), square.rgb.end(), test::kSecondHand), 0)
        << "no second hand; saved as " << test::save_capture(square, "no-seconds");
    const test::HandDirections shown = test::read_hands(square);
    ASSERT_TRUE(shown.minute) << "saved as " << test::save_capture(square, "no-seconds");
    EXPECT_LE(test::angle_between(*shown.minute, hands_now().minute), 1) << "the minute hand at the time it is";
    const Activity a = activity();
    EXPECT_EQ(a.drawings, 0) << "nothing is drawn between two steps";
    EXPECT_EQ(a.shape_changes, 0) << "nor the outline sent";
}
