#include "tools/icon_image.h"

#include "classlib/form_resource.h"
#include "classlib/icon_pixels.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string>

namespace tools {

namespace {

constexpr std::string_view kIconProperty = "Icon.Pixels";
constexpr std::size_t kBytesPerPixel = 4;
// A PNG's width and height are four-byte numbers below 2^31.
constexpr std::size_t kMaxPngDimension = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void icon_error(const platform::ResourceProperty& property, const std::string& what)
{
    throw IconError("Form resource, line " + std::to_string(property.line) + ": " + what);
}

constexpr std::array<std::uint32_t, 256> make_crc_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

void append_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk is its length, its four-letter type, its data and the CRC of type
// and data together.
void append_chunk(std::vector<std::uint8_t>& png, std::string_view type, const std::vector<std::uint8_t>& data)
{
    if (data.size() > std::numeric_limits<std::int32_t>::max())
        throw IconError("PNG chunk " + std::string(type) + " is too large");
    append_u32_be(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    append_u32_be(png, crc32(png.data() + type_at, png.size() - type_at));
}

// The scanlines, each led by filter type 0 (none), as a zlib stream of
// stored deflate blocks. Storing keeps the writer free of a compression
// library; a 32 x 32 icon grows by a few dozen bytes for it.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw)
{
    constexpr std::size_t kMaxStoredBlock = 0xFFFF;
    std::vector<std::uint8_t> out;
    out.reserve(raw.size() + raw.size() / kMaxStoredBlock * 5 + 16);
    // Deflate with a 32 KiB window and no preset dictionary; the second byte
    // makes the pair a multiple of 31, as the zlib header requires.
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(kMaxStoredBlock, raw.size() - at);
        const bool final_block = at + length == raw.size();
        // Block header bits: BFINAL, then BTYPE 00 (stored); the rest of the
        // byte pads to the byte boundary the stored length must start on.
        out.push_back(final_block ? 0x01 : 0x00);
        const auto len16 = static_cast<std::uint16_t>(length);
        const auto nlen16 = static_cast<std::uint16_t>(~len16);
        out.push_back(static_cast<std::uint8_t>(len16 & 0xFF));
        out.push_back(static_cast<std::uint8_t>(len16 >> 8));
        out.push_back(static_cast<std::uint8_t>(nlen16 & 0xFF));
        out.push_back(static_cast<std::uint8_t>(nlen16 >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    append_u32_be(out, adler32(raw.data(), raw.size()));
    return out;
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

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous)
{
    std::uint32_t c = ~previous;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint32_t kModulus = 65521;
    // 5552 is the longest run of bytes whose sums cannot overflow 32 bits
    // before they are reduced.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    while (size > 0) {
        const std::size_t run = std::min(size, kRun);
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        data += run;
        size -= run;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> png_scanlines(const std::vector<RgbaRow>& rows)
{
    if (rows.empty())
        throw IconError("a PNG needs at least one row of pixels");
    const std::size_t row_bytes = rows.front().size();
    if (row_bytes == 0 || row_bytes % kBytesPerPixel != 0)
        throw IconError("a row of RGBA pixels must hold a whole, non-zero number of pixels");
    const std::size_t width = row_bytes / kBytesPerPixel;
    if (width > kMaxPngDimension || rows.size() > kMaxPngDimension)
        throw IconError("the picture is too large for a PNG");

    std::vector<std::uint8_t> raw;
    raw.reserve(rows.size() * (row_bytes + 1));
    for (const RgbaRow& row : rows) {
        if (row.size() != row_bytes)
            throw IconError("the rows of the picture differ in length");
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return raw;
}

std::vector<std::uint8_t> png_file(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& zlib_data)
{
    if (width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension)
        throw IconError("a PNG is 1 to " + std::to_string(kMaxPngDimension) + " pixels each way");

    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));

    std::vector<std::uint8_t> header;
    append_u32_be(header, static_cast<std::uint32_t>(width));
    append_u32_be(header, static_cast<std::uint32_t>(height));
    constexpr std::uint8_t kBitDepth = 8;
    constexpr std::uint8_t kColorTypeRgba = 6;
    constexpr std::uint8_t kCompressionDeflate = 0;
    constexpr std::uint8_t kFilterAdaptive = 0;
    constexpr std::uint8_t kNotInterlaced = 0;
    header.insert(header.end(),
                  {kBitDepth, kColorTypeRgba, kCompressionDeflate, kFilterAdaptive, kNotInterlaced});

    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", zlib_data);
    append_chunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> encode_png(const std::vector<RgbaRow>& rows)
{
    const std::vector<std::uint8_t> raw = png_scanlines(rows);
    return png_file(rows.front().size() / kBytesPerPixel, rows.size(), zlib_stored(raw));
}

}  // namespace tools
