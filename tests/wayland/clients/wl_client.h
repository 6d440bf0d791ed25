// What the small Wayland test clients share: owners of the connection and
// its objects, binding globals, solid-colour shm buffers and the one way
// they fail. Each client is one program that ends with status 0 when it did
// its work and 1, after one line on stderr, when it could not.
#pragma once

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace wlclient {
// Each client is one translation unit, and the protocol's destroy functions
// that the owners name are static: all of this is the unit's own.
namespace {

const char* g_program = "wl_client";

// Prints "PROGRAM: MESSAGE" on stderr and ends the program with status 1.
[[noreturn]] inline void fail(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", g_program);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(1);
}

// An owner of any Wayland object, released with its own destroy function.
template <class T, void (*Destroy)(T*)>
struct Releaser {
    void operator()(T* object) const
    {
        if (object)
            Destroy(object);
    }
};
template <class T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Releaser<T, Destroy>>;

using DisplayOwner = Owned<wl_display, wl_display_disconnect>;
using RegistryOwner = Owned<wl_registry, wl_registry_destroy>;
using CompositorOwner = Owned<wl_compositor, wl_compositor_destroy>;
using SurfaceOwner = Owned<wl_surface, wl_surface_destroy>;
using BufferOwner = Owned<wl_buffer, wl_buffer_destroy>;
using ShmOwner = Owned<wl_shm, wl_shm_destroy>;
using SeatOwner = Owned<wl_seat, wl_seat_destroy>;
using PointerOwner = Owned<wl_pointer, wl_pointer_release>;
using KeyboardOwner = Owned<wl_keyboard, wl_keyboard_release>;
using XkbContextOwner = Owned<xkb_context, xkb_context_unref>;
using XkbKeymapOwner = Owned<xkb_keymap, xkb_keymap_unref>;
using XkbStateOwner = Owned<xkb_state, xkb_state_unref>;

// Connects to $WAYLAND_DISPLAY, or fails naming it.
inline DisplayOwner connect()
{
    DisplayOwner display(wl_display_connect(nullptr));
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        fail("cannot connect to the Wayland display %s", name ? name : "(WAYLAND_DISPLAY is not set)");
    }
    return display;
}

// Waits until the compositor has handled every request sent so far, and
// the events they caused have been dispatched; fails when the connection is
// lost or the compositor raised a protocol error.
inline void roundtrip(wl_display* display)
{
    if (wl_display_roundtrip(display) < 0) {
        const int error = wl_display_get_error(display);
        if (error == EPROTO)
            fail("protocol error");
        fail("the connection to the compositor was lost: %s", std::strerror(error));
    }
}

// One global the client wants beyond the core ones: its interface, the
// highest version it can use and where the bound proxy goes.
struct Wanted {
    const wl_interface* interface;
    std::uint32_t version;
    void** proxy;
};

template <class T>
Wanted want(const wl_interface& interface, std::uint32_t version, T*& proxy)
{
    return {&interface, version, reinterpret_cast<void**>(&proxy)};
}

// The globals every client here binds.
struct CoreGlobals {
    RegistryOwner registry;
    CompositorOwner compositor;
    ShmOwner shm;
    SeatOwner seat;
};

// Binds wl_compositor (version 4), wl_shm and wl_seat (version 5), which
// must be there, and each wanted global the compositor offers, at the
// lower of its version and the wanted one; a wanted global not offered
// stays null.
inline CoreGlobals bind_globals(wl_display* display, std::vector<Wanted> wanted)
{
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wanted.push_back(want(wl_compositor_interface, 4, compositor));
    wanted.push_back(want(wl_shm_interface, 1, shm));
    wanted.push_back(want(wl_seat_interface, 5, seat));
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* reg, std::uint32_t name, const char* interface, std::uint32_t version) {
            for (Wanted& w : *static_cast<std::vector<Wanted>*>(data)) {
                if (!*w.proxy && std::strcmp(interface, w.interface->name) == 0) {
                    const std::uint32_t use = version < w.version ? version : w.version;
                    *w.proxy = wl_registry_bind(reg, name, w.interface, use);
                }
            }
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    CoreGlobals globals;
    globals.registry.reset(wl_display_get_registry(display));
    wl_registry_add_listener(globals.registry.get(), &listener, &wanted);
    roundtrip(display);
    globals.compositor.reset(compositor);
    globals.shm.reset(shm);
    globals.seat.reset(seat);
    if (!compositor || !shm || !seat)
        fail("the compositor lacks wl_compositor, wl_shm or wl_seat");
    return globals;
}

// A width x height buffer of one colour (0xAARRGGBB, premultiplied) in
// shared memory; the pool and the file go when the buffer is made.
inline BufferOwner solid_buffer(wl_shm* shm, int width, int height, std::uint32_t argb)
{
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("wl-client-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        fail("cannot make a shared memory buffer: %s", std::strerror(errno));
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        fail("cannot map a shared memory buffer: %s", std::strerror(errno));
    }
    auto* pixels = static_cast<std::uint32_t*>(data);
    for (std::size_t i = 0; i < size / 4; ++i)
        pixels[i] = argb;
    munmap(data, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    close(fd);
    BufferOwner buffer(wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888));
    wl_shm_pool_destroy(pool);
    return buffer;
}

// A colour given as RRGGBB (hexadecimal), made opaque; fails on anything
// else.
inline std::uint32_t parse_colour(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (std::strlen(text) != 6 || *end != '\0')
        fail("not a colour RRGGBB: %s", text);
    return 0xff000000u | static_cast<std::uint32_t>(value);
}

// A whole number from the command line, or fails naming what it is for.
inline int parse_int(const char* text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < -1000000 || value > 1000000)
        fail("%s is not a whole number: %s", what, text);
    return static_cast<int>(value);
}

// A size WxH from the command line into width and height, or fails.
inline void parse_size(const char* text, int& width, int& height, const char* usage)
{
    char end = '\0';
    if (std::sscanf(text, "%dx%d%c", &width, &height, &end) != 2 || width <= 0 || height <= 0 || width > 100000 ||
        height > 100000)
        fail("not a size WxH: %s\n%s", text, usage);
}

// A new input device reaches a client only once the client has seen the
// seat's new capability and asked for the device, which the tool cannot
// see; commands given on the command line therefore wait this long first.
// Tests that need the exact moment use stdin and wait for the client to
// say it has the device.
inline void settle(wl_display* display)
{
    roundtrip(display);
    usleep(300 * 1000);
    roundtrip(display);
}

// The tools' way of taking commands from stdin: prints "ready", then runs
// each non-empty line and prints "ok LINE" once it has been handled. `run`
// gives an empty string, or what is wrong with the line, which ends the
// program with status 1.
inline void serve_stdin(const char* usage, const std::function<std::string(const std::string&)>& run)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::puts("ready");
    for (std::string line; std::getline(std::cin, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (const std::string error = run(line); !error.empty())
            fail("%s\n%s", error.c_str(), usage);
        std::printf("ok %s\n", line.c_str());
    }
}

}  // namespace
}  // namespace wlclient
