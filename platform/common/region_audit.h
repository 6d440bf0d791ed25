// What every backend's region calls share: the count of live regions, the
// failures a test can arm, and the check of a region data block.
#pragma once

#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace platform {

class RegionAudit {
public:
    // True when this call is the one an armed failure is for.
    bool creation_fails() { return fails_now(m_fail_create_in); }
    bool combination_fails() { return fails_now(m_fail_combine_in); }

    void created() { ++m_live; }
    void deleted() { --m_live; }
    int live() const { return m_live; }

    void arm(RegionCall call, int nth)
    {
        (call == RegionCall::create ? m_fail_create_in : m_fail_combine_in) = nth < 0 ? 0 : nth;
    }

private:
    // Counts down an armed failure; true once it reaches this call.
    static bool fails_now(int& countdown) { return countdown > 0 && --countdown == 0; }

    int m_live = 0;
    int m_fail_create_in = 0;  // calls left until a creation fails; 0: none
    int m_fail_combine_in = 0;
};

// Whether ExtCreateRegion may build a region from the block: a 32-byte
// header of type RDH_RECTANGLES, `size` bytes enough for its nCount
// rectangles (compared without multiplying, so a huge count cannot wrap),
// and no transform but the identity.
inline bool is_valid_region_block(const XFORM* transform, uint32_t size, const RGNDATA* data)
{
    if (!data || size < sizeof(RGNDATAHEADER))
        return false;
    const RGNDATAHEADER& header = data->rdh;
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES)
        return false;
    if (header.nCount > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return false;
    return !transform || (transform->eM11 == 1.0f && transform->eM12 == 0.0f && transform->eM21 == 0.0f &&
                          transform->eM22 == 1.0f && transform->eDx == 0.0f && transform->eDy == 0.0f);
}

}  // namespace platform
