// Timers and the message loop, the error box and the help's, the program's
// name and icon, and the date, time and locale of the win32 backend.
#include "app/Main1.h"
#include "app/command_line.h"
#include "platform/test_hooks.h"
#include "win32/win32_test_controls.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Counts its firings and ends the loop with `exit_code` at the nth.
class CountingTimer final : private TimerSink {
public:
    CountingTimer(unsigned interval_ms, int quit_at, int exit_code)
        : m_quit_at(quit_at), m_exit_code(exit_code), m_id(SetTimer(interval_ms, *this))
    {
    }
    ~CountingTimer() { KillTimer(m_id); }
    CountingTimer(const CountingTimer&) = delete;
    CountingTimer& operator=(const CountingTimer&) = delete;

    TimerId id() const { return m_id; }
    int fired() const { return m_fired; }
    void kill()
    {
        KillTimer(m_id);
        m_id = 0;
    }

private:
    void timer_fired() noexcept override
    {
        if (++m_fired == m_quit_at)
            PostQuitMessage(m_exit_code);
    }

    int m_quit_at;
    int m_exit_code;
    TimerId m_id;
    int m_fired = 0;
};

// Closes the first error box it finds, keeping what it said.
class BoxReader final : private TimerSink {
public:
    BoxReader() : m_id(SetTimer(20, *this)) {}
    ~BoxReader() { KillTimer(m_id); }
    BoxReader(const BoxReader&) = delete;
    BoxReader& operator=(const BoxReader&) = delete;

    std::vector<win32::ErrorBox> boxes;

private:
    void timer_fired() noexcept override
    {
        if (auto box = win32::close_error_box())
            boxes.push_back(*box);
    }

    TimerId m_id;
};

}  // namespace

TEST(Win32Loop, TimersFireFromTheLoopUntilQuitEndsItWithItsCode)
{
    CountingTimer counter(10, 5, 42);
    CountingTimer killed(10, 0, 0);
    ASSERT_NE(counter.id(), 0u);
    ASSERT_NE(killed.id(), 0u);
    EXPECT_NE(counter.id(), killed.id());
    killed.kill();
    EXPECT_EQ(RunMessageLoop(), 42);
    EXPECT_EQ(counter.fired(), 5) << "the quit ends the loop before the timer fires again";
    EXPECT_EQ(killed.fired(), 0) << "a killed timer never fires";
}

namespace {

// Keeps the wall clock's time of each of its ticks, in microseconds since
// 1970, read through the C++ library rather than the backend.
class WallClockTicks final : private TimerSink {
public:
    explicit WallClockTicks(unsigned interval_ms) : m_id(SetTimer(interval_ms, *this)) {}
    ~WallClockTicks() { KillTimer(m_id); }
    WallClockTicks(const WallClockTicks&) = delete;
    WallClockTicks& operator=(const WallClockTicks&) = delete;

    bool armed() const { return m_id != 0; }
    const std::vector<int64_t>& times() const { return m_times; }

private:
    void timer_fired() noexcept override
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        m_times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    }

    TimerId m_id;
    std::vector<int64_t> m_times;
};

int64_t wall_clock_us()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace

// A timer ticks just after each multiple of its interval on the wall
// clock, as the second hand must pass each mark on time and --no-seconds
// steps the minute hand on its tenth second. USER's own timers tick at
// whatever phase they were set at and drift from there.
TEST(Win32Loop, TicksFallJustAfterTheWallClocksMultiplesOfTheInterval)
{
    constexpr int64_t kInterval = 200000;  // microseconds
    // Set 40 ms before a multiple, where a timer that kept the phase it was
    // set at would tick every time.
    constexpr int64_t kSetAt = 160000;
    const int64_t phase = wall_clock_us() % kInterval;
    std::this_thread::sleep_for(std::chrono::microseconds((kSetAt - phase + kInterval) % kInterval));
    WallClockTicks ticks(kInterval / 1000);
    ASSERT_TRUE(ticks.armed());
    win32::pump_messages_for(2300);

    // A tick later than half the interval is dropped and the next one
    // waited for; an early one would lie just before the next multiple.
    // The test reads the clock a moment after the backend did, so it
    // allows a little more.
    constexpr int64_t kLatest = kInterval / 2 + 20000;
    const std::vector<int64_t>& times = ticks.times();
    ASSERT_GE(times.size(), 5u) << "about eleven multiples passed";
    std::vector<int64_t> phases;
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i << " at " << times[i] << " us");
        phases.push_back(times[i] % kInterval);
        EXPECT_LE(phases.back(), kLatest) << "never before the multiple, nor long after it";
        if (i > 0) {
            EXPECT_GT(times[i] / kInterval, times[i - 1] / kInterval) << "one tick for each multiple";
        }
    }
    std::sort(phases.begin(), phases.end());
    EXPECT_LE(phases[phases.size() / 2], 50000) << "most ticks come within a few tens of ms of their multiple";
}

TEST(Win32ErrorBox, ShowsTitleTextAndErrorIconUntilClosed)
{
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"dialclock", "TRegion.LoadFromStream: Cannot Create Region."},
        {"\xC3\x9Chr", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x8C\x9A."},  // "Ühr", "Größe ⌚." in UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        BoxReader reader;
        // Returns once the reader has closed the box from inside its loop.
        ShowErrorBox(c.title, c.text);
        ASSERT_EQ(reader.boxes.size(), 1u);
        EXPECT_EQ(reader.boxes[0].title, c.title);
        EXPECT_EQ(reader.boxes[0].text, c.text);
        EXPECT_TRUE(reader.boxes[0].error_icon);
    }
}

