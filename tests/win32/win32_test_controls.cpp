// The system's view of what the backend made, for the tests. Objects made
// here are the system's, not the platform's: they are not counted as live
// regions, and each has an owner that deletes it before the call returns.
#include "win32/win32_test_controls.h"
#include "platform/common/region_rects.h"
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace platform::win32 {

namespace {

// The message text of a message box is the dialog item with this number,
// on Windows and on Wine alike.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string window_text(::HWND hwnd)
{
    std::wstring text(static_cast<std::size_t>(std::max(::GetWindowTextLengthW(hwnd), 0)) + 1, L'\0');
    const int read = ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(read, 0)));
    return to_utf8(text);
}

std::wstring class_name(::HWND hwnd)
{
    wchar_t name[64];
    const int length = ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

// A 32 x 32 bitmap read back as top-down 32-bit pixels (blue, green, red,
// and alpha where the bitmap has one); a one-bit mask comes back white
// where its bits are set.
bool read_pixels(::HBITMAP bitmap, std::array<uint32_t, kIconSize * kIconSize>& pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kIconSize;
    info.bmiHeader.biHeight = -kIconSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    return dc && ::GetDIBits(dc.get(), bitmap, 0, kIconSize, pixels.data(), &info, DIB_RGB_COLORS) == kIconSize;
}

// An icon's picture as rows of red, green, blue, alpha, as the system draws
// it: with the colour bitmap's alpha where it has one, else opaque but
// where the mask is set; transparent pixels are all zero. Empty for an
// icon that is not 32 x 32 in colour.
std::vector<uint8_t> icon_pixels(::HICON icon)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return {};
    // The bitmaps are copies made for the caller, who deletes them.
    const UniqueDib color(info.hbmColor), mask(info.hbmMask);
    BITMAP shape{};
    if (!color || !mask || !::GetObjectW(color.get(), sizeof shape, &shape) || shape.bmWidth != kIconSize ||
        shape.bmHeight != kIconSize)
        return {};
    std::array<uint32_t, kIconSize * kIconSize> colors{}, transparent{};
    if (!read_pixels(color.get(), colors) || !read_pixels(mask.get(), transparent))
        return {};
    const bool has_alpha = std::any_of(colors.begin(), colors.end(), [](uint32_t c) { return (c >> 24) != 0; });
    std::vector<uint8_t> rgba;
    rgba.reserve(colors.size() * 4);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        uint8_t alpha = (transparent[i] & 0xFFFFFFu) != 0 ? 0 : 255;
        if (has_alpha)
            alpha = static_cast<uint8_t>(colors[i] >> 24);
        rgba.push_back(alpha ? static_cast<uint8_t>(colors[i] >> 16) : 0);
        rgba.push_back(alpha ? static_cast<uint8_t>(colors[i] >> 8) : 0);
        rgba.push_back(alpha ? static_cast<uint8_t>(colors[i]) : 0);
        rgba.push_back(alpha);
    }
    return rgba;
}

platform::RECT portable_rect(const ::RECT& r)
{
    return platform::RECT{r.left, r.top, r.right, r.bottom};
}

// Stops at the first visible dialog of the thread, which is where message
// boxes live, and keeps its handle.
BOOL CALLBACK find_message_box(::HWND hwnd, LPARAM context)
{
    if (class_name(hwnd) != L"#32770" || !::IsWindowVisible(hwnd))
        return TRUE;
    *reinterpret_cast<::HWND*>(context) = hwnd;
    return FALSE;
}

struct IconSearch {
    ::HICON error = nullptr;
    bool found = false;
};

// Stops at the child control that shows the system's error icon.
BOOL CALLBACK find_icon(::HWND child, LPARAM context)
{
    auto* icons = reinterpret_cast<IconSearch*>(context);
    const auto shown = reinterpret_cast<::HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    icons->found = shown && shown == icons->error;
    return !icons->found;
}

}  // namespace

std::optional<int> system_gdi_objects()
{
    const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (count == 0)
        return std::nullopt;
    return static_cast<int>(count);
}

int cached_gdi_objects()
{
    return cached_pen_count() + cached_font_count();
}

std::string user_locale_name()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    return length > 1 ? to_utf8(std::wstring_view(name, static_cast<std::size_t>(length - 1))) : std::string();
}

