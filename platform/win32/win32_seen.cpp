// The system's reports of what hides a window from everyone, and reading
// them. The window procedure (win32_window.cpp) keeps, for each window,
// which of them hold, and tells the form when whether anyone can see the
// window changes.
#include "platform/win32/win32_internal.h"

#include <versionhelpers.h>

#include <cstring>

namespace platform::win32 {

namespace {

// The session notifications of wtsapi32, which every Windows the program
// runs on has. It is loaded when the first window is registered rather
// than imported, so the program imports only the system's core DLLs.
constexpr wchar_t kSessionDll[] = L"wtsapi32.dll";
using RegisterSessionCall = BOOL(WINAPI*)(::HWND, DWORD);
using UnregisterSessionCall = BOOL(WINAPI*)(::HWND);
// WTSRegisterSessionNotification's flag for the program's own session.
constexpr DWORD kThisSession = 0;

// The DWM window attribute that says whether a window is cloaked.
constexpr DWORD kCloakedAttribute = 14;  // DWMWA_CLOAKED

// The power settings of the display, as winnt.h names them; spelled out
// here so that the program needs no import library for them.
// GUID_SESSION_DISPLAY_STATUS, Windows 8 and later.
constexpr GUID kSessionDisplayStatus{0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};
// GUID_MONITOR_POWER_ON, from Vista on; the only one Vista and 7 report.
constexpr GUID kMonitorPowerOn{0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
// The display setting's value when the display is off.
constexpr DWORD kDisplayOff = 0;

// Hears of every window of this process that DWM cloaks or uncloaks.
void CALLBACK cloaking_event(HWINEVENTHOOK, DWORD, ::HWND hwnd, LONG object, LONG child, DWORD, DWORD)
{
    // The window itself, not a part of it such as its caption.
    if (hwnd && object == OBJID_WINDOW && child == CHILDID_SELF)
        cloaking_changed(hwnd);
}

}  // namespace

void SeenReports::start(::HWND hwnd)
{
    stop();
    static const auto register_session = find_call<RegisterSessionCall>(kSessionDll, "WTSRegisterSessionNotification");
    if (register_session && register_session(hwnd, kThisSession))
        m_session_window = hwnd;
    // In user32 from Vista on, so called directly. The first report may
    // come at once with the setting's current value: a display that is off
    // already then hides the window from the start.
    m_display.reset(::RegisterPowerSettingNotification(hwnd, &display_power_setting(), DEVICE_NOTIFY_WINDOW_HANDLE));
    // Out of context, the hook is called from this thread's message loop,
    // as the window procedure is. Windows before 8 never send these events.
    m_cloaking.reset(::SetWinEventHook(EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr, cloaking_event,
                                       ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT));
}

void SeenReports::stop()
{
    static const auto unregister_session =
        find_call<UnregisterSessionCall>(kSessionDll, "WTSUnRegisterSessionNotification");
    if (m_session_window && unregister_session)
        unregister_session(m_session_window);
    m_session_window = nullptr;
    m_display.reset();
    m_cloaking.reset();
}

const GUID& display_power_setting()
{
    // The manifest names the versions the program knows, so the system
    // owns up to its own.
    static const bool session_display = ::IsWindows8OrGreater();
    return session_display ? kSessionDisplayStatus : kMonitorPowerOn;
}

std::optional<bool> display_off(const POWERBROADCAST_SETTING& setting)
{
    DWORD value = 0;
    if (setting.PowerSetting != display_power_setting() || setting.DataLength < sizeof value)
        return std::nullopt;
    // The data follow the header unaligned, as many bytes as it says.
    std::memcpy(&value, setting.Data, sizeof value);
    return value == kDisplayOff;
}

DwmGetWindowAttributeCall& dwm_get_window_attribute()
{
    static DwmGetWindowAttributeCall call =
        find_call<DwmGetWindowAttributeCall>(L"dwmapi.dll", "DwmGetWindowAttribute");
    return call;
}

bool cloaked(::HWND hwnd)
{
    const DwmGetWindowAttributeCall get = dwm_get_window_attribute();
    DWORD why = 0;  // the reasons it is cloaked (by the shell, its program or its owner); 0 when it is not
    return get && SUCCEEDED(get(hwnd, kCloakedAttribute, &why, sizeof why)) && why != 0;
}

}  // namespace platform::win32
