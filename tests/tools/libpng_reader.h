// An independent reader for the PNG files the icon tools write: libpng's.
#pragma once

#include "tools/icon_image.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

// The picture libpng reads back from a file, as RGBA rows; empty when
// libpng rejects the file, with its message in `error`.
inline std::vector<tools::RgbaRow> decode_with_libpng(const std::vector<std::uint8_t>& file, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        error = image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return {};
    }
    const std::size_t stride = PNG_IMAGE_ROW_STRIDE(image);
    std::vector<tools::RgbaRow> rows;
    for (std::size_t y = 0; y < image.height; ++y)
        rows.emplace_back(pixels.begin() + static_cast<std::ptrdiff_t>(y * stride),
                          pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    return rows;
}

}  // namespace test
