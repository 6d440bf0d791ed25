// Regions for the software backends, kept as pixman regions.
//
// A pixman region is a list of rectangles in y-x-banded order: sorted by top
// edge into bands of equal height, sorted left to right within a band, never
// overlapping, with vertically adjacent bands of the same spans merged. GDI
// regions keep the same form, so the data read back matches what GDI gives.
#include "platform/platform.h"
#include "platform/common/call_checks.h"
#include "platform/common/region_audit.h"

#include <pixman.h>

#include <cstring>
#include <new>

struct platform::RegionObject {
    pixman_region32_t region;

    RegionObject() { pixman_region32_init(&region); }
    ~RegionObject() { pixman_region32_fini(&region); }
    RegionObject(const RegionObject&) = delete;
    RegionObject& operator=(const RegionObject&) = delete;
};

namespace platform {

namespace {

RegionAudit g_audit;

HRGN new_region()
{
    if (g_audit.creation_fails())
        return nullptr;
    HRGN rgn = new (std::nothrow) RegionObject;
    if (rgn)
        g_audit.created();
    return rgn;
}

int kind_of(const pixman_region32_t* region)
{
    const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(region));
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    HRGN rgn = new_region();
    if (!rgn)
        return nullptr;
    // GDI orders the corners itself; an empty rectangle is an empty region.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // The region takes the corners as they are: a width or height computed
    // as right - left would overflow int for rectangles wider than INT_MAX.
    if (left < right && top < bottom) {
        const pixman_box32_t box{left, top, right, bottom};
        pixman_region32_init_with_extents(&rgn->region, &box);
    }
    return rgn;
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    if (!is_valid_combination(dst, a, b, mode))
        return ERROR;
    if (g_audit.combination_fails())
        return ERROR;
    // Build the result aside so a failure leaves dst as it was.
    pixman_region32_t result;
    pixman_region32_init(&result);
    const bool ok = mode == RGN_COPY ? pixman_region32_copy(&result, &a->region)
                                     : pixman_region32_union(&result, &a->region, &b->region);
    if (!ok) {
        pixman_region32_fini(&result);
        return ERROR;
    }
    pixman_region32_fini(&dst->region);
    std::memcpy(&dst->region, &result, sizeof result);  // dst takes over result's storage
    return kind_of(&dst->region);
}

HRGN ExtCreateRegion(const XFORM* transform, uint32_t size, const RGNDATA* data)
{
    if (!is_valid_region_block(transform, size, data))
        return nullptr;
    const RGNDATAHEADER& header = data->rdh;
    HRGN rgn = new_region();
    if (!rgn)
        return nullptr;
    // RECT and pixman_box32_t are both four 32-bit edges: left, top, right,
    // bottom (x1, y1, x2, y2), right and bottom exclusive.
    static_assert(sizeof(RECT) == sizeof(pixman_box32_t), "RECT and pixman boxes share a layout");
    const auto* boxes = reinterpret_cast<const pixman_box32_t*>(
        reinterpret_cast<const uint8_t*>(data) + sizeof(RGNDATAHEADER));
    // pixman drops empty boxes and sorts the rest into bands.
    pixman_region32_fini(&rgn->region);
    if (!pixman_region32_init_rects(&rgn->region, boxes, static_cast<int>(header.nCount))) {
        pixman_region32_init(&rgn->region);
        DeleteObject(rgn);
        return nullptr;
    }
    return rgn;
}

bool DeleteObject(HRGN rgn)
{
    if (!rgn)
        return false;
    delete rgn;
    g_audit.deleted();
    return true;
}

uint32_t GetRegionData(HRGN rgn, uint32_t size, RGNDATA* data)
{
    if (!rgn)
        return 0;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&rgn->region, &n);
    const uint32_t needed = static_cast<uint32_t>(sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<size_t>(n));
    if (!data || size < needed)
        return needed;
    const pixman_box32_t* extents = pixman_region32_extents(&rgn->region);
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<uint32_t>(n);
    data->rdh.nRgnSize = static_cast<uint32_t>(sizeof(RECT) * static_cast<size_t>(n));
    data->rdh.rcBound = n ? RECT{extents->x1, extents->y1, extents->x2, extents->y2} : RECT{0, 0, 0, 0};
    std::memcpy(reinterpret_cast<uint8_t*>(data) + sizeof(RGNDATAHEADER), boxes, sizeof(RECT) * static_cast<size_t>(n));
    return needed;
}

int LiveRegionCount()
{
    return g_audit.live();
}

void FailRegionCall(RegionCall call, int nth)
{
    g_audit.arm(call, nth);
}

}  // namespace platform
