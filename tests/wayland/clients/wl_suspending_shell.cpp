// A compositor of the tests' own, as small as a client of the clock's
// kind needs: wl_compositor, wl_shm, one 1280 x 800 output and xdg_wm_base
// at version 6, whose toplevels it can say are suspended, as a desktop does
// when it shows a window nowhere. It shows nothing: each commit answers the
// surface's frame callbacks and releases its buffer at once. No compositor
// the tests can start here sends `suspended`.
//
// usage: wl_suspending_shell SOCKET
// It listens on SOCKET in $XDG_RUNTIME_DIR and prints, one a line and
// flushed at once:
//   ready                      listening
//   bound xdg_wm_base V        a client bound xdg_wm_base at version V
//   commit [buffer]            a surface was committed, with a buffer attached
// and reads commands on stdin, one a line:
//   suspend | resume           sends every toplevel a configure with the
//                              state suspended, or without it, then prints
//                              "ok suspend" or "ok resume"
// It ends with 0 at the end of its input.
#include <wayland-server.h>

#include "xdg-shell-server-protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kWmBaseVersion = 6;
// The toplevel's state of version 6; this description may be older.
constexpr uint32_t kStateSuspended = 9;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "wl_suspending_shell: %s\n", what);
    std::exit(1);
}

struct Toplevel;

struct Surface {
    bool buffer_attached = false;
    std::vector<wl_resource*> frames;  // callbacks waiting for the next commit
    Toplevel* role = nullptr;
};

// An xdg_surface and, once asked for, its toplevel.
struct Toplevel {
    wl_resource* xdg_surface = nullptr;
    wl_resource* toplevel = nullptr;
    Surface* surface = nullptr;
    bool configured = false;
};

struct Shell {
    wl_display* display = nullptr;
    std::vector<Toplevel*> toplevels;
    bool suspended = false;
};
Shell g_shell;

void destroy_resource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// A new object of the client's with its implementation; null, the client
// told, when there is no memory for it.
wl_resource* make_resource(wl_client* client, const wl_interface& interface, uint32_t version, uint32_t id,
                           const void* implementation, void* data = nullptr,
                           wl_resource_destroy_func_t destroy = nullptr)
{
    wl_resource* r = wl_resource_create(client, &interface, static_cast<int>(version), id);
    if (!r) {
        wl_client_post_no_memory(client);
        return nullptr;
    }
    wl_resource_set_implementation(r, implementation, data, destroy);
    return r;
}

// The configure of a toplevel: its states, then the surface's serial.
void send_configure(const Toplevel& t)
{
    wl_array states;
    wl_array_init(&states);
    if (g_shell.suspended) {
        auto* state = static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t)));
        if (!state)
            fail("out of memory");
        *state = kStateSuspended;
    }
    xdg_toplevel_send_configure(t.toplevel, 0, 0, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(t.xdg_surface, wl_display_next_serial(g_shell.display));
}

// ---- wl_region: kept by no one; what it holds does not matter here.

void region_rect(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
const struct wl_region_interface kRegion = {destroy_resource, region_rect, region_rect};

// ---- wl_surface

Surface& surface_of(wl_resource* resource)
{
    return *static_cast<Surface*>(wl_resource_get_user_data(resource));
}

void surface_attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t)
{
    surface_of(resource).buffer_attached = buffer != nullptr;
    // Shown at once and no longer read: the client may write it again.
    if (buffer)
        wl_buffer_send_release(buffer);
}

void surface_frame(wl_client* client, wl_resource* resource, uint32_t id)
{
    if (wl_resource* callback = make_resource(client, wl_callback_interface, 1, id, nullptr))
        surface_of(resource).frames.push_back(callback);
}

