// The seat on Wayland: the pointer and the keyboard, their events handed to
// the surface they concern. The keyboard's keys become symbols through the
// keymap the compositor sends.
#include "platform/wayland/wayland_internal.h"

#include <map>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

// The loop's surfaces; like the loop's state, never destroyed, so windows
// torn down at exit still find it.
std::map<wl_surface*, SurfaceTarget*>& targets()
{
    static auto* map = new std::map<wl_surface*, SurfaceTarget*>;
    return *map;
}

// The data pointer is the Input each listener was added with, so that Input must stay at one
// address while its seat, pointer or keyboard lives.
Input& input_of(void* data)
{
    return *static_cast<Input*>(data);
}

// ---------------------------------------------------------------------------
// Pointer.

void on_pointer_enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    Input& input = input_of(data);
    // Entering sets the position without marking a motion; by itself it makes no pointer_motion
    // call.
    input.pointer_surface = surface;
    input.pointer_x = wl_fixed_to_double(x);
    input.pointer_y = wl_fixed_to_double(y);
}

void on_pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    // A motion still gathered when the pointer leaves finds no target at the next delivery and is
    // dropped with the frame's state.
    input_of(data).pointer_surface = nullptr;
}

// Hands the frame's motion to the surface under the pointer.
void deliver_motion(Input& input)
{
    // The frame is copied out and cleared before the target is called, because a target may run a
    // loop of its own that dispatches further pointer events. It is cleared with no target too, so
    // that travel does not leak into a later motion.
    PointerMotion motion;
    motion.x = input.pointer_x;
    motion.y = input.pointer_y;
    motion.has_travel = input.frame_travelled;
    motion.dx = input.frame_dx;
    motion.dy = input.frame_dy;
    const bool moved = input.frame_moved || input.frame_travelled;
    input.frame_moved = input.frame_travelled = false;
    input.frame_dx = input.frame_dy = 0;
    // A button delivers early, so the frame event after it often finds nothing left and stops
    // here.
    if (!moved)
        return;
    if (SurfaceTarget* target = surface_target(input.pointer_surface))
        target->pointer_motion(motion);
}

// Without frame events (an old seat) each event stands alone: the travel,
// where there is any, says the motion, and the position what the
// travel cannot.
bool has_frames(const Input& input)
{
    // The frame event came with version 5 of wl_pointer, and the pointer takes its version from
    // the seat.
    return input.seat_version >= WL_POINTER_FRAME_SINCE_VERSION;
}

void on_pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    Input& input = input_of(data);
    input.pointer_x = wl_fixed_to_double(x);
    input.pointer_y = wl_fixed_to_double(y);
    input.frame_moved = true;
    // On an old seat with a relative pointer the new position waits here for the travel event, or
    // for a button, to carry it; delivering it now would report one movement twice.
    if (!has_frames(input) && !input.relative_pointer)
        deliver_motion(input);
}

void on_pointer_button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
{
    Input& input = input_of(data);
    // Motion the frame carried before the press belongs before it.
    deliver_motion(input);
    // The target is looked up after the motion was delivered, since the motion's handler may have
    // removed the surface.
    if (SurfaceTarget* target = surface_target(input.pointer_surface))
        target->pointer_button(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}

void on_pointer_frame(void* data, wl_pointer*)
{
    deliver_motion(input_of(data));
}

void on_relative_motion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                        wl_fixed_t, wl_fixed_t)
{
    // The accelerated travel is the one the pointer made on the screen.
    Input& input = input_of(data);
    // Kept apart from the sums, which can cancel out: travels of 2 and -2 in one frame give dx 0,
    // yet still count as a motion with travel.
    input.frame_travelled = true;
    input.frame_dx += wl_fixed_to_double(dx);
    input.frame_dy += wl_fixed_to_double(dy);
    if (!has_frames(input)) {
        input.frame_moved = false;
        deliver_motion(input);
    }
}

const zwp_relative_pointer_v1_listener kRelativePointerListener = {on_relative_motion};

// Scrolling is ignored, but the handlers must exist: libwayland aborts when an event arrives whose
// listener entry is null.
void on_pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void on_pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void on_pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
void on_pointer_axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}

// Filled by position, so the order must stay that of the members in wl_pointer_listener.
const wl_pointer_listener kPointerListener = {
    on_pointer_enter, on_pointer_leave,       on_pointer_motion,   on_pointer_button,        on_pointer_axis,
    on_pointer_frame, on_pointer_axis_source, on_pointer_axis_stop, on_pointer_axis_discrete, on_pointer_axis_value120,
};

// ---------------------------------------------------------------------------
// Keyboard.

