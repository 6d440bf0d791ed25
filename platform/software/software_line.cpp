// Solid lines of any width, as a geometric pen with round caps draws them.
//
// A pixel belongs to the line when its centre lies within width / 2 of the
// segment joining the centres of the two end pixels. That set is a capsule,
// which is convex, so each row of it is one span: the span is estimated in
// floating point and its ends are then settled with an exact integer test,
// so the result does not depend on rounding.
#include "platform/software/software_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// Rounding allowance of the floating-point estimate, in pixels.
constexpr double kSlack = 1e-6;

// Is the value further than kSlack from every whole number?
bool clear_of_whole(double value)
{
    const double fraction = value - std::floor(value);
    return fraction > kSlack && fraction < 1 - kSlack;
}

class Capsule {
public:
    // `extent` bounds the coordinates of the pixels that will be tested.
    Capsule(int x0, int y0, int x1, int y1, int width, int extent)
        : m_ax(x0), m_ay(y0), m_dx(int64_t{x1} - x0), m_dy(int64_t{y1} - y0), m_width(width < 1 ? 1 : width)
    {
        m_len2 = m_dx * m_dx + m_dy * m_dy;
        m_r = m_width / 2.0L;
        m_r2 = static_cast<double>(m_r * m_r);
        m_r_len = static_cast<double>(m_r) * std::sqrt(static_cast<double>(m_len2));
        m_inverse_dx = m_dx != 0 ? 1.0 / static_cast<double>(m_dx) : 0.0;
        m_inverse_dy = m_dy != 0 ? 1.0 / static_cast<double>(m_dy) : 0.0;
        // Products in the exact test stay below 2^63 while every coordinate
        // and width is below 2^14, so differences are below 2^15.
        constexpr int64_t kExactLimit = int64_t{1} << 14;
        m_exact = std::llabs(x0) < kExactLimit && std::llabs(y0) < kExactLimit && std::llabs(x1) < kExactLimit &&
                  std::llabs(y1) < kExactLimit && m_width < kExactLimit && extent < kExactLimit;
    }

    // Whether the exact test is in integers (and the estimate close).
    bool exact() const { return m_exact; }

    // Is the centre of pixel (x, y) within width / 2 of the segment?
    bool contains(int x, int y) const
    {
        const int64_t px = int64_t{x} - m_ax, py = int64_t{y} - m_ay;
        if (!m_exact)
            return contains_approx(px, py);
        const int64_t w2 = int64_t{m_width} * m_width;
        const int64_t along = px * m_dx + py * m_dy;
        if (m_len2 == 0 || along <= 0)
            return 4 * (px * px + py * py) <= w2;
        if (along >= m_len2) {
            const int64_t qx = px - m_dx, qy = py - m_dy;
            return 4 * (qx * qx + qy * qy) <= w2;
        }
        // Distance to the line is |cross| / len: compare 4 cross^2 <= w^2 len^2.
        const int64_t cross = px * m_dy - py * m_dx;
        return cross * cross <= (w2 * m_len2) / 4;
    }

    // The span of row y as a floating-point estimate, good to about a
    // pixel; false when the row misses the capsule.
    bool estimate(int y, double& lo, double& hi) const
    {
        const double dy = static_cast<double>(y) - m_ay;
        lo = INFINITY;
        hi = -INFINITY;
        add_circle(0, dy, lo, hi);
        add_circle(static_cast<double>(m_dx), dy - static_cast<double>(m_dy), lo, hi);
        if (m_len2 != 0)
            add_band(dy, lo, hi);
        return lo <= hi;
    }

private:
    bool contains_approx(int64_t px, int64_t py) const
    {
        const long double x = static_cast<long double>(px), y = static_cast<long double>(py);
        long double d2;
        const long double along = x * m_dx + y * m_dy;
        if (m_len2 == 0 || along <= 0) {
            d2 = x * x + y * y;
        } else if (along >= m_len2) {
            d2 = (x - m_dx) * (x - m_dx) + (y - m_dy) * (y - m_dy);
        } else {
            const long double cross = x * m_dy - y * m_dx;
            d2 = cross * cross / m_len2;
        }
        return d2 <= m_r * m_r;
    }

