// A surface that covers the whole output in one of the desktop's layers
// (zwlr_layer_shell_v1), in one solid colour, and logs what the pointer
// does on it: where a click lands when it falls through a window above.
//
// usage: wl_click_logger [--layer background|bottom|top|overlay] [--colour RRGGBB]
// Prints, one a line and flushed at once:
//   ready W H            shown, W x H pixels
//   pointer | no pointer the seat gained or lost its pointer
//   press BTN X Y        a button (Linux code) pressed at X, Y of the surface
//   release BTN X Y
// It ends with 0 when the compositor closes the surface, 1 when the
// connection is lost.
#include "wl_client.h"

// The generated header names a parameter `namespace`, a C++ keyword.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <string>

using namespace wlclient;

namespace {

using LayerShellOwner = Owned<zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy>;
using LayerSurfaceOwner = Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy>;

const char* const usage = "usage: wl_click_logger [--layer background|bottom|top|overlay] [--colour RRGGBB]";

struct Logger {
    wl_display* display = nullptr;
    wl_shm* shm = nullptr;
    wl_surface* surface = nullptr;
    std::uint32_t colour = 0xff0000ffu;
    BufferOwner buffer;
    int width = 0;
    int height = 0;
    bool closed = false;
    PointerOwner pointer;
    double x = 0;
    double y = 0;
};

const zwlr_layer_surface_v1_listener layer_listener = {
    [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
        auto* logger = static_cast<Logger*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        if (static_cast<int>(width) != logger->width || static_cast<int>(height) != logger->height ||
            !logger->buffer) {
            logger->width = static_cast<int>(width);
            logger->height = static_cast<int>(height);
            logger->buffer = solid_buffer(logger->shm, logger->width, logger->height, logger->colour);
        }
        wl_surface_attach(logger->surface, logger->buffer.get(), 0, 0);
        wl_surface_damage(logger->surface, 0, 0, logger->width, logger->height);
        wl_surface_commit(logger->surface);
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<Logger*>(data)->closed = true; },
};

void log_button(Logger* logger, std::uint32_t button, std::uint32_t state)
{
    std::printf("%s %u %g %g\n", state == WL_POINTER_BUTTON_STATE_PRESSED ? "press" : "release", button, logger->x,
                logger->y);
}

const wl_pointer_listener pointer_listener = {
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
        auto* logger = static_cast<Logger*>(data);
        logger->x = wl_fixed_to_double(x);
        logger->y = wl_fixed_to_double(y);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* logger = static_cast<Logger*>(data);
        logger->x = wl_fixed_to_double(x);
        logger->y = wl_fixed_to_double(y);
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        log_button(static_cast<Logger*>(data), button, state);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The pointer comes and goes with the devices of the seat (a test's
// virtual pointer exists only while its tool runs).
const wl_seat_listener seat_listener = {
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* logger = static_cast<Logger*>(data);
        const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (has_pointer && !logger->pointer) {
            logger->pointer.reset(wl_seat_get_pointer(seat));
            wl_pointer_add_listener(logger->pointer.get(), &pointer_listener, logger);
            // The pointer exists on the compositor's side once it has
            // answered a sync sent after the request: only then is the line
            // a promise that clicks arrive.
            static const wl_callback_listener synced = {[](void*, wl_callback* callback, std::uint32_t) {
                wl_callback_destroy(callback);
                std::puts("pointer");
            }};
            wl_callback_add_listener(wl_display_sync(logger->display), &synced, nullptr);
        } else if (!has_pointer && logger->pointer) {
            logger->pointer.reset();
            std::puts("no pointer");
        }
    },
    [](void*, wl_seat*, const char*) {},
};

zwlr_layer_shell_v1_layer parse_layer(const std::string& name)
{
    if (name == "background")
        return ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    if (name == "bottom")
        return ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
    if (name == "top")
        return ZWLR_LAYER_SHELL_V1_LAYER_TOP;
    if (name == "overlay")
        return ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    fail("not a layer: %s\n%s", name.c_str(), usage);
}

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_click_logger";
    Logger logger;
    zwlr_layer_shell_v1_layer layer = ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::puts(usage);
            return 0;
        }
        if (i + 1 >= argc)
            fail("%s needs a value\n%s", option.c_str(), usage);
        if (option == "--layer")
            layer = parse_layer(argv[++i]);
        else if (option == "--colour")
            logger.colour = parse_colour(argv[++i]);
        else
            fail("unknown option %s\n%s", option.c_str(), usage);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    DisplayOwner display = connect();
    logger.display = display.get();
    wl_compositor* compositor_proxy = nullptr;
    wl_shm* shm_proxy = nullptr;
    wl_seat* seat_proxy = nullptr;
    zwlr_layer_shell_v1* layer_shell_proxy = nullptr;
    Wanted wanted[] = {
        {&wl_compositor_interface, 4, reinterpret_cast<void**>(&compositor_proxy)},
        {&wl_shm_interface, 1, reinterpret_cast<void**>(&shm_proxy)},
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat_proxy)},
        {&zwlr_layer_shell_v1_interface, 4, reinterpret_cast<void**>(&layer_shell_proxy)},
    };
    RegistryOwner registry;
    bind_globals(display.get(), wanted, registry);
    CompositorOwner compositor(compositor_proxy);
    ShmOwner shm(shm_proxy);
    SeatOwner seat(seat_proxy);
    LayerShellOwner layer_shell(layer_shell_proxy);
    if (!compositor || !shm || !seat)
        fail("the compositor lacks wl_compositor, wl_shm or wl_seat");
    if (!layer_shell)
        fail("the compositor offers no zwlr_layer_shell_v1");
    logger.shm = shm.get();
    wl_seat_add_listener(seat.get(), &seat_listener, &logger);

    SurfaceOwner surface(wl_compositor_create_surface(compositor.get()));
    logger.surface = surface.get();
    LayerSurfaceOwner layer_surface(zwlr_layer_shell_v1_get_layer_surface(layer_shell.get(), surface.get(), nullptr,
                                                                          layer, "wl_click_logger"));
    zwlr_layer_surface_v1_add_listener(layer_surface.get(), &layer_listener, &logger);
    zwlr_layer_surface_v1_set_anchor(layer_surface.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The whole output, whatever other surfaces keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_surface.get(), -1);
    wl_surface_commit(surface.get());
    roundtrip(display.get());
    if (!logger.buffer)
        fail("the compositor did not configure the surface");
    roundtrip(display.get());
    std::printf("ready %d %d\n", logger.width, logger.height);

    while (!logger.closed) {
        if (wl_display_dispatch(display.get()) < 0)
            fail("the connection to the compositor was lost");
    }
    return 0;
}
