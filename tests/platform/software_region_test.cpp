// The region calls of the software backends, against what GDI does.
#include "platform/handles.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace platform;

namespace {

// A region data block: header, then the rectangles.
std::vector<uint8_t> block(std::vector<RECT> rects, uint32_t dw_size = 32, uint32_t type = RDH_RECTANGLES)
{
    // 32 bytes of header and 16 for each RECT, so two rectangles make a block of 64.
    std::vector<uint8_t> bytes(32 + rects.size() * 16);
    // The fields not set below, rcBound among them, stay zero; the blocks that are accepted show
    // that creation does not depend on them.
    RGNDATAHEADER h{};
    h.dwSize = dw_size;
    h.iType = type;
    h.nCount = static_cast<uint32_t>(rects.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + 32, rects.data(), rects.size() * 16);
    return bytes;
}

// The size is passed apart from the vector so that a case can state one that differs from the
// block's own. The handle returned owns the region, or is null when creation was refused.
UniqueRgn create(const std::vector<uint8_t>& bytes, uint32_t size, const XFORM* xform = nullptr)
{
    return UniqueRgn(ExtCreateRegion(xform, size, reinterpret_cast<const RGNDATA*>(bytes.data())));
}

const XFORM kIdentity{1, 0, 0, 1, 0, 0};

}  // namespace

TEST(SoftwareRegion, ExtCreateRegionChecksItsInput)
{
    // Counts are compared with this starting value, not with zero, so regions that live elsewhere
    // do not matter.
    const int live = LiveRegionCount();
    const std::vector<uint8_t> two = block({{0, 0, 2, 1}, {4, 0, 6, 1}});
    // Differs from the identity only in its horizontal shift of 5.
    const XFORM shifted{1, 0, 0, 1, 5, 0};
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
        uint32_t size;
        const XFORM* xform;
        bool made;
    } cases[] = {
        {"a well-formed block", two, 64, &kIdentity, true},
        {"no transform is the identity", two, 64, nullptr, true},
        {"more bytes than the rectangles need", two, 100, &kIdentity, true},
        {"smaller than a header", two, 31, &kIdentity, false},
        {"size too small for nCount rectangles", two, 63, &kIdentity, false},
        {"header size other than 32", block({{0, 0, 1, 1}}, 40), 48, &kIdentity, false},
        {"type other than rectangles", block({{0, 0, 1, 1}}, 32, 2), 48, &kIdentity, false},
        {"a transform that is not the identity", two, 64, &shifted, false},
    };
    // Each region is deleted at the end of its turn, which the live count at the end of the test
    // relies on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        UniqueRgn rgn = create(c.bytes, c.size, c.xform);
        EXPECT_EQ(rgn != nullptr, c.made);
    }
    EXPECT_EQ(ExtCreateRegion(&kIdentity, 64, nullptr), nullptr) << "no data";

    // A count so large that 16 * nCount wraps around must not pass the size check.
    std::vector<uint8_t> huge = block({{0, 0, 1, 1}});
    // In 32 bits the product keeps only 16, so a wrapped check would want 32 + 16 = 48 bytes,
    // exactly the size passed below.
    const uint32_t wrap = 0x10000001;  // 16 * wrap overflows to 16
    // nCount is the third 4-byte field of the header, hence offset 8.
    std::memcpy(huge.data() + 8, &wrap, 4);
    EXPECT_EQ(create(huge, 48), nullptr);
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST(SoftwareRegion, EmptyRectanglesAddNothing)
{
    // No width, no height, then inverted corners: only the last rectangle has an area.
    // CreateRectRgn differs here, as it takes corners in either order.
    UniqueRgn rgn = create(block({{3, 0, 3, 5}, {0, 2, 4, 2}, {5, 5, 1, 1}, {1, 1, 2, 2}}), 32 + 4 * 16);
    ASSERT_TRUE(rgn);
    EXPECT_EQ(test::region_rects(rgn.get()), (std::vector<RECT>{{1, 1, 2, 2}}));
}

