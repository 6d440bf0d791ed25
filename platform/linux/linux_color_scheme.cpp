// The desktop's colour scheme on Linux, from the desktop portal's setting
// org.freedesktop.appearance color-scheme on the session bus (sd-bus).
//
// The setting is asked for once, without waiting on the bus, and its
// changes come as the portal's SettingChanged signal. Only the first call
// waits, and only a fraction of a second, for the first answer, so that a
// clock started on a dark desktop is dark from its first tick; every later
// call takes what has arrived without blocking. Without a session bus, a
// portal or the setting, the answer is no_preference, and nothing is said.
#include "platform/platform.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// How long the first call waits for the portal's answer.
constexpr uint64_t kFirstAnswerMicroseconds = 300000;

uint64_t now_microseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// The portal's value: 1 prefers dark, 2 prefers light, 0 (and anything
// else) states no preference.
ColorScheme scheme_of(uint32_t value)
{
    return value == 1 ? ColorScheme::dark : value == 2 ? ColorScheme::light : ColorScheme::no_preference;
}

// Reads the number a variant holds, through any variants around it: ReadOne
// answers <uint32>, the older Read <<uint32>>. False when it holds none.
bool read_value(sd_bus_message* message, uint32_t& value)
{
    for (int depth = 0; depth < 4; ++depth) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) <= 0)
            return false;
        if (type == SD_BUS_TYPE_UINT32)
            return sd_bus_message_read_basic(message, SD_BUS_TYPE_UINT32, &value) > 0;
        if (type != SD_BUS_TYPE_VARIANT || sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) <= 0)
            return false;
    }
    return false;
}

class PortalColorScheme {
public:
    ~PortalColorScheme() { close(); }

    ColorScheme current()
    {
        if (!m_started) {
            m_started = true;
            start();
        }
        pump();
        return m_scheme;
    }

private:
    void start()
    {
        if (sd_bus_open_user(&m_bus) < 0) {
            m_bus = nullptr;
            return;
        }
        if (sd_bus_match_signal_async(m_bus, &m_changes, kPortal, kPortalPath, kSettings, "SettingChanged",
                                      &PortalColorScheme::on_change, nullptr, this) < 0 ||
            !ask("ReadOne")) {
            close();
            return;
        }
        // The first answer, or the bus's word that there is none, comes
        // within a round trip; a portal that is slow to start is not
        // waited for beyond this.
        const uint64_t until = now_microseconds() + kFirstAnswerMicroseconds;
        while (m_bus && m_asking) {
            pump();
            const uint64_t now = now_microseconds();
            if (!m_bus || !m_asking || now >= until)
                break;
            if (sd_bus_wait(m_bus, until - now) < 0)
                close();
        }
    }

    bool ask(const char* method)
    {
        // The call's slot is the bus's own, freed with the bus.
        m_asking = sd_bus_call_method_async(m_bus, nullptr, kPortal, kPortalPath, kSettings, method,
                                            &PortalColorScheme::on_reply, this, "ss", kNamespace, kKey) >= 0;
        m_asked_read = std::strcmp(method, "Read") == 0;
        return m_asking;
    }

    // Handles what has arrived, without waiting. A bus that failed is
    // closed; the last scheme heard stays.
    void pump()
    {
        if (!m_bus)
            return;
        int handled;
        while ((handled = sd_bus_process(m_bus, nullptr)) > 0) {
        }
        if (handled < 0)
            close();
    }

    void close()
    {
        m_changes = sd_bus_slot_unref(m_changes);
        // Closed without flushing: a flush waits for the bus to finish
        // greeting us, which a bus that answers nothing never does.
        if (m_bus) {
            sd_bus_close(m_bus);
            m_bus = sd_bus_unref(m_bus);
        }
        m_asking = false;
    }

    // C callbacks: they only record what came, and never throw.
    static int on_reply(sd_bus_message* message, void* self_pointer, sd_bus_error*) noexcept
    {
        auto* self = static_cast<PortalColorScheme*>(self_pointer);
        self->m_asking = false;
        if (sd_bus_message_is_method_error(message, nullptr)) {
            // Portals before ReadOne have only Read, which wraps the value
            // in one more variant.
            if (!self->m_asked_read && sd_bus_message_is_method_error(message, SD_BUS_ERROR_UNKNOWN_METHOD))
                self->ask("Read");
            return 0;
        }
        uint32_t value = 0;
        if (read_value(message, value))
            self->m_scheme = scheme_of(value);
        return 0;
    }

    static int on_change(sd_bus_message* message, void* self_pointer, sd_bus_error*) noexcept
    {
        auto* self = static_cast<PortalColorScheme*>(self_pointer);
        const char* name_space = nullptr;
        const char* key = nullptr;
        uint32_t value = 0;
        if (sd_bus_message_read(message, "ss", &name_space, &key) > 0 && std::strcmp(name_space, kNamespace) == 0 &&
            std::strcmp(key, kKey) == 0 && read_value(message, value))
            self->m_scheme = scheme_of(value);
        return 0;
    }

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_changes = nullptr;
    bool m_started = false;
    bool m_asking = false;
    bool m_asked_read = false;
    ColorScheme m_scheme = ColorScheme::no_preference;
};

}  // namespace

ColorScheme DesktopColorScheme()
{
    static PortalColorScheme portal;
    return portal.current();
}

}  // namespace platform
