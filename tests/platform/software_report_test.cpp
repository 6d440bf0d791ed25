// The error report's picture in the looks the face's themes give it.
#include "platform/software/software_report.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The pixel as 0xRRGGBB.
uint32_t rgb_at(HBITMAP picture, int x, int y)
{
    // Three bytes a pixel, stored blue, green, red, so the red byte is p[2].
    const uint8_t* p = BitmapRow(picture, y) + 3 * x;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Counts exact matches only; a pixel of any blended shade is left out.
int count_of(const software::ReportPicture& report, uint32_t rgb)
{
    int count = 0;
    for (int y = 0; y < report.height(); ++y)
        for (int x = 0; x < report.width(); ++x)
            count += rgb_at(report.picture(), x, y) == rgb;
    return count;
}

// The look is shared state that outlasts a test. Restoring it in a destructor also covers the
// early return of a failed ASSERT.
struct LookAfter {
    ~LookAfter() { SetErrorReportLook(ReportScheme::light, ReportRim::none); }
};

}  // namespace

TEST(ReportPicture, TakesTheFacesLightOrDarkLookAndItsRim)
{
    const LookAfter restore;
    const struct {
        ReportScheme scheme;
        ReportRim rim;
        uint32_t edge, inside, text;
        const char* why;
    } cases[] = {
        {ReportScheme::light, ReportRim::none, 0xF0F0F0, 0xF0F0F0, 0x000000, "the system's grey, as always"},
        {ReportScheme::dark, ReportRim::none, 0x202830, 0x202830, 0xECECEC, "light text on dark slate"},
        {ReportScheme::light, ReportRim::outline, 0x141414, 0xF0F0F0, 0x000000, "a dark rim around the light"},
        {ReportScheme::dark, ReportRim::outline, 0xFAFAFA, 0x202830, 0xECECEC, "a light rim around the dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Must come before the picture is built: the constructor is given only the message, so the
        // look has to be in place by then.
        SetErrorReportLook(c.scheme, c.rim);
        const software::ReportPicture report("Something went wrong.");
        ASSERT_NE(report.picture(), nullptr);
        EXPECT_EQ(rgb_at(report.picture(), 0, 0), c.edge);
        // The second pixel from the left and from the bottom is still rim, while 2, 2 below is the
        // first inside it. Without a rim both colours are the same.
        EXPECT_EQ(rgb_at(report.picture(), 1, report.height() - 2), c.edge) << "two pixels of rim";
        EXPECT_EQ(rgb_at(report.picture(), 2, 2), c.inside);
        // In each case the text colour differs from both edge and inside, so neither rim nor
        // background adds to the count.
        EXPECT_GT(count_of(report, c.text), 20) << "the message and the button's label";
    }
}
