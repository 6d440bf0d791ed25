// Local time and the user's date conventions from the system.
#include "platform/win32/win32_internal.h"

#include <iterator>

namespace platform {

namespace {

// Room for any value GetLocaleInfoEx gives for the items read here (the
// system's own limit is 80 characters) in UTF-8.
constexpr int kLocaleTextBytes = 256;

// Reads a locale item of the user's locale into `buffer` as UTF-8, without
// allocating, so that the date line costs no memory per tick. Empty when
// the system has no answer.
std::string_view user_locale_text(LCTYPE item, char (&buffer)[kLocaleTextBytes])
{
    wchar_t wide[kLocaleTextBytes / 3];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, wide, static_cast<int>(std::size(wide)));
    if (length <= 1)  // the count includes the terminating null
        return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, buffer, kLocaleTextBytes, nullptr, nullptr);
    return bytes > 0 ? std::string_view(buffer, static_cast<std::size_t>(bytes)) : std::string_view{};
}

}  // namespace

LocalTime GetLocalTime()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    t.millisecond = now.wMilliseconds;
    return t;
}

std::string_view LocaleDateSeparator()
{
    // Read afresh each time, so a change the user makes shows on the next
    // tick; the buffer keeps the last answer for the view returned.
    static char buffer[kLocaleTextBytes];
    const std::string_view separator = user_locale_text(LOCALE_SDATE, buffer);
    return separator.empty() ? std::string_view("/") : separator;
}

std::string_view LocaleLongDayName(int day_of_week)
{
    static constexpr std::string_view kFallback[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
    // One buffer a day, so that the names of two days can be held at once.
    static char buffers[7][kLocaleTextBytes];
    const int day = ((day_of_week % 7) + 7) % 7;
    // The system counts from Monday: LOCALE_SDAYNAME1 is Monday and
    // LOCALE_SDAYNAME7 Sunday, and the seven items are numbered in a row.
    const LCTYPE item = day == 0 ? LOCALE_SDAYNAME7 : static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day - 1);
    const std::string_view name = user_locale_text(item, buffers[day]);
    return name.empty() ? kFallback[day] : name;
}

}  // namespace platform