void on_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    Input& input = input_of(data);
    // The descriptor is ours once the event arrives, so each way out closes it. An empty size must
    // stop here, as size - 1 below would wrap around.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, which can go at once whether mmap worked or not.
    close(fd);
    if (text == MAP_FAILED)
        return;
    // The context is made with the first keymap and kept for later ones; if that fails, keymap
    // stays null and the text is still unmapped below.
    if (!input.xkb)
        input.xkb.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    Owned<xkb_keymap> keymap;
    // The size counts the text's closing NUL, which xkb is not to parse: a size of 100 means 99
    // characters.
    if (input.xkb)
        keymap.reset(xkb_keymap_new_from_buffer(input.xkb.get(), static_cast<const char*>(text), size - 1,
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(text, size);
    if (!keymap)
        return;
    Owned<xkb_state> state(xkb_state_new(keymap.get()));
    if (!state)
        return;
    // Both are replaced only now that both exist, so a keymap that fails to compile leaves the
    // former one working. The new state has no modifiers in force until on_modifiers next runs.
    input.key_state = std::move(state);
    input.keymap = std::move(keymap);
}

void on_keyboard_enter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
{
    // The array of keys already held on entry is passed over; a key counts when it is pressed
    // while the surface has the keyboard.
    input_of(data).keyboard_surface = surface;
}

void on_keyboard_leave(void* data, wl_keyboard*, uint32_t, wl_surface*)
{
    input_of(data).keyboard_surface = nullptr;
}

void on_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    Input& input = input_of(data);
    // Releases are dropped, and so are presses that come before a usable keymap.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !input.key_state)
        return;
    SurfaceTarget* target = surface_target(input.keyboard_surface);
    if (!target)
        return;
    xkb_state* keys = input.key_state.get();
    // The keymap numbers keys as X does: eight above the kernel's codes.
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(keys, key + 8);
    // The answer is -1 when the keymap has no modifier of that name, hence the comparison with 0.
    const bool alt = xkb_state_mod_name_is_active(keys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool control = xkb_state_mod_name_is_active(keys, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    target->key_pressed(symbol, alt, control);
}

void on_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                  uint32_t group)
{
    Input& input = input_of(data);
    // The compositor has already worked out the modifiers, so its masks are set whole and on_key
    // need not feed keys into the state. The group goes in as the locked layout, the other two
    // layouts staying 0.
    if (input.key_state)
        xkb_state_update_mask(input.key_state.get(), depressed, latched, locked, 0, 0, group);
}

// Nothing here repeats a held key, so the rate and delay are not kept.
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {on_keymap, on_keyboard_enter, on_keyboard_leave,
                                                 on_key,    on_modifiers,      on_repeat_info};

// ---------------------------------------------------------------------------
// Seat.

void on_capabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    Input& input = input_of(data);
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !input.pointer) {
        input.pointer.reset(wl_seat_get_pointer(seat));
        wl_pointer_add_listener(input.pointer.get(), &kPointerListener, &input);
        attach_relative_pointer(input);
    } else if (!pointer && input.pointer) {
        // A drag under way ends here: its release will never come.
        pointer_lost_everywhere();
        input.relative_pointer.reset();
        input.pointer.reset();
        input.pointer_surface = nullptr;
    }
    if (keyboard && !input.keyboard) {
        input.keyboard.reset(wl_seat_get_keyboard(seat));
        wl_keyboard_add_listener(input.keyboard.get(), &kKeyboardListener, &input);
    } else if (!keyboard && input.keyboard) {
        input.keyboard.reset();
        input.keyboard_surface = nullptr;
    }
}

void on_seat_name(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {on_capabilities, on_seat_name};

}  // namespace

void attach_relative_pointer(Input& input)
{
    // The pointer and the manager may turn up in either order, so this may be called after each;
    // the last test keeps a second call from making another object.
    if (!input.pointer || !input.relative_pointers || input.relative_pointer)
        return;
    input.relative_pointer.reset(
        zwp_relative_pointer_manager_v1_get_relative_pointer(input.relative_pointers.get(), input.pointer.get()));
    if (input.relative_pointer)
        zwp_relative_pointer_v1_add_listener(input.relative_pointer.get(), &kRelativePointerListener, &input);
}

void listen_to_seat(Input& input, wl_seat* seat, uint32_t version)
{
    // Input takes ownership of the seat. The version must be the one the seat was bound with, as
    // has_frames relies on it.
    input.seat.reset(seat);
    input.seat_version = version;
    wl_seat_add_listener(seat, &kSeatListener, &input);
}

void add_surface_target(wl_surface* surface, SurfaceTarget& target)
{
    // The map owns neither side: a target must be removed before it is destroyed. Adding a surface
    // again replaces its target.
    targets()[surface] = &target;
}

void remove_surface_target(wl_surface* surface)
{
    targets().erase(surface);
    Input& input = connection().input;
    // A later wl_surface may be given the same address, and a pointer left here would send it
    // input meant for the old one.
    if (input.pointer_surface == surface)
        input.pointer_surface = nullptr;
    if (input.keyboard_surface == surface)
        input.keyboard_surface = nullptr;
}

SurfaceTarget* surface_target(wl_surface* surface)
{
    // Null is the ordinary case of a pointer or keyboard on none of our surfaces.
    if (!surface)
        return nullptr;
    const auto found = targets().find(surface);
    return found == targets().end() ? nullptr : found->second;
}

void pointer_lost_everywhere()
{
    // Ending a drag tells the program, which may make or drop surfaces: a
    // copy of the list is walked, as paint_surfaces does.
    std::vector<wl_surface*> surfaces;
    for (const auto& [surface, target] : targets())
        surfaces.push_back(surface);
    for (wl_surface* surface : surfaces)
        if (SurfaceTarget* target = surface_target(surface))
            target->pointer_lost();
}

void paint_surfaces()
{
    // A paint may add or remove surfaces (a report opening); a copy of the
    // list is walked, and each target looked up again before it is asked.
    std::vector<wl_surface*> surfaces;
    for (const auto& [surface, target] : targets())
        surfaces.push_back(surface);
    for (wl_surface* surface : surfaces) {
        // Told first: a window seen again paints at once, in its own
        // handler, and one no longer seen paints nothing.
        if (SurfaceTarget* target = surface_target(surface))
            target->tell_seen();
        if (SurfaceTarget* target = surface_target(surface))
            target->paint_if_needed();
    }
}

}  // namespace platform::wayland
