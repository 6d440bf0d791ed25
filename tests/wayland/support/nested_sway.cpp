#include "wayland/support/nested_sway.h"

#include "wayland/support/client_process.h"
#include "wayland/support/screenshot.h"
#include "x11/x_server.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace test {

namespace {

// The parent shows its windows, the inner sway's outputs, at the size they
// are given, without borders, on an output with room for a few of them.
const char* const kParentConfig =
    "for_window [app_id=\"wlroots\"] floating enable\n"
    "default_border none\n"
    "default_floating_border none\n";
constexpr int kParentWidth = 2560, kParentHeight = 1440;

constexpr double kOutputChangeSeconds = 5.0;

std::string swaymsg(const SwayServer& sway, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"swaymsg", "-s", sway.ipc_socket()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_client(command, {}).output;
}

// The parent's window that is the inner sway's output `name`.
std::string window_of(const std::string& name)
{
    return "[title=\"wlroots - " + name + "\"]";
}

}  // namespace

NestedSway::NestedSway(int outputs)
{
    SwaySetup parent;
    parent.width = kParentWidth;
    parent.height = kParentHeight;
    parent.config = kParentConfig;
    m_parent = std::make_unique<SwayServer>(parent);
    SwaySetup inner;
    inner.parent_socket = m_parent->socket();
    inner.outputs = std::max(outputs, 1);
    m_inner = std::make_unique<SwayServer>(inner);
}

std::string NestedSway::command(const std::string& text) const
{
    return swaymsg(*m_inner, {text});
}

std::string NestedSway::parent_command(const std::string& text) const
{
    return swaymsg(*m_parent, {text});
}

std::vector<NestedSway::OutputState> NestedSway::outputs() const
{
    // swaymsg's own form: "Output WL-1 '...'", then "  Current mode: WxH @
    // R Hz" and "  Position: X,Y" among other lines.
    std::vector<OutputState> found;
    std::istringstream lines(swaymsg(*m_inner, {"-t", "get_outputs", "-p"}));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Output ", 0) == 0) {
            OutputState output;
            std::istringstream words(line.substr(7));
            words >> output.name;
            found.push_back(output);
        } else if (!found.empty()) {
            std::sscanf(line.c_str(), "  Current mode: %dx%d", &found.back().width, &found.back().height);
            std::sscanf(line.c_str(), "  Position: %d,%d", &found.back().x, &found.back().y);
        }
    }
    return found;
}

std::optional<NestedSway::OutputState> NestedSway::output(const std::string& name) const
{
    for (const OutputState& output : outputs())
        if (output.name == name)
            return output;
    return std::nullopt;
}

bool NestedSway::remove_output(const std::string& name)
{
    parent_command(window_of(name) + " kill");
    return eventually([&] { return !output(name); }, kOutputChangeSeconds);
}

std::string NestedSway::add_output()
{
    const std::vector<OutputState> before = outputs();
    command("create_output");
    std::string added;
    eventually(
        [&] {
            for (const OutputState& output : outputs())
                if (std::none_of(before.begin(), before.end(),
                                 [&](const OutputState& old) { return old.name == output.name; }))
                    added = output.name;
            return !added.empty();
        },
        kOutputChangeSeconds);
    return added;
}

bool NestedSway::set_output(const std::string& name, int x, int y, int width, int height)
{
    // The inner sway takes the size its window is given as its mode; a
    // mode set from inside would be undone by the parent's next configure.
    parent_command(window_of(name) + " resize set " + std::to_string(width) + " " + std::to_string(height));
    command("output " + name + " pos " + std::to_string(x) + " " + std::to_string(y));
    return eventually(
        [&] {
            const std::optional<OutputState> now = output(name);
            return now && now->x == x && now->y == y && now->width == width && now->height == height;
        },
        kOutputChangeSeconds);
}

std::string NestedSway::log() const
{
    return "the inner sway's log ends:\n" + tail(m_inner->log(), 20) + "\nthe parent's ends:\n" +
           tail(m_parent->log(), 10);
}

Screenshot take_screenshot(const NestedSway& nested)
{
    return take_screenshot(nested.sway());
}

}  // namespace test
