// The test helpers that differ on a POSIX system: the backend's kind, and
// switching locales, which the tests build and the C library finds through
// LOCPATH.
#include "support/test_support.h"

#include <clocale>
#include <cstdlib>

namespace test {

Backend backend()
{
    return Backend::software;
}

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
