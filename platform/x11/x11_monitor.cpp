// The monitors of the X screen: RandR 1.5's monitors where the server has
// them (named, one of them primary, also those a user set up by hand with
// `xrandr --setmonitor`), else RandR 1.2's outputs, else Xinerama's
// screens, else the whole screen.
#include "platform/x11/x11_monitor.h"

#include "platform/common/monitor_overlap.h"
#include "platform/common/rect_math.h"
#include "platform/x11/x11_internal.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <string>

namespace platform::x11 {

namespace {

// Asks the X server for its monitors and puts them into a list that is never empty and starts with
// the primary one. Monitors tries the sources from newest to oldest and moves on only while the
// list is empty, so each source reports failure as an empty list. ordered_monitors then drops
// rectangles without area, chooses the primary and moves it to the front. Nothing is cached: each
// call, also through WindowMonitor, asks the server again.
bool usable(const RECT& r)
{
    return r.right > r.left && r.bottom > r.top;
}

// The server's RandR version, or 0.0 without the extension.
int randr_version()
{
    Connection& c = connection();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(c.display, &event_base, &error_base) || !XRRQueryVersion(c.display, &major, &minor))
        return 0;
    // Version 1.5 becomes 105 and 1.2 becomes 102, so versions compare as plain numbers.
    return major * 100 + minor;
}

std::string atom_name(Atom atom)
{
    // Atom 0 names nothing and asking for it would raise an X error, so it gives an empty name.
    char* name = atom ? XGetAtomName(connection().display, atom) : nullptr;
    const std::string text = name ? name : "";
    if (name)
        XFree(name);
    return text;
}

std::vector<MonitorInfo> randr_monitors()
{
    Connection& c = connection();
    std::vector<MonitorInfo> monitors;
    int count = 0;
    // True asks for active monitors only. The result may be null, which the loop below checks
    // before touching it.
    std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> found(XRRGetMonitors(c.display, c.root, True, &count),
                                                                       XRRFreeMonitors);
    // A monitor the server made for an output stands aside for those a
    // user set up inside it: one that splits a wide screen in two means
    // the two halves.
    auto rect_of = [](const XRRMonitorInfo& m) { return RECT{m.x, m.y, m.x + m.width, m.y + m.height}; };
    // With an automatic monitor 3840 wide and user-made halves at 0 and 1920, either half inside
    // it is enough to drop it. Only monitors that are not automatic count, so it cannot match
    // itself.
    auto split_by_user = [&](const XRRMonitorInfo& m) {
        for (int j = 0; j < count; ++j)
            if (!found.get()[j].automatic && contains(rect_of(m), rect_of(found.get()[j])))
                return true;
        return false;
    };
    for (int i = 0; found && i < count; ++i) {
        const XRRMonitorInfo& m = found.get()[i];
        if (!m.automatic || !split_by_user(m))
            monitors.push_back(MonitorInfo{atom_name(m.name), rect_of(m), m.primary != 0});
    }
    return monitors;
}

std::vector<MonitorInfo> randr_outputs()
{
    Connection& c = connection();
    std::vector<MonitorInfo> outputs;
    // Reads the configuration the server already holds, without making it probe the hardware,
    // which can be slow.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(c.display, c.root);
    if (!resources)
        return outputs;
    const RROutput primary = XRRGetOutputPrimary(c.display, c.root);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(c.display, resources, resources->outputs[i]);
        if (!info)
            continue;
        // An output without a CRTC is switched off and has no place on the screen. An unknown
        // connection state still counts. Outputs mirroring one CRTC each get an entry, with equal
        // rectangles.
        if (info->connection != RR_Disconnected && info->crtc != None) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(c.display, resources, info->crtc)) {
                outputs.push_back(MonitorInfo{std::string(info->name, static_cast<size_t>(info->nameLen)),
                                              RECT{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                                                   crtc->y + static_cast<int>(crtc->height)},
                                              resources->outputs[i] == primary});
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return outputs;
}

std::vector<MonitorInfo> xinerama_screens()
{
    Connection& c = connection();
    std::vector<MonitorInfo> screens;
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(c.display, &event_base, &error_base) || !XineramaIsActive(c.display))
        return screens;
    int count = 0;
    if (XineramaScreenInfo* info = XineramaQueryScreens(c.display, &count)) {
        // Xinerama gives neither names nor a primary, so names come from the index and the choice
        // of primary is left to ordered_monitors.
        for (int i = 0; i < count; ++i)
            screens.push_back(MonitorInfo{"XINERAMA-" + std::to_string(i),
                                          RECT{info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
                                               info[i].y_org + info[i].height},
                                          false});
        XFree(info);
    }
    return screens;
}