TEST(SoftwareRegion, CombineReportsTheKindOfResult)
{
    UniqueRgn empty(CreateRectRgn(0, 0, 0, 0));
    UniqueRgn a(CreateRectRgn(0, 0, 10, 10));
    UniqueRgn b(CreateRectRgn(20, 0, 30, 10));
    UniqueRgn dst(CreateRectRgn(0, 0, 0, 0));
    // RGN_COPY reads only the first source, so the second may be null; RGN_OR below needs both.
    EXPECT_EQ(CombineRgn(dst.get(), empty.get(), nullptr, RGN_COPY), NULLREGION);
    EXPECT_EQ(CombineRgn(dst.get(), a.get(), nullptr, RGN_COPY), SIMPLEREGION);
    // The target is also a source here. The gap from 10 to 20 keeps the two squares apart, so the
    // result needs two rectangles and is complex.
    EXPECT_EQ(CombineRgn(dst.get(), dst.get(), b.get(), RGN_OR), COMPLEXREGION);
    EXPECT_EQ(test::region_rects(dst.get()), (std::vector<RECT>{{0, 0, 10, 10}, {20, 0, 30, 10}}));
    EXPECT_EQ(CombineRgn(dst.get(), a.get(), nullptr, 99), ERROR) << "unknown mode";
    EXPECT_EQ(CombineRgn(dst.get(), a.get(), nullptr, RGN_OR), ERROR) << "union with nothing";
}

TEST(SoftwareRegion, FailedCombineLeavesTheTargetAsItWas)
{
    UniqueRgn a(CreateRectRgn(0, 0, 10, 10));
    UniqueRgn b(CreateRectRgn(20, 0, 30, 10));
    // Counts combine calls from here on: the first passes, the second fails, and the third passes
    // again.
    FailRegionCall(RegionCall::combine, 2);
    // A union of the region with itself leaves it at 0, 0, 10, 10, so the check after the failed
    // call still expects that square.
    EXPECT_NE(CombineRgn(a.get(), a.get(), a.get(), RGN_OR), ERROR) << "the first call passes";
    EXPECT_EQ(CombineRgn(a.get(), a.get(), b.get(), RGN_OR), ERROR);
    EXPECT_EQ(test::region_rects(a.get()), (std::vector<RECT>{{0, 0, 10, 10}}));
    EXPECT_NE(CombineRgn(a.get(), a.get(), b.get(), RGN_OR), ERROR) << "the failure is spent";
}

TEST(SoftwareRegion, LiveCountFollowsCreationAndDeletion)
{
    const int live = LiveRegionCount();
    // Raw handles, because the test calls DeleteObject itself and checks what it returns.
    HRGN a = CreateRectRgn(0, 0, 1, 1);
    HRGN b = ExtCreateRegion(nullptr, 32 + 16, reinterpret_cast<const RGNDATA*>(block({{0, 0, 1, 1}}).data()));
    EXPECT_EQ(LiveRegionCount(), live + 2);
    // The next creation fails and must leave the count alone.
    FailRegionCall(RegionCall::create, 1);
    EXPECT_EQ(CreateRectRgn(0, 0, 1, 1), nullptr);
    EXPECT_EQ(LiveRegionCount(), live + 2);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(LiveRegionCount(), live);
}

TEST(SoftwareRegion, RegionDataReadsBackBandedRectangles)
{
    // Two overlapping rectangles come back as non-overlapping bands.
    UniqueRgn rgn = create(block({{0, 0, 4, 4}, {2, 2, 6, 6}}), 64);
    ASSERT_TRUE(rgn);
    // The call without a buffer returns the bytes needed; the second call fills a buffer of that
    // size.
    const uint32_t size = GetRegionData(rgn.get(), 0, nullptr);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(GetRegionData(rgn.get(), size, reinterpret_cast<RGNDATA*>(out.data())), size);
    RGNDATAHEADER h;
    std::memcpy(&h, out.data(), 32);
    EXPECT_EQ(h.dwSize, 32u);
    EXPECT_EQ(h.iType, RDH_RECTANGLES);
    EXPECT_EQ(h.rcBound, (RECT{0, 0, 6, 6}));
    // Rows 0 to 2 hold only the first square and rows 4 to 6 only the second; in rows 2 to 4 they
    // overlap and merge into one span from 0 to 6.
    EXPECT_EQ(test::region_rects(rgn.get()), (std::vector<RECT>{{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}));
}
