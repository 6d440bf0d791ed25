// Owner types for system handles: each handle the program makes has exactly
// one owner, which deletes it. Ownership passes to the system only through
// release(), once the call that takes it has succeeded.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <type_traits>

namespace platform {

struct RegionDeleter {
    void operator()(HRGN rgn) const { DeleteObject(rgn); }
};

using UniqueRgn = std::unique_ptr<std::remove_pointer_t<HRGN>, RegionDeleter>;

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteBitmap(bitmap); }
};

using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

}  // namespace platform