std::optional<std::pair<int, int>> pointer_place()
{
    Connection& c = connection();
    ::Window root = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned buttons = 0;
    // Fails when the pointer is on another X screen, where its coordinates say nothing about this
    // one.
    if (!XQueryPointer(c.display, c.root, &root, &child, &x, &y, &window_x, &window_y, &buttons))
        return std::nullopt;
    return std::make_pair(x, y);
}

}  // namespace

// Works from its arguments alone, without asking the server. The result has exactly one primary,
// at the front, and the others keep their order.
std::vector<MonitorInfo> ordered_monitors(std::vector<MonitorInfo> found, const RECT& whole,
                                          const std::optional<std::pair<int, int>>& pointer)
{
    // Must come before the choice, or a primary without area could be picked.
    found.erase(std::remove_if(found.begin(), found.end(), [](const MonitorInfo& m) { return !usable(m.rect); }),
                found.end());
    if (found.empty())
        return {MonitorInfo{"SCREEN", whole, true}};
    auto primary = std::find_if(found.begin(), found.end(), [](const MonitorInfo& m) { return m.primary; });
    if (primary == found.end() && pointer) {
        // Right and bottom edges are exclusive: with monitors at 0 to 1920 and 1920 to 3840, a
        // pointer at x 1920 is on the second.
        primary = std::find_if(found.begin(), found.end(), [&](const MonitorInfo& m) {
            return pointer->first >= m.rect.left && pointer->first < m.rect.right && pointer->second >= m.rect.top &&
                   pointer->second < m.rect.bottom;
        });
    }
    // Neither a flag nor the pointer decided, so the first one found is taken.
    if (primary == found.end())
        primary = found.begin();
    // Brings the primary to the front and shifts those before it by one: A, B, C with C primary
    // becomes C, A, B. A swap would disturb the order.
    std::rotate(found.begin(), primary, primary + 1);
    // Leaves the flag on the front entry alone, even if several came marked as primary.
    for (MonitorInfo& m : found)
        m.primary = &m == &found.front();
    return found;
}

std::vector<MonitorInfo> Monitors()
{
    x11::Connection& c = x11::connection();
    const int version = randr_version();
    std::vector<MonitorInfo> found;
    if (version >= 105)
        found = randr_monitors();
    if (found.empty() && version >= 102)
        found = randr_outputs();
    if (found.empty())
        found = xinerama_screens();
    // Counts only a primary that ordered_monitors will keep. The pointer is asked for only without
    // one, which saves a round trip to the server.
    const bool has_primary =
        std::any_of(found.begin(), found.end(), [](const MonitorInfo& m) { return m.primary && usable(m.rect); });
    return ordered_monitors(std::move(found), RECT{0, 0, DisplayWidth(c.display, c.screen), DisplayHeight(c.display, c.screen)},
                            has_primary ? std::nullopt : pointer_place());
}

std::string WindowMonitor(HWND window)
{
    // Both rectangles must be in root window coordinates for the overlap to mean anything.
    return monitor_holding_most(Monitors(), WindowScreenRect(window));
}

}  // namespace platform::x11
