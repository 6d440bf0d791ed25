// Regions: GDI's own, behind a count of the live ones and the failures a
// test can arm.

// The portable header comes before <windows.h>, whose macros share its names.
#include "platform/common/call_checks.h"
#include "platform/common/region_audit.h"
#include "platform/win32/win32_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

RegionAudit g_audit;

HRGN counted(::HRGN region)
{
    if (region)
        g_audit.created();
    return win32::portable(region);
}

using UniqueRgn = win32::UniqueGdi<::HRGN>;

// Some GDIs (Wine's among them) add the rectangles of a region block one by
// one, each addition costing as much as the region so far: a face's 2,000
// runs then take milliseconds. Building the region from small blocks and
// uniting them pairwise, like a binary counter, keeps every union between
// regions of similar size. The result is the same region.
constexpr uint32_t kPieceRects = 16;

::HRGN create_in_pieces(const RGNDATAHEADER& header, const ::RECT* rects)
{
    if (header.nCount <= kPieceRects) {
        const DWORD bytes = static_cast<DWORD>(sizeof(RGNDATAHEADER) + header.nCount * sizeof(RECT));
        return ::ExtCreateRegion(nullptr, bytes, reinterpret_cast<const ::RGNDATA*>(&header));
    }
    struct Block {
        RGNDATAHEADER header;
        ::RECT rects[kPieceRects];
    } block;
    // Pending unions: slot i holds a region of 2^i pieces, or nothing.
    UniqueRgn pending[32];
    auto unite = [](UniqueRgn& into, UniqueRgn&& other) {
        return ::CombineRgn(into.get(), into.get(), other.get(), RGN_OR) != ERROR;
    };
    for (uint32_t done = 0; done < header.nCount; done += kPieceRects) {
        const uint32_t k = std::min(kPieceRects, header.nCount - done);
        block.header = header;
        block.header.nCount = k;
        std::memcpy(block.rects, rects + done, k * sizeof(::RECT));
        const DWORD bytes = static_cast<DWORD>(sizeof(RGNDATAHEADER) + k * sizeof(RECT));
        UniqueRgn carry(::ExtCreateRegion(nullptr, bytes, reinterpret_cast<const ::RGNDATA*>(&block)));
        if (!carry)
            return nullptr;
        size_t slot = 0;
        for (; pending[slot]; ++slot) {
            if (!unite(pending[slot], std::move(carry)))
                return nullptr;
            carry = std::move(pending[slot]);
        }
        pending[slot] = std::move(carry);
    }
    UniqueRgn result;
    for (UniqueRgn& region : pending) {
        if (!region)
            continue;
        if (!result)
            result = std::move(region);
        else if (!unite(result, std::move(region)))
            return nullptr;
    }
    return result.release();
}

}  // namespace

void win32::count_region_deleted_by_system()
{
    g_audit.deleted();
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    if (g_audit.creation_fails())
        return nullptr;
    return counted(::CreateRectRgn(left, top, right, bottom));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    // GDI accepts more modes; the platform offers these two.
    if (!is_valid_combination(dst, a, b, mode))
        return ERROR;
    if (g_audit.combination_fails())
        return ERROR;
    // GDI's own failures (out of memory) do not promise to leave dst alone;
    // the core never reads a region whose combination failed.
    return ::CombineRgn(win32::native(dst), win32::native(a), mode == RGN_OR ? win32::native(b) : nullptr, mode);
}

HRGN ExtCreateRegion(const XFORM* transform, uint32_t size, const RGNDATA* data)
{
    // GDI would transform the rectangles and reads what the header claims;
    // the platform refuses both a transform and a block shorter than its
    // count, so the block is checked here first.
    if (!is_valid_region_block(transform, size, data))
        return nullptr;
    if (g_audit.creation_fails())
        return nullptr;
    return counted(create_in_pieces(data->rdh, reinterpret_cast<const ::RECT*>(data->Buffer)));
}

bool DeleteObject(HRGN rgn)
{
    if (!rgn || !::DeleteObject(win32::native(rgn)))
        return false;
    g_audit.deleted();
    return true;
}

uint32_t GetRegionData(HRGN rgn, uint32_t size, RGNDATA* data)
{
    if (!rgn)
        return 0;
    // GDI answers a short buffer with 0 and a long one with its length; the
    // platform answers both with the size the block needs.
    const DWORD needed = ::GetRegionData(win32::native(rgn), 0, nullptr);
    if (needed == 0 || !data || size < needed)
        return needed;
    if (::GetRegionData(win32::native(rgn), needed, reinterpret_cast<::RGNDATA*>(data)) != needed)
        return 0;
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