WindowFacts window_facts(platform::HWND window)
{
    WindowFacts facts{};
    const ::HWND hwnd = native(window);
    if (!::IsWindow(hwnd))
        return facts;
    facts.exists = true;
    facts.caption = window_text(hwnd);
    ::RECT frame{}, client{};
    POINT origin{0, 0};
    if (::GetWindowRect(hwnd, &frame))
        facts.window = portable_rect(frame);
    if (::GetClientRect(hwnd, &client) && ::ClientToScreen(hwnd, &origin))
        facts.client = platform::RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    facts.visible = ::IsWindowVisible(hwnd) != 0;
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    facts.popup = (style & WS_POPUP) != 0 && (style & (WS_CAPTION | WS_THICKFRAME)) == 0;
    const LONG ex_style = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    facts.tool_window = (ex_style & WS_EX_TOOLWINDOW) != 0;
    facts.layered = (ex_style & WS_EX_LAYERED) != 0;
    facts.transparent = (ex_style & WS_EX_TRANSPARENT) != 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (facts.layered && ::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) && (flags & LWA_ALPHA))
        facts.opacity = alpha;
    facts.icon_rgba = icon_pixels(reinterpret_cast<::HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)));
    return facts;
}

std::optional<std::vector<platform::RECT>> window_region(platform::HWND window)
{
    const UniqueGdi<::HRGN> region(::CreateRectRgn(0, 0, 0, 0));
    if (!region || ::GetWindowRgn(native(window), region.get()) == ERROR)
        return std::nullopt;
    // The system's region data block has the platform's layout.
    const auto get_data = [&region](uint32_t size, platform::RGNDATA* data) {
        return static_cast<uint32_t>(::GetRegionData(region.get(), size, reinterpret_cast<::RGNDATA*>(data)));
    };
    std::vector<uint8_t> block;
    std::vector<platform::RECT> out;
    if (!platform::read_region_rects(get_data, block, out))
        return std::nullopt;
    return out;
}

std::optional<ColorRef> window_pixel(platform::HWND window, int x, int y)
{
    const ::HWND hwnd = native(window);
    const ::HDC dc = ::GetDC(hwnd);
    if (!dc)
        return std::nullopt;
    const COLORREF color = ::GetPixel(dc, x, y);
    ::ReleaseDC(hwnd, dc);
    if (color == CLR_INVALID)
        return std::nullopt;
    return static_cast<ColorRef>(color);
}

std::vector<uint8_t> resource_icon(int id)
{
    // A shared icon belongs to the system's cache; it is not destroyed.
    const auto icon = static_cast<::HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                        IMAGE_ICON, kIconSize, kIconSize, LR_SHARED));
    return icon_pixels(icon);
}

std::string manifest()
{
    // Resource type 24 is RT_MANIFEST; number 1 the one read at start.
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    const void* text = loaded ? ::LockResource(loaded) : nullptr;
    if (!text)
        return {};
    return std::string(static_cast<const char*>(text), ::SizeofResource(nullptr, found));
}

intptr_t send_message(platform::HWND window, uint32_t msg)
{
    const ::HWND hwnd = native(window);
    if (msg != WM_ERASEBKGND)
        return ::SendMessageW(hwnd, msg, 0, 0);
    // An erase request carries the context to erase with.
    const ::HDC dc = ::GetDC(hwnd);
    if (!dc)
        return 0;
    const LRESULT result = ::SendMessageW(hwnd, msg, reinterpret_cast<WPARAM>(dc), 0);
    ::ReleaseDC(hwnd, dc);
    return result;
}

void pump_messages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: left for the loop that waits for it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void pump_messages_for(int milliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        // Wakes for any message, or at the end; a timer's tick is one.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        pump_messages();
    }
}

void minimize(platform::HWND window)
{
    ::ShowWindow(native(window), SW_MINIMIZE);
    pump_messages();
}

void restore(platform::HWND window)
{
    ::ShowWindow(native(window), SW_RESTORE);
    pump_messages();
}

void send_session_change(platform::HWND window, SessionChange change)
{
    const WPARAM event = change == SessionChange::lock ? WTS_SESSION_LOCK : WTS_SESSION_UNLOCK;
    // The message names the session that changed: this process's own.
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    ::SendMessageW(native(window), WM_WTSSESSION_CHANGE, event, static_cast<LPARAM>(session));
}

void send_power_setting(platform::HWND window, PowerSetting setting, uint32_t value)
{
    // GUID_ACDC_POWER_SOURCE.
    constexpr GUID kPowerSource{0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
    // The header as the system lays it out, its one byte of data widened
    // to the four a DWORD setting carries.
    struct {
        POWERBROADCAST_SETTING header;
        BYTE rest[sizeof(DWORD)];
    } message{};
    message.header.PowerSetting = setting == PowerSetting::display ? display_power_setting() : kPowerSource;
    message.header.DataLength = sizeof(DWORD);
    const DWORD data = value;
    std::memcpy(message.header.Data, &data, sizeof data);
    ::SendMessageW(native(window), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&message));
}

