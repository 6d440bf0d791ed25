// A backend's top-level windows, in order of creation, and the search of
// them by caption that FindOwnWindow answers. The list is never destroyed,
// like the loop's state, so windows torn down at exit still find it.
#pragma once

#include <string_view>
#include <vector>

namespace platform::common {

template <class Window>
std::vector<Window*>& own_windows()
{
    static auto* windows = new std::vector<Window*>;
    return *windows;
}

// The first of them whose caption is `caption`, or null.
template <class Window>
Window* FindOwnWindow(std::string_view caption)
{
    for (Window* window : own_windows<Window>())
        if (window->params.caption == caption)
            return window;
    return nullptr;
}

}  // namespace platform::common
