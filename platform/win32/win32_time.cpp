// Local time, the time zone it is read in, and the user's date conventions
// from the system.
#include "platform/test_hooks.h"
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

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

// ---------------------------------------------------------------------------
// Time zones. A zone is named by the key Windows keeps it under in the
// registry, or by an IANA name, which the Unicode CLDR pairs with one of
// those keys.

// An IANA zone name and the key of the Windows zone that keeps its time.
struct ZoneName {
    std::string_view iana;
    std::string_view windows;
};

// Every IANA name the CLDR pairs with a Windows zone, in the byte order of
// the names, written at build time (cmake/write_windows_zones.cmake).
constexpr ZoneName kWindowsZoneOfName[] = {
#include "platform/win32/windows_zones.inc"
};
constexpr bool iana_before(const ZoneName& a, const ZoneName& b)
{
    return a.iana < b.iana;
}
static_assert(std::is_sorted(std::begin(kWindowsZoneOfName), std::end(kWindowsZoneOfName), iana_before),
              "the names are looked up by bisection");

// The key of the Windows zone the CLDR pairs the IANA name with, or empty.
// IANA names are matched exactly, as the zone database spells them.
std::string_view windows_zone_of(std::string_view iana)
{
    const ZoneName wanted{iana, {}};
    const auto found =
        std::lower_bound(std::begin(kWindowsZoneOfName), std::end(kWindowsZoneOfName), wanted, iana_before);
    return found != std::end(kWindowsZoneOfName) && found->iana == iana ? found->windows : std::string_view{};
}

// Where the registry keeps the zones, one key each.
constexpr wchar_t kZonesKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";

// The longest key a zone can have: DYNAMIC_TIME_ZONE_INFORMATION holds
// 128 characters with the null at their end.
constexpr std::size_t kLongestZoneKey = std::size(DYNAMIC_TIME_ZONE_INFORMATION{}.TimeZoneKeyName) - 1;

// A zone's rules as its "TZI" value holds them (the layout Windows calls
// REG_TZI_FORMAT): the biases in minutes, UTC = local time + bias, and the
// days daylight saving ends and starts.
struct RegistryRules {
    LONG bias;
    LONG standard_bias;
    LONG daylight_bias;
    SYSTEMTIME standard_date;
    SYSTEMTIME daylight_date;
};
static_assert(sizeof(RegistryRules) == 44, "the value's layout has no padding");

// Whether `key` can be a zone's own key: one name, without the backslash
// that would lead to a key below one (a zone's "Dynamic DST") or elsewhere,
// and without spaces around it, which no zone's key has.
bool is_zone_key(std::wstring_view key)
{
    return !key.empty() && key.size() <= kLongestZoneKey && key.front() != L' ' && key.back() != L' ' &&
           std::none_of(key.begin(), key.end(), [](wchar_t ch) { return ch < 0x20 || ch == 0x7F || ch == L'\\'; });
}

