// The Windows icon file read back field by field, and the PAM files the
// face's pictures reach it in.
#include "tools/file_io.h"
#include "tools/ico_file.h"
#include "tools/icon_image.h"
#include "tools/pam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using tools::RgbaRow;

namespace {

std::uint32_t u16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint32_t>(d.at(at) | d.at(at + 1) << 8);
}

std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return u16(d, at) | u16(d, at + 2) << 16;
}

std::vector<RgbaRow> random_picture(std::size_t size, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<RgbaRow> rows(size, RgbaRow(size * 4));
    for (RgbaRow& row : rows)
        for (std::size_t x = 0; x < size; ++x) {
            // A third of the pixels fully transparent, the rest any opacity.
            const bool clear = byte(generator) < 85;
            for (int i = 0; i < 3; ++i)
                row[x * 4 + static_cast<std::size_t>(i)] = clear ? 0 : static_cast<std::uint8_t>(byte(generator));
            row[x * 4 + 3] = clear ? 0 : static_cast<std::uint8_t>(1 + byte(generator) % 255);
        }
    return rows;
}

std::vector<RgbaRow> form_icon()
{
    return tools::icon_rgba_rows(tools::read_file(DIALCLOCK_FORM_SOURCE));
}

// What a reader of the icon file finds for one picture.
struct Entry {
    int width, height, colors, bits;
    std::uint32_t bytes, offset;
};

// The pixels of a bitmap entry as RGBA rows, top row first; a pixel whose
// mask bit is set reads as transparent.
std::vector<RgbaRow> read_bitmap(const std::vector<std::uint8_t>& ico, const Entry& e)
{
    const std::size_t at = e.offset;
    EXPECT_EQ(u32(ico, at), 40u);
    EXPECT_EQ(static_cast<int>(u32(ico, at + 4)), e.width);
    EXPECT_EQ(static_cast<int>(u32(ico, at + 8)), 2 * e.height) << "the height counts the colours and the mask";
    EXPECT_EQ(u16(ico, at + 12), 1u);
    EXPECT_EQ(static_cast<int>(u16(ico, at + 14)), e.bits);
    EXPECT_EQ(u32(ico, at + 16), 0u);
    const std::size_t color_row = (static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.bits) + 31) / 32 * 4;
    const std::size_t mask_row = (static_cast<std::size_t>(e.width) + 31) / 32 * 4;
    const std::size_t palette = at + 40;
    const std::size_t colors = palette + static_cast<std::size_t>(e.colors) * 4;
    const std::size_t mask = colors + color_row * static_cast<std::size_t>(e.height);
    EXPECT_EQ(e.bytes, mask + mask_row * static_cast<std::size_t>(e.height) - at) << "the entry's size";
    std::vector<RgbaRow> rows(static_cast<std::size_t>(e.height), RgbaRow(static_cast<std::size_t>(e.width) * 4));
    for (int y = 0; y < e.height; ++y) {
        // Bottom row first.
        const std::size_t from = static_cast<std::size_t>(e.height - 1 - y);
        for (int x = 0; x < e.width; ++x) {
            std::uint8_t* out = &rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x) * 4];
            const bool masked = ico.at(mask + from * mask_row + static_cast<std::size_t>(x / 8)) & (0x80 >> (x % 8));
            if (masked)
                continue;
            if (e.bits == 32) {
                const std::uint8_t* p = &ico.at(colors + from * color_row + static_cast<std::size_t>(x) * 4);
                out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
            } else {
                const std::uint8_t byte = ico.at(colors + from * color_row + static_cast<std::size_t>(x / 2));
                const std::size_t index = x % 2 ? byte & 0x0F : byte >> 4;
                const std::uint8_t* p = &ico.at(palette + index * 4);
                out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
            }
        }
    }
    return rows;
}

}  // namespace

