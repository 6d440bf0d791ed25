// The clock as the program runs it, with the clock stopped at a fixed time,
// for the tests that look at its window from outside:
//   wine_window_probe MASK_FILE
// It writes the back buffer's non-white pixels (the outline the window
// should have) to MASK_FILE as a PBM picture, then runs until the window
// is closed. The face never changes, so neither does the outline.
#include "app/Main1.h"
#include "platform/test_hooks.h"

#include <cstdio>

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
    if (argc != 2)
        return 2;
    const platform::FixedClock clock(platform::LocalTime{2026, 12, 15, 1, 47, 16, 667});
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    if (!Form1 || !Form1->BackBuffer() || !write_mask(*Form1->BackBuffer(), argv[1]))
        return 3;
    return platform::Application->Run();
}
