#include "shape/Reg.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace platform;

namespace {

constexpr size_t kHeaderBytes = sizeof(RGNDATAHEADER);
constexpr size_t kRectBytes = sizeof(RECT);
static_assert(kHeaderBytes == 32 && kRectBytes == 16, "the region data block's layout is fixed");

// One header and one full chunk.
constexpr size_t kScratchBytes = kHeaderBytes + kChunkRects * kRectBytes;

// Rectangles are collected here and written to the stream in batches.
class RectWriter {
public:
    explicit RectWriter(TMemoryStream& stream) : m_stream(stream) {}
    ~RectWriter() = default;

    void add(int left, int top, int right)
    {
        m_rects[m_used++] = RECT{left, top, right, top + 1};
        ++m_count;
        if (m_used == kBatch)
            flush();
    }

    void flush()
    {
        m_stream.Write(m_rects, m_used * kRectBytes);
        m_used = 0;
    }

    uint32_t count() const { return m_count; }

private:
    static constexpr size_t kBatch = 256;
    TMemoryStream& m_stream;
    RECT m_rects[kBatch];
    size_t m_used = 0;
    uint32_t m_count = 0;
};

// The transparent colour as 24 bytes: eight pixels of blue, green, red.
struct Pattern {
    uint64_t words[3];
    uint8_t blue, green, red;

    explicit Pattern(TColor colour)
        : blue(static_cast<uint8_t>((colour >> 16) & 0xFF)),
          green(static_cast<uint8_t>((colour >> 8) & 0xFF)),
          red(static_cast<uint8_t>(colour & 0xFF))
    {
        uint8_t bytes[24];
        for (int i = 0; i < 8; ++i) {
            bytes[3 * i] = blue;
            bytes[3 * i + 1] = green;
            bytes[3 * i + 2] = red;
        }
        std::memcpy(words, bytes, sizeof bytes);
    }

    bool pixel(const uint8_t* p) const { return p[0] == blue && p[1] == green && p[2] == red; }

    // Are all eight pixels at p transparent?
    bool eight(const uint8_t* p) const
    {
        uint64_t w[3];
        std::memcpy(w, p, sizeof w);
        return ((w[0] ^ words[0]) | (w[1] ^ words[1]) | (w[2] ^ words[2])) == 0;
    }

    // Are all thirty-two pixels at p transparent? One test for 96 bytes
    // keeps the branch count low on the long white stretches.
    bool thirty_two(const uint8_t* p) const
    {
        uint64_t w[12];
        std::memcpy(w, p, sizeof w);
        uint64_t differ = 0;
        for (int i = 0; i < 12; ++i)
            differ |= w[i] ^ words[i % 3];
        return differ == 0;
    }
};

// Calls add(left, right) for each run of pixels `from` to `to` (exclusive)
// of the row, left to right, as if the row ended on both sides of them.
// Transparent stretches are skipped 32 pixels, then eight, at a time; a
// face is mostly white, so most of the picture goes by that way.
template <typename Add>
void scan_span(const uint8_t* row, int from, int to, const Pattern& transparent, Add&& add)
{
    int x = from;
    while (x < to) {
        while (x + 32 <= to && transparent.thirty_two(row + 3 * x))
            x += 32;
        while (x + 8 <= to && transparent.eight(row + 3 * x))
            x += 8;
        while (x < to && transparent.pixel(row + 3 * x))
            ++x;
        if (x == to)
            break;
        const int start = x;
        while (x < to && !transparent.pixel(row + 3 * x))
            ++x;
        add(start, x);
    }
}

template <typename Add>
void scan_row(const uint8_t* row, int width, const Pattern& transparent, Add&& add)
{
    scan_span(row, 0, width, transparent, add);
}

// The header of a block whose count is filled in once the rectangles are
// written; returns where the header starts.
size_t write_header(TMemoryStream& stream, int width, int height, size_t rects_expected)
{
    const size_t header_at = stream.Position();
    stream.Reserve(header_at + kHeaderBytes + kRectBytes * rects_expected);
    RGNDATAHEADER header{};
    header.dwSize = kHeaderBytes;
    header.iType = RDH_RECTANGLES;
    header.nCount = 0;
    header.nRgnSize = 0;
    header.rcBound = RECT{0, 0, width, height};
    stream.Write(&header, kHeaderBytes);
    return header_at;
}

void set_count(TMemoryStream& stream, size_t header_at, uint32_t count)
{
    std::memcpy(stream.Memory() + header_at + offsetof(RGNDATAHEADER, nCount), &count, sizeof count);
}

}  // namespace

UniqueRgn CreateEmptyRegion()
{
    UniqueRgn rgn(CreateRectRgn(0, 0, 0, 0));
    if (!rgn)
        RaiseRgnError("TRegion.Add: Cannot Create Region");
    return rgn;
}

void RaiseRgnError(const std::string& message)
{
    throw ERgnError(message);
}

void WriteRegionData(const TBitmap& bitmap, TColor colour, TMemoryStream& stream)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    // Room for a few runs a row up front, so a typical face is written
    // without the stream growing on the way.
    const size_t header_at = write_header(stream, width, height, 4 * static_cast<size_t>(height));
    const Pattern transparent(colour);
    RectWriter out(stream);
    // A picture without columns has no scan lines to read: no rows at all.
    const int rows = width > 0 ? height : 0;
    for (int y = 0; y < rows; ++y)
        scan_row(bitmap.ScanLine(y), width, transparent, [&](int left, int right) { out.add(left, y, right); });
    out.flush();
    set_count(stream, header_at, out.count());
}

