// Switching locales in a test, on a POSIX system: the locales the tests
// build are found through LOCPATH.
#include "support/test_support.h"

#include <clocale>
#include <cstdlib>

namespace test {

ScopedLocale::ScopedLocale(const char* name)
{
    setenv("LOCPATH", TEST_LOCALE_DIR, 1);
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace test