namespace {

// The state FakeCloaking keeps: the windows it cloaks, and the call it
// stands in for.
struct Cloaking {
    std::vector<::HWND> cloaked;
    DwmGetWindowAttributeCall system = nullptr;
};

Cloaking& cloaking()
{
    static Cloaking state;
    return state;
}

HRESULT WINAPI fake_window_attribute(::HWND hwnd, DWORD attribute, void* value, DWORD size)
{
    constexpr DWORD kCloakedAttribute = 14;  // DWMWA_CLOAKED
    // The reason DWM gives when the shell cloaks a window.
    constexpr DWORD kCloakedByShell = 2;  // DWM_CLOAKED_SHELL
    const Cloaking& state = cloaking();
    if (attribute != kCloakedAttribute || size != sizeof(DWORD))
        return state.system ? state.system(hwnd, attribute, value, size) : E_NOTIMPL;
    const bool is_cloaked = std::find(state.cloaked.begin(), state.cloaked.end(), hwnd) != state.cloaked.end();
    const DWORD why = is_cloaked ? kCloakedByShell : 0;
    std::memcpy(value, &why, sizeof why);
    return S_OK;
}

}  // namespace

FakeCloaking::FakeCloaking()
{
    cloaking().system = dwm_get_window_attribute();
    dwm_get_window_attribute() = fake_window_attribute;
}

FakeCloaking::~FakeCloaking()
{
    dwm_get_window_attribute() = cloaking().system;
    cloaking() = Cloaking{};
}

void FakeCloaking::set(platform::HWND window, bool cloaked)
{
    std::vector<::HWND>& list = cloaking().cloaked;
    list.erase(std::remove(list.begin(), list.end(), native(window)), list.end());
    if (cloaked)
        list.push_back(native(window));
    ::NotifyWinEvent(cloaked ? EVENT_OBJECT_CLOAKED : EVENT_OBJECT_UNCLOAKED, native(window), OBJID_WINDOW,
                     CHILDID_SELF);
    pump_messages();
}

std::optional<ErrorBox> close_error_box()
{
    ::HWND box = nullptr;
    if (::EnumThreadWindows(::GetCurrentThreadId(), find_message_box, reinterpret_cast<LPARAM>(&box)) || !box)
        return std::nullopt;
    ErrorBox found;
    found.title = window_text(box);
    if (const ::HWND text = ::GetDlgItem(box, kMessageBoxTextId))
        found.text = window_text(text);
    IconSearch icons;
    icons.error = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_ERROR));
    ::EnumChildWindows(box, find_icon, reinterpret_cast<LPARAM>(&icons));
    found.error_icon = icons.found;
    ::RECT frame{};
    if (::GetWindowRect(box, &frame))
        found.frame = portable_rect(frame);
    if (!::PostMessageW(box, WM_COMMAND, IDOK, 0))
        return std::nullopt;
    return found;
}

platform::HWND window_at(int x, int y)
{
    const ::HWND found = ::WindowFromPoint(POINT{x, y});
    return found ? portable(::GetAncestor(found, GA_ROOT)) : nullptr;
}

namespace {

// Sends one event of the pointer through the system's input queue: a move
// to (x, y) of the screen, or a button going down or up there.
bool send_pointer(int x, int y, DWORD button_flag)
{
    // An absolute position is given as 0 to 65536 across the virtual
    // screen, which the system maps back to pixels rounding down; rounding
    // up here brings it back to the pixel meant.
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0)
        return false;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(((x - left) * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>(((y - top) * 65536LL + height - 1) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | button_flag;
    if (::SendInput(1, &input, sizeof input) != 1)
        return false;
    // The window system may take a moment to hear of the input and answer.
    pump_messages_for(60);
    POINT at{};
    return ::GetCursorPos(&at) && at.x == x && at.y == y;
}

}  // namespace

bool drag(MouseButton button, int x, int y, int dx, int dy)
{
    const DWORD down = button == MouseButton::left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
    const DWORD up = button == MouseButton::left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    if (!send_pointer(x, y, 0) || !send_pointer(x, y, down))
        return false;
    constexpr int kSteps = 5;
    bool moved = true;
    for (int i = 1; i <= kSteps; ++i)
        moved = send_pointer(x + dx * i / kSteps, y + dy * i / kSteps, 0) && moved;
    // The button goes up even when a step went astray, so that no button
    // is left held for the tests after.
    return send_pointer(x + dx, y + dy, up) && moved;
}

bool topmost(platform::HWND window)
{
    return (::GetWindowLongW(native(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool lies_under(platform::HWND window, platform::HWND other)
{
    // GW_HWNDNEXT walks the top-level windows from the top down.
    for (::HWND below = ::GetWindow(native(other), GW_HWNDNEXT); below; below = ::GetWindow(below, GW_HWNDNEXT))
        if (below == native(window))
            return true;
    return false;
}

void bring_to_front(platform::HWND window)
{
    ::SetForegroundWindow(native(window));
    ::SetWindowPos(native(window), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pump_messages();
}

}  // namespace platform::win32
