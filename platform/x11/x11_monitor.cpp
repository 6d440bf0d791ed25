/*
 * Asks the X server where the monitors are and returns their rectangles in root-window
 * coordinates. Two extensions are tried, RandR first and Xinerama as fallback, with the whole
 * screen as the last resort for the primary monitor. The full list is built around that same
 * primary choice, so both public functions agree on which monitor comes first. Nothing is cached:
 * each call queries the server again through the shared connection.
 */
#include "platform/x11/x11_monitor.h"

#include "platform/x11/x11_internal.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::x11 {

namespace {

// Right and bottom are exclusive, so equal edges mean an empty rectangle, which is rejected like
// an inverted one.
bool usable(const RECT& r)
{
    return r.right > r.left && r.bottom > r.top;
}

std::optional<RECT> randr_primary()
{
    Connection& c = connection();
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(c.display, &event_base, &error_base))
        return std::nullopt;
    const RROutput output = XRRGetOutputPrimary(c.display, c.root);
    // A server can have RandR and still have no output marked as primary.
    if (output == None)
        return std::nullopt;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(c.display, c.root);
    if (!resources)
        return std::nullopt;
    // Stays empty if a later query fails or the output is off, while the frees below still run for
    // whatever was obtained.
    std::optional<RECT> rect;
    if (XRROutputInfo* info = XRRGetOutputInfo(c.display, resources, output)) {
        if (info->crtc != None) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(c.display, resources, info->crtc)) {
                // The width is unsigned; the cast keeps the sum signed, as the braces allow no
                // narrowing. A monitor at x 1920, 1280 wide, gets right edge 3200.
                rect = RECT{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                            crtc->y + static_cast<int>(crtc->height)};
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return rect;
}

std::vector<RECT> xinerama_screens()
{
    Connection& c = connection();
    std::vector<RECT> screens;
    int event_base = 0, error_base = 0;
    // The extension can be present yet inactive, so both are checked.
    if (!XineramaQueryExtension(c.display, &event_base, &error_base) || !XineramaIsActive(c.display))
        return screens;
    int count = 0;
    if (XineramaScreenInfo* info = XineramaQueryScreens(c.display, &count)) {
        for (int i = 0; i < count; ++i)
            screens.push_back(RECT{info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
                                   info[i].y_org + info[i].height});
        XFree(info);
    }
    return screens;
}

// The rectangles of the RandR outputs that show something, the primary
// first; empty without RandR 1.2.
std::vector<RECT> randr_monitors()
{
    Connection& c = connection();
    std::vector<RECT> monitors;
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(c.display, &event_base, &error_base))
        return monitors;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(c.display, c.root);
    if (!resources)
        return monitors;
    const RROutput primary = XRRGetOutputPrimary(c.display, c.root);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(c.display, resources, resources->outputs[i]);
        if (!info)
            continue;
        // An output whose connection state is unknown still counts, provided a CRTC drives it.
        if (info->connection != RR_Disconnected && info->crtc != None) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(c.display, resources, info->crtc)) {
                const RECT rect{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                                crtc->y + static_cast<int>(crtc->height)};
                // With outputs A, B, C and B primary, the list grows as A, then B A, then B A C.
                if (usable(rect))
                    monitors.insert(resources->outputs[i] == primary ? monitors.begin() : monitors.end(), rect);
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return monitors;
}

}  // namespace

RECT choose_monitor(const std::optional<RECT>& randr, const std::vector<RECT>& xinerama, const RECT& whole)
{
    // An empty RandR rectangle counts as no answer, and the search moves on to Xinerama.
    if (randr && usable(*randr))
        return *randr;
    for (const RECT& screen : xinerama)
        if (usable(screen))
            return screen;
    return whole;
}

}  // namespace platform::x11

namespace platform::x11 {

RECT PrimaryMonitorRect()
{
    x11::Connection& c = x11::connection();
    const RECT whole{0, 0, DisplayWidth(c.display, c.screen), DisplayHeight(c.display, c.screen)};
    return x11::choose_monitor(x11::randr_primary(), x11::xinerama_screens(), whole);
}

std::vector<RECT> MonitorRects()
{
    std::vector<RECT> monitors = x11::randr_monitors();
    if (monitors.empty())
        monitors = x11::xinerama_screens();
    // The monitor windows are centred on comes first, wherever the lists
    // put it.
    const RECT primary = PrimaryMonitorRect();
    // Every rectangle equal to the primary goes, so outputs mirroring it collapse into the one
    // entry inserted below. Other duplicates stay.
    monitors.erase(std::remove_if(monitors.begin(), monitors.end(),
                                  [&](const RECT& r) {
                                      return r.left == primary.left && r.top == primary.top &&
                                             r.right == primary.right && r.bottom == primary.bottom;
                                  }),
                   monitors.end());
    // Even when both lists were empty, the result holds at least this rectangle.
    monitors.insert(monitors.begin(), primary);
    return monitors;
}

}  // namespace platform::x11
