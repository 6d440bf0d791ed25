// Reading a region back as its rectangles, from a region data block.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

namespace platform {

// Reads a region data block through `get_data`, which answers as
// GetRegionData does for the region it stands for (given a size and a
// block, fills the block when it holds them all and returns the size the
// block needs), and copies its rectangles into `rects`. `block` is the
// storage the data is read into; both vectors keep their storage from call
// to call. False, `rects` emptied, when the region cannot be read.
template <class GetData>
bool read_region_rects(GetData&& get_data, std::vector<uint8_t>& block, std::vector<RECT>& rects)
{
    rects.clear();
    const uint32_t size = get_data(uint32_t{0}, static_cast<RGNDATA*>(nullptr));
    if (size < sizeof(RGNDATAHEADER))
        return false;
    block.resize(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    if (get_data(size, data) != size)
        return false;
    const RECT* first = reinterpret_cast<const RECT*>(block.data() + sizeof(RGNDATAHEADER));
    rects.assign(first, first + data->rdh.nCount);
    return true;
}

// The same for a region of the platform's own.
inline bool read_region_rects(HRGN region, std::vector<uint8_t>& block, std::vector<RECT>& rects)
{
    return read_region_rects([region](uint32_t size, RGNDATA* data) { return GetRegionData(region, size, data); },
                             block, rects);
}

}  // namespace platform
