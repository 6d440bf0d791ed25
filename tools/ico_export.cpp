// Writes the clock form's icon as a Windows icon file, for the program's
// resources:
//   dialclock_ico_export FORM_RESOURCE OUTPUT_ICO
// It runs on the build machine. The icon is read from the form resource the
// program itself is built from, so the icon the shell shows for the program
// cannot drift from the one its window shows.
//
// The file holds one 32 x 32 picture in sixteen colours, the form's own
// palette: a colour table, four bits a pixel, and a one-bit mask that marks
// the transparent pixels.
#include "platform/colors.h"
#include "platform/platform.h"
#include "tools/file_io.h"
#include "tools/icon_image.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kIconSize = platform::kIconSize;
constexpr int kColors = 16;
constexpr int kBitsPerPixel = 4;
constexpr std::uint32_t kDirectoryBytes = 6;
constexpr std::uint32_t kEntryBytes = 16;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Rows of both bitmaps are padded to four bytes; at 32 pixels they already
// are.
constexpr std::uint32_t kColorRowBytes = kIconSize * kBitsPerPixel / 8;
constexpr std::uint32_t kMaskRowBytes = kIconSize / 8;
constexpr std::uint32_t kImageBytes =
    kInfoHeaderBytes + kColors * 4 + kIconSize * kColorRowBytes + kIconSize * kMaskRowBytes;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The palette index of an opaque pixel: its colour must be one of the
// sixteen the form's icon is drawn in.
int palette_index(const std::uint8_t* rgba)
{
    const platform::TColor color = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    for (int i = 0; i < kColors; ++i)
        if (platform::kStandardColors[i] == color)
            return i;
    throw tools::IconError("the icon has a colour outside the sixteen standard colours");
}

std::vector<std::uint8_t> encode_ico(const std::vector<tools::RgbaRow>& rows)
{
    if (rows.size() != kIconSize || rows.front().size() != kIconSize * 4)
        throw tools::IconError("the icon is " + std::to_string(rows.front().size() / 4) + " x " +
                               std::to_string(rows.size()) + " pixels; the program's icon must be " +
                               std::to_string(kIconSize) + " x " + std::to_string(kIconSize));
    std::vector<std::uint8_t> ico;
    // The directory: reserved, type 1 (icon), one picture.
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 1);
    // Its entry: size, colour count, reserved, planes, bits a pixel, bytes,
    // and where the picture starts.
    ico.push_back(kIconSize);
    ico.push_back(kIconSize);
    ico.push_back(kColors);
    ico.push_back(0);
    put16(ico, 1);
    put16(ico, kBitsPerPixel);
    put32(ico, kImageBytes);
    put32(ico, kDirectoryBytes + kEntryBytes);

    // The picture's header counts both bitmaps in its height.
    put32(ico, kInfoHeaderBytes);
    put32(ico, kIconSize);
    put32(ico, 2 * kIconSize);
    put16(ico, 1);
    put16(ico, kBitsPerPixel);
    put32(ico, 0);  // no compression
    put32(ico, kIconSize * (kColorRowBytes + kMaskRowBytes));
    put32(ico, 0);
    put32(ico, 0);
    put32(ico, kColors);
    put32(ico, 0);
    for (const platform::TColor color : platform::kStandardColors) {
        ico.push_back(static_cast<std::uint8_t>(color >> 16));  // blue
        ico.push_back(static_cast<std::uint8_t>(color >> 8));   // green
        ico.push_back(static_cast<std::uint8_t>(color));        // red
        ico.push_back(0);
    }

    // Both bitmaps run from the bottom row up. A transparent pixel has
    // index 0 in the colours and a set bit in the mask.
    std::vector<std::uint8_t> colors, mask;
    for (int y = kIconSize - 1; y >= 0; --y) {
        const tools::RgbaRow& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < kIconSize; x += 2) {
            const std::uint8_t* left = &row[static_cast<std::size_t>(x) * 4];
            const std::uint8_t* right = left + 4;
            const int high = left[3] ? palette_index(left) : 0;
            const int low = right[3] ? palette_index(right) : 0;
            colors.push_back(static_cast<std::uint8_t>(high << 4 | low));
        }
        for (int x = 0; x < kIconSize; x += 8) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (row[static_cast<std::size_t>(x + bit) * 4 + 3] == 0)
                    bits |= static_cast<std::uint8_t>(0x80u >> bit);
            mask.push_back(bits);
        }
    }
    ico.insert(ico.end(), colors.begin(), colors.end());
    ico.insert(ico.end(), mask.begin(), mask.end());
    return ico;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const program = argc > 0 ? argv[0] : "dialclock_ico_export";
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FORM_RESOURCE OUTPUT_ICO\n", program);
        return 2;
    }
    try {
        tools::write_file_atomically(argv[2], encode_ico(tools::icon_rgba_rows(tools::read_file(argv[1]))));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s: %s\n", program, argv[1], error.what());
        return 1;
    }
    return 0;
}
