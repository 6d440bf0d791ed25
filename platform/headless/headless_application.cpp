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

SystemHelp HelpForThisSystem()
{
    // As the Linux program says it, whose options the tests read.
    return SystemHelp{true, true,
                      "To close it, click it and press Alt+F4 (on\n"
                                 "Wayland also Ctrl+W), press Ctrl+C in the\n"
                                 "terminal that started it, or use kill.\n"};
}

void InitializePlatform()
{
    posix::adopt_user_locale();
}

}  // namespace platform
