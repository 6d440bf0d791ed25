// Pictures handed from one build step to another as PAM files (RGB_ALPHA,
// eight bits a sample): a header of text and the pixels as they are, so the
// reader needs no decompressor.
#pragma once

#include "tools/icon_image.h"

#include <cstdint>
#include <vector>

namespace tools {

std::vector<std::uint8_t> encode_pam(const std::vector<RgbaRow>& rows);

// The rows of a PAM file as encode_pam writes it. Raises IconError for a
// file of another kind, a header it does not understand or a file cut
// short.
std::vector<RgbaRow> decode_pam(const std::vector<std::uint8_t>& file);

}  // namespace tools
