// The outline as the compositor's regions take it.
#include "platform/wayland/wayland_region.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace platform::wayland {

namespace {

// Rows per strip of an update: fewer steps than one a row, narrower boxes
// than one for all the rows that differ.
constexpr int kStripRows = 8;

// Where each row's spans are in a list of banded rectangles: rows from
// `top`, each a range of indices [first, last) into the list.
struct RowIndex {
    int top = 0;
    std::vector<std::pair<size_t, size_t>> rows;

    void build(const std::vector<RECT>& bands, int from_row, int to_row)
    {
        top = from_row;
        rows.assign(static_cast<size_t>(std::max(to_row - from_row, 0)), {0, 0});
        for (size_t i = 0; i < bands.size();) {
            size_t end = i;
            while (end < bands.size() && bands[end].top == bands[i].top)
                ++end;
            for (int y = bands[i].top; y < bands[i].bottom; ++y)
                rows[static_cast<size_t>(y - top)] = {i, end};
            i = end;
        }
    }
    std::pair<size_t, size_t> row(int y) const { return rows[static_cast<size_t>(y - top)]; }
};

}  // namespace

void merge_bands(const std::vector<RECT>& rects, std::vector<RECT>& bands)
{
    bands.clear();
    size_t previous_band = 0;  // where the last band of `bands` starts
    for (size_t i = 0; i < rects.size();) {
        size_t end = i;
        while (end < rects.size() && rects[end].top == rects[i].top && rects[end].bottom == rects[i].bottom)
            ++end;
        const size_t count = end - i;
        const size_t previous_count = bands.size() - previous_band;
        bool same = !bands.empty() && bands[previous_band].bottom == rects[i].top && previous_count == count;
        for (size_t k = 0; same && k < count; ++k)
            same = bands[previous_band + k].left == rects[i + k].left &&
                   bands[previous_band + k].right == rects[i + k].right;
        if (same) {
            for (size_t k = 0; k < count; ++k)
                bands[previous_band + k].bottom = rects[i + k].bottom;
        } else {
            previous_band = bands.size();
            bands.insert(bands.end(), rects.begin() + static_cast<ptrdiff_t>(i),
                         rects.begin() + static_cast<ptrdiff_t>(end));
        }
        i = end;
    }
}

void region_update(const std::vector<RECT>& from, const std::vector<RECT>& to, std::vector<RegionStep>& steps)
{
    steps.clear();
    if (from.empty() && to.empty())
        return;
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (const auto* list : {&from, &to})
        if (!list->empty()) {
            top = std::min(top, list->front().top);
            bottom = std::max(bottom, list->back().bottom);
        }
    RowIndex old_rows, new_rows;
    old_rows.build(from, top, bottom);
    new_rows.build(to, top, bottom);

    // The x-range of a row that differs: every span that is not in both.
    auto differing = [&](int y, int& left, int& right) {
        auto [ob, oe] = old_rows.row(y);
        auto [nb, ne] = new_rows.row(y);
        left = std::numeric_limits<int>::max();
        right = std::numeric_limits<int>::min();
        while (ob < oe || nb < ne) {
            if (ob < oe && nb < ne && from[ob].left == to[nb].left && from[ob].right == to[nb].right) {
                ++ob;
                ++nb;
                continue;
            }
            // The span that starts first is in one list only.
            const bool take_old = nb == ne || (ob < oe && from[ob].left <= to[nb].left);
            const RECT& span = take_old ? from[ob++] : to[nb++];
            left = std::min(left, static_cast<int>(span.left));
            right = std::max(right, static_cast<int>(span.right));
        }
        return left < right;
    };

    int y = top;
    while (y < bottom) {
        int left = 0, right = 0;
        if (!differing(y, left, right)) {
            ++y;
            continue;
        }
        // A strip: this row and the differing rows right below it.
        const int strip_top = y;
        int strip_left = left, strip_right = right;
        ++y;
        while (y < bottom && y - strip_top < kStripRows && differing(y, left, right)) {
            strip_left = std::min(strip_left, left);
            strip_right = std::max(strip_right, right);
            ++y;
        }
        const int strip_bottom = y;
        steps.push_back({RegionStep::Kind::subtract, RECT{strip_left, strip_top, strip_right, strip_bottom}});
        // The new spans that meet the box, band by band, cut to the strip's
        // rows; spans of several rows go as one rectangle.
        for (int row = strip_top; row < strip_bottom;) {
            auto [nb, ne] = new_rows.row(row);
            const int band_bottom = nb < ne ? std::min(static_cast<int>(to[nb].bottom), strip_bottom) : row + 1;
            for (size_t i = nb; i < ne; ++i)
                if (to[i].right > strip_left && to[i].left < strip_right)
                    steps.push_back({RegionStep::Kind::add, RECT{to[i].left, row, to[i].right, band_bottom}});
            row = band_bottom;
        }
    }
}

void logical_outline(const std::vector<RECT>& device, int scale120, int width, int height, std::vector<uint8_t>& mask,
                     std::vector<RECT>& rows)
{
    rows.clear();
    if (width <= 0 || height <= 0 || scale120 <= 0)
        return;
    mask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Device pixel d covers logical [d / s, (d + 1) / s): a span [l, r)
    // touches the logical pixels from floor(l / s) to ceil(r / s), counted
    // in whole numbers as l * 120 / scale120.
    auto floor_of = [scale120](int32_t device_edge) {
        const long long scaled = static_cast<long long>(device_edge) * kScaleUnit;
        return static_cast<int>(scaled >= 0 ? scaled / scale120 : -((-scaled + scale120 - 1) / scale120));
    };
    auto ceil_of = [scale120](int32_t device_edge) {
        const long long scaled = static_cast<long long>(device_edge) * kScaleUnit;
        return static_cast<int>(scaled >= 0 ? (scaled + scale120 - 1) / scale120 : -((-scaled) / scale120));
    };
    for (const RECT& r : device) {
        const int left = std::max(floor_of(r.left), 0), right = std::min(ceil_of(r.right), width);
        const int top = std::max(floor_of(r.top), 0), bottom = std::min(ceil_of(r.bottom), height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[x])
                ++x;
            rows.push_back(RECT{start, y, x, y + 1});
        }
    }
}

}  // namespace platform::wayland
