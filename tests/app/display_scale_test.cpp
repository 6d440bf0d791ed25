// The face at the display's scale: sizes in logical pixels, the picture in
// device pixels, a change of scale while the clock runs, and the remembered
// place in logical pixels.
#include "app/Main1.h"
#include "app/command_line.h"
#include "app/face_size.h"
#include "app/position_store.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"
#include "shape/Reg.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace platform;

namespace {

// The desktop's scale while it lives; 1 again after.
class DisplayScaleOf {
public:
    // Sets the scale that forms made from now on will find. The tests use this before making a
    // form, and change_display_scale() to alter the scale under a running one.
    explicit DisplayScaleOf(DisplayScale scale) { headless::set_display_scale(scale); }
    ~DisplayScaleOf() { headless::set_display_scale(DisplayScale{}); }
    // A copy would reset the scale at its own end, while the first object still lives and counts
    // on it.
    DisplayScaleOf(const DisplayScaleOf&) = delete;
    DisplayScaleOf& operator=(const DisplayScaleOf&) = delete;
};

// Forms made while it lives are `size` logical pixels wide.
class FaceSizeOfNewForms {
public:
    // The size is a static setting of TForm1, not of one form, so it would leak into later tests
    // if the destructor did not put the default back.
    explicit FaceSizeOfNewForms(int size) { TForm1::SetFaceSizeOfNewForms(size); }
    ~FaceSizeOfNewForms() { TForm1::SetFaceSizeOfNewForms(kBackBufferSize); }
    FaceSizeOfNewForms(const FaceSizeOfNewForms&) = delete;
    FaceSizeOfNewForms& operator=(const FaceSizeOfNewForms&) = delete;
};

bool same_pixels(const TBitmap& a, const TBitmap& b)
{
    // The sizes are compared first because the loops take their bounds from a alone and read b at
    // the same places.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (test::pixel(a, x, y) != test::pixel(b, x, y))
                return false;
    return true;
}

// The window's outline is exactly the face's non-white pixels.
void expect_outline_is_the_face(const TForm1& form, HWND window)
{
    // The region is measured over the picture's width and height, not the window's. The two differ
    // when the screen's units are coarser than the picture's pixels.
    const TBitmap& face = *form.BackBuffer();
    bool outside = false;
    EXPECT_EQ(test::region_pixels(headless::record(window).region, face.Width(), face.Height(), &outside),
              test::opaque_pixels(face, clWhite));
    EXPECT_FALSE(outside);
}

}  // namespace

// The picture is the logical size times the picture's scale, rounded, and at most 4800. The window
// normally is the logical size times the screen's scale, but shrinks with a capped picture: 2400
// at 7 would be 16800, becomes 4795 = 7 * 685, and the window is then 685.
TEST(FaceSizesAt, ScalesTheLogicalSizeOnceAndCapsThePicture)
{
    const struct {
        int logical;
        double picture, screen;
        int device, window;
        // Set when the limit cut the picture down, not when it is merely reached: 2400 at 2 makes
        // exactly 4800 and is not capped.
        bool capped;
        const char* reason;
    } cases[] = {
        {600, 1, 1, 600, 600, false, "scale 1 is today's face"},
        {600, 2, 2, 1200, 1200, false, "X11 or Windows at 200 %: the window is the picture"},
        {300, 2, 2, 600, 600, false, "--size 300 at 200 %"},
        {600, 1.25, 1.25, 750, 750, false, "Windows at 125 %"},
        {600, 1.5, 1.5, 900, 900, false, "Xft.dpi 144"},
        {600, 2, 1, 1200, 600, false, "Wayland at scale 2: a 600-unit surface with a 1200-pixel buffer"},
        {600, 1.25, 1, 750, 600, false, "Wayland at 125 %: buffer round(750), viewport 600"},
        {600, 1.5, 1, 900, 600, false, "Wayland at 150 %"},
        {600, 1.75, 1, 1050, 600, false, "Wayland at 175 %"},
        {601, 1.5, 1, 902, 601, false, "901.5 rounds up, and the surface keeps its size"},
        {120, 0.75, 0.75, 90, 90, false, "a desktop below 100 % makes the face smaller"},
        {2400, 2, 2, 4800, 4800, false, "the largest face at 200 % is just drawn"},
        {2400, 2.5, 2.5, 4800, 4800, true, "6000 pixels is capped"},
        {2400, 3, 1, 4800, 1600, true, "a whole scale keeps the buffer a multiple of it"},
        {2400, 7, 1, 4795, 685, true, "4800 is no multiple of 7: the next one down"},
    };
    for (const auto& c : cases) {
        const FaceSizes sizes = FaceSizesAt(c.logical, c.picture, c.screen);
        EXPECT_EQ(sizes.device, c.device) << c.reason;
        EXPECT_EQ(sizes.window, c.window) << c.reason;
        EXPECT_EQ(sizes.capped, c.capped) << c.reason;
    }
}

