// A pointer and a keyboard for KWin without input devices, through its
// fake-input protocol (org_kde_kwin_fake_input), which KWin offers any
// client when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1. Each step
// ends with a round trip, so KWin has handled it (and sent the clients
// their events) before the next begins.
//
// usage: wl_fake_input_tool [COMMAND...]
//   move X Y        the pointer to X, Y of the screen (absolute, as a tablet)
//   by DX DY        the pointer by DX, DY (relative, as a mouse)
//   press BTN       BTN: left, right, middle or a Linux button code
//   release BTN
//   click X Y BTN   move, press and release
//   key COMBO       modifiers and one key joined by '+': alt+F4, ctrl+w;
//                   the modifiers are ctrl, alt, shift and super, the key a
//                   letter, a digit, F1 to F12, Return, Escape or Tab
//   wait MS         sleeps MS milliseconds
// The commands come from the command line, or, when there are none, one a
// line from stdin; then "ready" is printed once the device exists and
// "ok COMMAND" once each has been handled.
#include "wl_client.h"

#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>

#include <cctype>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace wlclient;

namespace {

using FakeInputOwner = Owned<org_kde_kwin_fake_input, org_kde_kwin_fake_input_destroy>;

const char* const usage = "usage: wl_fake_input_tool [move X Y | by DX DY | press BTN | release BTN | "
                          "click X Y BTN | key COMBO | wait MS]...";

// A button by name or by its Linux code; -1 for neither.
int button_code(const std::string& name)
{
    if (name == "left")
        return BTN_LEFT;
    if (name == "right")
        return BTN_RIGHT;
    if (name == "middle")
        return BTN_MIDDLE;
    char* end = nullptr;
    const long code = std::strtol(name.c_str(), &end, 0);
    return !name.empty() && *end == '\0' && code >= BTN_MISC && code <= KEY_MAX ? static_cast<int>(code) : -1;
}

// A key of a US keyboard by name, as its Linux code; -1 for none.
int key_code(std::string name)
{
    static const std::map<std::string, int> named = {
        {"ctrl", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT}, {"shift", KEY_LEFTSHIFT}, {"super", KEY_LEFTMETA},
        {"return", KEY_ENTER},  {"escape", KEY_ESC},  {"tab", KEY_TAB},
    };
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto found = named.find(name); found != named.end())
        return found->second;
    // The rows of the keyboard, in the order of their codes.
    static const char* const rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int first[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
    if (name.size() == 1)
        for (int row = 0; row < 4; ++row)
            if (const char* at = std::strchr(rows[row], name[0]); at && *at)
                return first[row] + static_cast<int>(at - rows[row]);
    if (name.size() >= 2 && name[0] == 'f') {
        char* end = nullptr;
        const long n = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 10)
            return KEY_F1 + static_cast<int>(n) - 1;
        if (*end == '\0' && (n == 11 || n == 12))
            return KEY_F11 + static_cast<int>(n) - 11;
    }
    return -1;
}

class FakeInput {
public:
    FakeInput(wl_display* display, org_kde_kwin_fake_input* device) : m_display(display), m_device(device) {}

