// The clock as the program runs it, with the clock stopped at a fixed time,
// for the tests that look at its window from outside:
//   wine_window_probe MASK_FILE
// It writes the back buffer's non-white pixels (the outline the window
// should have) to MASK_FILE as a PBM picture, then runs until the window
// is closed. The face never changes, so neither does the outline.
//   wine_window_probe MASK_FILE DPI LEFT TOP RIGHT BOTTOM
// Once the window is shown it is also told, as when it moves to a monitor
// of another scale, that its DPI is now DPI and that the system suggests
// the rectangle LEFT TOP RIGHT BOTTOM for it.
#include "app/Main1.h"
#include "platform/test_hooks.h"

// After the platform's declarations, as the backend includes them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool write_mask(const platform::TBitmap& face, const char* path)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::fprintf(file, "P4\n%d %d\n", face.Width(), face.Height());
    // One bit a pixel, set for an opaque one, each row padded to whole bytes.
    for (int y = 0; y < face.Height(); ++y) {
        const uint8_t* row = face.ScanLine(y);
        for (int x0 = 0; x0 < face.Width(); x0 += 8) {
            unsigned char bits = 0;
            for (int x = x0; x < x0 + 8 && x < face.Width(); ++x) {
                const uint8_t* p = row + 3 * x;
                if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF)
                    bits |= static_cast<unsigned char>(0x80u >> (x - x0));
            }
            std::fputc(bits, file);
        }
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 7)
        return 2;
    const platform::FixedClock clock(platform::LocalTime{2026, 12, 15, 1, 47, 16, 667});
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    if (!Form1 || !Form1->BackBuffer() || !write_mask(*Form1->BackBuffer(), argv[1]))
        return 3;
    // Posted, so it arrives from the loop once the window is shown; the
    // rectangle lives until the program ends.
    static ::RECT suggested{};
    if (argc == 7) {
        const int dpi = std::atoi(argv[2]);
        suggested = ::RECT{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        if (!::PostMessageW(reinterpret_cast<::HWND>(Form1->Handle()), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                            reinterpret_cast<LPARAM>(&suggested)))
            return 3;
    }
    return platform::Application->Run();
}
