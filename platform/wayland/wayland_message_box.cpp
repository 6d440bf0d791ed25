// The error report on Wayland: a small window of our own with an error icon,
// the message and an OK button, drawn with the software canvas. Its loop
// runs the program's timers, so the clock keeps ticking behind it.
#include "classlib/sysutils.h"
#include "platform/wayland/wayland_internal.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::wayland {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMaxTextWidth = 520;
constexpr ColorRef kFace = 0xF0F0F0;
constexpr ColorRef kText = 0x000000;
constexpr ColorRef kErrorRed = 0x2020D0;  // red, in red + 256 green + 65536 blue
constexpr ColorRef kBorder = 0x808080;
const FontSpec kFont{"", 9, false};

// Splits the text into lines no wider than kMaxTextWidth, at spaces where it can.
std::vector<std::string> wrap(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string word(text.substr(pos, end - pos));
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && MeasureText(candidate, kFont).cx > kMaxTextWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        pos = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

struct BitmapDeleter {
    void operator()(BitmapObject* bitmap) const { DeleteBitmap(bitmap); }
};

class MessageBox final : public SurfaceTarget {
public:
    MessageBox(std::string_view title, std::string_view text) : m_lines(wrap(text))
    {
        Connection& c = connection();
        m_line_height = MeasureText("Ag", kFont).cy;
        int text_width = 0;
        for (const std::string& line : m_lines)
            text_width = std::max(text_width, MeasureText(line, kFont).cx);
        const int text_height = m_line_height * static_cast<int>(m_lines.size());
        m_width = std::max(kMargin * 3 + kIconSize + text_width, kButtonWidth + 2 * kMargin + 120);
        m_height = kMargin * 3 + std::max(kIconSize, text_height) + kButtonHeight;
        m_button = RECT{(m_width - kButtonWidth) / 2, m_height - kMargin - kButtonHeight,
                        (m_width + kButtonWidth) / 2, m_height - kMargin};

        m_picture.reset(CreateBitmap(m_width, m_height, PixelFormat::pf24bit));
        if (!m_picture || (!c.wm_base && !c.layer_shell) || !m_surface.create(m_width, m_height))
            throw Exception("the error report cannot be shown");
        draw(text_height);
        m_surface.paint(0, 0, *m_picture, false);
        add_surface_target(m_surface.surface(), *this);

        if (c.layer_shell) {
            // The clock may be a layer surface above the ordinary windows;
            // its report goes above it, centred, and takes the keyboard
            // while it is open.
            m_layer.reset(zwlr_layer_shell_v1_get_layer_surface(c.layer_shell.get(), m_surface.surface(), nullptr,
                                                                ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                                DefaultApplicationTitle().c_str()));
            zwlr_layer_surface_v1_add_listener(m_layer.get(), &kLayerListener, this);
            zwlr_layer_surface_v1_set_size(m_layer.get(), static_cast<uint32_t>(m_width),
                                           static_cast<uint32_t>(m_height));
            zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer.get(), 1);
        } else {
            show_as_toplevel(title);
        }
        wl_surface_commit(m_surface.surface());
        wl_display_flush(c.display.get());
    }

    void show_as_toplevel(std::string_view title)
    {
        Connection& c = connection();
        m_xdg.reset(xdg_wm_base_get_xdg_surface(c.wm_base.get(), m_surface.surface()));
        xdg_surface_add_listener(m_xdg.get(), &kSurfaceListener, this);
        m_toplevel.reset(xdg_surface_get_toplevel(m_xdg.get()));
        xdg_toplevel_add_listener(m_toplevel.get(), &kToplevelListener, this);
        const std::string caption(title);
        xdg_toplevel_set_title(m_toplevel.get(), caption.c_str());
        xdg_toplevel_set_app_id(m_toplevel.get(), DefaultApplicationTitle().c_str());
        // One size: compositors that tile keep such a window floating.
        xdg_toplevel_set_min_size(m_toplevel.get(), m_width, m_height);
        xdg_toplevel_set_max_size(m_toplevel.get(), m_width, m_height);
    }

    ~MessageBox()
    {
        remove_surface_target(m_surface.surface());
        m_layer.reset();
        m_toplevel.reset();
        m_xdg.reset();
        if (wl_display* display = connection().display.get())
            wl_display_flush(display);
    }

    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    bool closed() const { return m_closed; }

    void pointer_motion(double, double) override {}

    void pointer_button(uint32_t, uint32_t button, bool pressed) override
    {
        if (button != BTN_LEFT)
            return;
        const bool on = on_button(connection().input.pointer_x, connection().input.pointer_y);
        if (pressed)
            m_pressed_on_button = on;
        else if (m_pressed_on_button && on)
            m_closed = true;
        if (!pressed)
            m_pressed_on_button = false;
    }

    void key_pressed(xkb_keysym_t symbol, bool, bool) override
    {
        if (symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape ||
            symbol == XKB_KEY_space)
            m_closed = true;
    }

    void paint_if_needed() override { m_surface.present(); }

private:
    static void on_configure(void* data, xdg_surface* xdg, uint32_t serial)
    {
        xdg_surface_ack_configure(xdg, serial);
        static_cast<MessageBox*>(data)->m_surface.set_ready(true);
    }
    static void on_layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t)
    {
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        static_cast<MessageBox*>(data)->m_surface.set_ready(true);
    }
    static void on_layer_closed(void* data, zwlr_layer_surface_v1*) { static_cast<MessageBox*>(data)->m_closed = true; }
    static constexpr zwlr_layer_surface_v1_listener kLayerListener = {on_layer_configure, on_layer_closed};
    static void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
    static void on_close(void* data, xdg_toplevel*) { static_cast<MessageBox*>(data)->m_closed = true; }
    static void on_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
    static void on_capabilities(void*, xdg_toplevel*, wl_array*) {}
    static constexpr xdg_surface_listener kSurfaceListener = {on_configure};
    static constexpr xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_close, on_bounds,
                                                                on_capabilities};

    bool on_button(double x, double y) const
    {
        return x >= m_button.left && x < m_button.right && y >= m_button.top && y < m_button.bottom;
    }

    void draw(int text_height)
    {
        HBITMAP picture = m_picture.get();
        FillRect(picture, RECT{0, 0, m_width, m_height}, kFace);
        // The error icon: a red disc with a white cross.
        const int cx = kMargin + kIconSize / 2, cy = kMargin + kIconSize / 2;
        DrawLine(picture, cx, cy, cx, cy, kErrorRed, kIconSize);
        DrawLine(picture, cx - 7, cy - 7, cx + 7, cy + 7, 0xFFFFFF, 4);
        DrawLine(picture, cx - 7, cy + 7, cx + 7, cy - 7, 0xFFFFFF, 4);
        int y = kMargin + std::max(0, (kIconSize - text_height) / 2);
        for (const std::string& line : m_lines) {
            DrawText(picture, kMargin * 2 + kIconSize, y, line, kFont, kText, kFace);
            y += m_line_height;
        }
        // The OK button, the default one.
        FillRect(picture, m_button, kBorder);
        FillRect(picture, RECT{m_button.left + 2, m_button.top + 2, m_button.right - 2, m_button.bottom - 2},
                 0xFFFFFF);
        const TextExtent ok = MeasureText("OK", kFont);
        DrawText(picture, (m_button.left + m_button.right - ok.cx) / 2, (m_button.top + m_button.bottom - ok.cy) / 2,
                 "OK", kFont, kText, 0xFFFFFF);
    }

    std::vector<std::string> m_lines;
    int m_line_height = 0;
    int m_width = 0, m_height = 0;
    RECT m_button{};
    std::unique_ptr<BitmapObject, BitmapDeleter> m_picture;
    ShmSurface m_surface;
    Owned<zwlr_layer_surface_v1> m_layer;
    Owned<xdg_surface> m_xdg;
    Owned<xdg_toplevel> m_toplevel;
    bool m_pressed_on_button = false;
    bool m_closed = false;
};

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    // The line above is the report when the window cannot be made.
    try {
        MessageBox box(title, text);
        run_until([&box] { return box.closed(); });
    } catch (const std::exception&) {
    }
}

}  // namespace platform::wayland
