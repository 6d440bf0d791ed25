// The region unit: turns a 24-bit picture into a region of the system, the
// set of all its pixels that differ from a transparent colour.
//
// Two stages joined by a stream: the scanner writes the picture's runs as
// rectangles into a region data block (a 32-byte header, then the
// rectangles), and the loader builds the region from such a block, at most
// kChunkRects rectangles per creation call, uniting the pieces.
#pragma once

#include "classlib/classes.h"
#include "classlib/graphics.h"
#include "platform/handles.h"

#include <string>
#include <vector>

// Every failure of the region unit.
class ERgnError : public platform::Exception {
    using Exception::Exception;
};

// The most rectangles passed to one region-creation call.
constexpr int kChunkRects = 4000;

// A new empty region, owned by the caller.
platform::UniqueRgn CreateEmptyRegion();
[[noreturn]] void RaiseRgnError(const std::string& message);

// Writes the region data block of the picture's non-`colour` pixels at the
// stream's position: the header, then one rectangle per run. A run is a
// maximal horizontal stretch of pixels of one row that differ from `colour`;
// its rectangle is one pixel high. Rectangles stand row by row from the top,
// left to right within a row, and never touch within a row. The bitmap must
// be 24-bit.
void WriteRegionData(const platform::TBitmap& bitmap, platform::TColor colour, platform::TMemoryStream& stream);

// The runs of every row of a 24-bit picture, kept from one scan to the
// next, so that a picture that changed in a few rows is scanned again only
// there. Row y holds the runs WriteRegionData finds in row y of the
// picture as it was when that row was last scanned.
class TRowRuns {
public:
    // Scans rows top to bottom (exclusive) of the picture again, clipped to
    // it; every row when the picture's size or `colour` differs from the
    // last scan's. The bitmap must be 24-bit.
    void Scan(const platform::TBitmap& bitmap, platform::TColor colour, int top, int bottom);
    // The same for a picture that changed only inside `changed`: of its
    // rows, only the columns of the box (and of the runs that reach into
    // it) are read again.
    void Scan(const platform::TBitmap& bitmap, platform::TColor colour, const platform::TRect& changed);
    // Writes the region data block of the runs at the stream's position,
    // as WriteRegionData writes the picture's.
    void WriteRegionData(platform::TMemoryStream& stream) const;

private:
    struct Run {
        int left, right;
    };
    int m_width = -1, m_height = -1;
    platform::TColor m_colour = 0;
    // One list for each row; each keeps its room from one scan to the next.
    std::vector<std::vector<Run>> m_rows;
    std::vector<Run> m_scanned;  // the runs of a stretch scanned again
};

// A region owned by the object; never null while the object lives.
class TRegion {
public:
    TRegion();
    TRegion(const TRegion&) = delete;
    TRegion& operator=(const TRegion&) = delete;

    // A new region equal to this one, owned by the caller.
    platform::UniqueRgn CopyHandle() const;
    // Replaces the region by the one the region data block at the stream's
    // position describes. On failure the region stays as it was.
    void LoadFromStream(platform::TStream& stream);
    // Replaces the region by the pixels of the 24-bit bitmap whose colour
    // differs from `colour`. On failure the region stays as it was.
    void makeRgnFromBitmap(const platform::TBitmap& bitmap, platform::TColor colour);
    // Replaces the region by the runs. On failure the region stays as it
    // was.
    void makeRgnFromRuns(const TRowRuns& runs);

    platform::HRGN Handle() const { return FRgn.get(); }

private:
    platform::UniqueRgn FRgn;
};
