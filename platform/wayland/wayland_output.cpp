// The compositor's outputs: their names, where they lie and how large they
// are in logical pixels, and the monitors the program is told of.
#include "platform/wayland/wayland_internal.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// Version 4 of wl_output adds its name; xdg-output's version 2 adds a name
// too and version 3 leaves its own done event to wl_output's.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kXdgOutputVersion = 3;

Output& output_from(void* data)
{
    return *static_cast<Output*>(data);
}

// The compositor has said all there is of the output for now.
void described(Output& output)
{
    output.done = true;
    displays_changed();
}

void on_output_geometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                        int32_t transform)
{
    // The place this event gives is not used: compositors disagree on
    // whether it counts in logical or device pixels.
    output_from(data).transform = transform;
}

void on_output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output_from(data).mode_width = width;
        output_from(data).mode_height = height;
    }
}

void on_output_done(void* data, wl_output*)
{
    described(output_from(data));
}

void on_output_scale(void* data, wl_output*, int32_t factor)
{
    output_from(data).scale = std::max(factor, 1);
}

void on_output_name(void* data, wl_output*, const char* name)
{
    output_from(data).name = name ? name : "";
}

void on_output_description(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {on_output_geometry, on_output_mode, on_output_done,
                                            on_output_scale,    on_output_name, on_output_description};

void on_xdg_position(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
    output_from(data).logical_x = x;
    output_from(data).logical_y = y;
}

void on_xdg_size(void* data, zxdg_output_v1*, int32_t width, int32_t height)
{
    Output& output = output_from(data);
    output.xdg_width = width;
    output.xdg_height = height;
    output.has_logical = width > 0 && height > 0;
}

// Before version 3 xdg-output ends its own description; from version 3 on
// wl_output's done ends both.
void on_xdg_done(void* data, zxdg_output_v1*)
{
    if (output_from(data).done)
        described(output_from(data));
}

void on_xdg_name(void* data, zxdg_output_v1*, const char* name)
{
    // wl_output names it too from its version 4; the names are the same.
    Output& output = output_from(data);
    if (output.name.empty() && name)
        output.name = name;
}

void on_xdg_description(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {on_xdg_position, on_xdg_size, on_xdg_done, on_xdg_name,
                                                    on_xdg_description};

void describe_place(Output& output)
{
    Connection& c = connection();
    if (!c.xdg_outputs || output.xdg || !output.proxy)
        return;
    output.xdg.reset(zxdg_output_manager_v1_get_xdg_output(c.xdg_outputs.get(), output.proxy.get()));
    if (output.xdg)
        zxdg_output_v1_add_listener(output.xdg.get(), &kXdgOutputListener, &output);
}

bool turned(int32_t transform)
{
    return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
           transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

}  // namespace

int Output::logical_width() const
{
    if (has_logical)
        return xdg_width;
    return (turned(transform) ? mode_height : mode_width) / scale;
}

int Output::logical_height() const
{
    if (has_logical)
        return xdg_height;
    return (turned(transform) ? mode_width : mode_height) / scale;
}

RECT Output::rect() const
{
    // Without xdg-output a client cannot know where outputs lie beside
    // each other: each is taken to start at the origin.
    const int left = has_logical ? logical_x : 0, top = has_logical ? logical_y : 0;
    return RECT{left, top, left + logical_width(), top + logical_height()};
}

bool Output::usable() const
{
    // Where xdg-output tells the place, an output is placed only once it
    // has: a surface's margins are measured from it.
    return done && !gone && (!xdg || has_logical) && logical_width() > 0 && logical_height() > 0;
}

void add_output(wl_registry* registry, uint32_t global, uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->global = global;
    output->proxy.reset(static_cast<wl_output*>(
        wl_registry_bind(registry, global, &wl_output_interface, std::min(version, kOutputVersion))));
    if (!output->proxy)
        return;
    wl_output_add_listener(output->proxy.get(), &kOutputListener, output.get());
    describe_place(*output);
    connection().outputs.push_back(std::move(output));
}

void add_xdg_output_manager(wl_registry* registry, uint32_t global, uint32_t version)
{
    Connection& c = connection();
    c.xdg_outputs.reset(static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, global, &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputVersion))));
    // Outputs offered before the manager learn their place now.
    for (const auto& output : c.outputs)
        describe_place(*output);
}

bool remove_output(uint32_t global)
{
    auto& outputs = connection().outputs;
    const auto found = std::find_if(outputs.begin(), outputs.end(),
                                    [global](const std::unique_ptr<Output>& o) { return o->global == global; });
    if (found == outputs.end())
        return false;
    // The windows on it move off while it can still be found, and so still
    // say where they were; then it is forgotten.
    (*found)->gone = true;
    displays_changed();
    outputs.erase(std::find_if(outputs.begin(), outputs.end(),
                               [global](const std::unique_ptr<Output>& o) { return o->global == global; }));
    return true;
}

Output* output_of(wl_output* proxy)
{
    for (const auto& output : connection().outputs)
        if (output->proxy.get() == proxy)
            return output.get();
    return nullptr;
}

Output* output_by_global(uint32_t global)
{
    for (const auto& output : connection().outputs)
        if (output->global == global)
            return output.get();
    return nullptr;
}

const Output* usable_output_named(std::string_view name)
{
    if (name.empty())
        return nullptr;
    for (const auto& output : connection().outputs)
        if (output->usable() && output->name == name)
            return output.get();
    return nullptr;
}

std::vector<const Output*> usable_outputs()
{
    std::vector<const Output*> usable;
    for (const auto& output : connection().outputs)
        if (output->usable())
            usable.push_back(output.get());
    return usable;
}

// The primary monitor is the output the clock is on; before it is on any,
// the first, where a new window goes.
std::vector<MonitorInfo> Monitors()
{
    const std::vector<const Output*> outputs = usable_outputs();
    const Output* window_output = first_window_output();
    const Output* primary = window_output && window_output->usable() ? window_output
                            : outputs.empty()                         ? nullptr
                                                                      : outputs.front();
    std::vector<MonitorInfo> monitors;
    if (primary)
        monitors.push_back(MonitorInfo{primary->name, primary->rect(), true});
    for (const Output* output : outputs)
        if (output != primary)
            monitors.push_back(MonitorInfo{output->name, output->rect(), false});
    return monitors;
}

}  // namespace platform::wayland
