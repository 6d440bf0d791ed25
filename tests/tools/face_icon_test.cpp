// The icons drawn from the face: which pixels are cut away, how the face is
// scaled down, which sizes are the small design, and the compressed PNG
// checked against libpng.
#include "tools/face_icon.h"
#include "libpng_reader.h"

#include "app/Main1.h"
#include "app/small_icon.h"
#include "platform/test_hooks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using tools::RgbaRow;

namespace {

// A size x size picture of one RGBA colour.
std::vector<RgbaRow> filled(std::size_t size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    RgbaRow row;
    for (std::size_t x = 0; x < size; ++x)
        row.insert(row.end(), {r, g, b, a});
    return std::vector<RgbaRow>(size, row);
}

const std::uint8_t* at(const std::vector<RgbaRow>& rows, std::size_t x, std::size_t y)
{
    return &rows[y][x * 4];
}

}  // namespace

TEST(FaceIconTest, TransparentExactlyWhereTheFaceIsWhite)
{
    const std::vector<RgbaRow> icon = tools::render_face();

    // The same face as the window draws it at that time.
    platform::FixedClock clock(tools::kFaceIconTime);
    const auto form = platform::NewForm<TForm1>();
    form->DrawFace();
    const platform::TBitmap& face = *form->BackBuffer();

    ASSERT_EQ(icon.size(), static_cast<std::size_t>(face.Height()));
    std::size_t transparent = 0, wrong = 0;
    for (int y = 0; y < face.Height(); ++y) {
        ASSERT_EQ(icon[static_cast<std::size_t>(y)].size(), static_cast<std::size_t>(face.Width()) * 4);
        for (int x = 0; x < face.Width(); ++x) {
            const std::uint8_t* bgr = face.ScanLine(y) + 3 * x;
            const std::uint8_t* rgba = at(icon, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            const bool white = bgr[0] == 0xFF && bgr[1] == 0xFF && bgr[2] == 0xFF;
            if (white) {
                ++transparent;
                wrong += rgba[3] != 0;
            } else {
                // Opaque, and red and blue not swapped on the way from the
                // bitmap's blue-green-red order.
                wrong += rgba[3] != 0xFF || rgba[0] != bgr[2] || rgba[1] != bgr[1] || rgba[2] != bgr[0];
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    // The face is lines on a cut-away ground: most of it is transparent,
    // but not all.
    EXPECT_GT(transparent, icon.size() * icon.size() / 2);
    EXPECT_LT(transparent, icon.size() * icon.size());
}

TEST(FaceIconTest, NearWhiteStaysOpaqueAndColoursKeepTheirOrder)
{
    platform::TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(1);
    const std::uint8_t bgr[] = {0xFF, 0xFF, 0xFF, /* near white */ 0xFF, 0xFF, 0xFE, /* red */ 0, 0, 0xFF};
    std::copy(std::begin(bgr), std::end(bgr), bitmap.ScanLine(0));
    const std::vector<RgbaRow> expected = {{0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF}};
    EXPECT_EQ(tools::face_rgba_rows(bitmap), expected);
}

// Regression: the date line follows the C library's locale, so an icon
// drawn while the process was in another locale differed from build to
// build.
TEST(FaceIconTest, TheSameFaceInAnyLocale)
{
    const std::vector<RgbaRow> in_c = tools::render_face();
    test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok());
    EXPECT_TRUE(tools::render_face() == in_c);
}

TEST(FaceIconTest, ScalingAveragesOpacityAndKeepsColoursOfOpaquePixels)
{
    // Six pixels wide: the left two columns opaque red, the rest
    // transparent but holding white, which must not bleed into the red.
    std::vector<RgbaRow> third(6);
    for (RgbaRow& row : third)
        for (int x = 0; x < 6; ++x)
            row.insert(row.end(), x < 2 ? std::initializer_list<std::uint8_t>{255, 0, 0, 255}
                                        : std::initializer_list<std::uint8_t>{255, 255, 255, 0});
    struct Case {
        int size;
        std::vector<std::uint8_t> alphas;  // of every row, left to right
        const char* why;
    };
    const Case cases[] = {
        {6, {255, 255, 0, 0, 0, 0}, "the same size leaves every pixel as it was"},
        {3, {255, 0, 0}, "each target pixel covers two source pixels exactly"},
        {2, {170, 0}, "the left pixel covers two opaque and one transparent pixel"},
        {4, {255, 85, 0, 0}, "the second pixel covers half an opaque and a whole transparent pixel"},
        {5, {255, 170, 0, 0, 0}, "the second pixel covers 0.8 of an opaque and 0.4 of a transparent pixel"},
        {1, {85}, "one pixel averages the whole picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<RgbaRow> scaled = tools::scale_down(third, c.size);
        ASSERT_EQ(scaled.size(), static_cast<std::size_t>(c.size));
        for (std::size_t y = 0; y < scaled.size(); ++y) {
            ASSERT_EQ(scaled[y].size(), static_cast<std::size_t>(c.size) * 4);
            for (std::size_t x = 0; x < scaled.size(); ++x) {
                const std::uint8_t* p = at(scaled, x, y);
                EXPECT_EQ(p[3], c.alphas[x]) << x << ", " << y;
                if (p[3] != 0) {
                    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{255, 0, 0})) << x << ", " << y;
                }
            }
        }
    }
}

TEST(FaceIconTest, ScalingKeepsTheTotalOpacityAndAUniformColour)
{
    // Random opacities: the scaled picture covers as much as the source,
    // so no source row or column is dropped or counted twice.
    std::mt19937 generator(600);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<RgbaRow> noise(600, RgbaRow(600 * 4));
    double source_opacity = 0;
    for (RgbaRow& row : noise)
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<std::uint8_t>(byte(generator));
            if (i % 4 == 3)
                source_opacity += row[i];
        }
    for (const int size : {256, 48, 16, 7}) {
        double opacity = 0;
        for (const RgbaRow& row : tools::scale_down(noise, size))
            for (std::size_t i = 3; i < row.size(); i += 4)
                opacity += row[i];
        // Each target pixel's alpha is rounded by at most half a step.
        EXPECT_NEAR(opacity / (size * size), source_opacity / (600.0 * 600.0), 0.5) << size;
    }
    for (const int size : {256, 48, 16, 7})
        EXPECT_EQ(tools::scale_down(filled(600, 12, 34, 56, 255), size), filled(static_cast<std::size_t>(size), 12, 34, 56, 255))
            << size;
}

TEST(FaceIconTest, ScalingRejectsWhatItCannotScale)
{
    EXPECT_THROW(tools::scale_down({}, 1), tools::IconError);
    EXPECT_THROW(tools::scale_down(filled(4, 0, 0, 0, 255), 0), tools::IconError);
    EXPECT_THROW(tools::scale_down(filled(4, 0, 0, 0, 255), 5), tools::IconError);
    EXPECT_THROW(tools::scale_down(std::vector<RgbaRow>(3, RgbaRow(4 * 4)), 2), tools::IconError);
    EXPECT_THROW(tools::scale_down({RgbaRow(8), RgbaRow(4)}, 1), tools::IconError);
}

TEST(FaceIconTest, LibpngReadsBackTheIcons)
{
    const std::vector<RgbaRow> face = tools::render_face();
    for (const int size : {16, 48, 256}) {
        const std::vector<RgbaRow> icon = tools::scale_down(face, size);
        const std::vector<std::uint8_t> png = tools::encode_png(icon);
        std::string error;
        EXPECT_EQ(test::decode_with_libpng(png, error), icon) << size;
        EXPECT_EQ(error, "");
        // Compressed: the face is mostly transparent.
        EXPECT_LT(png.size(), icon.size() * icon.size() * 4 / 2) << size;
    }
}

// Large icons are the face drawn at their size: every pixel is a stroke's
// colour or cut away, as on the clock, where a picture scaled down from 600
// pixels blurs every edge. Up to 48 pixels they are the clock's small
// design, drawn at their size; the 64 between the two is scaled down.
TEST(FaceIconTest, LargeIconsAreDrawnAtTheirSizeSmallOnesAreTheSmallDesign)
{
    const std::vector<RgbaRow> face = tools::render_face();
    for (int size : {128, 256}) {
        SCOPED_TRACE(size);
        const std::vector<RgbaRow> icon = tools::face_icon(face, size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(size));
        int partly = 0, opaque = 0;
        for (const RgbaRow& row : icon)
            for (std::size_t i = 3; i < row.size(); i += 4) {
                partly += row[i] != 0 && row[i] != 255;
                opaque += row[i] == 255;
            }
        EXPECT_EQ(partly, 0) << "hard edges";
        EXPECT_GT(opaque, size * 4) << "the strokes are there";
        EXPECT_TRUE(icon == tools::render_face(size));
        EXPECT_FALSE(icon == tools::scale_down(face, size));
    }
    for (int size = kSmallIconMinSize; size <= kSmallIconMaxSize; ++size) {
        const std::vector<RgbaRow> icon = tools::face_icon(face, size);
        EXPECT_TRUE(icon == tools::small_icon_rows(size)) << size;
        EXPECT_FALSE(icon == tools::scale_down(face, size)) << size;
    }
    EXPECT_TRUE(tools::face_icon(face, 64) == tools::scale_down(face, 64));
    EXPECT_EQ(tools::render_face().size(), 600u) << "drawing an icon leaves the clock's own size alone";
}
