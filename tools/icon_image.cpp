#include "tools/icon_image.h"

#include "classlib/form_resource.h"
#include "app/small_icon.h"
#include "classlib/icon_pixels.h"

#include <png.h>

#include <algorithm>
#include <string>

namespace tools {

namespace {

constexpr std::string_view kIconProperty = "Icon.Pixels";
constexpr std::size_t kBytesPerPixel = 4;
// The largest width and height libpng writes unless told otherwise.
constexpr std::size_t kMaxPngDimension = PNG_USER_WIDTH_MAX;

[[noreturn]] void icon_error(const platform::ResourceProperty& property, const std::string& what)
{
    throw IconError("Form resource, line " + std::to_string(property.line) + ": " + what);
}

}  // namespace

std::vector<RgbaRow> icon_rgba_rows(std::string_view form_text)
{
    const platform::ResourceObject root = platform::ParseFormResource(form_text);
    const auto property = std::find_if(root.properties.begin(), root.properties.end(),
                                       [](const platform::ResourceProperty& p) { return p.name == kIconProperty; });
    if (property == root.properties.end())
        throw IconError("Form resource: object " + root.name + " has no " + std::string(kIconProperty));

    const platform::ResourceValue& value = property->value;
    if (value.kind != platform::ResourceValue::Kind::StringList || value.list.empty() ||
        value.list.front().empty())
        icon_error(*property, std::string(kIconProperty) + " is not a list of rows of pixels");

    platform::IconPixels pixels;
    const platform::IconPixelsFault fault = platform::DecodeIconPixels(value.list, pixels);
    if (fault.kind == platform::IconPixelsFault::Kind::ragged)
        icon_error(*property, "the rows of " + std::string(kIconProperty) + " differ in length");
    if (fault.kind == platform::IconPixelsFault::Kind::bad_character)
        icon_error(*property, std::string("character '") + fault.character + "' in " + std::string(kIconProperty) +
                                  " is neither '.' nor one of '0' to 'F'");

    const std::size_t row_bytes = static_cast<std::size_t>(pixels.width) * kBytesPerPixel;
    std::vector<RgbaRow> rows;
    rows.reserve(static_cast<std::size_t>(pixels.height));
    for (std::size_t at = 0; at < pixels.rgba.size(); at += row_bytes)
        rows.emplace_back(pixels.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                          pixels.rgba.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
    return rows;
}

std::vector<RgbaRow> small_icon_rows(int size)
{
    const platform::IconPixels icon = DrawSmallIcon(size);
    const std::size_t row_bytes = static_cast<std::size_t>(icon.width) * kBytesPerPixel;
    std::vector<RgbaRow> rows;
    rows.reserve(static_cast<std::size_t>(icon.height));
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
    if (width > kMaxPngDimension || rows.size() > kMaxPngDimension)
        throw IconError("the picture is too large for a PNG");

    std::vector<std::uint8_t> pixels;
    pixels.reserve(rows.size() * row_bytes);
    for (const RgbaRow& row : rows) {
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
    constexpr png_int_32 kPackedRows = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, kEightBitSamples, pixels.data(), kPackedRows, nullptr))
        throw IconError(std::string("libpng cannot write the picture: ") + image.message);
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, kEightBitSamples, pixels.data(), kPackedRows, nullptr))
        throw IconError(std::string("libpng cannot write the picture: ") + image.message);
    png.resize(size);
    return png;
}

}  // namespace tools