void surface_commit(wl_client*, wl_resource* resource)
{
    Surface& s = surface_of(resource);
    std::printf(s.buffer_attached ? "commit buffer\n" : "commit\n");
    for (wl_resource* callback : s.frames) {
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
    }
    s.frames.clear();
    s.buffer_attached = false;
    // A toplevel's first commit asks for its first configure.
    if (s.role && s.role->toplevel && !s.role->configured) {
        s.role->configured = true;
        send_configure(*s.role);
    }
}

void surface_region(wl_client*, wl_resource*, wl_resource*) {}
void surface_damage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void surface_int(wl_client*, wl_resource*, int32_t) {}
void surface_offset(wl_client*, wl_resource*, int32_t, int32_t) {}

const struct wl_surface_interface kSurface = {
    destroy_resource, surface_attach, surface_damage, surface_frame,  surface_region, surface_region,
    surface_commit,   surface_int,    surface_int,    surface_damage, surface_offset,
};

void surface_gone(wl_resource* resource)
{
    Surface* s = &surface_of(resource);
    for (wl_resource* callback : s->frames)
        wl_resource_destroy(callback);
    if (s->role)
        s->role->surface = nullptr;
    delete s;
}

// ---- wl_compositor

void create_surface(wl_client* client, wl_resource* resource, uint32_t id)
{
    auto* s = new Surface;
    if (!make_resource(client, wl_surface_interface, wl_resource_get_version(resource), id, &kSurface, s,
                       surface_gone))
        delete s;
}

void create_region(wl_client* client, wl_resource*, uint32_t id)
{
    make_resource(client, wl_region_interface, 1, id, &kRegion);
}

const struct wl_compositor_interface kCompositor = {create_surface, create_region};

void bind_compositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    make_resource(client, wl_compositor_interface, version, id, &kCompositor);
}

// ---- wl_output: one of 1280 x 800 at scale 1.

const struct wl_output_interface kOutput = {destroy_resource};

void bind_output(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* r = make_resource(client, wl_output_interface, version, id, &kOutput);
    if (!r)
        return;
    wl_output_send_geometry(r, 0, 0, 340, 210, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "test",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1280, 800, 60000);
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION)
        wl_output_send_scale(r, 1);
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION)
        wl_output_send_done(r);
}

// ---- xdg_wm_base, xdg_surface, xdg_toplevel

Toplevel& toplevel_of(wl_resource* resource)
{
    return *static_cast<Toplevel*>(wl_resource_get_user_data(resource));
}

