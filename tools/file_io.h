// Reading and writing whole files, for the tools that run at build time.
// Failures raise std::system_error naming the step and the path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The whole content of the file.
std::string read_file(const std::string& path);

// Writes beside the destination and renames over it, so that a build step
// that fails halfway never leaves a truncated file that looks up to date.
void write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tools