    // Row y - m_ay = dy crosses the round cap centred cx to the right of a.
    void add_circle(double cx, double dy, double& lo, double& hi) const
    {
        // A little slack: a row that only touches the cap must not be lost
        // to rounding; the exact test has the last word.
        const double rest = m_r2 - dy * dy;
        if (rest < -kSlack)
            return;
        const double half = std::sqrt(std::max(rest, 0.0));
        lo = std::min(lo, m_ax + cx - half);
        hi = std::max(hi, m_ax + cx + half);
    }

    // Row crosses the rectangle between the caps where, with u = x - ax,
    // 0 <= u dx + dy_row dy <= len^2 and |u dy - dy_row dx| <= r len.
    void add_band(double dy, double& lo, double& hi) const
    {
        double from = -INFINITY, to = INFINITY;
        auto keep = [&](double slope, double inverse, double min, double max) {
            // min <= slope * u <= max
            if (slope == 0) {
                if (min > 0 || max < 0)
                    to = -INFINITY;
                return;
            }
            double a = min * inverse, b = max * inverse;
            if (a > b)
                std::swap(a, b);
            from = std::max(from, a);
            to = std::min(to, b);
        };
        const double fdx = static_cast<double>(m_dx), fdy = static_cast<double>(m_dy);
        keep(fdx, m_inverse_dx, -dy * fdy, static_cast<double>(m_len2) - dy * fdy);
        keep(fdy, m_inverse_dy, dy * fdx - m_r_len, dy * fdx + m_r_len);
        if (from <= to + kSlack) {
            lo = std::min(lo, m_ax + from);
            hi = std::max(hi, m_ax + to);
        }
    }

    int m_ax, m_ay;
    int64_t m_dx, m_dy, m_len2;
    int m_width;
    long double m_r;
    double m_r2, m_r_len;
    double m_inverse_dx, m_inverse_dy;  // reciprocals, so rows multiply instead of divide
    bool m_exact;
};

}  // namespace

void DrawLine(HBITMAP bitmap, int x0, int y0, int x1, int y1, ColorRef color, int width)
{
    const Capsule capsule(x0, y0, x1, y1, width, std::max(bitmap->width, bitmap->height));
    const int reach = (width < 1 ? 1 : width) / 2 + 1;
    const int64_t top = std::max<int64_t>(0, int64_t{std::min(y0, y1)} - reach);
    const int64_t bottom = std::min<int64_t>(bitmap->height - 1, int64_t{std::max(y0, y1)} + reach);
    const int right_edge = bitmap->width - 1;
    for (int y = static_cast<int>(top); y <= bottom; ++y) {
        double lo_f, hi_f;
        if (!capsule.estimate(y, lo_f, hi_f))
            continue;
        if (hi_f < -1 || lo_f > right_edge + 1)
            continue;
        int lo, hi;
        if (capsule.exact() && clear_of_whole(lo_f) && clear_of_whole(hi_f)) {
            // With small coordinates the estimate is good to far better than
            // kSlack, so an end clear of a whole number rounds the same way
            // as the true one.
            lo = static_cast<int>(std::clamp<double>(std::ceil(lo_f), 0, right_edge + 1));
            hi = static_cast<int>(std::clamp<double>(std::floor(hi_f), -1, right_edge));
            if (lo <= hi)
                software::fill_span(*bitmap, y, lo, hi + 1, color);
            continue;
        }
        lo = static_cast<int>(std::clamp<double>(std::floor(lo_f), 0, right_edge));
        hi = static_cast<int>(std::clamp<double>(std::ceil(hi_f), 0, right_edge));
        // Settle both ends with the exact test; the estimate is off by at
        // most a pixel.
        while (lo <= hi && !capsule.contains(lo, y))
            ++lo;
        while (lo > 0 && capsule.contains(lo - 1, y))
            --lo;
        while (hi >= lo && !capsule.contains(hi, y))
            --hi;
        while (hi < right_edge && capsule.contains(hi + 1, y))
            ++hi;
        if (lo <= hi)
            software::fill_span(*bitmap, y, lo, hi + 1, color);
    }
}

}  // namespace platform
