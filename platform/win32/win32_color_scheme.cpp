// The desktop's colour scheme on Windows: the user's choice for apps,
// AppsUseLightTheme under the current user's Personalize key (0 dark,
// 1 light), read again when the system announces a new colour set.
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

bool g_known = false;
ColorScheme g_scheme = ColorScheme::no_preference;

// Without the key or the value (Windows before 10, say) there is no
// preference.
ColorScheme read_scheme()
{
    ::HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                        KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return ColorScheme::no_preference;
    const win32::UniqueKey key(opened);
    DWORD type = 0, value = 0, size = sizeof value;
    if (::RegQueryValueExW(key.get(), L"AppsUseLightTheme", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return ColorScheme::no_preference;
    return value == 0 ? ColorScheme::dark : ColorScheme::light;
}

}  // namespace

void win32::color_scheme_changed()
{
    g_known = false;
}

ColorScheme DesktopColorScheme()
{
    if (!g_known) {
        g_scheme = read_scheme();
        g_known = true;
    }
    return g_scheme;
}

}  // namespace platform
