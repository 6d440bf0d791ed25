// The desktop's scale on X11. X has no scale of its own; desktops set to
// 150 or 200 % say so with Xft.dpi in the resources on the root window
// (RESOURCE_MANAGER), which the toolkits read, and change the property
// when the user changes the scale. The scale is that dpi over 96.
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>

namespace platform::x11 {

namespace {

// Scales beyond these are taken for a mistake in the resources.
constexpr double kLowestDpi = 24;
constexpr double kHighestDpi = 96 * 8;

double g_scale = 1.0;
bool g_watching = false;

bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// A decimal number, digits with at most one point, read without the
// locale (whose decimal separator may be a comma).
std::optional<double> read_decimal(std::string_view text)
{
    double value = 0, unit = 1;
    bool digits = false, point = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            digits = true;
            if (point) {
                unit /= 10;
                value += (ch - '0') * unit;
            } else {
                value = value * 10 + (ch - '0');
            }
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return value;
}

// The resources on the root window now, as xrdb left them; empty when
// there are none.
std::string root_resources()
{
    Connection& c = connection();
    std::string text;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A resource database is some kilobytes; 1 MB (in 32-bit units) is
    // more than any desktop sets.
    if (XGetWindowProperty(c.display, c.root, XA_RESOURCE_MANAGER, 0, 262144, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

double scale_of(const std::string& resources)
{
    const std::optional<double> dpi = xft_dpi_of(resources);
    return dpi ? *dpi / 96.0 : 1.0;
}

}  // namespace

std::optional<double> xft_dpi_of(std::string_view resources)
{
    std::optional<double> found;
    while (!resources.empty()) {
        const size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        // "Xft.dpi:" then blanks, the value, blanks; the last line that
        // sets it wins, as in a resource file.
        constexpr std::string_view key = "Xft.dpi";
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() != ':')
            continue;
        line.remove_prefix(1);
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && (is_blank(line.back()) || line.back() == '\r'))
            line.remove_suffix(1);
        const std::optional<double> dpi = read_decimal(line);
        found = dpi && *dpi >= kLowestDpi && *dpi <= kHighestDpi ? dpi : std::nullopt;
    }
    return found;
}

void watch_display_scale()
{
    Connection& c = connection();
    g_scale = scale_of(root_resources());
    // The root's other events reach this program through the extensions
    // that select them (RandR, XFixes), which this mask leaves alone, and
    // through what the program selected before (the monitors' changes).
    XWindowAttributes attributes{};
    const long before = XGetWindowAttributes(c.display, c.root, &attributes) ? attributes.your_event_mask : 0;
    XSelectInput(c.display, c.root, before | PropertyChangeMask);
    g_watching = true;
}

double display_scale()
{
    return g_scale;
}

bool is_display_scale_event(const XEvent& event)
{
    Connection& c = connection();
    if (!g_watching || event.type != PropertyNotify || event.xproperty.window != c.root ||
        event.xproperty.atom != XA_RESOURCE_MANAGER)
        return false;
    const double old = g_scale;
    g_scale = scale_of(root_resources());
    if (g_scale != old)
        display_scale_changed(old);
    return true;
}

}  // namespace platform::x11
