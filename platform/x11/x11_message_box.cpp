// The error report on X11: a small modal box of our own with an error icon,
// the message and an OK button. Its loop runs the program's timers, so the
// clock keeps ticking behind it.
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

namespace {

using x11::connection;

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

class MessageBox final : public x11::EventTarget {
public:
    MessageBox(std::string_view title, std::string_view text) : m_lines(wrap(text))
    {
        x11::Connection& c = connection();
        m_line_height = MeasureText("Ag", kFont).cy;
        int text_width = 0;
        for (const std::string& line : m_lines)
            text_width = std::max(text_width, MeasureText(line, kFont).cx);
        const int text_height = m_line_height * static_cast<int>(m_lines.size());
        m_width = std::max(kMargin * 3 + kIconSize + text_width, kButtonWidth + 2 * kMargin + 120);
        m_height = kMargin * 3 + std::max(kIconSize, text_height) + kButtonHeight;
        m_button = RECT{(m_width - kButtonWidth) / 2, m_height - kMargin - kButtonHeight,
                        (m_width + kButtonWidth) / 2, m_height - kMargin};

        m_picture = CreateBitmap(m_width, m_height, PixelFormat::pf24bit);
        if (m_picture)
            draw(text_height);

        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
        m_window = XCreateWindow(c.display, c.root, 0, 0, static_cast<unsigned>(m_width),
                                 static_cast<unsigned>(m_height), 0, c.depth, InputOutput, c.visual,
                                 CWBackPixmap | CWEventMask, &attributes);
        m_gc = XCreateGC(c.display, m_window, 0, nullptr);

        const std::string caption(title);
        XTextProperty name{};
        char* list = const_cast<char*>(caption.c_str());
        Xutf8TextListToTextProperty(c.display, &list, 1, XStdICCTextStyle, &name);
        XWMHints wm_hints{};
        wm_hints.flags = InputHint;
        wm_hints.input = True;
        XSizeHints size{};
        const RECT monitor = PrimaryMonitorRect();
        size.flags = USPosition | PSize | PMinSize | PMaxSize;
        size.x = monitor.left + (monitor.right - monitor.left - m_width) / 2;
        size.y = monitor.top + (monitor.bottom - monitor.top - m_height) / 2;
        size.width = size.min_width = size.max_width = m_width;
        size.height = size.min_height = size.max_height = m_height;
        XSetWMProperties(c.display, m_window, &name, &name, nullptr, 0, &size, &wm_hints, nullptr);
        if (name.value)
            XFree(name.value);
        XChangeProperty(c.display, m_window, c.atoms.net_wm_name, c.atoms.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
        XChangeProperty(c.display, m_window, c.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&c.atoms.net_wm_window_type_dialog), 1);
        Atom protocols[] = {c.atoms.wm_delete_window};
        XSetWMProtocols(c.display, m_window, protocols, 1);
        XMoveWindow(c.display, m_window, size.x, size.y);

        x11::add_event_target(m_window, *this);
        XMapRaised(c.display, m_window);
        XFlush(c.display);
    }

    ~MessageBox()
    {
        x11::Connection& c = connection();
        x11::remove_event_target(m_window);
        XFreeGC(c.display, m_gc);
        XDestroyWindow(c.display, m_window);
        XFlush(c.display);
        if (m_picture)
            DeleteBitmap(m_picture);
    }

    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    bool closed() const { return m_closed; }

    void handle_event(XEvent& event) override
    {
        x11::Connection& c = connection();
        switch (event.type) {
        case Expose:
            m_dirty = true;
            break;
        case ButtonPress:
            m_pressed_on_button = on_button(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            if (m_pressed_on_button && on_button(event.xbutton.x, event.xbutton.y))
                m_closed = true;
            m_pressed_on_button = false;
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
                m_closed = true;
            break;
        }
        case ClientMessage:
            if (event.xclient.message_type == c.atoms.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == c.atoms.wm_delete_window)
                m_closed = true;
            break;
        default:
            if (event.type == c.shm_completion)
                m_image.completed();
            break;
        }
    }

    // Closed by another client: the report is over.
    void destroyed_elsewhere() override { m_closed = true; }

    void paint_if_needed() override
    {
        if (!m_dirty || !m_picture)
            return;
        m_dirty = false;
        // Painted only when exposed or changed: all of it each time.
        m_image.send_all();
        m_image.put(m_window, m_gc, 0, 0, *m_picture, x11::PixelForm::screen);
    }

private:
    bool on_button(int x, int y) const
    {
        return x >= m_button.left && x < m_button.right && y >= m_button.top && y < m_button.bottom;
    }

    void draw(int text_height)
    {
        FillRect(m_picture, RECT{0, 0, m_width, m_height}, kFace);
        // The error icon: a red disc with a white cross.
        const int cx = kMargin + kIconSize / 2, cy = kMargin + kIconSize / 2;
        DrawLine(m_picture, cx, cy, cx, cy, kErrorRed, kIconSize);
        DrawLine(m_picture, cx - 7, cy - 7, cx + 7, cy + 7, 0xFFFFFF, 4);
        DrawLine(m_picture, cx - 7, cy + 7, cx + 7, cy - 7, 0xFFFFFF, 4);
        int y = kMargin + std::max(0, (kIconSize - text_height) / 2);
        for (const std::string& line : m_lines) {
            DrawText(m_picture, kMargin * 2 + kIconSize, y, line, kFont, kText, kFace);
            y += m_line_height;
        }
        // The OK button, the default one.
        FillRect(m_picture, m_button, kBorder);
        FillRect(m_picture, RECT{m_button.left + 2, m_button.top + 2, m_button.right - 2, m_button.bottom - 2},
                 0xFFFFFF);
        const TextExtent ok = MeasureText("OK", kFont);
        DrawText(m_picture, (m_button.left + m_button.right - ok.cx) / 2, (m_button.top + m_button.bottom - ok.cy) / 2,
                 "OK", kFont, kText, 0xFFFFFF);
    }

    std::vector<std::string> m_lines;
    int m_line_height = 0;
    int m_width = 0, m_height = 0;
    RECT m_button{};
    HBITMAP m_picture = nullptr;
    ::Window m_window = 0;
    GC m_gc = nullptr;
    x11::ServerImage m_image;
    bool m_dirty = true;
    bool m_pressed_on_button = false;
    bool m_closed = false;
};

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    // The line above is the report when the box cannot be made.
    try {
        MessageBox box(title, text);
        x11::run_until([&box] { return box.closed(); });
    } catch (const std::exception&) {
    }
}

}  // namespace platform
