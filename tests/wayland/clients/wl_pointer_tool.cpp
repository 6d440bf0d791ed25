// A pointer for a compositor without input devices: a virtual pointer
// (zwlr_virtual_pointer_v1) that moves to output coordinates and presses
// and releases buttons. Each step ends with a frame and a round trip, so
// the compositor has handled it (and sent the clients under the pointer
// their events) before the next begins.
//
// usage: wl_pointer_tool [--size WxH] [COMMAND...]
//   move X Y        the pointer to X, Y of the output (absolute)
//   press BTN       BTN: left, right, middle or a Linux button code
//   release BTN
//   click X Y BTN   move, press and release
//   wait MS         sleeps MS milliseconds
// The commands come from the command line, or, when there are none, one a
// line from stdin; then "ready" is printed once the pointer exists and
// "ok COMMAND" once each has been handled. --size is the output's size in
// pixels (1280x800 by default): the extent absolute motion is measured in.
// The seat has a pointer only while this program runs.
#include "wl_client.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

using namespace wlclient;

namespace {

using ManagerOwner = Owned<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy>;
using PointerDeviceOwner = Owned<zwlr_virtual_pointer_v1, zwlr_virtual_pointer_v1_destroy>;

const char* const usage =
    "usage: wl_pointer_tool [--size WxH] [move X Y | press BTN | release BTN | click X Y BTN | wait MS]...";

std::uint32_t now_ms()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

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

class Pointer {
public:
    Pointer(wl_display* display, zwlr_virtual_pointer_v1* device, int width, int height)
        : m_display(display), m_device(device), m_width(width), m_height(height)
    {
    }

    // Runs the command that starts at words[at] and returns the index past
    // it; an empty string in `error` says what was wrong with it.
    std::size_t run(const std::vector<std::string>& words, std::size_t at, std::string& error)
    {
        const std::string& verb = words[at];
        const std::size_t args = verb == "move" ? 2 : verb == "click" ? 3 : 1;
        if (verb != "move" && verb != "click" && verb != "press" && verb != "release" && verb != "wait") {
            error = "unknown command: " + verb;
            return words.size();
        }
        if (at + args >= words.size()) {
            error = verb + " needs " + std::to_string(args) + " argument(s)";
            return words.size();
        }
        if (verb == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(parse_int(words[at + 1].c_str(), "wait")));
            return at + 2;
        }
        if (verb == "move" || verb == "click") {
            const int x = parse_int(words[at + 1].c_str(), "X");
            const int y = parse_int(words[at + 2].c_str(), "Y");
            if (x < 0 || y < 0 || x > m_width || y > m_height) {
                error = "position off the output: " + words[at + 1] + " " + words[at + 2];
                return words.size();
            }
            zwlr_virtual_pointer_v1_motion_absolute(m_device, now_ms(), static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(m_width),
                                                    static_cast<std::uint32_t>(m_height));
            step();
        }
        if (verb != "move") {
            const int code = button_code(words[at + (verb == "click" ? 3 : 1)]);
            if (code < 0) {
                error = "not a button: " + words[at + (verb == "click" ? 3 : 1)];
                return words.size();
            }
            if (verb != "release")
                button(code, WL_POINTER_BUTTON_STATE_PRESSED);
            if (verb != "press")
                button(code, WL_POINTER_BUTTON_STATE_RELEASED);
        }
        return at + 1 + args;
    }

private:
    void button(int code, wl_pointer_button_state state)
    {
        zwlr_virtual_pointer_v1_button(m_device, now_ms(), static_cast<std::uint32_t>(code), state);
        step();
    }

    void step()
    {
        zwlr_virtual_pointer_v1_frame(m_device);
        roundtrip(m_display);
    }

    wl_display* m_display;
    zwlr_virtual_pointer_v1* m_device;
    int m_width;
    int m_height;
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_pointer_tool";
    std::vector<std::string> words(argv + 1, argv + argc);
    int width = 1280, height = 800;
    if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
        std::puts(usage);
        return 0;
    }
    if (!words.empty() && words[0] == "--size") {
        if (words.size() < 2 || std::sscanf(words[1].c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
            height <= 0)
            fail("--size needs WxH\n%s", usage);
        words.erase(words.begin(), words.begin() + 2);
    }

    DisplayOwner display = connect();
    zwlr_virtual_pointer_manager_v1* manager_proxy = nullptr;
    wl_seat* seat_proxy = nullptr;
    Wanted wanted[] = {
        {&zwlr_virtual_pointer_manager_v1_interface, 1, reinterpret_cast<void**>(&manager_proxy)},
        {&wl_seat_interface, 1, reinterpret_cast<void**>(&seat_proxy)},
    };
    RegistryOwner registry;
    bind_globals(display.get(), wanted, registry);
    ManagerOwner manager(manager_proxy);
    SeatOwner seat(seat_proxy);
    if (!manager)
        fail("the compositor offers no zwlr_virtual_pointer_manager_v1");
    PointerDeviceOwner device(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager.get(), seat.get()));
    roundtrip(display.get());
    Pointer pointer(display.get(), device.get(), width, height);

    std::string error;
    if (!words.empty()) {
        for (std::size_t at = 0; at < words.size() && error.empty();)
            at = pointer.run(words, at, error);
        if (!error.empty())
            fail("%s\n%s", error.c_str(), usage);
        return 0;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::puts("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::string> command;
        for (std::string word; in >> word;)
            command.push_back(word);
        if (command.empty())
            continue;
        for (std::size_t at = 0; at < command.size() && error.empty();)
            at = pointer.run(command, at, error);
        if (!error.empty())
            fail("%s\n%s", error.c_str(), usage);
        std::printf("ok %s\n", line.c_str());
    }
    return 0;
}
