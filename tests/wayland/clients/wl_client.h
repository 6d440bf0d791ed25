// What the small Wayland test clients share: owners of the connection and
// its objects, binding globals, solid-colour shm buffers and the one way
// they fail. Each client is one program that ends with status 0 when it did
// its work and 1, after one line on stderr, when it could not.
#pragma once

#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace wlclient {

inline const char* g_program = "wl_client";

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

// One global the client wants: its interface, the highest version it can
// use and where the bound proxy goes.
struct Wanted {
    const wl_interface* interface;
    std::uint32_t version;
    void** proxy;
    std::uint32_t name = 0;  // the global's name, once bound
};

// Binds each wanted global the compositor offers, at the lower of its
// version and the wanted one; a global not offered stays null.
template <std::size_t N>
void bind_globals(wl_display* display, Wanted (&wanted)[N], RegistryOwner& registry)
{
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* reg, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* list = static_cast<Wanted*>(data);
            for (std::size_t i = 0; i < N; ++i) {
                Wanted& w = list[i];
                if (!*w.proxy && std::strcmp(interface, w.interface->name) == 0) {
                    const std::uint32_t use = version < w.version ? version : w.version;
                    *w.proxy = wl_registry_bind(reg, name, w.interface, use);
                    w.name = name;
                }
            }
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    registry.reset(wl_display_get_registry(display));
    wl_registry_add_listener(registry.get(), &listener, wanted);
    roundtrip(display);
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

}  // namespace wlclient