TEST(IcoFileTest, FourSizesReadBackFromAWellFormedDirectory)
{
    const std::vector<RgbaRow> form = form_icon();
    const std::vector<RgbaRow> small = random_picture(16, 16), middle = random_picture(48, 48);
    // The largest is a PNG, stored as it is.
    const std::vector<std::uint8_t> png = tools::encode_png(random_picture(256, 256));

    // Given out of order: the file lists them smallest first.
    const std::vector<std::uint8_t> ico =
        tools::encode_ico({tools::ico_picture_png(png), tools::ico_picture_16_colors(form),
                           tools::ico_picture_32_bits(middle), tools::ico_picture_32_bits(small)});

    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(u16(ico, 0), 0u);
    EXPECT_EQ(u16(ico, 2), 1u) << "type 1 is an icon";
    ASSERT_EQ(u16(ico, 4), 4u);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = 6 + 16 * i;
        // A size of 256 is written as 0.
        entries.push_back({ico.at(at) ? ico.at(at) : 256, ico.at(at + 1) ? ico.at(at + 1) : 256, ico.at(at + 2),
                           static_cast<int>(u16(ico, at + 6)), u32(ico, at + 8), u32(ico, at + 12)});
        EXPECT_EQ(ico.at(at + 3), 0u);
        EXPECT_EQ(u16(ico, at + 4), 1u) << "planes";
    }
    // The pictures follow the directory back to back and end with the file.
    std::uint32_t expected_offset = 6 + 16 * 4;
    for (const Entry& e : entries) {
        EXPECT_EQ(e.offset, expected_offset) << e.width;
        expected_offset += e.bytes;
    }
    EXPECT_EQ(expected_offset, ico.size());

    const int sizes[] = {16, 32, 48, 256};
    const int bits[] = {32, 4, 32, 32};
    const int colors[] = {0, 16, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].bits, bits[i]) << sizes[i];
        EXPECT_EQ(entries[i].colors, colors[i]) << sizes[i];
    }
    EXPECT_EQ(read_bitmap(ico, entries[0]), small);
    EXPECT_EQ(read_bitmap(ico, entries[1]), form);
    EXPECT_EQ(read_bitmap(ico, entries[2]), middle);
    ASSERT_EQ(entries[3].bytes, png.size());
    EXPECT_TRUE(std::equal(png.begin(), png.end(), ico.begin() + entries[3].offset));
}

TEST(IcoFileTest, RejectsPicturesAFileCannotHold)
{
    // No picture, or two of one size: the system would pick either.
    EXPECT_THROW(tools::encode_ico({}), tools::IconError);
    EXPECT_THROW(tools::encode_ico({tools::ico_picture_32_bits(random_picture(16, 1)),
                                    tools::ico_picture_32_bits(random_picture(16, 2))}),
                 tools::IconError);
    // Beyond 256 pixels the directory cannot say the size.
    EXPECT_THROW(tools::ico_picture_32_bits(random_picture(257, 3)), tools::IconError);
    EXPECT_THROW(tools::ico_picture_png(tools::encode_png(random_picture(257, 3))), tools::IconError);
    // Not a PNG file at all, or one cut short before its size.
    EXPECT_THROW(tools::ico_picture_png(std::vector<std::uint8_t>(100, 0)), tools::IconError);
    std::vector<std::uint8_t> short_png = tools::encode_png(random_picture(4, 4));
    short_png.resize(20);
    EXPECT_THROW(tools::ico_picture_png(short_png), tools::IconError);
    // A colour outside the sixteen the small palette holds.
    std::vector<RgbaRow> odd(2, RgbaRow(2 * 4, 0));
    odd[1][0] = 1, odd[1][3] = 255;
    EXPECT_THROW(tools::ico_picture_16_colors(odd), tools::IconError);
}

TEST(PamTest, RoundTripAndDamagedFiles)
{
    const std::vector<RgbaRow> picture = random_picture(5, 9);
    std::vector<std::uint8_t> file = tools::encode_pam(picture);
    EXPECT_EQ(tools::decode_pam(file), picture);

    const std::vector<std::uint8_t> cut(file.begin(), file.end() - 1);
    std::vector<std::uint8_t> longer = file;
    longer.push_back(0);
    const std::string rgb = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\1\2\3";
    const std::string huge = "P7\nWIDTH 100000\nHEIGHT 100000\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::vector<std::vector<std::uint8_t>> damaged = {
        cut, longer, std::vector<std::uint8_t>(rgb.begin(), rgb.end()),
        std::vector<std::uint8_t>(huge.begin(), huge.end()), tools::encode_png(picture), {}};
    for (const std::vector<std::uint8_t>& bad : damaged)
        EXPECT_THROW(tools::decode_pam(bad), tools::IconError) << bad.size();
}
