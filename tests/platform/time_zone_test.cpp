// The time zones GetLocalTime reads the time in: a named zone, its daylight
// saving and its date, the names that are refused, and the system's own
// zone. The table of instants is every backend's; on Windows the same
// instants are read again through the zones' Windows names, and the
// system's zone there is the one Windows is set to, where elsewhere it
// follows TZ.
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include "support/zone_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

// Each test leaves the system's own zone in use as it found it: on
// Windows by naming no zone; elsewhere the C library reads a named zone
// from TZ, which is put back as it was.
class TimeZoneTest : public ::testing::Test {
protected:
#ifdef _WIN32
    void TearDown() override
    {
        std::string error;
        EXPECT_TRUE(SelectTimeZone({}, error)) << error;
    }
#else
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
    }

    void TearDown() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
    }

    std::optional<std::string> m_saved;
#endif
};

std::string shown(const LocalTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

// The seconds since 1970 of a wall-clock time read as if it were UTC
// (the days of the proleptic Gregorian calendar, counted from 1 March so
// that the leap day ends a year).
int64_t seconds_as_utc(const LocalTime& t)
{
    const int64_t year = t.month <= 2 ? t.year - 1 : t.year;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const int64_t days = era * 146097 + day_of_era - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

struct RefusedName {
    std::string name;
    std::string reason;
};

// The names every backend refuses, and on Windows those that the registry
// could be asked for but that name no zone of it.
std::vector<RefusedName> refused_names()
{
    std::vector<RefusedName> names;
    for (const auto& c : test::kUnknownZones)
        names.push_back({c.name, c.reason});
#ifdef _WIN32
    names.push_back({"Eastern Standard Time\\Dynamic DST", "the key below a zone's that holds its years"});
    names.push_back({"Nepal Standard Time\\", "a zone's key with a backslash after it"});
    names.push_back({"Nepal Standard Time ", "a zone's key with a trailing space"});
    names.push_back({"europe/paris", "an IANA name spelt otherwise than the zone database spells it"});
    names.push_back({std::string(130, 'x'), "longer than any key of a zone can be"});
#endif
    return names;
}

}  // namespace

TEST_F(TimeZoneTest, ANamedZoneGivesItsOwnTimeAcrossDaylightSavingAndMidnight)
{
    for (const test::ZoneCase& c : test::kZoneCases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.reason);
        std::string error;
        ASSERT_TRUE(SelectTimeZone(c.zone, error)) << error;
        FixedInstant instant(c.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(c.local));
    }
}

TEST_F(TimeZoneTest, AZoneNamedOnceFollowsTheYearOfEachInstant)
{
    // A backend may keep a zone's rules for the year it last read; these
    // instants go from 2026 to 2006 and back without the zone being named
    // again, so rules kept past their year show.
    std::string error;
    ASSERT_TRUE(SelectTimeZone("America/New_York", error)) << error;
    int read = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const test::ZoneCase& c : test::kZoneCases) {
            if (std::string_view(c.zone) != "America/New_York")
                continue;
            SCOPED_TRACE(c.reason);
            FixedInstant instant(c.utc_ms);
            EXPECT_EQ(shown(GetLocalTime()), shown(c.local));
            ++read;
        }
    EXPECT_GT(read, 0) << "the table has instants of New York";
}

TEST_F(TimeZoneTest, ANamedZoneShowsTheTimeNowInIt)
{
    // Kathmandu is 5:45 ahead of UTC all year, so the clock's time, read as
    // UTC, is that far ahead of the system's count of seconds.
    constexpr int64_t kAhead = 5 * 3600 + 45 * 60;
    std::string error;
    ASSERT_TRUE(SelectTimeZone("Asia/Kathmandu", error)) << error;
    const int64_t before = std::time(nullptr);
    const LocalTime now = GetLocalTime();
    const int64_t after = std::time(nullptr);
    EXPECT_GE(seconds_as_utc(now) - kAhead, before) << shown(now);
    EXPECT_LE(seconds_as_utc(now) - kAhead, after) << shown(now);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
}