// Reads a zone's name for standard or daylight time into `name`; left
// empty when the key has none that fits. The names only label the rules.
template <std::size_t N>
void read_zone_name(::HKEY key, const wchar_t* value, WCHAR (&name)[N])
{
    DWORD type = 0, size = sizeof name;
    if (::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        size = 0;
    // A value need not end with a null; the last place is kept for one.
    name[std::min<std::size_t>(size / sizeof(WCHAR), N - 1)] = L'\0';
}

// The rules the registry keeps for the zone `key`, with its names: the
// rules of every year that has none of its own. Nothing when there is no
// such zone.
std::optional<TIME_ZONE_INFORMATION> read_zone(const std::wstring& key)
{
    const std::wstring path = kZonesKey + key;
    ::HKEY opened = nullptr;
    // The system's own view of the registry, which a 32-bit program on
    // 64-bit Windows does not see by default; 32-bit Windows ignores the
    // flag.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const win32::UniqueKey owner(opened);
    RegistryRules rules{};
    DWORD type = 0, size = sizeof rules;
    if (::RegQueryValueExW(opened, L"TZI", nullptr, &type, reinterpret_cast<BYTE*>(&rules), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY || size != sizeof rules)
        return std::nullopt;
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = rules.bias;
    zone.StandardBias = rules.standard_bias;
    zone.DaylightBias = rules.daylight_bias;
    zone.StandardDate = rules.standard_date;
    zone.DaylightDate = rules.daylight_date;
    read_zone_name(opened, L"Std", zone.StandardName);
    read_zone_name(opened, L"Dlt", zone.DaylightName);
    return zone;
}

using GetTimeZoneInformationForYearCall = BOOL(WINAPI*)(USHORT, DYNAMIC_TIME_ZONE_INFORMATION*,
                                                         TIME_ZONE_INFORMATION*);

// GetTimeZoneInformationForYear where the system has it (Vista and later),
// else null. kernel32 is in every process, so what is found stays valid.
GetTimeZoneInformationForYearCall rules_for_year_call()
{
    static const GetTimeZoneInformationForYearCall call = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<GetTimeZoneInformationForYearCall>(
                            reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTimeZoneInformationForYear")))
                      : nullptr;
    }();
    return call;
}

// A zone picked by name, with its rules for the year the clock shows, so
// that a tick reads no registry: they are looked up again only when the
// year changes.
struct SelectedZone {
    std::wstring key;
    TIME_ZONE_INFORMATION registry_rules{};  // the key's TZI, with its names
    WORD year = 0;                           // the UTC year of year_rules
    TIME_ZONE_INFORMATION year_rules{};

    // The rules of `utc_year`: those the key's "Dynamic DST" gives for it,
    // which GetTimeZoneInformationForYear reads from the zone the key names,
    // where the system has that call; else those of the TZI.
    void use_year(WORD utc_year)
    {
        year = utc_year;
        year_rules = registry_rules;
        const auto for_year = rules_for_year_call();
        if (!for_year)
            return;
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        std::copy(key.begin(), key.end(), zone.TimeZoneKeyName);
        TIME_ZONE_INFORMATION rules{};
        if (for_year(utc_year, &zone, &rules))
            year_rules = rules;
    }
};

// The zone named with SelectTimeZone; none for the system's own.
std::optional<SelectedZone> g_zone;

// The instant a test fixed, in milliseconds since 1970 in UTC.
std::optional<int64_t> g_fixed_instant;

// Windows counts time in 100-nanosecond units since 1601 in UTC.
constexpr int64_t kUnitsPerMillisecond = 10000;
constexpr int64_t kMillisecondsFrom1601To1970 = 11644473600000;

// The UTC time of an instant in milliseconds since 1970; false for one
// before 1601 or past the system's last (the year 30827).
bool utc_of_instant(int64_t utc_ms, SYSTEMTIME& utc)
{
    if (utc_ms < -kMillisecondsFrom1601To1970 ||
        utc_ms > INT64_MAX / kUnitsPerMillisecond - kMillisecondsFrom1601To1970)
        return false;
    const auto units = static_cast<uint64_t>((utc_ms + kMillisecondsFrom1601To1970) * kUnitsPerMillisecond);
    FILETIME file{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    return ::FileTimeToSystemTime(&file, &utc) != FALSE;
}

// `time` moved by `minutes`; as it was when the system cannot count it.
SYSTEMTIME shifted(const SYSTEMTIME& time, LONG minutes)
{
    FILETIME file{};
    if (!::SystemTimeToFileTime(&time, &file))
        return time;
    const auto start = static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
    const int64_t units = start + int64_t{minutes} * 60 * 1000 * kUnitsPerMillisecond;
    if (units < 0)
        return time;
    file = FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(static_cast<uint64_t>(units) >> 32)};
    SYSTEMTIME moved{};
    return ::FileTimeToSystemTime(&file, &moved) ? moved : time;
}

// The wall-clock time of the UTC time `utc` in the zone in use, with the
// zone's rules for the UTC year; in the hours around the new year when the
// zone's year is already, or still, another one, these are the rules of the
// year beside it, which differ only for a zone whose rules change at that
// new year.
SYSTEMTIME zone_time_of(const SYSTEMTIME& utc)
{
    TIME_ZONE_INFORMATION system_rules{};
    const TIME_ZONE_INFORMATION* rules = nullptr;  // the system's zone as it is this year
    if (g_zone) {
        if (g_zone->year != utc.wYear)
            g_zone->use_year(utc.wYear);
        rules = &g_zone->year_rules;
    } else if (const auto for_year = rules_for_year_call()) {
        // Only a fixed instant reads the system's zone here, so its rules are
        // not kept: the system's zone may change at any time.
        if (for_year(utc.wYear, nullptr, &system_rules))
            rules = &system_rules;
    }
    SYSTEMTIME local{};
    if (::SystemTimeToTzSpecificLocalTime(rules, &utc, &local))
        return local;
    // Rules the system cannot apply (SelectTimeZone tried this year's):
    // the zone's standard time, and for the system's own zone UTC.
    return rules ? shifted(utc, -(rules->Bias + rules->StandardBias)) : utc;
}

}  // namespace

bool SelectTimeZone(std::string_view name, std::string& error)
{
    if (name.empty()) {
        g_zone.reset();
        return true;
    }
    const std::string_view paired = windows_zone_of(name);
    SelectedZone zone;
    zone.key = win32::to_utf16(paired.empty() ? name : paired);
    std::optional<TIME_ZONE_INFORMATION> rules;
    if (is_zone_key(zone.key))
        rules = read_zone(zone.key);
    if (!rules) {
        if (paired.empty())
            error = "no time zone '" + std::string(name) +
                    "' on this system: neither a Windows zone of the registry nor an IANA name paired with one";
        else
            error = "no time zone '" + std::string(name) + "' on this system: the registry lacks '" +
                    std::string(paired) + "', the Windows zone of that IANA name";
        return false;
    }
    zone.registry_rules = *rules;
    // This year's rules are tried at once, so that rules the system cannot
    // apply are refused here rather than shown as the wrong time.
    SYSTEMTIME utc{}, local{};
    ::GetSystemTime(&utc);
    zone.use_year(utc.wYear);
    if (!::SystemTimeToTzSpecificLocalTime(&zone.year_rules, &utc, &local)) {
        error = "the time zone '" + std::string(name) + "' has rules Windows cannot apply";
        return false;
    }
    g_zone = std::move(zone);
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
    SYSTEMTIME now{};
    if (g_zone || g_fixed_instant) {
        SYSTEMTIME utc{};
        // An instant the system cannot hold is the time now.
        if (!g_fixed_instant || !utc_of_instant(*g_fixed_instant, utc))
            ::GetSystemTime(&utc);
        now = zone_time_of(utc);
    } else {
        ::GetLocalTime(&now);
    }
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