void TRowRuns::Scan(const TBitmap& bitmap, TColor colour, int top, int bottom)
{
    Scan(bitmap, colour, TRect{0, top, bitmap.Width(), bottom});
}

void TRowRuns::Scan(const TBitmap& bitmap, TColor colour, const TRect& changed)
{
    if (bitmap.GetPixelFormat() != pf24bit)
        RaiseRgnError("TRegion.makeRgnFromBitmap Failed");
    const int width = bitmap.Width(), height = bitmap.Height();
    TRect box = changed;
    if (width != m_width || height != m_height || colour != m_colour) {
        m_width = width;
        m_height = height;
        m_colour = colour;
        m_rows.assign(static_cast<size_t>(height), {});
        box = TRect{0, 0, width, height};
    }
    const int top = std::max(box.Top, 0), bottom = std::min(box.Bottom, height);
    const int left = std::max(box.Left, 0), right = std::min(box.Right, width);
    if (left >= right)
        return;
    const Pattern transparent(colour);
    for (int y = top; y < bottom; ++y) {
        std::vector<Run>& runs = m_rows[static_cast<size_t>(y)];
        // The stretch read again grows to take in the runs that reach into
        // the box or touch it, which may have merged with what changed; it
        // then has a pixel of the transparent colour (or the row's end) on
        // either side, which nothing inside can merge across.
        int from = left, to = right;
        auto first = runs.begin();
        while (first != runs.end() && first->right < from)
            ++first;
        if (first != runs.end() && first->left < from)
            from = first->left;
        auto last = first;
        while (last != runs.end() && last->left <= to) {
            to = std::max(to, last->right);
            ++last;
        }
        m_scanned.clear();
        scan_span(bitmap.ScanLine(y), from, to, transparent, [&](int l, int r) { m_scanned.push_back(Run{l, r}); });
        first = runs.erase(first, last);
        runs.insert(first, m_scanned.begin(), m_scanned.end());
    }
}

void TRowRuns::WriteRegionData(TMemoryStream& stream) const
{
    size_t total = 0;
    for (const std::vector<Run>& runs : m_rows)
        total += runs.size();
    const size_t header_at = write_header(stream, m_width < 0 ? 0 : m_width, m_height < 0 ? 0 : m_height, total);
    RectWriter out(stream);
    for (size_t y = 0; y < m_rows.size(); ++y)
        for (const Run& run : m_rows[y])
            out.add(run.left, static_cast<int>(y), run.right);
    out.flush();
    set_count(stream, header_at, out.count());
}

TRegion::TRegion() : FRgn(CreateEmptyRegion()) {}

UniqueRgn TRegion::CopyHandle() const
{
    UniqueRgn copy = CreateEmptyRegion();
    if (CombineRgn(copy.get(), FRgn.get(), nullptr, RGN_COPY) == ERROR)
        RaiseRgnError("TRegion.CopyHandle: Cannot Create Region");
    return copy;
}

void TRegion::LoadFromStream(TStream& stream)
{
    // One header and one chunk of rectangles, zero-filled, on the stack so
    // that a load allocates nothing of its own.
    alignas(8) uint8_t scratch[kScratchBytes] = {};
    auto* data = reinterpret_cast<RGNDATA*>(scratch);

    stream.ReadBuffer(scratch, kHeaderBytes);
    data->rdh.nRgnSize = 0;
    // nCount is read as signed: a negative count loads nothing.
    int32_t remaining;
    std::memcpy(&remaining, &data->rdh.nCount, sizeof remaining);

    UniqueRgn accumulator = CreateEmptyRegion();
    static const XFORM identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    while (remaining > 0) {
        const int32_t k = remaining <= kChunkRects ? remaining : kChunkRects;
        data->rdh.nCount = static_cast<uint32_t>(k);
        stream.ReadBuffer(scratch + kHeaderBytes, static_cast<size_t>(k) * kRectBytes);
        const UniqueRgn piece(
            ExtCreateRegion(&identity, static_cast<uint32_t>(kHeaderBytes + static_cast<size_t>(k) * kRectBytes), data));
        if (!piece)
            RaiseRgnError("TRegion.LoadFromStream: Cannot Create Region");
        if (CombineRgn(accumulator.get(), accumulator.get(), piece.get(), RGN_OR) == ERROR)
            RaiseRgnError("TRegion.LoadFromStream: Cannot Add Region");
        remaining -= kChunkRects;
    }
    FRgn = std::move(accumulator);
}

void TRegion::makeRgnFromBitmap(const TBitmap& bitmap, TColor colour)
{
    if (bitmap.GetPixelFormat() != pf24bit)
        RaiseRgnError("TRegion.makeRgnFromBitmap Failed");
    TMemoryStream stream;
    WriteRegionData(bitmap, colour, stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
}

void TRegion::makeRgnFromRuns(const TRowRuns& runs)
{
    TMemoryStream stream;
    runs.WriteRegionData(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
}
