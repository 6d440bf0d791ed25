// Arbitrary bytes as a region data stream into TRegion::LoadFromStream on
// the headless backend. A load that succeeds gives exactly the union of the
// rectangles the stream holds; a load fails exactly when the stream is
// short or its header is not one ExtCreateRegion takes, and then leaves the
// region as it was; no region outlives the input.
#include "fuzz/region_check.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

#include <cstring>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int live = LiveRegionCount();
    {
        TMemoryStream stream;
        if (size)
            stream.Write(data, size);
        stream.SetPosition(0);

        // What the stream says, read here on its own.
        RGNDATAHEADER header{};
        std::vector<RECT> rects;
        bool loads = size >= sizeof header;
        if (loads) {
            std::memcpy(&header, data, sizeof header);
            int32_t count;
            std::memcpy(&count, &header.nCount, sizeof count);
            if (count > 0) {
                const size_t available = (size - sizeof header) / sizeof(RECT);
                loads = header.dwSize == sizeof header && header.iType == RDH_RECTANGLES &&
                        static_cast<size_t>(count) <= available;
                if (loads) {
                    rects.resize(static_cast<size_t>(count));
                    std::memcpy(rects.data(), data + sizeof header, rects.size() * sizeof(RECT));
                }
            }
        }

        TRegion region;
        bool loaded = true;
        try {
            region.LoadFromStream(stream);
        } catch (const std::exception&) {
            loaded = false;
        }
        if (loaded != loads)
            fuzz::fail(loads ? "a well-formed stream loads" : "a malformed stream raises an error");

        const std::vector<RECT> result = fuzz::banded_rects(region.Handle());
        if (!loaded) {
            if (!result.empty())
                fuzz::fail("a failed load leaves the region as it was");
        } else {
            // Every rectangle lies inside the region, and the region is no
            // larger than their union: so it is their union.
            for (const RECT& r : rects) {
                fuzz::Area inside = 0;
                for (const RECT& piece : result)
                    inside += fuzz::overlap(r, piece);
                if (inside != fuzz::area(r))
                    fuzz::fail("every rectangle given lies inside the region");
            }
            fuzz::Area total = 0;
            for (const RECT& piece : result)
                total += fuzz::area(piece);
            if (total != fuzz::union_area(rects))
                fuzz::fail("the region is as large as the union of the rectangles");
        }
    }
    if (LiveRegionCount() != live)
        fuzz::fail("no region outlives the load");
    return 0;
}
