// The connection to the Wayland compositor and the globals it offers.
#include "platform/platform_error.h"
#include "platform/posix/posix.h"
#include "platform/wayland/wayland_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace platform::wayland {

namespace {

// The one connection of the process: connect() fills it, the listeners below write what the
// compositor announces into it, and disconnect() empties it again. Whether display is set decides
// whether there is a connection.
Connection g_connection;
// Keeps check_connection() from reporting the same loss twice; connect() clears it for a new
// attempt.
bool g_connection_failed = false;
// What libwayland last wanted to say; the program says it in its own one
// line where it matters, rather than libwayland adding lines of its own.
std::string g_library_message;

void on_library_message(const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    // The library's line, reduced to its reason: without the "error: " it
    // starts with and the full stop it ends with, it reads as part of the
    // program's own line.
    std::string_view line = text;
    if (line.rfind("error: ", 0) == 0)
        line.remove_prefix(7);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '.'))
        line.remove_suffix(1);
    g_library_message = line;
}

// The versions this program is written against; a compositor offering
// more gives no more than these.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShmVersion = 1;
// Version 6 of xdg_wm_base adds only the toplevel's state `suspended`, a
// new value in an array the configure already carries, and no request or
// event; so an interface generated from an older description (Debian 12's
// is of version 5) sends and reads every message of version 6, and
// binding it at 6 is safe. Versions 3 to 5 add requests this program does
// not make and the toplevel's events configure_bounds and wm_capabilities,
// which its listeners take.
constexpr uint32_t kWmBaseVersion = 6;
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kDecorationVersion = 1;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kRelativePointerVersion = 1;
constexpr uint32_t kViewporterVersion = 1;
constexpr uint32_t kFractionalScaleVersion = 1;

// Sent once for each supported format after wl_shm is bound, so has_argb means something only
// after the second round trip in connect(). Surfaces create their buffers in this format alone.
void on_shm_format(void*, wl_shm*, uint32_t format)
{
    if (format == WL_SHM_FORMAT_ARGB8888)
        g_connection.has_argb = true;
}
const wl_shm_listener kShmListener = {on_shm_format};

// The answer must carry the ping's own serial; a client that leaves pings unanswered may be
// treated as hung.
void on_ping(void*, xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {on_ping};

// Binding a higher version than the compositor offers is a protocol error, hence the smaller of
// the two: offered 6 and wanted 4 binds 4, offered 3 binds 3. T must be the type that belongs to
// the interface, as the cast checks nothing.
template <class T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    Connection& c = g_connection;
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name) {
        c.compositor.reset(bind<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion));
    } else if (which == wl_shm_interface.name) {
        c.shm.reset(bind<wl_shm>(registry, name, wl_shm_interface, version, kShmVersion));
        wl_shm_add_listener(c.shm.get(), &kShmListener, nullptr);
    } else if (which == xdg_wm_base_interface.name) {
        c.wm_base.reset(bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, kWmBaseVersion));
        xdg_wm_base_add_listener(c.wm_base.get(), &kWmBaseListener, nullptr);
    } else if (which == zwlr_layer_shell_v1_interface.name) {
        c.layer_shell_version = std::min(version, kLayerShellVersion);
        c.layer_shell.reset(
            bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, kLayerShellVersion));
    } else if (which == zxdg_decoration_manager_v1_interface.name) {
        c.decorations.reset(bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface,
                                                             version, kDecorationVersion));
    } else if (which == wp_viewporter_interface.name) {
        c.viewporter.reset(bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, kViewporterVersion));
    } else if (which == wp_fractional_scale_manager_v1_interface.name) {
        c.fractional_scale.reset(bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, kFractionalScaleVersion));
    } else if (which == wl_output_interface.name) {
        add_output(registry, name, version);
    } else if (which == zxdg_output_manager_v1_interface.name && !c.xdg_outputs) {
        add_xdg_output_manager(registry, name, version);
    } else if (which == zwp_relative_pointer_manager_v1_interface.name && !c.input.relative_pointers) {
        c.input.relative_pointers.reset(bind<zwp_relative_pointer_manager_v1>(
            registry, name, zwp_relative_pointer_manager_v1_interface, version, kRelativePointerVersion));
        attach_relative_pointer(c.input);
    } else if (which == wl_seat_interface.name && !c.input.seat) {
        listen_to_seat(c.input, bind<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion),
                       std::min(version, kSeatVersion));
    }
}

