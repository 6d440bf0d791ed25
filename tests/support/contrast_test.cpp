// The contrast measure the window tests judge the themes by.
#include <gtest/gtest.h>

#include "support/contrast.h"

#include <vector>

namespace {

constexpr uint32_t kGround = 0xF0F0F0;

struct Picture {
    int width, height;
    std::vector<uint32_t> rgb;

    Picture(int w, int h, uint32_t fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h, fill) {}
    void fill(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                rgb[static_cast<size_t>(y) * width + x] = colour;
    }
    std::vector<test::PartContrast> parts() const { return test::part_contrasts(rgb, width, height, kGround); }
};

}  // namespace

TEST(Contrast, RatiosAreWcags)
{
    EXPECT_DOUBLE_EQ(test::wcag_contrast(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(test::wcag_contrast(0x123456, 0x123456), 1.0);
    EXPECT_DOUBLE_EQ(test::wcag_contrast(0x00FFFF, 0xF0F0F0), test::wcag_contrast(0xF0F0F0, 0x00FFFF));
    // The figures the face's classic colours are known by.
    EXPECT_NEAR(test::wcag_contrast(0x00FFFF, 0xF0F0F0), 1.10, 0.005);
    EXPECT_NEAR(test::wcag_contrast(0x000080, 0x202830), 1.07, 0.005);
    EXPECT_NEAR(test::wcag_contrast(0x0000FF, 0x808080), 2.18, 0.005);
}

TEST(Contrast, APartIsEveryPixelOfOneColourWhenThereAreThirtyOrMore)
{
    Picture picture(40, 40, kGround);
    picture.fill(2, 2, 8, 7, 0x000080);    // 30 pixels: a part
    picture.fill(20, 20, 29, 23, 0x00FFFF);  // 27 pixels: too few
    picture.fill(30, 30, 35, 33, 0x000080);  // 15 more of the first part, apart from it
    const auto parts = picture.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].colour, 0x000080u);
    EXPECT_EQ(parts[0].pixels, 45);
    // A 6 x 5 block has 18 pixels at its edge (all but the 4 x 3 inside
    // it), a 5 x 3 one 12.
    EXPECT_EQ(parts[0].edge_pixels, 18 + 12);
    EXPECT_NEAR(parts[0].median, test::wcag_contrast(0x000080, kGround), 1e-9);
}

TEST(Contrast, EachEdgePixelCountsItsBestNeighbourAndThePartItsMedian)
{
    // Aqua on the light ground is faint, but an aqua bar ringed by a dark
    // rim one pixel wide stands out on both sides of the rim.
    Picture ringed(30, 30, kGround);
    ringed.fill(4, 4, 26, 12, 0x141414);
    ringed.fill(5, 5, 25, 11, 0x00FFFF);
    const auto parts = ringed.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].colour, 0x00FFFFu);
    EXPECT_NEAR(parts[0].median, test::wcag_contrast(0x00FFFF, 0x141414), 1e-9);
    // Every pixel of the rim touches the ground, against which it stands
    // out the most.
    EXPECT_NEAR(parts[1].median, test::wcag_contrast(0x141414, kGround), 1e-9);
    EXPECT_EQ(test::contrast_fault(parts, 3.0), "");

    // A rim along one long side only: fewer than half the bar's edge pixels
    // touch it, so the median is the faint contrast to the ground.
    Picture half(30, 30, kGround);
    half.fill(5, 5, 25, 11, 0x00FFFF);
    half.fill(5, 11, 25, 13, 0x141414);
    const auto faint = half.parts();
    ASSERT_EQ(faint.size(), 2u);
    EXPECT_NEAR(faint[0].median, test::wcag_contrast(0x00FFFF, kGround), 1e-9);
    const std::string fault = test::contrast_fault(faint, 3.0);
    EXPECT_NE(fault.find("#00FFFF"), std::string::npos) << fault;
    EXPECT_EQ(fault.find("#141414"), std::string::npos) << fault;
}

TEST(Contrast, ThePictureEdgeIsGroundAndNothingDrawnIsAFault)
{
    Picture corner(10, 10, kGround);
    corner.fill(0, 0, 10, 10, 0x000080);  // nothing of the ground within the picture
    const auto parts = corner.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].edge_pixels, 36) << "the pixels along the picture's four sides";
    EXPECT_NE(test::contrast_fault(Picture(10, 10, kGround).parts(), 3.0), "");
}
