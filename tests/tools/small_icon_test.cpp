// The clock's small icon, as the window and the icon files carry it: solid
// enough to see, both hands apart, an outline that reads on light and dark
// grounds, and drawn at each size with its marks on whole pixels.
#include "app/small_icon.h"
#include "support/contrast.h"
#include "tools/face_icon.h"
#include "tools/file_io.h"
#include "tools/icon_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using tools::RgbaRow;

namespace {

// pi to the precision of the extended (64-bit mantissa) type.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// The grounds of light and dark menus and panels.
constexpr std::uint32_t kLightGround = 0xF0F0F0;
constexpr std::uint32_t kDarkGround = 0x202830;

struct Pixel {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Pixel&) const = default;
};

class Icon {
public:
    explicit Icon(int size) : m_size(size), m_rows(tools::small_icon_rows(size)) {}

    int size() const { return m_size; }
    const std::vector<RgbaRow>& rows() const { return m_rows; }

    // Outside the picture, as beyond its transparent pixels, is nothing.
    Pixel at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_size || y >= m_size)
            return Pixel{};
        const std::uint8_t* p = &m_rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // The pixel under the point `distance` pixels from the centre towards
    // `angle` degrees clockwise from twelve o'clock.
    Pixel on_ray(int angle, double distance) const
    {
        const long double theta = static_cast<long double>(angle) * kPi / 180.0L;
        const double x = m_size / 2.0 + distance * static_cast<double>(std::sin(theta));
        const double y = m_size / 2.0 - distance * static_cast<double>(std::cos(theta));
        return at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }

    // Writes the icon beside the tests' other output, for a failure message.
    std::string save(const std::string& name) const
    {
        std::filesystem::create_directories(TEST_OUTPUT_DIR);
        const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name + ".png";
        tools::write_file_atomically(path, tools::encode_png(m_rows));
        return path;
    }

private:
    int m_size;
    std::vector<RgbaRow> m_rows;
};

// The pixel as the screen shows it over a ground of 0xRRGGBB.
std::uint32_t over(const Pixel& p, std::uint32_t ground)
{
    const auto mix = [&](std::uint8_t channel, int shift) {
        const double g = (ground >> shift) & 0xFF;
        return static_cast<std::uint32_t>(std::lround(g + (channel - g) * p.alpha / 255.0)) << shift;
    };
    return mix(p.red, 16) | mix(p.green, 8) | mix(p.blue, 0);
}

// A pixel a stroke covers, reading against the white dial, or an opaque
// one of the dial itself, far lighter than any stroke.
bool dark(const Pixel& p)
{
    return test::wcag_contrast(over(p, 0xFFFFFF), 0xFFFFFF) >= 4.5;
}
bool light(const Pixel& p)
{
    return p.alpha == 255 && test::wcag_contrast(over(p, 0xFFFFFF), 0xFFFFFF) < 1.2;
}

// Every size from kSmallIconMinSize to kSmallIconMaxSize.
std::vector<int> design_sizes()
{
    std::vector<int> sizes;
    for (int size = kSmallIconMinSize; size <= kSmallIconMaxSize; ++size)
        sizes.push_back(size);
    return sizes;
}

}  // namespace

// The icons scaled down from the face were nearly transparent at 16 pixels
// (a mean opacity of 4.5 %) and showed no hands one could tell apart.
TEST(SmallIconTest, SolidWithBothHandsApartAtEverySize)
{
    const int guard_angle = (kSmallIconHourAngle + kSmallIconMinuteAngle + 360) / 2 % 360;
    for (const int size : design_sizes()) {
        SCOPED_TRACE(size);
        const Icon icon(size);
        ASSERT_EQ(icon.rows().size(), static_cast<std::size_t>(size));
        double opacity = 0;
        for (const RgbaRow& row : icon.rows()) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(size) * 4);
            for (std::size_t i = 3; i < row.size(); i += 4)
                opacity += row[i] / 255.0;
        }
        const double mean = opacity / (size * size);
        EXPECT_GE(mean, 0.25) << icon.save("small-icon-" + std::to_string(size));

        // Out from the hub, each hand covers its direction; the hour hand
        // ends where the minute hand goes on.
        const auto all_dark = [&](int angle, double from, double to) {
            for (double r = from * size; r <= to * size; r += 0.25)
                if (!dark(icon.on_ray(angle, r)))
                    return false;
            return true;
        };
        const auto some_light = [&](int angle, double from, double to) {
            for (double r = from * size; r <= to * size; r += 0.25)
                if (light(icon.on_ray(angle, r)))
                    return true;
            return false;
        };
        EXPECT_TRUE(all_dark(kSmallIconHourAngle, 0.1, 0.2)) << icon.save("small-icon-" + std::to_string(size));
        EXPECT_TRUE(all_dark(kSmallIconMinuteAngle, 0.1, 0.3)) << icon.save("small-icon-" + std::to_string(size));
        EXPECT_TRUE(some_light(kSmallIconHourAngle, 0.2, 0.4)) << "the hour hand is the shorter";
        // Guards: the dial shows between the hands, and below the hub,
        // where neither hand nor anything else is drawn.
        EXPECT_TRUE(light(icon.on_ray(guard_angle, 0.2 * size))) << icon.save("small-icon-" + std::to_string(size));
        EXPECT_TRUE(light(icon.on_ray(180, 0.2 * size))) << icon.save("small-icon-" + std::to_string(size));
    }
}