void on_global_remove(void*, wl_registry*, uint32_t name)
{
    remove_output(name);
}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_sync_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener = {on_sync_done};

// Monotonic, so setting the system clock neither stretches nor cuts short a wait. 12 s and
// 345678901 ns give 12345.
int64_t now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// How long the start waits for the compositor's answers.
constexpr int kStartTimeoutMs = 5000;

}  // namespace

Connection& connection()
{
    return g_connection;
}

// Stays true after the connection is lost, until disconnect() drops the display.
bool connected()
{
    return g_connection.display != nullptr;
}

// Does nothing when already connected. Each failure throws PlatformError with no display left
// behind, so a later call can start afresh.
void connect()
{
    if (connected())
        return;
    const char* socket_name = std::getenv("WAYLAND_DISPLAY");
    const char* socket_fd = std::getenv("WAYLAND_SOCKET");
    // Either variable is enough, and an empty one counts as unset. Without this test libwayland
    // would try its default socket name, and the error text below could meet a null socket_name.
    if ((!socket_name || !*socket_name) && (!socket_fd || !*socket_fd))
        throw PlatformError("no Wayland compositor: WAYLAND_DISPLAY is not set");
    g_connection_failed = false;
    // Set before connecting, so that the reason for a failed connection is caught for the message
    // below.
    wl_log_set_handler_client(on_library_message);
    g_library_message.clear();
    Connection& c = g_connection;
    c.display.reset(wl_display_connect(nullptr));
    if (!c.display) {
        const std::string why = g_library_message.empty() ? std::strerror(errno) : g_library_message;
        // Names WAYLAND_SOCKET first because libwayland prefers it to WAYLAND_DISPLAY when both
        // are set.
        const std::string name = socket_fd && *socket_fd ? "WAYLAND_SOCKET" : std::string("\"") + socket_name + "\"";
        throw PlatformError("cannot connect to the Wayland compositor " + name + ": " + why);
    }
    c.registry.reset(wl_display_get_registry(c.display.get()));
    wl_registry_add_listener(c.registry.get(), &kRegistryListener, nullptr);
    // One round for the globals, one for what the bound ones say at once
    // (the outputs' modes, the shared memory's formats, the seat's devices).
    if (!roundtrip(kStartTimeoutMs) || !roundtrip(kStartTimeoutMs)) {
        disconnect();
        throw PlatformError("the Wayland compositor does not answer");
    }
    // Names the first thing lacking. Either shell will do: a compositor with the layer shell but
    // no xdg_wm_base passes. Decorations, viewporter, fractional scale, outputs and seat are not
    // required.
    const char* missing = !c.compositor ? "wl_compositor" : !c.shm ? "wl_shm" : !c.has_argb ? "ARGB8888 buffers"
                        : !c.wm_base && !c.layer_shell ? "xdg_wm_base or zwlr_layer_shell_v1"
                                                       : nullptr;
    if (missing) {
        disconnect();
        throw PlatformError(std::string("the Wayland compositor offers no ") + missing);
    }
}