void toplevel_seat(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
void toplevel_parent(wl_client*, wl_resource*, wl_resource*) {}
void toplevel_text(wl_client*, wl_resource*, const char*) {}
void toplevel_menu(wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {}
void toplevel_resize(wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {}
void toplevel_size(wl_client*, wl_resource*, int32_t, int32_t) {}
void toplevel_plain(wl_client*, wl_resource*) {}
void toplevel_fullscreen(wl_client*, wl_resource*, wl_resource*) {}

const struct xdg_toplevel_interface kToplevel = {
    destroy_resource, toplevel_parent, toplevel_text,  toplevel_text,       toplevel_menu,
    toplevel_seat,    toplevel_resize, toplevel_size,  toplevel_size,       toplevel_plain,
    toplevel_plain,   toplevel_fullscreen, toplevel_plain, toplevel_plain,
};

void toplevel_gone(wl_resource* resource)
{
    // Its xdg_surface may be gone first.
    if (auto* t = static_cast<Toplevel*>(wl_resource_get_user_data(resource)))
        t->toplevel = nullptr;
}

void get_toplevel(wl_client* client, wl_resource* resource, uint32_t id)
{
    Toplevel& t = toplevel_of(resource);
    t.toplevel = make_resource(client, xdg_toplevel_interface, wl_resource_get_version(resource), id, &kToplevel,
                               &t, toplevel_gone);
}

void get_popup(wl_client*, wl_resource* resource, uint32_t, wl_resource*, wl_resource*)
{
    wl_resource_post_error(resource, XDG_WM_BASE_ERROR_INVALID_POPUP_PARENT, "no popups here");
}
void window_geometry(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void ack_configure(wl_client*, wl_resource*, uint32_t) {}

const struct xdg_surface_interface kXdgSurface = {destroy_resource, get_toplevel, get_popup, window_geometry,
                                                  ack_configure};

void xdg_surface_gone(wl_resource* resource)
{
    Toplevel* t = &toplevel_of(resource);
    auto& list = g_shell.toplevels;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == t) {
            list.erase(it);
            break;
        }
    if (t->toplevel)
        wl_resource_set_user_data(t->toplevel, nullptr);
    if (t->surface)
        t->surface->role = nullptr;
    delete t;
}

void create_positioner(wl_client*, wl_resource* resource, uint32_t)
{
    wl_resource_post_error(resource, XDG_WM_BASE_ERROR_INVALID_POSITIONER, "no positioners here");
}

void get_xdg_surface(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface)
{
    auto* t = new Toplevel;
    t->xdg_surface = make_resource(client, xdg_surface_interface, wl_resource_get_version(resource), id,
                                   &kXdgSurface, t, xdg_surface_gone);
    if (!t->xdg_surface) {
        delete t;
        return;
    }
    t->surface = &surface_of(surface);
    t->surface->role = t;
    g_shell.toplevels.push_back(t);
}

void pong(wl_client*, wl_resource*, uint32_t) {}

const struct xdg_wm_base_interface kWmBase = {destroy_resource, create_positioner, get_xdg_surface, pong};

// xdg_wm_base as this description has it, but of version 6: libwayland
// offers no global above its interface's version. Version 6 adds no
// message, so the description's messages are all of them.
wl_interface g_wm_base_interface;

void bind_wm_base(wl_client* client, void*, uint32_t version, uint32_t id)
{
    if (make_resource(client, g_wm_base_interface, version, id, &kWmBase))
        std::printf("bound xdg_wm_base %u\n", version);
}

// ---- commands

std::string g_pending;

int on_input(int fd, uint32_t, void*)
{
    char chunk[256];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) {
        wl_display_terminate(g_shell.display);
        return 0;
    }
    g_pending.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = g_pending.find('\n')) != std::string::npos;) {
        const std::string line = g_pending.substr(0, end);
        g_pending.erase(0, end + 1);
        if (line == "suspend" || line == "resume") {
            g_shell.suspended = line == "suspend";
            for (Toplevel* t : g_shell.toplevels)
                if (t->toplevel)
                    send_configure(*t);
            wl_display_flush_clients(g_shell.display);
            std::printf("ok %s\n", line.c_str());
        } else {
            std::printf("unknown command %s\n", line.c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        fail("usage: wl_suspending_shell SOCKET");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_shell.display = wl_display_create();
    if (!g_shell.display)
        fail("cannot make a display");
    if (wl_display_add_socket(g_shell.display, argv[1]) != 0)
        fail("cannot listen on the socket");
    g_wm_base_interface = xdg_wm_base_interface;
    g_wm_base_interface.version = static_cast<int>(kWmBaseVersion);
    if (wl_display_init_shm(g_shell.display) != 0 ||
        !wl_global_create(g_shell.display, &wl_compositor_interface, 4, nullptr, bind_compositor) ||
        !wl_global_create(g_shell.display, &wl_output_interface, 2, nullptr, bind_output) ||
        !wl_global_create(g_shell.display, &g_wm_base_interface, kWmBaseVersion, nullptr, bind_wm_base))
        fail("cannot make the globals");
    wl_event_loop* loop = wl_display_get_event_loop(g_shell.display);
    if (!wl_event_loop_add_fd(loop, STDIN_FILENO, WL_EVENT_READABLE, on_input, nullptr))
        fail("cannot read stdin");
    std::printf("ready\n");
    wl_display_run(g_shell.display);
    wl_display_destroy_clients(g_shell.display);
    wl_display_destroy(g_shell.display);
    return 0;
}
