/*
 * Turns small bitmaps into region data blocks and loads such blocks into regions, checking each
 * step against pixels or rectangles worked out separately. WriteRegionData finds the runs of
 * pixels that differ from a transparent colour and writes them as a 32-byte header followed by
 * 16-byte rectangles, and TRegion builds its region from such a block. TRowRuns keeps the runs
 * between scans and must write the same block as a full scan, however little it was told to read
 * again. FailRegionCall makes the nth create or combine call fail, counted from where it is set,
 * so its place relative to constructors and loads matters. The fixture turns these failures off
 * and checks that the number of live regions is back where it started.
 */
#include "shape/Reg.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace platform;

namespace {

// A 24-bit bitmap, all white.
std::unique_ptr<TBitmap> white_bitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    bitmap->Canvas().Brush.Color = clWhite;
    bitmap->Canvas().FillRect(TRect{0, 0, width, height});
    return bitmap;
}

// TColor holds red in its low byte and blue in its third, while a 24-bit scan line stores blue,
// green, red. So 0xFEFFFF is written as FE FF FF, one step off white in blue alone. Nothing is
// clipped: x and y must lie inside the picture.
void set_pixel(TBitmap& bitmap, int x, int y, TColor color)
{
    uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    p[0] = static_cast<uint8_t>(color >> 16);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color);
}

// Reads from the start of the memory, whatever the stream's position, so it works right after a
// write. The stream must hold at least a whole header.
RGNDATAHEADER header_of(const TMemoryStream& stream)
{
    RGNDATAHEADER header;
    std::memcpy(&header, stream.Memory(), sizeof header);
    return header;
}

std::vector<RECT> rects_of(const TMemoryStream& stream)
{
    const RGNDATAHEADER header = header_of(stream);
    std::vector<RECT> rects(header.nCount);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!rects.empty())
        std::memcpy(rects.data(), stream.Memory() + sizeof header, rects.size() * sizeof(RECT));
    return rects;
}

// A region data block of `count` one-pixel rectangles, each on its own row.
TMemoryStream stream_of_rects(int32_t count)
{
    TMemoryStream stream;
    RGNDATAHEADER header{};
    header.dwSize = 32;
    header.iType = RDH_RECTANGLES;
    // Copies the bits of a signed count into the unsigned field, so that a test can store a
    // negative one: -5 becomes 0xFFFFFFFB.
    std::memcpy(&header.nCount, &count, sizeof count);
    header.rcBound = RECT{0, 0, 2, count > 0 ? count : 0};
    stream.Write(&header, sizeof header);
    for (int32_t i = 0; i < count; ++i) {
        // The column alternates between 0 and 1, giving {0, 0, 1, 1}, {1, 1, 2, 2}, {0, 2, 1, 3}
        // and so on. Equal spans on neighbouring rows would be joined into one taller rectangle by
        // the region, and the count read back would no longer match.
        const RECT r{i % 2, i, i % 2 + 1, i + 1};
        stream.Write(&r, sizeof r);
    }
    // Loading starts at the stream's position, which the writes have left at the end.
    stream.SetPosition(0);
    return stream;
}

// The block the kept runs write is the one a full scan of the picture
// writes, byte for byte.
void expect_full_scan_block(const TRowRuns& runs, const TBitmap& picture, TColor colour, const char* step)
{
    TMemoryStream kept, full;
    runs.WriteRegionData(kept);
    WriteRegionData(picture, colour, full);
    // Stops before memcmp could read past the shorter block. The assertion leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(kept.Size(), full.Size()) << step;
    EXPECT_EQ(std::memcmp(kept.Memory(), full.Memory(), kept.Size()), 0) << step;
}

// Catches leaks and double deletions in every test by comparing live regions before and after. It
// relies on each test's regions being locals, destroyed before TearDown runs.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override { m_live_at_start = LiveRegionCount(); }
    void TearDown() override
    {
        // Some tests end with a failure still set, and a failed assertion can leave one behind
        // too; cleared here, it cannot reach the next test.
        FailRegionCall(RegionCall::create, 0);
        FailRegionCall(RegionCall::combine, 0);
        EXPECT_EQ(LiveRegionCount(), m_live_at_start) << "a region was leaked or deleted twice";
    }

private:
    int m_live_at_start = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// The scanner

