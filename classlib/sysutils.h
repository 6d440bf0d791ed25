// Exceptions, dates and times of the class library.
#pragma once

#include "platform/platform.h"
#include "platform/platform_error.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The base of every exception the program raises; it carries a message.
// One the platform layer raised is carried with its message unchanged.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    explicit Exception(const PlatformError& error) : std::runtime_error(error.what()) {}
    std::string Message() const { return what(); }
};

// Days since 1899-12-30 00:00, the fraction being the time of day.
using TDateTime = double;

constexpr int MSecsPerDay = 24 * 60 * 60 * 1000;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// The local date and time now; Date() is Now() without the time of day.
// Both read the clock afresh, so a change of time zone or of the system
// clock shows on the next call.
TDateTime Now();
TDateTime Date();

// The time of day, rounded to the nearest millisecond.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// 0 is Sunday.
int DayOfWeekSunday0(TDateTime value);

// Formats a date by pattern: "yyyy" year, "mm" two-digit month, "dd"
// two-digit day, "dddd" the locale's full weekday name, "/" the locale's date
// separator; "hh", "nn", "ss", "zzz" hour, minute, second and millisecond;
// every other character stands for itself. `out` is overwritten; its storage
// is reused, so a caller that keeps one string allocates nothing once it is
// large enough.
void FormatDateTimeTo(std::string& out, std::string_view pattern, TDateTime value);
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace platform
