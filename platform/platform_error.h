// The error the platform layer raises when the system cannot do what was
// asked: no display, a compositor that lacks something, a font that cannot
// be made. Its message is the one the user sees, as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
