// Dates, times and the user's date conventions.
#include "classlib/sysutils.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, DecodesWhatWasEncoded)
{
    // The edges: day zero, the last millisecond of a day, a leap day, the day after February in
    // 2100, which has no 29th, and a date before day zero. There the day number is negative and
    // the time is still added, so decoding must round the day down, not towards zero.
    const struct {
        int y, mo, d, h, mi, s, ms;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0},    {2026, 12, 15, 3, 0, 0, 0},  {2026, 12, 15, 23, 59, 59, 999},
        {2000, 2, 29, 12, 30, 0, 1},   {2100, 3, 1, 0, 0, 0, 500},  {1970, 1, 1, 0, 0, 0, 0},
        {2024, 12, 31, 23, 59, 59, 0}, {1850, 6, 15, 6, 7, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":"
                                        << c.s << "." << c.ms);
        const TDateTime value = EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s, c.ms);
        int y, mo, d, h, mi, s, ms;
        DecodeDate(value, y, mo, d);
        DecodeTime(value, h, mi, s, ms);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}));
    }
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // Whole days since 1899-12-30; the time of day is the fraction.
    EXPECT_EQ(EncodeDate(2026, 12, 15), 46371.0);
}

TEST(DateTime, WeekdaysCountFromSunday)
{
    EXPECT_EQ(DayOfWeekSunday0(EncodeDate(2026, 12, 13)), 0);  // a Sunday
    // Day zero is a Saturday, so the weekday is (day + 6) mod 7: 46371 mod 7 is 3, and (3 + 6) mod
    // 7 is 2, a Tuesday.
    EXPECT_EQ(DayOfWeekSunday0(EncodeDate(2026, 12, 15)), 2);
    // A late hour must not round up into the next day.
    EXPECT_EQ(DayOfWeekSunday0(EncodeDate(2026, 12, 19) + 0.99), 6);
    EXPECT_EQ(DayOfWeekSunday0(EncodeDate(1899, 12, 30)), 6);
    EXPECT_EQ(DayOfWeekSunday0(EncodeDate(1899, 12, 24)), 0) << "before the epoch";
}

TEST(DateTime, NowReadsTheFixedClockWhileOneIsSet)
{
    {
        FixedClock clock(test::at(2026, 12, 15, 23, 59, 59, 999));
        int h, m, s, ms;
        DecodeTime(Now(), h, m, s, ms);
        EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{23, 59, 59, 999}));
        // One millisecond before midnight, Date() must still drop the time and not round up.
        EXPECT_EQ(Date(), EncodeDate(2026, 12, 15));
        clock.set(test::at(2027, 1, 1, 0, 0, 0, 0));
        EXPECT_EQ(Now(), EncodeDate(2027, 1, 1));
    }
    // Back on the system clock: today, give or take a day for the run.
    EXPECT_GT(Date(), EncodeDate(2020, 1, 1));
}

TEST(DateTime, TimeZoneChangesShowOnTheNextRead)
{
    const char* old = getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer is only
    // compared with null.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    const LocalTime utc = GetLocalTime();
    setenv("TZ", "XXX-5:30", 1);  // five and a half hours east of UTC
    const LocalTime east = GetLocalTime();
    // An unset TZ and an empty one mean different things, so a variable that was not set is
    // removed again. This comes before the checks, so a failure cannot leave the zone changed.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    const int utc_min = utc.hour * 60 + utc.minute, east_min = east.hour * 60 + east.minute;
    // Brings the difference into 0 to 1439 when the eastern clock is already past midnight: 20:00
    // against 01:30 gives 90 - 1200 = -1110, and so 330. The minute may turn between the two
    // reads, hence 331.
    const int shift = ((east_min - utc_min) % 1440 + 1440) % 1440;
    EXPECT_TRUE(shift == 330 || shift == 331) << "shift " << shift << " minutes";
}

TEST(DateTime, FormatsWithTheLocalesSeparatorAndWeekday)
{
    const TDateTime tuesday = EncodeDate(2026, 12, 15) + EncodeTime(7, 5, 9, 42);
    const struct {
        const char* locale;
        const char* expected;
        const char* separator;
    } cases[] = {
        {"C", "2026/12/15 Tuesday", "/"},
        {"en_US.UTF-8", "2026/12/15 Tuesday", "/"},
        {"de_DE.UTF-8", "2026.12.15 Dienstag", "."},
        {"hu_HU.UTF-8", "2026-12-15 kedd", "-"},
        // The Japanese short date joins its fields with words: no separator.
        {"ja_JP.UTF-8", "2026/12/15 火曜日", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        test::ScopedLocale locale(c.locale);
        ASSERT_TRUE(locale.ok()) << "the tests build this locale";
        EXPECT_EQ(LocaleDateSeparator(), c.separator);
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd dddd", tuesday), c.expected);
    }
    // The day names and separators below are those of the C locale.
    test::ScopedLocale c_locale("C");
    // Minutes are "nn", since "mm" is the month; doubled letters pad with zeros.
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", tuesday), "07:05:09.042");
    // Single letters do not pad, and quoted text comes out with its quotes.
    EXPECT_EQ(FormatDateTime("d/m/yy 'x'", EncodeDate(2009, 3, 4)), "4/3/09 'x'");
    EXPECT_EQ(LocaleLongDayName(0), "Sunday");
    EXPECT_EQ(LocaleLongDayName(6), "Saturday");
}

TEST(DateTime, FormattingIntoAKeptStringReusesItsStorage)
{
    std::string out;
    // Far more than the 18 characters written, so a changed address would mean that the string was
    // replaced instead of refilled.
    out.reserve(64);
    const char* storage = out.data();
    FormatDateTimeTo(out, "yyyy/mm/dd dddd", EncodeDate(2026, 12, 15));
    EXPECT_EQ(out, "2026/12/15 Tuesday");
    EXPECT_EQ(out.data(), storage);
}
