// The count of live regions and the failures a test can arm, as each
// backend's region calls keep them.
#pragma once

#include "platform/platform.h"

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

}  // namespace platform
