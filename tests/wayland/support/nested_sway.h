// A sway whose outputs can really go away: sway on its Wayland backend,
// each of its outputs a window of a headless parent sway. Closing such a
// window destroys that output, as unplugging a monitor would; the headless
// backend alone cannot (it does not disable an output it is told to). The
// clock under test is a client of the inner sway, whose outputs are named
// WL-1, WL-2, ... and laid out side by side; an output added later gets a
// new number.
#pragma once

#include "wayland/support/screenshot.h"
#include "wayland/support/sway_server.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test {

class NestedSway {
public:
    // An output of the inner sway as it reports it, in logical pixels.
    struct OutputState {
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Starts both with `outputs` outputs (at least one) of the Wayland
    // backend's default size, 1280 x 720, on the red ground; throws
    // std::runtime_error as SwayServer does.
    explicit NestedSway(int outputs);

    // The compositor the clock and the test clients talk to.
    const SwayServer& sway() const { return *m_inner; }
    std::vector<std::string> client_env() const { return m_inner->client_env(); }

    // The inner sway's outputs now; empty when swaymsg gives nothing.
    std::vector<OutputState> outputs() const;
    std::optional<OutputState> output(const std::string& name) const;

    // Destroys the output: its window in the parent is closed. True once
    // the inner sway no longer has it (within five seconds).
    bool remove_output(const std::string& name);
    // Adds an output and gives its name once the inner sway has it; empty
    // when none came within five seconds.
    std::string add_output();
    // Gives the output a size through its window in the parent, which the
    // inner sway takes as its mode, and a place in the inner layout; true
    // once it reports both.
    bool set_output(const std::string& name, int x, int y, int width, int height);

    // Runs a command of the inner sway, or of the parent; swaymsg's output.
    std::string command(const std::string& text) const;
    std::string parent_command(const std::string& text) const;

    // Both logs, for a failure message.
    std::string log() const;

private:
    std::unique_ptr<SwayServer> m_parent;
    std::unique_ptr<SwayServer> m_inner;
};

Screenshot take_screenshot(const NestedSway& nested);

}  // namespace test