TEST_F(RegionTest, ThreeByTwoPictureGivesThreeRuns)
{
    auto bitmap = white_bitmap(3, 2);
    set_pixel(*bitmap, 0, 0, clBlack);
    set_pixel(*bitmap, 2, 0, clBlack);
    set_pixel(*bitmap, 2, 1, clBlack);
    TMemoryStream stream;
    WriteRegionData(*bitmap, clWhite, stream);

    const RGNDATAHEADER header = header_of(stream);
    EXPECT_EQ(header.dwSize, 32u);
    EXPECT_EQ(header.iType, 1u);
    EXPECT_EQ(header.nCount, 3u);
    EXPECT_EQ(header.nRgnSize, 0u);
    EXPECT_TRUE((header.rcBound == RECT{0, 0, 3, 2}));
    // The black pixels at (2, 0) and (2, 1) lie one above the other but stay two rectangles, since
    // a run never spans rows.
    const std::vector<RECT> expected = {{0, 0, 1, 1}, {2, 0, 3, 1}, {2, 1, 3, 2}};
    EXPECT_EQ(rects_of(stream), expected);
    EXPECT_EQ(stream.Size(), 32u + 3 * 16);
}

TEST_F(RegionTest, ScannerEdgeCases)
{
    struct Case {
        const char* why;
        int width;
        std::vector<std::pair<int, TColor>> row;  // pixels of row 0 set to a colour
        std::vector<RECT> expected;
    };
    // The widths vary how a row divides into blocks of eight: 20 is two blocks and four pixels
    // over, 17 leaves a single pixel over, and 5 has no whole block.
    const Case cases[] = {
        {"all transparent: no rectangle", 20, {}, {}},
        {"a single opaque pixel at x gives (x, y, x + 1, y + 1)", 20, {{9, clRed}}, {{9, 0, 10, 1}}},
        {"a run ending at the last pixel closes at the width", 20, {{18, clRed}, {19, clRed}}, {{18, 0, 20, 1}}},
        {"a pixel one step off white is opaque", 20, {{3, 0xFFFFFE}}, {{3, 0, 4, 1}}},
        {"off in blue only", 20, {{4, 0xFEFFFF}}, {{4, 0, 5, 1}}},
        {"two colours side by side make one run", 20, {{5, clRed}, {6, clBlue}}, {{5, 0, 7, 1}}},
        {"runs separated by one white pixel stay apart", 20, {{5, clRed}, {7, clRed}}, {{5, 0, 6, 1}, {7, 0, 8, 1}}},
        {"a run straddling an eight-pixel block", 20, {{7, clRed}, {8, clRed}}, {{7, 0, 9, 1}}},
        {"width below one block", 5, {{0, clRed}, {4, clRed}}, {{0, 0, 1, 1}, {4, 0, 5, 1}}},
        {"first pixel opaque", 17, {{0, clRed}}, {{0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto bitmap = white_bitmap(c.width, 1);
        for (auto [x, color] : c.row)
            set_pixel(*bitmap, x, 0, color);
        TMemoryStream stream;
        WriteRegionData(*bitmap, clWhite, stream);
        EXPECT_EQ(rects_of(stream), c.expected);
    }
}

TEST_F(RegionTest, NoTransparentPixelGivesOneRectanglePerRow)
{
    auto bitmap = white_bitmap(37, 5);
    bitmap->Canvas().Brush.Color = clNavy;
    bitmap->Canvas().FillRect(TRect{0, 0, 37, 5});
    TMemoryStream stream;
    WriteRegionData(*bitmap, clWhite, stream);
    std::vector<RECT> expected;
    // The five equal rows are not joined into one 37 x 5 rectangle in the block: each keeps its
    // own, one pixel high.
    for (int y = 0; y < 5; ++y)
        expected.push_back({0, y, 37, y + 1});
    EXPECT_EQ(rects_of(stream), expected);
}

// A picture with no columns has no scan lines either; reading its rows used
// to raise "Scan line index out of range" instead of giving an empty region.
TEST_F(RegionTest, PicturesWithoutPixelsGiveEmptyRegions)
{
    const struct {
        const char* why;
        int width, height;
    } cases[] = {
        {"no columns, one row", 0, 1},
        {"no columns, many rows", 0, 600},
        {"no rows", 600, 0},
        {"neither", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf24bit);
        bitmap->SetWidth(c.width);
        bitmap->SetHeight(c.height);
        TMemoryStream stream;
        WriteRegionData(*bitmap, clWhite, stream);
        EXPECT_EQ(header_of(stream).nCount, 0u);
        // The bound is the size of the picture and not of its runs, so 600 x 0 gives {0, 0, 600,
        // 0} though there is no rectangle.
        EXPECT_TRUE((header_of(stream).rcBound == RECT{0, 0, c.width, c.height}));
        EXPECT_EQ(stream.Size(), 32u);

        TRegion region;
        region.makeRgnFromBitmap(*bitmap, clWhite);
        EXPECT_TRUE(test::region_rects(region.Handle()).empty());
    }
}

TEST_F(RegionTest, TransparentColourOtherThanWhite)
{
    auto bitmap = white_bitmap(12, 1);
    bitmap->Canvas().Brush.Color = clGreen;
    bitmap->Canvas().FillRect(TRect{0, 0, 12, 1});
    // White counts as opaque here: what is transparent depends only on the colour passed in.
    set_pixel(*bitmap, 10, 0, clWhite);
    TMemoryStream stream;
    WriteRegionData(*bitmap, clGreen, stream);
    EXPECT_EQ(rects_of(stream), (std::vector<RECT>{{10, 0, 11, 1}}));
}

// Random pictures: the runs obey the block's invariants and cover exactly
// the opaque pixels, and the region built from them covers the same pixels.
TEST_F(RegionTest, RoundTripPictureStreamRegion)
{
    // A fixed seed gives the same pictures in every run, so a trial number in a failure message is
    // enough to find the picture again.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 40; ++trial) {
        const int width = 1 + static_cast<int>(random() % 70), height = 1 + static_cast<int>(random() % 12);
        // The percentage of pixels painted, 0 to 99, so pictures range from blank to nearly full.
        // About a quarter of the painted pixels are only one step off white, to catch a comparison
        // that is not exact.
        const unsigned density = random() % 100;
        auto bitmap = white_bitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (random() % 100 < density)
                    set_pixel(*bitmap, x, y, random() % 4 == 0 ? 0xFFFFFE : static_cast<TColor>(random() & 0xFFFFFF));

        TMemoryStream stream;
        WriteRegionData(*bitmap, clWhite, stream);
        const std::vector<RECT> rects = rects_of(stream);
        test::Mask covered(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < rects.size(); ++i) {
            const RECT& r = rects[i];
            ASSERT_EQ(r.bottom, r.top + 1) << "runs are one pixel high";
            ASSERT_LT(r.left, r.right);
            ASSERT_GE(r.left, 0);
            ASSERT_LE(r.right, width);
            if (i > 0) {
                // The comparison of right and left is strict because touching runs should have
                // been one: 0 to 4 followed by 4 to 6 fails, as it should read 0 to 6.
                const RECT& p = rects[i - 1];
                ASSERT_TRUE(p.top < r.top || (p.top == r.top && p.right < r.left))
                    << "runs are ordered and never touch within a row";
            }
            for (int x = r.left; x < r.right; ++x)
                covered[static_cast<size_t>(r.top) * width + x] = true;
        }
        // Read back from the picture and not noted while painting, since a random colour can
        // happen to be white.
        const test::Mask opaque = test::opaque_pixels(*bitmap, clWhite);
        ASSERT_EQ(covered, opaque) << "trial " << trial;

        TRegion region;
        region.makeRgnFromBitmap(*bitmap, clWhite);
        // The mask covers only the picture, so a region reaching beyond it would go unseen without
        // this flag.
        bool outside = false;
        ASSERT_EQ(test::region_pixels(region.Handle(), width, height, &outside), opaque) << "trial " << trial;
        ASSERT_FALSE(outside);
    }
}

// ---------------------------------------------------------------------------
// The loader

// Chunking is seen through the creation calls: after the accumulator, a
// load of n rectangles makes one region per chunk. Failing creation number
// chunks + 2 lets the load through; failing number chunks + 1 stops it.
// The runs kept from earlier scans, with only the changed rows scanned
// again, give exactly the block a full scan of the picture gives, at every
// step of a picture changing here and there.
TEST_F(RegionTest, KeptRunsGiveWhatAFullScanGives)
{
    auto picture = white_bitmap(97, 61);
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i)
        set_pixel(*picture, static_cast<int>(random() % 97), static_cast<int>(random() % 61), clBlack);
    TRowRuns runs;
    // Captures the picture's pointer by reference, so after the move further down it checks
    // against the new picture. It always takes white as transparent, which is why the last
    // comparison calls the helper directly.
    auto expect_same_as_full_scan = [&](const char* step) { expect_full_scan_block(runs, *picture, clWhite, step); };
    runs.Scan(*picture, clWhite, 10, 20);
    expect_same_as_full_scan("the first scan reads every row, whatever rows it is given");

    const struct {
        int top, bottom;  // the rows changed, and scanned again
        const char* why;
    } steps[] = {
        {0, 1, "the top row"},
        {60, 61, "the bottom row"},
        {20, 35, "a band in the middle"},
        {-5, 3, "a band reaching above the picture is clipped"},
        {58, 90, "a band reaching below it is clipped"},
        {0, 61, "every row"},
    };
    for (const auto& step : steps) {
        // The painting is clipped here because set_pixel does not clip. Scan is still given the
        // raw range, such as -5 to 3, and has to clip it itself.
        for (int y = std::max(step.top, 0); y < std::min(step.bottom, 61); ++y) {
            // Runs gained, lost, grown, and rows emptied.
            for (int x = 0; x < 97; ++x)
                set_pixel(*picture, x, y, random() % 3 == 0 ? clBlack : clWhite);
            if (y % 4 == 0)
                for (int x = 0; x < 97; ++x)
                    set_pixel(*picture, x, y, clWhite);
        }
        // Has to follow the painting: the kept runs learn of a change only through this call.
        runs.Scan(*picture, clWhite, step.top, step.bottom);
        expect_same_as_full_scan(step.why);
    }

    // A row changed but not scanned again keeps its old runs: the cache
    // is only as fresh as the rows it is told about.
    set_pixel(*picture, 5, 5, picture->ScanLine(5)[15] == 0 ? clWhite : clBlack);
    // The pixel just flipped changes which pixels row 5 covers, so the old runs and a full scan
    // cannot give equal blocks.
    TMemoryStream stale, full;
    runs.WriteRegionData(stale);
    WriteRegionData(*picture, clWhite, full);
    // The sizes are compared first, so that memcmp runs only on blocks of equal length.
    EXPECT_TRUE(stale.Size() != full.Size() || std::memcmp(stale.Memory(), full.Memory(), full.Size()) != 0);

    // Another size or transparent colour is a new picture: every row is
    // read again.
    auto other = white_bitmap(40, 30);
    // The last pixel of the last row, so a scan that stopped a row or a pixel early would miss the
    // picture's only run.
    set_pixel(*other, 39, 29, clRed);
    // The row range is empty on purpose: the change of size alone must cause every row to be read.
    runs.Scan(*other, clWhite, 0, 0);
    picture = std::move(other);
    expect_same_as_full_scan("a picture of another size");
    // With red transparent the white pixels become the opaque ones: 29 rows run from 0 to 40 and
    // the last from 0 to 39, where the red pixel is.
    runs.Scan(*picture, clRed, 0, 0);
    expect_full_scan_block(runs, *picture, clRed, "another transparent colour");

    TRegion region;
    region.makeRgnFromRuns(runs);
    EXPECT_EQ(test::region_pixels(region.Handle(), 40, 30), test::opaque_pixels(*picture, clRed));
}

// A picture that changed only inside a box is scanned again there, and
// where runs reach into the box or touch it; runs that merge with what
// changed, or split from it, must come out as a full scan has them.
TEST_F(RegionTest, KeptRunsRescannedInABoxGiveWhatAFullScanGives)
{
    auto picture = white_bitmap(64, 12);
    std::mt19937 random(11);
    TRowRuns runs;
    auto expect_same_as_full_scan = [&](const char* step) { expect_full_scan_block(runs, *picture, clWhite, step); };
    // Paints from `from` up to but not including `to`, without clipping, so the steps below give
    // pixels inside the picture even when their box reaches past it.
    auto paint = [&](int y, int from, int to, TColor colour) {
        for (int x = from; x < to; ++x)
            set_pixel(*picture, x, y, colour);
    };
    // Row 2 holds a long run across the middle, row 3 runs that end and
    // start right at the box's edges, row 4 runs a pixel away from them.
    paint(2, 10, 50, clBlack);
    paint(3, 5, 20, clBlack);
    paint(3, 40, 60, clBlack);
    paint(4, 5, 19, clBlack);
    paint(4, 41, 60, clBlack);
    runs.Scan(*picture, clWhite, TRect{0, 0, 0, 0});
    expect_same_as_full_scan("the first scan reads every row, whatever box it is given");

    // The steps build on one another, so their order matters. Row 2 goes from 10-50 to 10-20 and
    // 40-50, then back to 10-50, red joining black because only white is transparent. Row 3 goes
    // from 5-20 and 40-60 to 5-60, then to 5-21 and 39-60.
    const struct {
        TRect box;  // where the picture changes, and what is scanned again
        int row;
        int from, to;  // the pixels painted inside the box
        TColor colour;
        const char* why;
    } steps[] = {
        {{20, 2, 40, 3}, 2, 20, 40, clWhite, "a hole cut in a run that reaches past both sides"},
        {{20, 2, 40, 3}, 2, 20, 40, clRed, "the hole filled: one run again"},
        {{20, 3, 40, 4}, 3, 20, 40, clBlack, "a run touching runs that end and start at the edges merges them"},
        {{20, 3, 40, 4}, 3, 21, 39, clWhite, "and splits from them again"},
        {{20, 4, 40, 5}, 4, 20, 40, clBlack, "a run a pixel from its neighbours merges with them"},
        {{0, 5, 64, 6}, 5, 0, 64, clBlack, "a box as wide as the picture"},
        {{60, 5, 64, 6}, 5, 60, 64, clWhite, "a box at the right edge"},
        {{0, 5, 3, 6}, 5, 0, 3, clWhite, "a box at the left edge"},
        {{-10, -1, 80, 1}, 0, 0, 64, clBlack, "a box past the picture is clipped"},
        {{30, 6, 30, 8}, 6, 30, 30, clBlack, "an empty box reads nothing"},
    };
    for (const auto& step : steps) {
        paint(step.row, step.from, step.to, step.colour);
        runs.Scan(*picture, clWhite, step.box);
        expect_same_as_full_scan(step.why);
    }

    // Scattered changes, each scanned again in a box around it.
    for (int i = 0; i < 300; ++i) {
        const int x = static_cast<int>(random() % 64), y = static_cast<int>(random() % 12);
        const int w = 1 + static_cast<int>(random() % 6);
        // Cut off at the picture's width, since the box also bounds the painting: x = 62 with w =
        // 6 gives 62 to 64.
        const TRect box{x, y, std::min(x + w, 64), y + 1};
        paint(y, box.Left, box.Right, random() % 2 ? clBlack : clWhite);
        runs.Scan(*picture, clWhite, box);
        expect_same_as_full_scan("a scattered change");
        // Later rounds go on from the same kept runs, so one mistake could be reported many times
        // over.
        if (HasFailure())
            break;
    }
}

TEST_F(RegionTest, LoadsAtMostFourThousandRectanglesPerCreation)
{
    // The number of chunks is the count divided by 4000, rounded up: 4001 makes one chunk of 4000
    // and one of a single rectangle.
    const struct {
        int32_t count;
        int chunks;
    } cases[] = {{0, 0}, {1, 1}, {4000, 1}, {4001, 2}, {8000, 2}, {8001, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rectangles");
        {
            TRegion region;
            TMemoryStream stream = stream_of_rects(c.count);
            // Set after the constructor has made its own region, so counting starts with the load.
            // For 8001 rectangles creation 1 is the accumulator and 2 to 4 are the chunks; a fifth
            // would fail and show that too many were made.
            FailRegionCall(RegionCall::create, c.chunks + 2);
            region.LoadFromStream(stream);
            FailRegionCall(RegionCall::create, 0);
            EXPECT_EQ(stream.Position(), stream.Size()) << "every rectangle is read";
            const std::vector<RECT> rects = test::region_rects(region.Handle());
            EXPECT_EQ(rects.size(), static_cast<size_t>(c.count));
        }
        // The other bound: failing the last chunk's creation must stop the load, which shows that
        // no fewer are made. With no chunks that number would be the accumulator's, so the case is
        // left out.
        if (c.chunks > 0) {
            TRegion region;
            TMemoryStream stream = stream_of_rects(c.count);
            FailRegionCall(RegionCall::create, c.chunks + 1);
            EXPECT_THROW(region.LoadFromStream(stream), ERgnError);
        }
    }
}

TEST_F(RegionTest, NegativeCountLoadsNothing)
{
    auto bitmap = white_bitmap(4, 1);
    set_pixel(*bitmap, 1, 0, clRed);
    TRegion region;
    // Filled first, so that an empty region afterwards shows that the load replaced the contents
    // and did not merely leave a fresh region alone.
    region.makeRgnFromBitmap(*bitmap, clWhite);
    TMemoryStream stream = stream_of_rects(-5);
    region.LoadFromStream(stream);
    EXPECT_TRUE(test::region_rects(region.Handle()).empty());
    EXPECT_EQ(stream.Position(), 32u) << "only the header is read";
}

TEST_F(RegionTest, ReadsForwardFromTheStreamPosition)
{
    TMemoryStream stream;
    const char junk[5] = "abcd";
    stream.Write(junk, 4);
    TMemoryStream block = stream_of_rects(3);
    // The block starts at offset 4, so a loader that went back to the start of the stream would
    // read the junk as a header.
    stream.Write(block.Memory(), block.Size());
    stream.Write(junk, 4);
    stream.SetPosition(4);
    TRegion region;
    region.LoadFromStream(stream);
    EXPECT_EQ(test::region_rects(region.Handle()).size(), 3u);
    // 4 + 32 + 3 * 16 = 84, which leaves the four bytes behind the block unread.
    EXPECT_EQ(stream.Position(), 4 + block.Size());
}

// ---------------------------------------------------------------------------
// Failures: each leaves the region as it was and every region made on the
// way deleted (the fixture checks the live count).

namespace {

// A region holding the one pixel (1, 0), to see that failures keep it.
void load_marker(TRegion& region)
{
    // Makes regions itself, so it has to be called before a failure is set, or it would use up the
    // count.
    auto bitmap = white_bitmap(3, 1);
    set_pixel(*bitmap, 1, 0, clRed);
    region.makeRgnFromBitmap(*bitmap, clWhite);
}

bool holds_marker(const TRegion& region)
{
    const std::vector<RECT> rects = test::region_rects(region.Handle());
    return rects.size() == 1 && rects[0] == RECT{1, 0, 2, 1};
}

}  // namespace

TEST_F(RegionTest, EveryFailureKeepsTheRegionAndLeaksNothing)
{
    // The chunks are 4000, 4000 and 2001 rectangles.
    auto face = white_bitmap(10, 10001);  // one run a row: three chunks
    for (int y = 0; y < 10001; ++y)
        set_pixel(*face, y % 10, y, clNavy);

    // A load makes the accumulator first and then, for each chunk, creates a region and combines
    // it in. Creation n + 1 therefore belongs to chunk n, while combination n does so directly:
    // the last chunk is creation 4 but combination 3.
    struct Case {
        const char* why;
        RegionCall call;
        int nth;  // counted from just before the load
        const char* message;
    } cases[] = {
        {"no empty region for the accumulator", RegionCall::create, 1, "TRegion.Add: Cannot Create Region"},
        {"the first chunk cannot be created", RegionCall::create, 2, "TRegion.LoadFromStream: Cannot Create Region"},
        {"the last chunk cannot be created", RegionCall::create, 4, "TRegion.LoadFromStream: Cannot Create Region"},
        {"the first chunk cannot be added", RegionCall::combine, 1, "TRegion.LoadFromStream: Cannot Add Region"},
        {"the third chunk cannot be added", RegionCall::combine, 3, "TRegion.LoadFromStream: Cannot Add Region"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TRegion region;
        load_marker(region);
        // Taken once the marker is loaded, so it includes the region's own handle, which must
        // outlive the failed load.
        const int live = LiveRegionCount();
        FailRegionCall(c.call, c.nth);
        try {
            region.makeRgnFromBitmap(*face, clWhite);
            ADD_FAILURE() << "no exception";
        } catch (const ERgnError& e) {
            // The text tells which step failed, so a failure raised at the wrong place is noticed
            // even though the exception type is the same.
            EXPECT_STREQ(e.what(), c.message);
        }
        FailRegionCall(c.call, 0);
        EXPECT_TRUE(holds_marker(region));
        EXPECT_EQ(LiveRegionCount(), live);
    }
}

TEST_F(RegionTest, ConstructorFailsWhenNoRegionCanBeMade)
{
    // Set before the object exists, so the first creation counted is the constructor's own.
    FailRegionCall(RegionCall::create, 1);
    try {
        TRegion region;
        ADD_FAILURE() << "no exception";
    } catch (const ERgnError& e) {
        EXPECT_STREQ(e.what(), "TRegion.Add: Cannot Create Region");
    }
}

TEST_F(RegionTest, RefusedPixelFormatsLeaveTheRegionAsItWas)
{
    // One format with fewer and one with more bytes a pixel than the 24-bit layout the other tests
    // use.
    for (PixelFormat format : {pf8bit, pf32bit}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetWidth(4);
        bitmap.SetHeight(4);
        TRegion region;
        load_marker(region);
        try {
            region.makeRgnFromBitmap(bitmap, clWhite);
            ADD_FAILURE() << "no exception";
        } catch (const ERgnError& e) {
            EXPECT_STREQ(e.what(), "TRegion.makeRgnFromBitmap Failed");
        }
        EXPECT_TRUE(holds_marker(region));
    }
}

TEST_F(RegionTest, ShortStreamsRaiseTheReadErrorAndKeepTheRegion)
{
    const struct {
        const char* why;
        int32_t count;
        // The cuts fall inside an item: 31 is one byte short of a header, 72 ends halfway through
        // the third rectangle, and 64047 is one byte short of the whole block of 4001. In the last
        // case a full chunk has already been read, and the old region must still survive.
        size_t cut;  // bytes kept of the block
    } cases[] = {
        {"empty stream", 0, 0},
        {"header cut short", 3, 31},
        {"first chunk cut short", 3, 32 + 2 * 16 + 8},
        {"second chunk cut short", 4001, 32 + 4000 * 16 + 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TMemoryStream full = stream_of_rects(c.count);
        TMemoryStream stream;
        stream.Write(full.Memory(), c.cut);
        stream.SetPosition(0);
        TRegion region;
        load_marker(region);
        EXPECT_THROW(region.LoadFromStream(stream), EReadError);
        EXPECT_TRUE(holds_marker(region));
    }
}

// ---------------------------------------------------------------------------
// Copies

TEST_F(RegionTest, CopyOfAFreshRegionIsANewEmptyRegion)
{
    TRegion region;
    UniqueRgn copy = region.CopyHandle();
    ASSERT_TRUE(copy);
    // Each handle has its own owner that deletes it, so a shared one would be deleted twice.
    EXPECT_NE(copy.get(), region.Handle());
    EXPECT_TRUE(test::region_rects(copy.get()).empty());
}

TEST_F(RegionTest, CopyIsIndependentOfTheOriginal)
{
    TRegion region;
    load_marker(region);
    UniqueRgn copy = region.CopyHandle();
    EXPECT_EQ(test::region_rects(copy.get()), test::region_rects(region.Handle()));
    // Loading an empty block changes the original after the copy was taken; the copy must still
    // have its one rectangle.
    TMemoryStream empty = stream_of_rects(0);
    region.LoadFromStream(empty);
    EXPECT_EQ(test::region_rects(copy.get()).size(), 1u);
}

// A failed copy used to leak the region made for it.
TEST_F(RegionTest, FailedCopyDeletesItsRegion)
{
    TRegion region;
    load_marker(region);
    const int live = LiveRegionCount();
    // The two calls fail at different stages: with create there is no new region yet, while with
    // combine the new one already exists and has to be deleted on the way out.
    for (RegionCall call : {RegionCall::create, RegionCall::combine}) {
        FailRegionCall(call, 1);
        try {
            region.CopyHandle();
            ADD_FAILURE() << "no exception";
        } catch (const ERgnError& e) {
            EXPECT_STREQ(e.what(), call == RegionCall::create ? "TRegion.Add: Cannot Create Region"
                                                               : "TRegion.CopyHandle: Cannot Create Region");
        }
        EXPECT_EQ(LiveRegionCount(), live);
    }
}
