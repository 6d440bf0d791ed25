// The time zones GetLocalTime reads the time in: the system's zone database
// for a named zone, its daylight saving and its date, and names it refuses.
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include "support/zone_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Puts the environment's TZ back as it was, and the system's zone in use.
class TimeZoneTest : public ::testing::Test {
protected:
    // A null from getenv leaves m_saved empty, so an unset TZ stays distinct from one set to empty
    // text, and TearDown can unset it again.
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
};

// Puts all seven fields into one text, so that a single comparison covers them and a failure
// prints both times readably.
std::string shown(const LocalTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

}  // namespace

TEST_F(TimeZoneTest, ANamedZoneGivesItsOwnTimeAcrossDaylightSavingAndMidnight)
{
    for (const test::ZoneCase& c : test::kZoneCases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.reason);
        std::string error;
        ASSERT_TRUE(SelectTimeZone(c.zone, error)) << error;
        // Made anew in each round, after the zone is selected, and gone at the end of the round,
        // so no case reads the time of another.
        FixedInstant instant(c.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(c.local));
    }
}

TEST_F(TimeZoneTest, AnUnknownZoneIsRefusedWithOneLineAndTheZoneInUseStays)
{
    std::string error;
    ASSERT_TRUE(SelectTimeZone("Asia/Kathmandu", error)) << error;
    for (const auto& c : test::kUnknownZones) {
        SCOPED_TRACE(std::string("'") + c.name + "': " + c.reason);
        // Cleared so that the checks below read the message of this call and not one left by the
        // round before.
        error.clear();
        EXPECT_FALSE(SelectTimeZone(c.name, error));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        // Case 0 is midnight UTC of 1 July 2026. Kathmandu is 5 h 45 min ahead, so a fall back to
        // UTC would show here.
        FixedInstant instant(test::kZoneCases[0].utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), shown(test::kZoneCases[0].local)) << "still Kathmandu's time";
    }
}

TEST_F(TimeZoneTest, TheSystemsOwnZoneFollowsTzAsItChanges)
{
    // Without a named zone the time follows the environment, as the system's
    // own zone would follow the desktop's settings.
    std::string error;
    setenv("TZ", "UTC0", 1);
    ASSERT_TRUE(SelectTimeZone({}, error));
    // This case is 01:00 UTC on the last Sunday of March 2026, the instant Paris goes from 02:00
    // to 03:00. The index ties the test to the order of the table.
    const test::ZoneCase& paris = test::kZoneCases[8];
    {
        FixedInstant instant(paris.utc_ms);
        EXPECT_EQ(shown(GetLocalTime()), "2026-03-29 01:00:00.000");
    }
    // SelectTimeZone is not called again: the next GetLocalTime has to notice the new TZ by
    // itself.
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
        // Even an unknown TZ is accepted here, with a warning on stderr, while an unknown name
        // passed as an argument is refused.
        EXPECT_TRUE(SelectTimeZone({}, error));
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.warned) {
            EXPECT_NE(said.find(c.tz), std::string::npos) << said;
            EXPECT_NE(said.find("UTC"), std::string::npos) << said;
            // The first newline must be the last character. In an empty text both sides would be
            // npos, so it is the two checks above that demand a message.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
            FixedInstant instant(test::kZoneCases[0].utc_ms);
            EXPECT_EQ(shown(GetLocalTime()), "2026-07-01 00:00:00.000") << "the C library shows UTC";
        } else {
            EXPECT_EQ(said, "");
        }
    }
}
