// The PNG files the tools write, read back with libpng's reader.
#include "tools/icon_image.h"
#include "libpng_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using tools::RgbaRow;

namespace {

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    // The distribution draws int because the standard does not allow it a byte type; the fixed
    // seed repeats the same bytes on every run.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

}  // namespace

TEST(IconImageTest, LibpngReadsBackTheSamePixels)
{
    // A small picture, and one whose scanlines need more than one stored
    // deflate block (150 x 120 RGBA is 72,120 bytes with the filter bytes).
    for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{3, 2}, {150, 120}}) {
        std::vector<RgbaRow> rows;
        // The seed differs for every row, 3000 and 3001 for the small picture, so rows swapped or
        // repeated by the encoder would show.
        for (std::size_t y = 0; y < height; ++y)
            rows.push_back(random_bytes(width * 4, static_cast<std::uint32_t>(y + 1000 * width)));
        std::string error;
        const std::vector<RgbaRow> decoded = test::decode_with_libpng(tools::encode_png(rows), error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(decoded, rows) << width << " x " << height;
    }
}

TEST(IconImageTest, EncodingRejectsPicturesThatAreNotRgbaRows)
{
    // In order: no rows, a row without pixels, six bytes that are not whole four-byte pixels, and
    // rows of two pixels and one.
    EXPECT_THROW(tools::encode_png({}), tools::IconError);
    EXPECT_THROW(tools::encode_png({RgbaRow{}}), tools::IconError);
    EXPECT_THROW(tools::encode_png({RgbaRow(6, 0)}), tools::IconError);
    EXPECT_THROW(tools::encode_png({RgbaRow(8, 0), RgbaRow(4, 0)}), tools::IconError);
}