// Compares a form at a scale with one at scale 1 whose logical size is already the device size. A
// length scaled twice, or left unscaled, would show as a differing pixel.
TEST(FaceAtAScale, IsDrawnAtTheDeviceSizeAsAFaceThatBigAtScaleOne)
{
    FixedClock clock(test::at(2026, 12, 16, 1, 47, 16, 667));
    const struct {
        int logical;
        double scale;
        int device;
    } cases[] = {{600, 2, 1200}, {300, 2, 600}, {600, 1.5, 900}, {600, 1.25, 750}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.scale);
        FormPtr<TForm1> scaled;
        {
            // The two guards end with this block, while the form outlives it. The plain form below
            // is thus made at scale 1 and with its own size.
            FaceSizeOfNewForms size(c.logical);
            DisplayScaleOf scale(DisplayScale{c.scale, c.scale});
            scaled = NewForm<TForm1>();
        }
        FormPtr<TForm1> plain;
        {
            FaceSizeOfNewForms size(c.device);
            plain = NewForm<TForm1>();
        }
        EXPECT_EQ(scaled->FaceSize(), c.logical);
        EXPECT_EQ(scaled->DeviceFaceSize(), c.device);
        EXPECT_EQ(scaled->ClientWidth, c.device);
        EXPECT_EQ(headless::record(scaled->Handle()).params.client_width, c.device) << "the window is made at it";
        // Fatal, as a picture of another width would make the comparisons that follow pointless.
        ASSERT_EQ(scaled->BackBuffer()->Width(), c.device);
        // Every length scaled once, from the design to the device size.
        scaled->DrawFace();
        // Both forms are drawn under the same fixed clock, so the hands stand at the same angles
        // in the two pictures.
        plain->DrawFace();
        EXPECT_TRUE(same_pixels(*scaled->BackBuffer(), *plain->BackBuffer()));
        expect_outline_is_the_face(*scaled, scaled->Handle());
    }
}

TEST(FaceAtAScale, OnWaylandTheSurfaceKeepsTheLogicalSizeAndThePictureIsFiner)
{
    FixedClock clock(test::at(2026, 12, 16, 1, 47, 16, 667));
    // The first number scales the picture, 600 * 1.5 = 900, and the second the surface, 600 * 1 =
    // 600.
    DisplayScaleOf scale(DisplayScale{1.5, 1});
    FormPtr<TForm1> form = NewForm<TForm1>();
    EXPECT_EQ(form->ClientWidth, 600);
    EXPECT_EQ(headless::record(form->Handle()).params.client_width, 600);
    EXPECT_EQ(form->BackBuffer()->Width(), 900);
    expect_outline_is_the_face(*form, form->Handle());
}

TEST(FaceAtAScale, ATooLargePictureIsCappedWithOneLine)
{
    FaceSizeOfNewForms size(2400);
    DisplayScaleOf scale(DisplayScale{3, 3});
    // Capturing begins before the form is made, because making it at 2400 * 3 = 7200 pixels
    // already brings the message.
    testing::internal::CaptureStderr();
    FormPtr<TForm1> form = NewForm<TForm1>();
    // 9600 pixels is over the limit again, but the count below allows one line for both, so the
    // second capping must stay silent.
    headless::change_display_scale(DisplayScale{4, 4});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(form->DeviceFaceSize(), kMaxDeviceFaceSize);
    EXPECT_EQ(form->BackBuffer()->Width(), kMaxDeviceFaceSize);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("4800"), std::string::npos) << said;
}

// The window grows and shrinks about its middle, at 1280,800 on this screen. At scale 2 the side
// is 1200, so the corner goes to 1280 - 600 = 680 and 800 - 600 = 200. The last step returns to
// scale 1 and must land on the starting corner, which shows that no rounding has crept in.
TEST(FaceAtAScale, AChangeOfScaleRedrawsAtTheNewSizeAboutTheCentre)
{
    FixedClock clock(test::at(2026, 12, 16, 1, 47, 16, 667));
    headless::set_screen(RECT{0, 0, 2560, 1600});
    FormPtr<TForm1> form = NewForm<TForm1>();
    form->Show();
    HWND window = form->Handle();
    // A reference, so each step below reads the window's present state without fetching the record
    // again.
    const headless::WindowRecord& record = headless::record(window);
    ASSERT_EQ(record.x, 980);
    ASSERT_EQ(record.y, 500);

    const struct {
        double scale;
        int size, x, y;
    } steps[] = {{2, 1200, 680, 200}, {1.5, 900, 830, 350}, {1, 600, 980, 500}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "scale " << step.scale);
        // Copied before the change, as the record's own counter moves on with each paint.
        const int paints = record.paints;
        headless::change_display_scale(DisplayScale{step.scale, step.scale});
        EXPECT_EQ(record.params.client_width, step.size);
        EXPECT_EQ(record.params.client_height, step.size);
        EXPECT_EQ(record.x, step.x) << "the centre stays at 1280";
        EXPECT_EQ(record.y, step.y) << "the centre stays at 800";
        EXPECT_EQ(form->BackBuffer()->Width(), step.size);
        EXPECT_GT(record.paints, paints) << "painted at the new size before the message returns";
        EXPECT_EQ(record.last_painted, form->BackBuffer()->Handle());
        expect_outline_is_the_face(*form, window);
    }
    // Nothing restores these two by itself in this test, and later tests expect the plain scale
    // and screen.
    headless::set_display_scale(DisplayScale{});
    headless::set_screen(RECT{0, 0, 1024, 768});
}

