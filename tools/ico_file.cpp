/*
 * Builds Windows icon files in memory in two stages. First an ico_picture_ function turns RGBA
 * rows or a PNG into an IcoPicture, which carries both the finished bytes and the size fields that
 * describe them. Then encode_ico writes a directory from those fields and appends the bytes
 * unchanged. The two bitmap builders check the rows before anything else, then append header,
 * palette if there is one, colours and mask in that fixed order. Input that cannot be stored
 * raises IconError, and nothing here touches the disk.
 */
#include "tools/ico_file.h"

#include "classlib/colors.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace tools {

namespace {

// RGBA order, so offset 3 within a pixel is its alpha.
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::uint32_t kDirectoryBytes = 6;
constexpr std::uint32_t kEntryBytes = 16;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// A directory entry has one byte for each side, so encode_ico relies on this limit when it takes
// the sizes modulo 256.
constexpr int kMaxSize = 256;
constexpr int kStandardColorCount = 16;

// Low byte first whatever the host's byte order: 0x0120 becomes 20 01. Bits above the sixteenth
// are dropped.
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

// Rows of a bitmap are padded to whole four-byte words.
std::uint32_t row_bytes(int width, int bits_per_pixel)
{
    // Adding 31 before the division rounds up to whole 32-bit words: 20 pixels at 4 bits are 80
    // bits, (80 + 31) / 32 = 3 words, so 12 bytes.
    return (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bits_per_pixel) + 31) / 32 * 4;
}

// The picture's size, checked: square or not, 1 to 256 pixels each way, the
// rows all of one length.
void check_rows(const std::vector<RgbaRow>& rows, int& width, int& height)
{
    if (rows.empty() || rows.front().empty() || rows.front().size() % kBytesPerPixel != 0)
        throw IconError("an icon picture needs at least one whole pixel");
    // The builders index every row up to the first row's width without checking again, so this
    // test is what keeps them inside the rows.
    for (const RgbaRow& row : rows)
        if (row.size() != rows.front().size())
            throw IconError("the rows of the icon picture differ in length");
    const std::size_t w = rows.front().size() / kBytesPerPixel;
    // Compared as std::size_t, before the narrowing to int below.
    if (w > kMaxSize || rows.size() > kMaxSize)
        throw IconError("an icon picture is at most 256 x 256 pixels, not " + std::to_string(w) + " x " +
                        std::to_string(rows.size()));
    width = static_cast<int>(w);
    height = static_cast<int>(rows.size());
}

// The bitmap's header; its height counts both the colours and the mask.
void put_info_header(std::vector<std::uint8_t>& out, int width, int height, int bits_per_pixel, int colors)
{
    put32(out, kInfoHeaderBytes);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(2 * height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits_per_pixel));
    put32(out, 0);  // no compression
    // Bytes of both bitmaps, without header and palette: a 16 x 16 picture at 4 bits gives 16 * (8
    // + 4) = 192.
    put32(out, static_cast<std::uint32_t>(height) *
                   (row_bytes(width, bits_per_pixel) + row_bytes(width, 1)));
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(colors));
    put32(out, 0);
}

// The mask, bottom row first: a set bit is a transparent pixel.
void put_mask(std::vector<std::uint8_t>& out, const std::vector<RgbaRow>& rows, int width)
{
    const std::uint32_t bytes = row_bytes(width, 1);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Starting from zero leaves opaque pixels and the padding bits clear. The leftmost pixel
        // takes the highest bit: x = 10 sets 0x20 in byte 1.
        std::vector<std::uint8_t> bits(bytes, 0);
        for (int x = 0; x < width; ++x)
            if ((*row)[static_cast<std::size_t>(x) * kBytesPerPixel + 3] == 0)
                bits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        out.insert(out.end(), bits.begin(), bits.end());
    }
}

// The palette index of an opaque pixel among the standard colours.
int standard_color_index(const std::uint8_t* rgba)
{
    // Red goes in the low byte, so pure red is 0x0000FF. The match below is exact; no nearest
    // colour is chosen.
    const platform::TColor color = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    for (int i = 0; i < kStandardColorCount; ++i)
        if (platform::kStandardColors[i] == color)
            return i;
    throw IconError("the icon has a colour outside the sixteen standard colours");
}

// PNG stores its numbers high byte first, unlike the icon file: 00 00 01 00 reads as 256. The
// caller must make sure that four bytes exist from `at` on.
std::uint32_t read_u32_be(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

}  // namespace

