// The start of a program on the headless backend, and the desktop's
// preferences a test tells it.
#include "platform/headless/headless.h"
#include "platform/posix/posix.h"

namespace platform {

namespace {

ColorScheme g_color_scheme = ColorScheme::no_preference;
int g_color_scheme_reads = 0;

}  // namespace

ColorScheme DesktopColorScheme()
{
    ++g_color_scheme_reads;
    return g_color_scheme;
}

void headless::set_color_scheme(ColorScheme scheme)
{
    g_color_scheme = scheme;
}

int headless::color_scheme_reads()
{
    return g_color_scheme_reads;
}

void InitializePlatform()
{
    posix::adopt_user_locale();
}

}  // namespace platform
