// Announces a new colour set to every top-level window, as Windows does
// when the user switches between light and dark apps:
//   wine_colour_set_change
// WM_SETTINGCHANGE with "ImmersiveColorSet", sent to all and waited for.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                                 SMTO_ABORTIFHUNG, 5000, &result)
               ? 0
               : 1;
}