// Alpha is only tested for zero here: a partly transparent pixel counts as opaque, needs a
// standard colour and loses its alpha.
IcoPicture ico_picture_16_colors(const std::vector<RgbaRow>& rows)
{
    IcoPicture picture;
    check_rows(rows, picture.width, picture.height);
    picture.colors = kStandardColorCount;
    picture.bits_per_pixel = 4;
    std::vector<std::uint8_t>& out = picture.data;
    put_info_header(out, picture.width, picture.height, picture.bits_per_pixel, picture.colors);
    // The palette must keep the order of kStandardColors, because standard_color_index returns
    // positions in that same array.
    for (const platform::TColor color : platform::kStandardColors) {
        out.push_back(static_cast<std::uint8_t>(color >> 16));  // blue
        out.push_back(static_cast<std::uint8_t>(color >> 8));   // green
        out.push_back(static_cast<std::uint8_t>(color));        // red
        out.push_back(0);
    }
    // Two pixels a byte, the left one in the high half; a transparent
    // pixel has index 0 and its bit set in the mask.
    const std::uint32_t bytes = row_bytes(picture.width, picture.bits_per_pixel);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The halves are combined with |=, so the row must start as zeros; with an odd width the
        // last low half stays 0.
        std::vector<std::uint8_t> packed(bytes, 0);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* rgba = &(*row)[static_cast<std::size_t>(x) * kBytesPerPixel];
            // A transparent pixel's colour is never looked up, so it may be one outside the
            // palette.
            const int index = rgba[3] ? standard_color_index(rgba) : 0;
            // Index 0xA at x = 4 and index 3 at x = 5 together make byte 2 equal to 0xA3.
            packed[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    put_mask(out, rows, picture.width);
    return picture;
}

IcoPicture ico_picture_32_bits(const std::vector<RgbaRow>& rows)
{
    IcoPicture picture;
    check_rows(rows, picture.width, picture.height);
    picture.bits_per_pixel = 32;
    std::vector<std::uint8_t>& out = picture.data;
    // No palette entries are announced and `colors` stays 0, so the pixels follow the header
    // directly.
    put_info_header(out, picture.width, picture.height, picture.bits_per_pixel, 0);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* rgba = &(*row)[static_cast<std::size_t>(x) * kBytesPerPixel];
            // Swaps red and blue into the bitmap's order. Four bytes a pixel always fill whole
            // words, so these rows need no padding.
            out.insert(out.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
        }
    }
    put_mask(out, rows, picture.width);
    return picture;
}

// Only the first 24 bytes are examined: 16 of signature and chunk start, then 4 each for width and
// height. The rest is copied as it is, without being decoded.
IcoPicture ico_picture_png(const std::vector<std::uint8_t>& png)
{
    // The signature, then the header chunk: its length (13), "IHDR", the
    // width and the height.
    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                              'I', 'H', 'D', 'R'};
    // The length is tested first, which keeps both the comparison and the two reads below within
    // the data.
    if (png.size() < sizeof kSignature + 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        throw IconError("not a PNG file");
    const std::uint32_t width = read_u32_be(png, sizeof kSignature);
    const std::uint32_t height = read_u32_be(png, sizeof kSignature + 4);
    // Checked while still unsigned, so a huge value is refused here instead of turning negative in
    // the casts below.
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
        throw IconError("an icon picture is 1 to 256 pixels each way, not " + std::to_string(width) + " x " +
                        std::to_string(height));
    IcoPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Goes into the directory entry; the PNG's own bit depth and colour type are not read.
    picture.bits_per_pixel = 32;
    picture.data = png;
    return picture;
}

// Takes the pictures by value, so sorting them leaves the caller's vector in its order.
std::vector<std::uint8_t> encode_ico(std::vector<IcoPicture> pictures)
{
    if (pictures.empty())
        throw IconError("an icon file needs at least one picture");
    // Besides putting the smallest first, sorting brings equal sizes next to each other, so the
    // check below need only compare neighbours.
    std::stable_sort(pictures.begin(), pictures.end(), [](const IcoPicture& a, const IcoPicture& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    // Bit depth plays no part: a 32 x 32 picture in 16 colours and another of 32 bits cannot share
    // a file.
    for (std::size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].width == pictures[i - 1].width && pictures[i].height == pictures[i - 1].height)
            throw IconError("two pictures of the icon are " + std::to_string(pictures[i].width) + " x " +
                            std::to_string(pictures[i].height));

    std::vector<std::uint8_t> ico;
    // The directory: reserved, type 1 (icon), the number of pictures.
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, static_cast<std::uint32_t>(pictures.size()));
    // One entry a picture: width and height (0 stands for 256), palette
    // size, reserved, planes, bits a pixel, bytes, and where it starts.
    std::uint32_t at = kDirectoryBytes + kEntryBytes * static_cast<std::uint32_t>(pictures.size());
    // With two pictures the data starts at 6 + 2 * 16 = 38; if the first holds 1000 bytes, the
    // second starts at 1038.
    for (const IcoPicture& picture : pictures) {
        // 48 stays 48, while 256 wraps to the 0 that the entry needs.
        ico.push_back(static_cast<std::uint8_t>(picture.width % kMaxSize));
        ico.push_back(static_cast<std::uint8_t>(picture.height % kMaxSize));
        ico.push_back(static_cast<std::uint8_t>(picture.colors));
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, static_cast<std::uint32_t>(picture.bits_per_pixel));
        put32(ico, static_cast<std::uint32_t>(picture.data.size()));
        put32(ico, at);
        at += static_cast<std::uint32_t>(picture.data.size());
    }
    // Must run in the same order as the entries above, since their offsets were summed in that
    // order.
    for (const IcoPicture& picture : pictures)
        ico.insert(ico.end(), picture.data.begin(), picture.data.end());
    return ico;
}

}  // namespace tools