// The remembered place: in logical pixels, so that a change of scale
// between two runs puts the clock in the same place of the desktop.
class ScaledPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, since mkdtemp writes the name it chose over the
        // X's.
        char pattern[] = "/tmp/dialclock-state-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            m_saved = before;
        ::setenv("XDG_STATE_HOME", m_root.c_str(), 1);
        headless::set_screen(RECT{0, 0, 2560, 1600});
    }

    void TearDown() override
    {
        // The form goes first, while the scale, the screen and the state directory it ran with are
        // still in force.
        m_form.reset();
        headless::set_display_scale(DisplayScale{});
        headless::set_screen(RECT{0, 0, 1024, 768});
        TForm1::SetFaceSizeOfNewForms(kBackBufferSize);
        // A variable that was not set before is removed again, which is not the same as setting it
        // to an empty text.
        if (m_saved)
            ::setenv("XDG_STATE_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        const std::string remove = "rm -rf '" + m_root + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    // One run of the program, and calling it again stands for the next run. The remembered place
    // is read first, because it helps to choose the face size, and that size must be set before
    // the form is made to have an effect on it. A record from an earlier call belongs to the form
    // this one replaces.
    const headless::WindowRecord& start(const std::vector<std::string>& arguments)
    {
        const CommandLine command = ParseCommandLine(arguments);
        const std::optional<Placement> remembered = RememberedPlaceFor(command);
        TForm1::SetFaceSizeOfNewForms(FaceSizeToUse(command, remembered));
        m_form = NewForm<TForm1>();
        ApplyCommandLine(*m_form, command, remembered);
        m_form->Show();
        return headless::record(m_form->Handle());
    }

    std::string m_root;
    std::optional<std::string> m_saved;
    FixedClock m_clock{test::at(2026, 12, 15, 10, 8, 30, 0)};
    FormPtr<TForm1> m_form;
};

TEST_F(ScaledPlaceTest, TheFileKeepsLogicalPixelsWhateverTheScale)
{
    headless::set_display_scale(DisplayScale{2, 2});
    start({});
    // The three calls play a drag by the user: button down, the window moved, and the message that
    // ends the move. The place is read back after that last one.
    headless::send(m_form->Handle(), WM_RBUTTONDOWN);
    MoveWindow(m_form->Handle(), 400, 300);
    headless::send(m_form->Handle(), WM_EXITSIZEMOVE);
    // 400 / 2 = 200 and 300 / 2 = 150, while the size is kept as 600 although the window is 1200
    // pixels wide.
    EXPECT_EQ(RecallPlace(), (Placement{200, 150, 600})) << "device pixels halved; the size as the user gave it";

    // At scale 1 the same file puts the clock at the same logical place,
    // as it does with a file written before sizes had a scale.
    headless::set_display_scale(DisplayScale{});
    const headless::WindowRecord& plain = start({});
    EXPECT_EQ(plain.x, 200);
    EXPECT_EQ(plain.y, 150);
    EXPECT_EQ(plain.params.client_width, 600);

    headless::set_display_scale(DisplayScale{1.5, 1.5});
    // The same stored place at another scale: 200 * 1.5 = 300, 150 * 1.5 = 225 and a side of 600 *
    // 1.5 = 900.
    const headless::WindowRecord& scaled = start({});
    EXPECT_EQ(scaled.x, 300);
    EXPECT_EQ(scaled.y, 225);
    EXPECT_EQ(scaled.params.client_width, 900);
}

TEST_F(ScaledPlaceTest, GeometryOffsetsAreScreenUnitsAndItsSizeIsLogical)
{
    headless::set_display_scale(DisplayScale{2, 2});
    // The size is doubled to 600 before the offsets are applied. With the unscaled 300 the window
    // would start at 2260 and hang over the right edge.
    const headless::WindowRecord& window = start({"-geometry", "300x300-0-0"});
    EXPECT_EQ(window.params.client_width, 600);
    EXPECT_EQ(window.x, 2560 - 600) << "counted from the right edge with the window's device size";
    EXPECT_EQ(window.y, 1600 - 600);
}