// Menus and panels come light and dark: over either, the icon's outline
// shows all the way round, the ring on a light ground, the dial on a dark
// one.
TEST(SmallIconTest, OutlineReadsOnLightAndDarkGrounds)
{
    for (const int size : {16, 24, 32, 48})
        for (const std::uint32_t ground : {kLightGround, kDarkGround}) {
            SCOPED_TRACE(std::to_string(size) + (ground == kLightGround ? " on light" : " on dark"));
            const Icon icon(size);
            int unseen = 0;
            for (int angle = 0; angle < 360; angle += 5) {
                bool seen = false;
                for (double r = 0.3 * size; r < 0.5 * size && !seen; r += 0.25)
                    seen = test::wcag_contrast(over(icon.on_ray(angle, r), ground), ground) >= 3;
                unseen += !seen;
            }
            EXPECT_EQ(unseen, 0) << icon.save("small-icon-" + std::to_string(size));
        }
}

// Drawn at its own size, not scaled down from a larger picture: out from
// the centre along the row and the column through it, the ring's edges and
// the marks at twelve, three, six and nine (from 24 pixels on) fall on
// whole pixels. Each mark is solid, centred, and has the dial's own colour
// right beside it.
TEST(SmallIconTest, DrawnAtEachSizeWithItsStrokesOnWholePixels)
{
    struct Direction {
        int along_x, along_y;  // out from the centre
        const char* name;
    };
    const Direction directions[] = {{0, -1, "twelve"}, {1, 0, "three"}, {0, 1, "six"}, {-1, 0, "nine"}};
    for (const int size : design_sizes()) {
        const Icon icon(size);
        const std::string saved = "small-icon-" + std::to_string(size);
        // The pixel k + 1/2 pixels out from the centre in a direction,
        // `across` pixels along the row or column through it.
        const auto pixel = [&](const Direction& d, int k, int across) {
            const int out = static_cast<int>(std::floor(size / 2.0 + k + 0.5));
            const int back = static_cast<int>(std::floor(size / 2.0 - k - 0.5));
            const int along = d.along_x + d.along_y > 0 ? out : back;
            return d.along_x != 0 ? icon.at(along, across) : icon.at(across, along);
        };
        const int middle = size / 2;
        const int last = (size - 1) / 2;  // the k of the border's pixel
        for (const Direction& d : directions) {
            SCOPED_TRACE(std::to_string(size) + ", towards " + d.name);
            // In from the border: transparent pixels, then the ring,
            // opaque but for the sliver its curve leaves at the
            // outermost pixel, then at once the dial.
            int k = last;
            while (k > 0 && pixel(d, k, middle).alpha == 0)
                --k;
            EXPECT_GE(pixel(d, k, middle).alpha, 240) << "the ring's outer edge: " << icon.save(saved);
            while (k > 0 && dark(pixel(d, k, middle)))
                --k;
            EXPECT_LT(k, last - 1) << "a ring at least two pixels wide";
            EXPECT_TRUE(light(pixel(d, k, middle))) << "the ring's inner edge: " << icon.save(saved);
            if (size < 24)
                continue;

            // Out from between the hands and the mark, the dial is one
            // colour up to the mark's inner end.
            k = size * 3 / 16;
            const Pixel dial = pixel(d, k, middle);
            ASSERT_TRUE(light(dial));
            while (k < last && pixel(d, k, middle) == dial)
                ++k;
            const Pixel mark = pixel(d, k, middle);
            EXPECT_TRUE(dark(mark)) << "the mark: " << icon.save(saved);
            // Across its inner end: the mark's colour throughout, centred on
            // the centre, then the dial's own colour on either side.
            int first = middle, end = middle + 1;
            while (first > 0 && pixel(d, k, first - 1) == mark)
                --first;
            while (end < size && pixel(d, k, end) == mark)
                ++end;
            EXPECT_EQ(first + end, size) << "centred";
            EXPECT_TRUE(pixel(d, k, first - 1) == dial && pixel(d, k, end) == dial)
                << "hard edges at " << first << " and " << end << ": " << icon.save(saved);
        }
    }
}

// The same design drawn twice as large and scaled down blurs what the
// drawing at the size itself keeps sharp.
TEST(SmallIconTest, NotTheDesignDrawnLargerAndScaledDown)
{
    for (const int size : design_sizes())
        EXPECT_FALSE(tools::small_icon_rows(size) == tools::scale_down(tools::small_icon_rows(2 * size), size)) << size;
}
