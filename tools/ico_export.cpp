// Writes the program's Windows icon file, for its resources:
//   dialclock_ico_export FORM_RESOURCE OUTPUT_ICO [PICTURE...]
// It runs on the build machine. The 32 x 32 picture is the form's own icon,
// read from the form resource the program itself is built from, so the
// icon the shell shows for the program cannot drift from the one its window
// shows: sixteen colours, the form's own palette, four bits a pixel, and a
// one-bit mask that marks the transparent pixels. Each PICTURE adds another
// size: a .pam file becomes a bitmap of 32 bits a pixel with its alpha, a
// .png file is stored as it is (the way large pictures are kept).
#include "platform/platform.h"
#include "tools/file_io.h"
#include "tools/icon_image.h"
#include "tools/ico_file.h"
#include "tools/pam.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The size of the form's icon, the one the window shows.
constexpr std::size_t kIconSize = platform::kIconSize;

tools::IcoPicture picture_from_file(const std::string& path)
{
    const std::string text = tools::read_file(path);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".pam")
        return tools::ico_picture_32_bits(tools::decode_pam(bytes));
    if (extension == ".png")
        return tools::ico_picture_png(bytes);
    throw tools::IconError("a picture must be a .pam or a .png file");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const program = argc > 0 ? argv[0] : "dialclock_ico_export";
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FORM_RESOURCE OUTPUT_ICO [PICTURE...]\n", program);
        return 2;
    }
    std::vector<tools::IcoPicture> pictures;
    try {
        const std::vector<tools::RgbaRow> rows = tools::icon_rgba_rows(tools::read_file(argv[1]));
        if (rows.size() != kIconSize || rows.front().size() != kIconSize * 4)
            throw tools::IconError("the icon is " + std::to_string(rows.front().size() / 4) + " x " +
                                   std::to_string(rows.size()) + " pixels; the program's icon must be " +
                                   std::to_string(kIconSize) + " x " + std::to_string(kIconSize));
        pictures.push_back(tools::ico_picture_16_colors(rows));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s: %s\n", program, argv[1], error.what());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        try {
            pictures.push_back(picture_from_file(argv[i]));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s: %s\n", program, argv[i], error.what());
            return 1;
        }
    }
    try {
        tools::write_file_atomically(argv[2], tools::encode_ico(std::move(pictures)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}