// The help is a message box, as a program without a console shows it. It
// must fit a screen 768 pixels high less a taskbar of 40, and name only
// what this system has: no X display, no choice of window system, no keys
// of Wayland's.
TEST(Win32CommandLine, HelpBoxFitsASmallScreenAndNamesOnlyWhatWindowsHas)
{
    constexpr int kTallestBox = 768 - 40;
    BoxReader reader;
    // Returns once the reader has closed the box from inside its loop.
    EXPECT_EQ(RunProgram({"--help"}), 0);
    ASSERT_EQ(reader.boxes.size(), 1u);
    const win32::ErrorBox& box = reader.boxes[0];
    EXPECT_EQ(box.title, DefaultApplicationTitle());
    std::string usage = UsageText();
    usage.pop_back();  // the newline a console would want
    EXPECT_EQ(box.text, usage);
    EXPECT_FALSE(box.error_icon);
    const int height = box.frame.bottom - box.frame.top;
    EXPECT_GT(height, 0);
    EXPECT_LE(height, kTallestBox) << "the box is " << height - kTallestBox << " pixels too tall";
    for (const char* absent : {"-display", "--platform", "Wayland", "X11", "Ctrl+W"}) {
        EXPECT_EQ(box.text.find(absent), std::string::npos) << absent;
    }
    EXPECT_NE(box.text.find("--click-through"), std::string::npos) << "the options are there";
}

TEST(Win32Application, TitleIsTheExecutablesNameWithoutExtension)
{
    EXPECT_EQ(DefaultApplicationTitle(), "win32_tests");
}

TEST(Win32Application, ProgramIconIsTheFormsIcon)
{
    // The icon resource is drawn at build time, its 32 x 32 picture the
    // clock's small icon; read back through the system, alpha and all, it
    // is the picture the form gives its window.
    const FormPtr<TForm1> form = NewForm<TForm1>();
    const std::vector<uint8_t> icon = win32::resource_icon(1);
    ASSERT_EQ(icon.size(), 32u * 32 * 4);
    EXPECT_EQ(icon, form->Icon.Rgba);
}

// Wine treats every program as aware of the screen's resolution, so only
// the manifest itself can be checked here.
TEST(Win32Application, ManifestDeclaresAwarenessOfEachMonitorsResolution)
{
    const std::string text = win32::manifest();
    EXPECT_NE(text.find(">true</dpiAware>"), std::string::npos) << text;
    EXPECT_NE(text.find(">PerMonitorV2</dpiAwareness>"), std::string::npos) << text;
}

TEST(Win32Time, LocalTimeAgreesWithTheCRuntime)
{
    const std::time_t before = std::time(nullptr);
    const LocalTime now = GetLocalTime();
    const std::time_t after = std::time(nullptr);
    std::tm parts{};
    parts.tm_year = now.year - 1900;
    parts.tm_mon = now.month - 1;
    parts.tm_mday = now.day;
    parts.tm_hour = now.hour;
    parts.tm_min = now.minute;
    parts.tm_sec = now.second;
    parts.tm_isdst = -1;
    const std::time_t read = std::mktime(&parts);
    EXPECT_GE(read, before - 1);
    EXPECT_LE(read, after + 1);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
}

namespace {

// What Windows says for the locales the tests are run in.
struct LocaleCase {
    const char* name;
    const char* separator;
    const char* days[7];  // Sunday first
};

const LocaleCase kLocales[] = {
    {"en-US", "/", {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
    {"de-DE", ".", {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
    // The separator is a full stop and a space: "2026. 12. 15."
    {"hu-HU", ". ",
     {"vas\xC3\xA1rnap", "h\xC3\xA9tf\xC5\x91", "kedd", "szerda", "cs\xC3\xBCt\xC3\xB6rt\xC3\xB6k",
      "p\xC3\xA9ntek", "szombat"}},
    {"ja-JP", "/",
     {"\xE6\x97\xA5\xE6\x9B\x9C\xE6\x97\xA5", "\xE6\x9C\x88\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE7\x81\xAB\xE6\x9B\x9C\xE6\x97\xA5", "\xE6\xB0\xB4\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE6\x9C\xA8\xE6\x9B\x9C\xE6\x97\xA5", "\xE9\x87\x91\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE5\x9C\x9F\xE6\x9B\x9C\xE6\x97\xA5"}},
};

// The case of the user's locale; the test is skipped for other locales.
const LocaleCase* user_locale()
{
    const std::string name = win32::user_locale_name();
    for (const LocaleCase& c : kLocales)
        if (name == c.name)
            return &c;
    return nullptr;
}

}  // namespace

TEST(Win32Locale, SeparatorAndDayNamesOfTheUsersLocale)
{
    const LocaleCase* c = user_locale();
    if (!c)
        GTEST_SKIP() << "no expectations for the locale " << win32::user_locale_name();
    EXPECT_EQ(LocaleDateSeparator(), c->separator);
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(LocaleLongDayName(day), c->days[day]) << "day " << day << ", 0 being Sunday";
    EXPECT_EQ(LocaleLongDayName(7), c->days[0]) << "days count modulo a week";
    EXPECT_EQ(LocaleLongDayName(-1), c->days[6]);
}
