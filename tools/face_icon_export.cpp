// Writes the clock's icons, for the desktop's icon theme and for the
// Windows icon file:
//   dialclock_face_icon_export OUTPUT_DIR SIZE...
// For each SIZE it writes OUTPUT_DIR/dialclock-SIZE.png, which the theme
// installs and the Windows build puts in its icon file: the small ones the
// clock's small design, the same the window shows as its icon at 32; the
// large ones the face, drawn at their size or scaled down. It runs on the
// build machine and draws the face through the core and the headless
// backend, which needs no display.
#include "tools/face_icon.h"
#include "tools/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int parse_size(const char* text)
{
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 1 || size > 600)
        throw std::invalid_argument(std::string("size '") + text + "' is not a whole number from 1 to 600");
    return static_cast<int>(size);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const program = argc > 0 ? argv[0] : "dialclock_face_icon_export";
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", program);
        return 2;
    }
    try {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(parse_size(argv[i]));
        const std::filesystem::path directory = argv[1];
        std::filesystem::create_directories(directory);
        const std::vector<tools::RgbaRow> face = tools::render_face();
        for (const int size : sizes) {
            const std::vector<tools::RgbaRow> icon = tools::face_icon(face, size);
            const std::string name = "dialclock-" + std::to_string(size) + ".png";
            tools::write_file_atomically((directory / name).string(), tools::encode_png(icon));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}