void disconnect()
{
    Connection& c = g_connection;
    if (!c.display)
        return;
    Input& input = c.input;
    input.key_state.reset();
    input.keymap.reset();
    input.xkb.reset();
    input.keyboard.reset();
    input.relative_pointer.reset();
    input.pointer.reset();
    input.relative_pointers.reset();
    input.seat.reset();
    input.pointer_surface = input.keyboard_surface = nullptr;
    c.outputs.clear();
    c.xdg_outputs.reset();
    c.decorations.reset();
    c.viewporter.reset();
    c.fractional_scale.reset();
    c.layer_shell.reset();
    c.layer_shell_version = 0;
    c.wm_base.reset();
    c.shm.reset();
    c.compositor.reset();
    c.registry.reset();
    c.has_argb = false;
    c.display.reset();
}

// Does the work of wl_display_roundtrip(), which has no time limit. The compositor handles
// requests in order, so the answer to the sync shows that everything sent earlier has been dealt
// with. False means a timeout or a broken connection.
bool roundtrip(int timeout_ms)
{
    Connection& c = g_connection;
    wl_display* display = c.display.get();
    bool done = false;
    // Owned here, so an early return also drops the callback: its listener points at the local
    // `done`, which a late answer must not reach.
    Owned<wl_callback> sync(wl_display_sync(display));
    if (!sync)
        return false;
    wl_callback_add_listener(sync.get(), &kSyncListener, &done);
    const int64_t deadline = now_ms() + timeout_ms;
    while (!done) {
        // Events read by the previous turn are delivered here, and one of them may be the awaited
        // answer, so `done` is tested again before any waiting.
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (done)
            break;
        // EAGAIN means the socket is full for now; what is left stays queued and the next turn
        // flushes again.
        if (wl_display_flush(display) < 0 && errno != EAGAIN)
            return false;
        // Worked out anew each turn, so unrelated events don't extend the wait: with 5000 ms
        // allowed and 1200 gone, poll gets 3800. It is never negative there, which poll would take
        // as no limit.
        const int64_t left = deadline - now_ms();
        if (left <= 0)
            return false;
        // Refused while undelivered events are queued; the next turn delivers them first.
        if (wl_display_prepare_read(display) != 0)
            continue;
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left));
        if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            // A successful prepare must be followed by a read or a cancel, or other threads
            // reading this display would be held up. A signal or an expired poll just leads back
            // to the deadline check.
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }
    return true;
}

// Waits for room in the socket when it is full, for at most kStartTimeoutMs. Returns nothing, so a
// caller can't tell whether everything went out.
void flush_requests()
{
    wl_display* display = g_connection.display.get();
    if (!display)
        return;
    const int64_t deadline = now_ms() + kStartTimeoutMs;
    while (wl_display_flush(display) < 0 && errno == EAGAIN) {
        const int64_t left = deadline - now_ms();
        if (left <= 0)
            return;
        pollfd fd{wl_display_get_fd(display), POLLOUT, 0};
        if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return;
    }
}

// True means the connection is broken, on every call; the line on stderr and the quit message with
// exit code 1 come only with the first. Without a display it returns false.
bool check_connection()
{
    wl_display* display = g_connection.display.get();
    if (!display)
        return false;
    const int error = wl_display_get_error(display);
    if (!error)
        return false;
    if (!g_connection_failed) {
        g_connection_failed = true;
        const std::string title = DefaultApplicationTitle();
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        // EPROTO says the compositor rejected a request, and only then do code, interface and id
        // describe it; the interface may still be null.
        if (error == EPROTO && interface)
            std::fprintf(stderr, "%s: Wayland protocol error %u on %s@%u\n", title.c_str(), code, interface->name, id);
        else
            std::fprintf(stderr, "%s: lost the connection to the Wayland compositor\n", title.c_str());
        std::fflush(stderr);
        PostQuitMessage(1);
    }
    return true;
}

// A Wayland desktop is the one the environment names; there is no other
// to pick.
void SelectDisplay(std::string_view) {}

// connect() throws when there is no usable compositor, so the signal handlers are installed only
// once a connection stands.
void InitializePlatform()
{
    posix::adopt_user_locale();
    connect();
    install_signal_handlers();
}

}  // namespace platform::wayland