TEST_F(TimeZoneTest, AnUnknownZoneIsRefusedWithOneLineAndTheZoneInUseStays)
{
    std::string error;
    ASSERT_TRUE(SelectTimeZone("Asia/Kathmandu", error)) << error;
    for (const RefusedName& c : refused_names()) {
        SCOPED_TRACE("'" + c.name + "': " + c.reason);
        error.clear();
        EXPECT_FALSE(SelectTimeZone(c.name, error));
        EXPECT_NE(error.find("'" + c.name + "'"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        FixedInstant instant(test::kZoneCases[0].utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(test::kZoneCases[0].local)) << "still Kathmandu's time";
    }
}

#ifdef _WIN32

TEST_F(TimeZoneTest, TheWindowsNamesOfAZoneGiveTheTimeOfItsIanaName)
{
    // For each zone of the table: its key in the registry, and the other
    // ways a name reaches the same key.
    struct Name {
        const char* name;
        const char* reason;
    };
    const struct {
        const char* iana;
        Name others[3];
    } zones[] = {
        {"Asia/Kathmandu",
         {{"Nepal Standard Time", "the zone's key"},
          {"nepal standard time", "a key in other letters, which the registry does not tell apart"},
          {"Asia/Katmandu", "the IANA name as the CLDR pairs it"}}},
        {"America/New_York",
         {{"Eastern Standard Time", "the zone's key"},
          {"America/Detroit", "a name inside the list of a territory"},
          {"US/Eastern", "a name the CLDR has only as another name of New York"}}},
        {"Europe/Paris",
         {{"Romance Standard Time", "the zone's key"},
          {"Africa/Ceuta", "the last name of the list of a territory"},
          {"Europe/Brussels", "the name of another territory"}}},
    };
    int read = 0;
    for (const auto& zone : zones)
        for (const Name& other : zone.others)
            for (const test::ZoneCase& c : test::kZoneCases) {
                if (std::string_view(c.zone) != zone.iana)
                    continue;
                SCOPED_TRACE(std::string(other.name) + " (" + other.reason + ") for " + c.zone + ": " + c.reason);
                std::string error;
                ASSERT_TRUE(SelectTimeZone(other.name, error)) << error;
                FixedInstant instant(c.utc_ms);
                EXPECT_EQ(shown(GetLocalTime()), shown(c.local));
                ++read;
            }
    EXPECT_EQ(read, 3 * static_cast<int>(std::size(test::kZoneCases))) << "every case of the table, by each name";
}

TEST_F(TimeZoneTest, TheSystemsOwnZoneIsInUseWhenNoneIsNamed)
{
    // Wine sets the system's zone from the environment's TZ; the run that
    // sets TZ names here the zone of the table it set.
    const char* system_zone = std::getenv("DIALCLOCK_TEST_SYSTEM_ZONE");
    if (!system_zone)
        GTEST_SKIP() << "DIALCLOCK_TEST_SYSTEM_ZONE does not say which zone the system is set to";
    std::string error;
    // UTC+14, the zone furthest ahead, which no case of the table is in.
    ASSERT_TRUE(SelectTimeZone("Pacific/Kiritimati", error)) << error;
    ASSERT_TRUE(SelectTimeZone({}, error)) << error;
    int read = 0;
    for (const test::ZoneCase& c : test::kZoneCases) {
        if (std::string_view(c.zone) != system_zone)
            continue;
        SCOPED_TRACE(std::string(c.zone) + ": " + c.reason);
        FixedInstant instant(c.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(c.local));
        ++read;
    }
    EXPECT_GT(read, 0) << system_zone << " is not a zone of the table";
}

#else

TEST_F(TimeZoneTest, TheSystemsOwnZoneFollowsTzAsItChanges)
{
    // Without a named zone the time follows the environment, as the system's
    // own zone would follow the desktop's settings.
    std::string error;
    setenv("TZ", "UTC0", 1);
    ASSERT_TRUE(SelectTimeZone({}, error));
    const test::ZoneCase& paris = test::kZoneCases[8];
    {
        FixedInstant instant(paris.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), "2026-03-29 01:00:00.000");
    }
    setenv("TZ", paris.zone, 1);
    {
        FixedInstant instant(paris.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(paris.local));
    }
}

TEST_F(TimeZoneTest, ATzTheSystemDoesNotKnowIsOneWarningAndUtc)
{
    const struct {
        const char* tz;
        bool warned;
        const char* reason;
    } cases[] = {
        {"Mars/Olympus", true, "a zone no database has"},
        {":Mars/Olympus", true, "the same, in the form with a colon"},
        {"Europe/Paris", false, "a zone of the database"},
        {":Europe/Paris", false, "the same with a colon"},
        {"UTC0", false, "a rule of its own, which needs no file"},
        {"EST5EDT,M3.2.0,M11.1.0", false, "a rule with daylight saving"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + ": " + c.reason);
        setenv("TZ", c.tz, 1);
        std::string error;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(SelectTimeZone({}, error));
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.warned) {
            EXPECT_NE(said.find(c.tz), std::string::npos) << said;
            EXPECT_NE(said.find("UTC"), std::string::npos) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
            FixedInstant instant(test::kZoneCases[0].utc_ms);
            EXPECT_EQ(shown(GetLocalTime()), "2026-07-01 00:00:00.000") << "the C library shows UTC";
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

#endif
