/*
 * Turns rows of RGBA bytes into a text header followed by the raw pixels, and back again. The
 * decoder accepts only the layout the encoder writes: four samples a pixel, 255 as the maximum and
 * the RGB_ALPHA type. Both directions report bad input as IconError and share no state.
 */
#include "tools/pam.h"

#include <cstddef>
#include <sstream>
#include <string>

namespace tools {

namespace {

// Tied to the literal DEPTH 4 in the encoder's header and to the depth check in the decoder; the
// three must agree.
constexpr std::size_t kBytesPerPixel = 4;
// Larger than any icon; keeps a corrupt header from asking for gigabytes.
constexpr long kMaxDimension = 4096;

}  // namespace

std::vector<std::uint8_t> encode_pam(const std::vector<RgbaRow>& rows)
{
    if (rows.empty() || rows.front().empty() || rows.front().size() % kBytesPerPixel != 0)
        throw IconError("a PAM picture needs at least one whole pixel");
    const std::size_t row_bytes = rows.front().size();
    const std::string header = "P7\nWIDTH " + std::to_string(row_bytes / kBytesPerPixel) + "\nHEIGHT " +
                               std::to_string(rows.size()) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    for (const RgbaRow& row : rows) {
        // Only the first row was tested for whole pixels; equal length extends that to the others.
        if (row.size() != row_bytes)
            throw IconError("the rows of the picture differ in length");
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

std::vector<RgbaRow> decode_pam(const std::vector<std::uint8_t>& file)
{
    const std::string end_marker = "\nENDHDR\n";
    const std::string text(file.begin(), file.end());
    // The first match ends the header, so pixel bytes that happen to spell the marker do no harm.
    const std::size_t end = text.find(end_marker);
    if (text.compare(0, 3, "P7\n") != 0 || end == std::string::npos)
        throw IconError("not a PAM file");
    std::istringstream header(text.substr(3, end - 3));
    // A field absent from the header stays -1 and fails the range check below.
    long width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupltype, key;
    while (header >> key) {
        if (key == "WIDTH")
            header >> width;
        else if (key == "HEIGHT")
            header >> height;
        else if (key == "DEPTH")
            header >> depth;
        else if (key == "MAXVAL")
            header >> maxval;
        else if (key == "TUPLTYPE")
            header >> tupltype;
        else
            throw IconError("unknown PAM header field " + key);
        // The last value runs to the end of the stream, which sets eofbit but not failbit, so it
        // still passes here.
        if (!header)
            throw IconError("PAM header field " + key + " has no value");
    }
    // Bounding both sides first keeps the size product small: at most 4096 * 4 * 4096 = 67108864
    // bytes.
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension || depth != 4 ||
        maxval != 255 || tupltype != "RGB_ALPHA")
        throw IconError("the PAM file is not RGB_ALPHA with 8 bits a sample");
    const std::size_t row_bytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    const std::size_t pixels_at = end + end_marker.size();
    // The marker was found inside the file, so the subtraction cannot wrap. Surplus bytes are
    // refused as well as missing ones.
    if (file.size() - pixels_at != row_bytes * static_cast<std::size_t>(height))
        throw IconError("the PAM file holds " + std::to_string(file.size() - pixels_at) + " bytes of pixels, not " +
                        std::to_string(row_bytes * static_cast<std::size_t>(height)));
    std::vector<RgbaRow> rows;
    for (long y = 0; y < height; ++y) {
        const auto from = file.begin() + static_cast<std::ptrdiff_t>(pixels_at + static_cast<std::size_t>(y) * row_bytes);
        rows.emplace_back(from, from + static_cast<std::ptrdiff_t>(row_bytes));
    }
    return rows;
}

}  // namespace tools
