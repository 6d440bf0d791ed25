// A font as a FontSpec names it, as the key of a backend's cache of fonts.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>
#include <tuple>

namespace platform {

struct FontKey {
    std::string name;  // as asked for; empty for the default face
    int size_points = 0;
    bool bold = false;

    explicit FontKey(const FontSpec& request)
        : name(request.name), size_points(request.size_points), bold(request.bold)
    {
    }
    FontSpec request() const { return FontSpec{name, size_points, bold}; }
};

// Orders fonts and compares a FontSpec with them without copying its name,
// so that finding a font that is already open allocates nothing.
struct FontKeyLess {
    using is_transparent = void;

    static std::tuple<std::string_view, int, bool> fields(const FontKey& key)
    {
        return {key.name, key.size_points, key.bold};
    }
    static std::tuple<std::string_view, int, bool> fields(const FontSpec& request)
    {
        return {request.name, request.size_points, request.bold};
    }

    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return fields(a) < fields(b);
    }
};

}  // namespace platform