    // Runs the command that starts at words[at] and returns the index past
    // it; a non-empty `error` says what was wrong with it.
    std::size_t run(const std::vector<std::string>& words, std::size_t at, std::string& error)
    {
        const std::string& verb = words[at];
        const std::map<std::string, std::size_t> arity = {{"move", 2}, {"by", 2},  {"press", 1}, {"release", 1},
                                                          {"click", 3}, {"key", 1}, {"wait", 1}};
        const auto found = arity.find(verb);
        if (found == arity.end()) {
            error = "unknown command: " + verb;
            return words.size();
        }
        const std::size_t args = found->second;
        if (at + args >= words.size()) {
            error = verb + " needs " + std::to_string(args) + " argument(s)";
            return words.size();
        }
        if (verb == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(parse_int(words[at + 1].c_str(), "wait")));
        } else if (verb == "key") {
            error = key(words[at + 1]);
        } else if (verb == "by") {
            org_kde_kwin_fake_input_pointer_motion(m_device,
                                                   wl_fixed_from_int(parse_int(words[at + 1].c_str(), "DX")),
                                                   wl_fixed_from_int(parse_int(words[at + 2].c_str(), "DY")));
            roundtrip(m_display);
        } else {
            if (verb == "move" || verb == "click") {
                org_kde_kwin_fake_input_pointer_motion_absolute(
                    m_device, wl_fixed_from_int(parse_int(words[at + 1].c_str(), "X")),
                    wl_fixed_from_int(parse_int(words[at + 2].c_str(), "Y")));
                roundtrip(m_display);
            }
            if (verb != "move") {
                const std::string& name = words[at + (verb == "click" ? 3 : 1)];
                const int code = button_code(name);
                if (code < 0) {
                    error = "not a button: " + name;
                    return words.size();
                }
                if (verb != "release")
                    button(code, WL_POINTER_BUTTON_STATE_PRESSED);
                if (verb != "press")
                    button(code, WL_POINTER_BUTTON_STATE_RELEASED);
            }
        }
        return at + 1 + args;
    }

private:
    void button(int code, wl_pointer_button_state state)
    {
        org_kde_kwin_fake_input_button(m_device, static_cast<std::uint32_t>(code), state);
        roundtrip(m_display);
    }

    // Presses the keys of the combination in order and releases them in
    // the reverse order.
    std::string key(const std::string& combo)
    {
        std::vector<int> keys;
        std::stringstream parts(combo);
        for (std::string part; std::getline(parts, part, '+');) {
            const int code = key_code(part);
            if (code < 0)
                return "not a key: " + part;
            keys.push_back(code);
        }
        if (keys.empty())
            return "no key in: " + combo;
        for (int code : keys) {
            org_kde_kwin_fake_input_keyboard_key(m_device, static_cast<std::uint32_t>(code),
                                                 WL_KEYBOARD_KEY_STATE_PRESSED);
            roundtrip(m_display);
        }
        for (auto code = keys.rbegin(); code != keys.rend(); ++code) {
            org_kde_kwin_fake_input_keyboard_key(m_device, static_cast<std::uint32_t>(*code),
                                                 WL_KEYBOARD_KEY_STATE_RELEASED);
            roundtrip(m_display);
        }
        return {};
    }

    wl_display* m_display;
    org_kde_kwin_fake_input* m_device;
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_fake_input_tool";
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
        std::puts(usage);
        return 0;
    }

    DisplayOwner display = connect();
    org_kde_kwin_fake_input* device_proxy = nullptr;
    CoreGlobals globals = bind_globals(display.get(), {want(org_kde_kwin_fake_input_interface, 4, device_proxy)});
    FakeInputOwner device(device_proxy);
    if (!device)
        fail("the compositor offers no org_kde_kwin_fake_input (KWin with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 does)");
    if (org_kde_kwin_fake_input_get_version(device.get()) < 4)
        fail("org_kde_kwin_fake_input is older than version 4, which types keys");
    org_kde_kwin_fake_input_authenticate(device.get(), "wl_fake_input_tool", "the tests drive the pointer and keys");
    roundtrip(display.get());
    FakeInput input(display.get(), device.get());

    std::string error;
    if (!words.empty()) {
        for (std::size_t at = 0; at < words.size() && error.empty();)
            at = input.run(words, at, error);
        if (!error.empty())
            fail("%s\n%s", error.c_str(), usage);
        return 0;
    }
    serve_stdin(usage, [&](const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> command;
        for (std::string word; in >> word;)
            command.push_back(word);
        for (std::size_t at = 0; at < command.size() && error.empty();)
            at = input.run(command, at, error);
        return error;
    });
    return 0;
}
