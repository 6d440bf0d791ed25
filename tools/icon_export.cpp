// Writes the clock form's icon as a PNG file, for the desktop entry and the
// Windows icon file:
//   dialclock_icon_export FORM_RESOURCE OUTPUT_PNG
// The icon is read from the form resource the program itself is built from,
// so the installed picture cannot drift from the one the window shows.
#include "platform/platform.h"
#include "tools/file_io.h"
#include "tools/icon_image.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// The size of the form's icon, the one the window shows.
constexpr std::size_t kIconSize = platform::kIconSize;

}  // namespace

int main(int argc, char** argv)
{
    const char* const program = argc > 0 ? argv[0] : "dialclock_icon_export";
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FORM_RESOURCE OUTPUT_PNG\n", program);
        return 2;
    }
    const std::string form_path = argv[1];
    const std::string png_path = argv[2];
    std::vector<tools::RgbaRow> rows;
    try {
        rows = tools::icon_rgba_rows(tools::read_file(form_path));
        if (rows.size() != kIconSize || rows.front().size() != kIconSize * 4)
            throw tools::IconError("the icon is " + std::to_string(rows.front().size() / 4) + " x " +
                                   std::to_string(rows.size()) + " pixels; the program's icon must be " +
                                   std::to_string(kIconSize) + " x " + std::to_string(kIconSize));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s: %s\n", program, form_path.c_str(), error.what());
        return 1;
    }
    try {
        tools::write_file_atomically(png_path, tools::encode_png(rows));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}
