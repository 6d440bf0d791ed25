// A keyboard for a compositor without input devices: a virtual keyboard
// (zwp_virtual_keyboard_v1) with a US keymap that types key combinations
// into the window that has the focus. Each combination ends with a round
// trip, so the compositor has handled it before the next begins.
//
// usage: wl_keyboard_tool [COMBO...]
//   COMBO   modifiers and one key joined by '+': alt+F4, ctrl+w, Return,
//           ctrl+shift+q; the modifiers are ctrl, alt, shift and super, the
//           key any keysym name (case does not matter)
// The combinations come from the command line, or, when there are none, one
// a line from stdin; then "ready" is printed once the keyboard exists and
// "ok COMBO" once each has been typed. The seat has a keyboard only while
// this program runs.
#include "wl_client.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace wlclient;

namespace {

using ManagerOwner = Owned<zwp_virtual_keyboard_manager_v1, zwp_virtual_keyboard_manager_v1_destroy>;
using KeyboardDeviceOwner = Owned<zwp_virtual_keyboard_v1, zwp_virtual_keyboard_v1_destroy>;
using XkbContextOwner = Owned<xkb_context, xkb_context_unref>;
using XkbKeymapOwner = Owned<xkb_keymap, xkb_keymap_unref>;
using XkbStateOwner = Owned<xkb_state, xkb_state_unref>;

const char* const usage = "usage: wl_keyboard_tool [COMBO...]   (COMBO: alt+F4, ctrl+w, Return, ...)";

std::uint32_t now_ms()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

class Keyboard {
public:
    Keyboard(wl_display* display, zwp_virtual_keyboard_v1* device) : m_display(display), m_device(device)
    {
        if (!m_context)
            fail("cannot make an xkb context");
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        m_keymap.reset(xkb_keymap_new_from_names(m_context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!m_keymap)
            fail("cannot compile a US keymap; install the xkb-data package");
        m_state.reset(xkb_state_new(m_keymap.get()));
        send_keymap();
    }

    // Types the combination; an empty result, or what is wrong with it.
    std::string type(const std::string& combo)
    {
        std::vector<xkb_keycode_t> keys;
        std::stringstream parts(combo);
        for (std::string part; std::getline(parts, part, '+');) {
            const std::string name = part == "ctrl"    ? "Control_L"
                                     : part == "alt"   ? "Alt_L"
                                     : part == "shift" ? "Shift_L"
                                     : part == "super" ? "Super_L"
                                                       : part;
            const xkb_keycode_t code = keycode(name);
            if (code == XKB_KEYCODE_INVALID)
                return "no key for " + part + " in " + combo;
            keys.push_back(code);
        }
        if (keys.empty())
            return "an empty key combination";
        for (const xkb_keycode_t code : keys)
            key(code, XKB_KEY_DOWN);
        for (auto code = keys.rbegin(); code != keys.rend(); ++code)
            key(*code, XKB_KEY_UP);
        roundtrip(m_display);
        return {};
    }

private:
    void send_keymap()
    {
        using Text = std::unique_ptr<char, decltype(&std::free)>;
        const Text text(xkb_keymap_get_as_string(m_keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
        if (!text)
            fail("cannot write the keymap");
        const std::size_t size = std::strlen(text.get()) + 1;
        const int fd = memfd_create("wl-keyboard-tool-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text.get(), size) != static_cast<ssize_t>(size))
            fail("cannot hand over the keymap: %s", std::strerror(errno));
        zwp_virtual_keyboard_v1_keymap(m_device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
        close(fd);
        roundtrip(m_display);
    }

    // The key that gives the keysym without modifiers, in xkb's numbering;
    // XKB_KEYCODE_INVALID when there is none.
    xkb_keycode_t keycode(const std::string& name) const
    {
        xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (sym == XKB_KEY_NoSymbol)
            sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap.get()); code <= xkb_keymap_max_keycode(m_keymap.get());
             ++code) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), code, 0, 0, &syms);
            for (int i = 0; i < count; ++i)
                if (syms[i] == sym)
                    return code;
        }
        return XKB_KEYCODE_INVALID;
    }

    // Sends the key and, when it changed them, the modifiers as our own
    // copy of the keyboard's state has them.
    void key(xkb_keycode_t code, xkb_key_direction direction)
    {
        // Wayland carries evdev codes; xkb's are 8 higher.
        zwp_virtual_keyboard_v1_key(m_device, now_ms(), code - 8,
                                    direction == XKB_KEY_DOWN ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                              : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (xkb_state_update_key(m_state.get(), code, direction) & XKB_STATE_MODS_EFFECTIVE)
            zwp_virtual_keyboard_v1_modifiers(m_device, xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_LOCKED),
                                              xkb_state_serialize_layout(m_state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    }

    wl_display* m_display;
    zwp_virtual_keyboard_v1* m_device;
    XkbContextOwner m_context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    XkbKeymapOwner m_keymap;
    XkbStateOwner m_state;
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_keyboard_tool";
    const std::vector<std::string> combos(argv + 1, argv + argc);
    if (!combos.empty() && (combos[0] == "-h" || combos[0] == "--help")) {
        std::puts(usage);
        return 0;
    }
    DisplayOwner display = connect();
    zwp_virtual_keyboard_manager_v1* manager_proxy = nullptr;
    wl_seat* seat_proxy = nullptr;
    Wanted wanted[] = {
        {&zwp_virtual_keyboard_manager_v1_interface, 1, reinterpret_cast<void**>(&manager_proxy)},
        {&wl_seat_interface, 1, reinterpret_cast<void**>(&seat_proxy)},
    };
    RegistryOwner registry;
    bind_globals(display.get(), wanted, registry);
    ManagerOwner manager(manager_proxy);
    SeatOwner seat(seat_proxy);
    if (!manager)
        fail("the compositor offers no zwp_virtual_keyboard_manager_v1");
    if (!seat)
        fail("the compositor offers no wl_seat");
    KeyboardDeviceOwner device(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager.get(), seat.get()));
    Keyboard keyboard(display.get(), device.get());

    if (!combos.empty()) {
        for (const std::string& combo : combos)
            if (const std::string error = keyboard.type(combo); !error.empty())
                fail("%s\n%s", error.c_str(), usage);
        return 0;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::puts("ready");
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string combo;
        if (!(in >> combo))
            continue;
        if (const std::string error = keyboard.type(combo); !error.empty())
            fail("%s\n%s", error.c_str(), usage);
        std::printf("ok %s\n", combo.c_str());
    }
    return 0;
}
