// An ordinary window (xdg_toplevel) of a fixed size in one opaque colour,
// which logs the keys it is given: the normal window a test puts something
// above or below, and the target of a virtual keyboard. Its minimum and
// maximum size are its size, so a tiling compositor (sway) floats it,
// centred, instead of tiling it.
//
// usage: wl_plain_window [--size WxH] [--colour RRGGBB] [--title TITLE] [--app-id ID]
// Defaults: 400x300, 00ff00, title "plain window", app id "wl_plain_window".
// Prints, one a line and flushed at once:
//   ready W H                 shown at its size
//   focus | no focus          it gained or lost the keyboard
//   key NAME pressed|released [ctrl] [alt] [shift]
//                             a key, by its keysym name, with the modifiers
//                             that were down
// It ends with 0 when the compositor asks it to close (printing "closed"),
// 1 when the connection is lost.
#include "wl_client.h"

#include "xdg-shell-client-protocol.h"

#include <xkbcommon/xkbcommon.h>

#include <string>

using namespace wlclient;

namespace {

using WmBaseOwner = Owned<xdg_wm_base, xdg_wm_base_destroy>;
using XdgSurfaceOwner = Owned<xdg_surface, xdg_surface_destroy>;
using ToplevelOwner = Owned<xdg_toplevel, xdg_toplevel_destroy>;
using XkbContextOwner = Owned<xkb_context, xkb_context_unref>;
using XkbKeymapOwner = Owned<xkb_keymap, xkb_keymap_unref>;
using XkbStateOwner = Owned<xkb_state, xkb_state_unref>;

const char* const usage =
    "usage: wl_plain_window [--size WxH] [--colour RRGGBB] [--title TITLE] [--app-id ID]";

struct Window {
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    int width = 400;
    int height = 300;
    bool configured = false;
    bool closed = false;
    KeyboardOwner keyboard;
    XkbContextOwner xkb{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    XkbKeymapOwner keymap;
    XkbStateOwner state;
};

const xdg_wm_base_listener wm_base_listener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener surface_listener = {
    [](void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* window = static_cast<Window*>(data);
        xdg_surface_ack_configure(surface, serial);
        // The size is fixed, whatever the compositor suggests.
        wl_surface_attach(window->surface, window->buffer, 0, 0);
        wl_surface_damage(window->surface, 0, 0, window->width, window->height);
        wl_surface_commit(window->surface);
        window->configured = true;
    },
};

const xdg_toplevel_listener toplevel_listener = {
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    [](void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    auto* window = static_cast<Window*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        fail("cannot map the keymap: %s", std::strerror(errno));
    window->state.reset();
    window->keymap.reset(xkb_keymap_new_from_string(window->xkb.get(), static_cast<const char*>(text),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(text, size);
    if (!window->keymap)
        fail("the compositor's keymap does not compile");
    window->state.reset(xkb_state_new(window->keymap.get()));
}

void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t key_state)
{
    auto* window = static_cast<Window*>(data);
    if (!window->state)
        return;
    char name[64];
    // Wayland sends evdev codes; xkb's are 8 higher.
    xkb_keysym_get_name(xkb_state_key_get_one_sym(window->state.get(), code + 8), name, sizeof name);
    std::string line = std::string("key ") + name +
                       (key_state == WL_KEYBOARD_KEY_STATE_PRESSED ? " pressed" : " released");
    for (const auto& [modifier, word] : {std::pair{XKB_MOD_NAME_CTRL, " ctrl"}, std::pair{XKB_MOD_NAME_ALT, " alt"},
                                         std::pair{XKB_MOD_NAME_SHIFT, " shift"}})
        if (xkb_state_mod_name_is_active(window->state.get(), modifier, XKB_STATE_MODS_EFFECTIVE) > 0)
            line += word;
    std::puts(line.c_str());
}

const wl_keyboard_listener keyboard_listener = {
    keymap,
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { std::puts("focus"); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) { std::puts("no focus"); },
    key,
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        auto* window = static_cast<Window*>(data);
        if (window->state)
            xkb_state_update_mask(window->state.get(), depressed, latched, locked, 0, 0, group);
    },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The keyboard comes and goes with the devices of the seat (a test's
// virtual keyboard exists only while its tool runs).
const wl_seat_listener seat_listener = {
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* window = static_cast<Window*>(data);
        const bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (has_keyboard && !window->keyboard) {
            window->keyboard.reset(wl_seat_get_keyboard(seat));
            wl_keyboard_add_listener(window->keyboard.get(), &keyboard_listener, window);
        } else if (!has_keyboard && window->keyboard) {
            window->keyboard.reset();
        }
    },
    [](void*, wl_seat*, const char*) {},
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_plain_window";
    Window window;
    std::uint32_t colour = 0xff00ff00u;
    std::string title = "plain window", app_id = "wl_plain_window";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::puts(usage);
            return 0;
        }
        if (i + 1 >= argc)
            fail("%s needs a value\n%s", option.c_str(), usage);
        const char* value = argv[++i];
        if (option == "--size") {
            if (std::sscanf(value, "%dx%d", &window.width, &window.height) != 2 || window.width <= 0 ||
                window.height <= 0)
                fail("--size needs WxH\n%s", usage);
        } else if (option == "--colour") {
            colour = parse_colour(value);
        } else if (option == "--title") {
            title = value;
        } else if (option == "--app-id") {
            app_id = value;
        } else {
            fail("unknown option %s\n%s", option.c_str(), usage);
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!window.xkb)
        fail("cannot make an xkb context");

    DisplayOwner display = connect();
    wl_compositor* compositor_proxy = nullptr;
    wl_shm* shm_proxy = nullptr;
    wl_seat* seat_proxy = nullptr;
    xdg_wm_base* wm_base_proxy = nullptr;
    Wanted wanted[] = {
        {&wl_compositor_interface, 4, reinterpret_cast<void**>(&compositor_proxy)},
        {&wl_shm_interface, 1, reinterpret_cast<void**>(&shm_proxy)},
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat_proxy)},
        {&xdg_wm_base_interface, 2, reinterpret_cast<void**>(&wm_base_proxy)},
    };
    RegistryOwner registry;
    bind_globals(display.get(), wanted, registry);
    CompositorOwner compositor(compositor_proxy);
    ShmOwner shm(shm_proxy);
    SeatOwner seat(seat_proxy);
    WmBaseOwner wm_base(wm_base_proxy);
    if (!compositor || !shm || !seat || !wm_base)
        fail("the compositor lacks wl_compositor, wl_shm, wl_seat or xdg_wm_base");
    xdg_wm_base_add_listener(wm_base.get(), &wm_base_listener, nullptr);
    wl_seat_add_listener(seat.get(), &seat_listener, &window);

