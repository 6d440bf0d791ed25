// Local time and the user's date conventions from the C library.
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sys/stat.h>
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

// The instant a test fixed, in milliseconds since 1970 in UTC.
std::optional<int64_t> g_fixed_instant;

// Where the system keeps its zone database: TZDIR, as the C library reads
// it, else the usual place.
std::string zone_folder()
{
    const char* folder = std::getenv("TZDIR");
    return folder && *folder ? folder : "/usr/share/zoneinfo";
}

// Whether `name` could name a zone of the database: the letters, digits
// and signs its names are made of, in parts that lead nowhere outside it.
bool is_zone_name(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/')
        return false;
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr("/_+-", ch))
            return false;
    return name.find("//") == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.front() != '-' && name.find("/-") == std::string_view::npos;
}

// Whether the file is a zone of the database: a regular file in the
// format the C library reads, which begins with "TZif".
bool is_zone_file(const std::string& path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::memcmp(magic, "TZif", 4) == 0;
}

// Says so when TZ names a zone the database does not have: the C library
// then shows UTC without a word. A value with a digit in it is a rule of
// its own (EST5EDT, UTC0), which needs no file.
void warn_of_unknown_tz()
{
    const char* variable = std::getenv("TZ");
    if (!variable || !*variable)
        return;
    std::string_view value = variable;
    if (value.front() == ':')
        value.remove_prefix(1);
    for (char ch : value)
        if (std::isdigit(static_cast<unsigned char>(ch)))
            return;
    const std::string path = !value.empty() && value.front() == '/' ? std::string(value)
                                                                    : zone_folder() + "/" + std::string(value);
    if (value.empty() || !is_zone_file(path))
        ReportWarning("dialclock: TZ names the time zone '" + std::string(variable) +
                      "', which the system does not know; the clock shows UTC");
}

}  // namespace

bool SelectTimeZone(std::string_view name, std::string& error)
{
    if (name.empty()) {
        warn_of_unknown_tz();
        return true;
    }
    const std::string folder = zone_folder();
    if (!is_zone_name(name) || !is_zone_file(folder + "/" + std::string(name))) {
        error = "no time zone '" + std::string(name) + "' in the system's zone database (" + folder + ")";
        return false;
    }
    // The C library reads the zone named by TZ from the database; the
    // system's own zone (/etc/localtime) no longer counts.
    if (setenv("TZ", std::string(name).c_str(), 1) != 0) {
        error = std::string("cannot set the time zone: ") + std::strerror(errno);
        return false;
    }
    return true;
}

FixedInstant::FixedInstant(int64_t utc_ms)
{
    g_fixed_instant = utc_ms;
}

FixedInstant::~FixedInstant()
{
    g_fixed_instant.reset();
}

LocalTime GetLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (g_fixed_instant) {
        // Floored, so that an instant before 1970 keeps its milliseconds
        // in 0..999.
        const int64_t ms = *g_fixed_instant;
        const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        now.tv_sec = static_cast<time_t>(seconds);
        now.tv_nsec = static_cast<long>((ms - seconds * 1000) * 1000000);
    }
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
