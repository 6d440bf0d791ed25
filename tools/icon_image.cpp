/*
 * Cuts the icon's flat pixel buffer into rows, and packs rows of pixels back into one buffer that
 * libpng encodes in memory. Rows are the form shared by both halves, so the encoder takes a
 * picture from any source. It checks their shape before packing, because the packed buffer no
 * longer shows where a row ends.
 */
#include "tools/icon_image.h"

#include "app/small_icon.h"

#include <png.h>

#include <string>

namespace tools {

namespace {

constexpr std::size_t kBytesPerPixel = 4;
// The largest width and height libpng writes unless told otherwise.
constexpr std::size_t kMaxPngDimension = PNG_USER_WIDTH_MAX;

}  // namespace

std::vector<RgbaRow> small_icon_rows(int size)
{
    const platform::IconPixels icon = DrawSmallIcon(size);
    const std::size_t row_bytes = static_cast<std::size_t>(icon.width) * kBytesPerPixel;
    std::vector<RgbaRow> rows;
    rows.reserve(static_cast<std::size_t>(icon.height));
    // At 32 pixels wide a row is 128 bytes, so the second pass copies bytes 128 to 255. The
    // buffer's length ends the loop, not the height, so it must be a whole multiple of row_bytes.
    for (std::size_t at = 0; at < icon.rgba.size(); at += row_bytes)
        rows.emplace_back(icon.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                          icon.rgba.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
    return rows;
}

std::vector<std::uint8_t> encode_png(const std::vector<RgbaRow>& rows)
{
    if (rows.empty())
        throw IconError("a PNG needs at least one row of pixels");
    const std::size_t row_bytes = rows.front().size();
    if (row_bytes == 0 || row_bytes % kBytesPerPixel != 0)
        throw IconError("a row of RGBA pixels must hold a whole, non-zero number of pixels");
    const std::size_t width = row_bytes / kBytesPerPixel;
    // Checked before the casts to png_uint_32 below, so neither dimension can be cut short.
    if (width > kMaxPngDimension || rows.size() > kMaxPngDimension)
        throw IconError("the picture is too large for a PNG");

    std::vector<std::uint8_t> pixels;
    pixels.reserve(rows.size() * row_bytes);
    for (const RgbaRow& row : rows) {
        // libpng gets one pointer and no row lengths: a short row would shift the pixels after it
        // and make libpng read past the end.
        if (row.size() != row_bytes)
            throw IconError("the rows of the picture differ in length");
        pixels.insert(pixels.end(), row.begin(), row.end());
    }

    // libpng's simplified writer: it reports failures through the image's
    // message rather than a long jump, and frees what it allocated itself
    // when a write ends, successful or not. The first call only measures.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(rows.size());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    constexpr int kEightBitSamples = 0;
    // A stride of 0 means rows lie end to end, width * 4 bytes apart, as packed above.
    constexpr png_int_32 kPackedRows = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, kEightBitSamples, pixels.data(), kPackedRows, nullptr))
        throw IconError(std::string("libpng cannot write the picture: ") + image.message);
    std::vector<std::uint8_t> png(size);
    // Here size goes in as the buffer's capacity and comes back as the bytes written, to which the
    // resize trims the result.
    if (!png_image_write_to_memory(&image, png.data(), &size, kEightBitSamples, pixels.data(), kPackedRows, nullptr))
        throw IconError(std::string("libpng cannot write the picture: ") + image.message);
    png.resize(size);
    return png;
}

}  // namespace tools
