// Instants whose wall-clock time in a zone is known, for the tests of every
// backend's time zones: daylight saving starting and ending, a zone a
// quarter of an hour off the hour, and the date at the zone's own midnight.
// Each is the zone's time as its rules have it for 2026.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace test {

struct ZoneCase {
    const char* zone;  // an IANA name
    int64_t utc_ms;    // the instant, in milliseconds since 1970 in UTC
    platform::LocalTime local;
    const char* reason;
};

inline constexpr ZoneCase kZoneCases[] = {
    {"Asia/Kathmandu", 1782864000000, {2026, 7, 1, 5, 45, 0, 0}, "5:45 ahead of UTC, no daylight saving"},
    {"Asia/Kathmandu", 1798740899500, {2026, 12, 31, 23, 59, 59, 500}, "the last half second of the zone's year"},
    {"Asia/Kathmandu", 1798740900000, {2027, 1, 1, 0, 0, 0, 0}, "the zone's midnight, 18:15 in UTC"},
    {"America/New_York", 1772953199000, {2026, 3, 8, 1, 59, 59, 0}, "the last second of standard time"},
    {"America/New_York", 1772953200000, {2026, 3, 8, 3, 0, 0, 0}, "daylight saving: 2:00 becomes 3:00"},
    {"America/New_York", 1793512799000, {2026, 11, 1, 1, 59, 59, 0}, "the last second of daylight saving"},
    {"America/New_York", 1793512800000, {2026, 11, 1, 1, 0, 0, 0}, "back to standard time: 1:00 again"},
    {"Europe/Paris", 1774745999000, {2026, 3, 29, 1, 59, 59, 0}, "the last second of winter time"},
    {"Europe/Paris", 1774746000000, {2026, 3, 29, 3, 0, 0, 0}, "summer time: 2:00 becomes 3:00"},
    {"Europe/Paris", 1792889999000, {2026, 10, 25, 2, 59, 59, 0}, "the last second of summer time"},
    {"Europe/Paris", 1792890000000, {2026, 10, 25, 2, 0, 0, 0}, "back to winter time: 2:00 again"},
    {"Europe/Paris", 1798759800000, {2027, 1, 1, 0, 30, 0, 0}, "already the new year, while it is 23:30 in UTC"},
};

// Names no zone database has, each refused with the reason given.
inline constexpr struct {
    const char* name;
    const char* reason;
} kUnknownZones[] = {
    {"Mars/Olympus", "a zone no database has"},
    {"Europe/Pariss", "a misspelt city"},
    {"../../etc/passwd", "a path out of the database"},
    {"/etc/localtime", "an absolute path"},
    {"Europe/", "a folder, not a zone"},
    {"Europe", "a folder of the database"},
    {"Europe/Paris ", "a trailing space"},
};

}  // namespace test
