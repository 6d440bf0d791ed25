// What the files of the win32 backend share: the Windows headers included
// the one safe way, owner types for the handles they make, calls found at
// run time, text conversion, the reports of whether anyone can see a
// window, and the bitmap object.
//
// The backend is used from one thread, the one that runs the message loop:
// windows, their messages and the timers set here all belong to it, and
// the caches of pens and fonts are not locked.
//
// platform.h names its constants and calls as the Windows headers do
// (ERROR, RGN_OR, WM_PAINT, DrawText...), so it must be read first: once
// <windows.h> has defined those names as macros, the declarations would no
// longer parse. After it, a macro such as RGN_OR expands to the same number
// the platform constant holds, and the few calls the headers rename with a
// W suffix are undefined again below.
#pragma once

#include "platform/platform.h"
#include "platform/platform_error.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef DrawText

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform::win32 {

static_assert(sizeof(platform::RECT) == sizeof(::RECT), "platform and Windows rectangles share a layout");
static_assert(sizeof(platform::RGNDATAHEADER) == sizeof(::RGNDATAHEADER), "region headers share a layout");
static_assert(sizeof(platform::XFORM) == sizeof(::XFORM), "transforms share a layout");

// ---------------------------------------------------------------------------
// Owners. Each system object the backend makes belongs to exactly one of
// these, which deletes it. A deleter cannot report a failure to anyone; one
// would mean the object is still selected into a device context, which the
// code below never leaves it.

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
template <class Handle>
using UniqueGdi = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
using UniqueDib = UniqueGdi<::HBITMAP>;
using UniquePen = UniqueGdi<::HPEN>;
using UniqueFont = UniqueGdi<::HFONT>;

struct DcDeleter {
    void operator()(::HDC dc) const { ::DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<::HDC>, DcDeleter>;

struct IconDeleter {
    void operator()(::HICON icon) const { ::DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<::HICON>, IconDeleter>;

struct KeyCloser {
    void operator()(::HKEY key) const { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<::HKEY>, KeyCloser>;

// Selects an object into a device context for one drawing call and selects
// the previous one back when it goes, so that no pen or font the backend
// caches is ever left selected and each can be deleted at any time.
class ScopedSelection {
public:
    ScopedSelection(::HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    ~ScopedSelection()
    {
        if (*this)
            ::SelectObject(m_dc, m_previous);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

    // False when the object could not be selected.
    explicit operator bool() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

private:
    ::HDC m_dc;
    HGDIOBJ m_previous;
};

// ---------------------------------------------------------------------------
// Handles. The platform's region and window handles are the system's own,
// reinterpreted; a bitmap handle points to a BitmapObject, which holds the
// system's bitmap with what drawing on it needs.

inline ::HRGN native(platform::HRGN region)
{
    return reinterpret_cast<::HRGN>(region);
}
inline platform::HRGN portable(::HRGN region)
{
    return reinterpret_cast<platform::HRGN>(region);
}
inline ::HWND native(platform::HWND window)
{
    return reinterpret_cast<::HWND>(window);
}
inline platform::HWND portable(::HWND window)
{
    return reinterpret_cast<platform::HWND>(window);
}

// A colour of the platform as GDI takes it: both are red + 256 * green +
// 65536 * blue, so only the unused top byte is cleared.
inline COLORREF colorref(ColorRef color)
{
    return static_cast<COLORREF>(color & 0xFFFFFFu);
}

// ---------------------------------------------------------------------------
// Text. The platform speaks UTF-8, the system UTF-16. Ill-formed UTF-8
// becomes U+FFFD, as the system's converter does.

// Writes the UTF-16 form of `utf8` into `out`, reusing its storage.
void to_utf16(std::string_view utf8, std::wstring& out);
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// ---------------------------------------------------------------------------
// Regions: the count behind LiveRegionCount. Creation adds one, deletion
// takes one away; a region a window took over stays counted until the
// system deletes it, when the window gets another outline or is destroyed.

void count_region_deleted_by_system();

// ---------------------------------------------------------------------------
// Calls the system may lack. The Windows program runs on Vista and later;
// a call that came with a later version is found at run time.

// The call `name` of the system DLL `module`, or null where the system has
// none. A DLL the program has not loaded yet is loaded once and kept, as
// the call found in it must stay valid.
template <class Call>
Call find_call(const wchar_t* module, const char* name)
{
    HMODULE handle = ::GetModuleHandleW(module);
    if (!handle)
        handle = ::LoadLibraryW(module);
    if (!handle)
        return nullptr;
    return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(handle, name)));
}

// ---------------------------------------------------------------------------
// Windows.

// The window class every form window belongs to, registered on first use;
// false when the system refuses it.
bool ensure_window_class();

// The first window made by CreateFormWindow that still exists and is
// visible, or null: the owner of the error report.
::HWND main_window();

// The system announced a new colour set (WM_SETTINGCHANGE with
// "ImmersiveColorSet"): DesktopColorScheme reads the registry again.
void color_scheme_changed();

// Pens and fonts kept for reuse.
int cached_pen_count();
int cached_font_count();

// ---------------------------------------------------------------------------
// Whether anyone can see a window. The system reports each thing that hides
// a window on its own: minimizing in WM_SIZE, the session's lock in
// WM_WTSSESSION_CHANGE, the display's power in WM_POWERBROADCAST, and DWM's
// cloaking (the window lies on another virtual desktop) in a WinEvent. The
// last three come only to a window registered for them.

// Registers a window for the reports of the session's lock, the display's
// power and cloaking while it lives. A registration the system refuses is
// left out: that report never comes, and the window is never hidden for
// its reason. It is stopped before the window is destroyed.
class SeenReports {
public:
    SeenReports() = default;
    ~SeenReports() { stop(); }
    SeenReports(const SeenReports&) = delete;
    SeenReports& operator=(const SeenReports&) = delete;

    void start(::HWND hwnd);
    void stop();

private:
    struct PowerNotifyDeleter {
        void operator()(HPOWERNOTIFY notify) const { ::UnregisterPowerSettingNotification(notify); }
    };
    struct WinEventHookDeleter {
        void operator()(HWINEVENTHOOK hook) const { ::UnhookWinEvent(hook); }
    };

    ::HWND m_session_window = nullptr;  // registered for the session's changes
    std::unique_ptr<void, PowerNotifyDeleter> m_display;
    std::unique_ptr<std::remove_pointer_t<HWINEVENTHOOK>, WinEventHookDeleter> m_cloaking;
};

// The power setting that says whether the display is on: the display of
// the program's own session from Windows 8 on, the console's monitor
// before. Its value is 0 for off, 1 for on and (from Windows 8 on) 2 for
// dimmed, which is still seen.
const GUID& display_power_setting();

// Whether a WM_POWERBROADCAST's PBT_POWERSETTINGCHANGE says the display
// went off (true) or on (false); nothing for another setting.
std::optional<bool> display_off(const POWERBROADCAST_SETTING& setting);

// Whether DWM keeps the window from the screen (DWMWA_CLOAKED): false
// where the system has no DWM or does not say.
bool cloaked(::HWND hwnd);

// The DWM call `cloaked` asks, found in dwmapi.dll on first use; the tests
// put one of their own in its place, as no system they run on cloaks.
using DwmGetWindowAttributeCall = HRESULT(WINAPI*)(::HWND, DWORD, void*, DWORD);
DwmGetWindowAttributeCall& dwm_get_window_attribute();

// DWM cloaked or uncloaked a window of this process: if it is one of the
// backend's, whether it is cloaked is read again and its form told when
// that changes whether anyone can see it.
void cloaking_changed(::HWND hwnd);

}  // namespace platform::win32

// A bitmap made by CreateBitmap: a top-down DIB section, selected into a
// memory device context of its own that GDI draws through. Rows start at
// 4-byte boundaries, as the platform's rows do; 24-bit pixels are blue,
// green, red; 32-bit ones blue, green, red, 0; 8-bit ones index a 3-3-2
// colour table (red in the top three bits, blue in the bottom two). A 0 x 0
// bitmap has no DIB section and no context: the system cannot make an
// empty DIB, and there is nothing to draw on.
struct platform::BitmapObject {
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelFormat format = PixelFormat::pf24bit;
    uint8_t* bits = nullptr;  // the DIB section's pixels, owned by it
    // Declared before the context so that it is deleted after it.
    win32::UniqueDib dib;
    win32::UniqueDc dc;
    HGDIOBJ original_bitmap = nullptr;  // the context's own, selected back before it goes

    BitmapObject() = default;
    BitmapObject(const BitmapObject&) = delete;
    BitmapObject& operator=(const BitmapObject&) = delete;
    ~BitmapObject()
    {
        // The DIB leaves the context before either is deleted.
        if (dc && original_bitmap)
            ::SelectObject(dc.get(), original_bitmap);
    }
};