    const BufferOwner buffer = solid_buffer(shm.get(), window.width, window.height, colour);
    window.buffer = buffer.get();
    SurfaceOwner surface(wl_compositor_create_surface(compositor.get()));
    window.surface = surface.get();
    XdgSurfaceOwner xdg(xdg_wm_base_get_xdg_surface(wm_base.get(), surface.get()));
    xdg_surface_add_listener(xdg.get(), &surface_listener, &window);
    ToplevelOwner toplevel(xdg_surface_get_toplevel(xdg.get()));
    xdg_toplevel_add_listener(toplevel.get(), &toplevel_listener, &window);
    xdg_toplevel_set_title(toplevel.get(), title.c_str());
    xdg_toplevel_set_app_id(toplevel.get(), app_id.c_str());
    xdg_toplevel_set_min_size(toplevel.get(), window.width, window.height);
    xdg_toplevel_set_max_size(toplevel.get(), window.width, window.height);
    wl_surface_commit(surface.get());
    roundtrip(display.get());
    if (!window.configured)
        fail("the compositor did not configure the window");
    roundtrip(display.get());
    std::printf("ready %d %d\n", window.width, window.height);

    while (!window.closed) {
        if (wl_display_dispatch(display.get()) < 0)
            fail("the connection to the compositor was lost");
    }
    std::puts("closed");
    return 0;
}
