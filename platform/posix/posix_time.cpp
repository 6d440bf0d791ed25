// Local time and the user's date conventions from the C library.
#include "platform/platform.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <string>

namespace platform {

namespace {

bool codeset_is_utf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

bool is_ascii(const char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// Text in the locale's character set as UTF-8. ASCII and UTF-8 text is used
// as it is; other text is converted once and kept while the locale gives the
// same text, so the date line costs no conversion per tick. Text that cannot
// be converted comes back unchanged.
std::string_view to_utf8(const char* text)
{
    if (codeset_is_utf8() || is_ascii(text))
        return text;
    static std::string source, converted;
    if (source == text)
        return converted;
    iconv_t cd = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    char out[256];
    char* in = const_cast<char*>(text);
    size_t in_left = std::strlen(text);
    char* dst = out;
    size_t out_left = sizeof out;
    const size_t result = iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return text;
    source = text;
    converted.assign(out, sizeof out - out_left);
    return converted;
}

}  // namespace

LocalTime GetLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // tzset re-reads TZ and /etc/localtime when they changed, so a new time
    // zone shows at once rather than after a restart. It looks at the file
    // on every call, so while TZ stays the same it is asked once a second,
    // not on every tick: a new /etc/localtime shows within a second.
    static time_t zone_checked = -1;
    static std::string zone_variable;
    static bool zone_variable_set = false;
    const char* variable = std::getenv("TZ");
    if (now.tv_sec != zone_checked || (variable != nullptr) != zone_variable_set ||
        (variable && zone_variable != variable)) {
        tzset();
        zone_checked = now.tv_sec;
        zone_variable_set = variable != nullptr;
        zone_variable = variable ? variable : "";
    }
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second holds at :59
    t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

std::string_view LocaleDateSeparator()
{
    // The separator is the punctuation between the first two fields of the
    // short date format: "%d.%m.%Y" gives ".", "%Y-%m-%d" gives "-". Formats
    // that join the fields with words ("%Y年%m月%d日") have none; they get "/".
    const char* format = nl_langinfo(D_FMT);
    const char* field = std::strchr(format, '%');
    if (field) {
        ++field;
        while (*field && std::strchr("-_0^#EO", *field))
            ++field;  // flags and modifiers before the conversion letter
        const char* after = *field ? field + 1 : field;
        if (std::ispunct(static_cast<unsigned char>(after[0])) && after[0] != '%' && after[1] == '%') {
            static char separator[2];
            separator[0] = after[0];
            return std::string_view(separator, 1);
        }
    }
    return "/";
}

std::string_view LocaleLongDayName(int day_of_week)
{
    static const nl_item kDays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    return to_utf8(nl_langinfo(kDays[((day_of_week % 7) + 7) % 7]));
}

}  // namespace platform
