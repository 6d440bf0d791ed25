/*
 * Converts between calendar fields and a count of days with a fraction, and formats the result as
 * text. Encoding turns a date into a day number relative to the epoch and a time into a fraction;
 * decoding rounds to whole milliseconds first, then takes days and time of day apart. The current
 * time comes from the system unless a fixed clock is installed, which is global state without
 * locking.
 */
#include "classlib/sysutils.h"

#include "platform/test_hooks.h"

#include <cmath>

namespace platform {

namespace {

FixedClock* g_fixed_clock = nullptr;

// Days from 0001-01-01 to the given date in the proleptic Gregorian calendar.
int64_t days_from_civil(int year, int month, int day)
{
    // Howard Hinnant's algorithm: count from 0000-03-01 so the leap day is last.
    year -= month <= 2;
    // Rounds down for negative years too; an era is 400 years, or 146097 days.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // Months run from March as 0 to February as 11, so 30 December gives (153 * 9 + 2) / 5 + 29 =
    // 304.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// The day number of 1899-12-30, the epoch of TDateTime.
const int64_t kEpochDays = days_from_civil(1899, 12, 30);

// The inverse of days_from_civil; both must count from the same day, since the epoch is subtracted
// in EncodeDate and added back in DecodeDate.
void civil_from_days(int64_t days, int& year, int& month, int& day)
{
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096, this gives
    // 145999 / 365 = 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Splits a TDateTime into whole days and milliseconds of the day, rounding to
// the nearest millisecond as the decoding routines do.
void split(TDateTime value, int64_t& days, int& msec_of_day)
{
    // Rounding comes before the split, so a time that rounds up to midnight moves the date on as
    // well.
    const double total = std::round(value * MSecsPerDay);
    int64_t ms = static_cast<int64_t>(total);
    days = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    // Keeps the time of day non-negative before the epoch: -0.25 becomes day -1 at 64800000 ms,
    // which is 18:00.
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    msec_of_day = static_cast<int>(rest);
}

LocalTime current_local_time()
{
    if (g_fixed_clock)
        return g_fixed_clock->time();
    return GetLocalTime();
}

// Pads with zeros to at least `digits` and never cuts: 7 with 2 digits gives "07". A negative
// value is written as 0.
void append_number(std::string& out, int value, int digits)
{
    char text[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        text[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = n; i < digits; ++i)
        out.push_back('0');
    while (n > 0)
        out.push_back(text[--n]);
}

// The length of the run of one letter starting at i; setting bit 0x20 makes upper and lower case
// match.
size_t run_length(std::string_view pattern, size_t i)
{
    size_t j = i;
    while (j < pattern.size() && (pattern[j] | 0x20) == (pattern[i] | 0x20))
        ++j;
    return j - i;
}

}  // namespace

FixedClock::FixedClock(const LocalTime& time) : m_time(time), m_previous(g_fixed_clock)
{
    g_fixed_clock = this;
}

// Restores the clock that was in force before, so nested clocks must end in reverse order of
// creation.
FixedClock::~FixedClock()
{
    g_fixed_clock = m_previous;
}

TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<double>(days_from_civil(year, month, day) - kEpochDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay;
}

TDateTime Now()
{
    // One reading serves both date and time, so midnight cannot fall between them.
    const LocalTime t = current_local_time();
    return EncodeDate(t.year, t.month, t.day) + EncodeTime(t.hour, t.minute, t.second, t.millisecond);
}

TDateTime Date()
{
    const LocalTime t = current_local_time();
    return EncodeDate(t.year, t.month, t.day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    int64_t days;
    int ms;
    split(value, days, ms);
    hour = ms / 3600000;
    minute = ms / 60000 % 60;
    second = ms / 1000 % 60;
    millisecond = ms % 1000;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    int64_t days;
    int ms;
    split(value, days, ms);
    civil_from_days(days + kEpochDays, year, month, day);
}

int DayOfWeekSunday0(TDateTime value)
{
    int64_t days;
    int ms;
    split(value, days, ms);
    // 1899-12-30 was a Saturday.
    const int64_t dow = (days + 6) % 7;
    // The remainder is negative for days before the epoch's week: day -7 gives -1, which becomes
    // 6, Saturday.
    return static_cast<int>(dow < 0 ? dow + 7 : dow);
}

void FormatDateTimeTo(std::string& out, std::string_view pattern, TDateTime value)
{
    // Cleared before the pattern is read, so the pattern must not point into `out`.
    out.clear();
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    for (size_t i = 0; i < pattern.size();) {
        const char c = static_cast<char>(pattern[i] | 0x20);
        const size_t n = run_length(pattern, i);
        if (c == 'y') {
            if (n >= 4)
                append_number(out, year, 4);
            else
                append_number(out, year % 100, 2);
        } else if (c == 'm') {
            // Always the month, even after "hh"; minutes are written with 'n'.
            append_number(out, month, n >= 2 ? 2 : 1);
        } else if (c == 'd') {
            if (n >= 3)
                out.append(LocaleLongDayName(DayOfWeekSunday0(value)));
            else
                append_number(out, day, n >= 2 ? 2 : 1);
        } else if (c == 'h') {
            append_number(out, hour, n >= 2 ? 2 : 1);
        } else if (c == 'n') {
            append_number(out, minute, n >= 2 ? 2 : 1);
        } else if (c == 's') {
            append_number(out, second, n >= 2 ? 2 : 1);
        } else if (c == 'z') {
            append_number(out, msec, n >= 3 ? 3 : 1);
        } else if (pattern[i] == '/') {
            out.append(LocaleDateSeparator());
            // Steps by one rather than by the run, so "//" gives two separators.
            i += 1;
            continue;
        } else {
            out.push_back(pattern[i]);
            i += 1;
            continue;
        }
        i += n;
    }
}

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    std::string out;
    FormatDateTimeTo(out, pattern, value);
    return out;
}

}  // namespace platform
