// Locales in the tests on Windows. A Windows process cannot change its
// user's locale, so ScopedLocale only says whether the locale it names is
// the one the process started with (under Wine, the one LC_ALL or LANG named
// when the test was started). The other helpers are the portable ones of
// tests/support/test_support.cpp.
#include "support/test_support.h"

#include "win32/win32_test_controls.h"

#include <string>

namespace test {

namespace {

// "de_DE.UTF-8" as Windows names it: "de-DE".
std::string windows_locale_name(std::string name)
{
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}

}  // namespace

Backend backend()
{
    return Backend::gdi;
}

ScopedLocale::ScopedLocale(const char* name)
{
    m_ok = windows_locale_name(name) == platform::win32::user_locale_name();
}

ScopedLocale::~ScopedLocale() = default;

}  // namespace test
