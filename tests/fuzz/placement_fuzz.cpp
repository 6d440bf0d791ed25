// Arbitrary bytes as the remembered position's file into ParsePlacement. A
// text it takes holds a face the program can draw, reads back the same once
// written again (its monitor's name too), and lies on a monitor exactly when its rectangle does; a
// text it refuses is no placement at all, whatever it holds.
#include "app/face_size.h"
#include "app/position_store.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Placement> place = ParsePlacement(text);
    if (!place)
        return 0;
    if (place->size < kMinFaceSize || place->size > kMaxFaceSize)
        std::abort();
    if (!(ParsePlacement(FormatPlacement(*place)) == place))
        std::abort();
    // Every key appears in a text that was taken; a monitor's name only
    // with its key, and only one a file can keep.
    for (std::string_view key : {"x=", "y=", "size="})
        if (text.find(key) == std::string_view::npos)
            std::abort();
    if (!place->output.empty() && (text.find("output=" + place->output) == std::string_view::npos ||
                                   !IsOutputName(place->output)))
        std::abort();
    // On a monitor exactly when the face's rectangle is inside it, even at
    // the edges of the coordinates.
    const platform::RECT screen{-1000000, -1000000, 1000000, 1000000};
    const long long right = static_cast<long long>(place->x) + place->size;
    const long long bottom = static_cast<long long>(place->y) + place->size;
    const bool inside = place->x >= screen.left && place->y >= screen.top && right <= screen.right &&
                        bottom <= screen.bottom;
    if (FitsOnAMonitor(*place, {screen}) != inside)
        std::abort();
    return 0;
}
