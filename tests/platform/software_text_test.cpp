// Text on the software canvas, drawn with the faces installed on the machine
// (DejaVu Sans as the default sans-serif face; a CJK face where there is one).
#include "platform/platform.h"
#include "platform/software/software_bitmap.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Counts allocations through operator new while a test asks for it, to show
// that drawing with warm caches allocates nothing. Every form of new and
// delete is replaced so that no block crosses between these and the library's.
// The deletes are kept out of line: inlined, they let the compiler see free()
// meet operator new and warn.
namespace {

std::atomic<bool> g_count_allocations{false};
std::atomic<int> g_allocations{0};

void* counted_allocation(std::size_t size) noexcept
{
    if (g_count_allocations)
        ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* block = counted_allocation(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return counted_allocation(size);
}
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using platform::BitmapObject;
using platform::ColorRef;
using platform::FontSpec;
using platform::PixelFormat;
using platform::TextExtent;

constexpr ColorRef kInk = 0x203040;
constexpr ColorRef kPaper = 0xF0E0D0;
constexpr ColorRef kGuard = 0x00FF00;

struct BitmapDeleter {
    void operator()(BitmapObject* bitmap) const { platform::DeleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<BitmapObject, BitmapDeleter>;

BitmapPtr filled_bitmap(int width, int height, PixelFormat format, ColorRef color)
{
    BitmapPtr bitmap(platform::CreateBitmap(width, height, format));
    if (!bitmap)
        throw std::bad_alloc();
    platform::FillRect(bitmap.get(), {0, 0, width, height}, color);
    return bitmap;
}

std::vector<uint8_t> pixel(BitmapObject& bitmap, int x, int y)
{
    const int size = platform::bytes_per_pixel(bitmap.format);
    const uint8_t* p = bitmap.row(y) + x * size;
    return {p, p + size};
}

// The bytes a colour becomes in a pixel of the format.
std::vector<uint8_t> pixel_of(PixelFormat format, ColorRef color)
{
    const BitmapPtr one = filled_bitmap(1, 1, format, color);
    return pixel(*one, 0, 0);
}

int count_pixels_unlike(BitmapObject& bitmap, ColorRef color)
{
    const std::vector<uint8_t> expected = pixel_of(bitmap.format, color);
    int count = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            count += pixel(bitmap, x, y) != expected;
    return count;
}

// The bytes of every row, padding included.
std::vector<uint8_t> all_bytes(const BitmapObject& bitmap)
{
    return {bitmap.bits.get(), bitmap.bits.get() + static_cast<std::size_t>(bitmap.stride) * bitmap.height};
}

// Draws the text in ink on paper into a bitmap just large enough for it and
// returns how many pixels are ink.
int ink_of(std::string_view text, const FontSpec& font)
{
    const TextExtent extent = platform::MeasureText(text, font);
    const BitmapPtr bitmap = filled_bitmap(extent.cx, extent.cy, PixelFormat::pf24bit, kGuard);
    platform::DrawText(bitmap.get(), 0, 0, text, font, kInk, kPaper);
    return count_pixels_unlike(*bitmap, kPaper);
}

// How many installed faces match a fontconfig pattern such as
// "Family:weight=200" or ":charset=706b".
int installed_faces(const char* pattern_text)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* faces = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const int count = faces ? faces->nfont : 0;
    if (faces)
        FcFontSetDestroy(faces);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return count;
}

TEST(SoftwareText, FillsTheCellWithBackgroundAndDrawsOnlyTwoColoursInEveryFormat)
{
    const FontSpec font{"", 12, false};
    const std::string_view text = "Tuesday 12 ÄQy";
    const TextExtent extent = platform::MeasureText(text, font);
    constexpr int margin = 20;

    for (const PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        SCOPED_TRACE(platform::bytes_per_pixel(format));
        const BitmapPtr bitmap =
            filled_bitmap(extent.cx + 2 * margin, extent.cy + 2 * margin, format, kGuard);
        platform::DrawText(bitmap.get(), margin, margin, text, font, kInk, kPaper);

        const std::vector<uint8_t> ink = pixel_of(format, kInk), paper = pixel_of(format, kPaper),
                                   guard = pixel_of(format, kGuard);
        int ink_count = 0, paper_count = 0, strays = 0;
        for (int y = 0; y < bitmap->height; ++y) {
            for (int x = 0; x < bitmap->width; ++x) {
                const std::vector<uint8_t> p = pixel(*bitmap, x, y);
                const bool in_cell =
                    x >= margin && x < margin + extent.cx && y >= margin && y < margin + extent.cy;
                ink_count += p == ink;
                paper_count += p == paper;
                // Inside the cell only ink and paper; outside it only the
                // guard. The glyphs of this text lie within the default
                // face's line, so ink outside means a misplaced baseline.
                strays += in_cell ? p != ink && p != paper : p != guard;
            }
        }
        EXPECT_EQ(strays, 0);
        EXPECT_GT(ink_count, 50);
        EXPECT_GT(paper_count, extent.cx * extent.cy / 2);
    }
}

TEST(SoftwareText, MeasuresAPlausibleCellThatGrowsWithTheTextAndTheSize)
{
    const FontSpec font{"", 20, false};
    const TextExtent empty = platform::MeasureText("", font);
    const TextExtent one = platform::MeasureText("1", font);
    const TextExtent two = platform::MeasureText("12", font);

    EXPECT_GE(one.cy, 20);
    EXPECT_LE(one.cy, 40);
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, one.cy);
    EXPECT_GT(one.cx, 5);
    EXPECT_GT(two.cx, one.cx);
    EXPECT_EQ(two.cy, one.cy);

    const TextExtent larger = platform::MeasureText("12", {"", 40, false});
    EXPECT_GT(larger.cy, two.cy);
    EXPECT_GT(larger.cx, two.cx);
}

TEST(SoftwareText, BoldHasMoreInkThanRegularWhetherTheFaceIsBoldOrThickened)
{
    struct Case {
        const char* family;
        bool synthetic;
    };
    // DejaVu Math TeX Gyre has no bold face, so its bold is made by FreeType.
    for (const Case& c : {Case{"", false}, Case{"DejaVu Math TeX Gyre", true}}) {
        SCOPED_TRACE(c.family);
        if (c.synthetic && (installed_faces(c.family) == 0 ||
                            installed_faces((std::string(c.family) + ":weight=200").c_str()) != 0)) {
            std::printf("skipped the synthetic bold case: %s is not installed without a bold face\n",
                        c.family);
            continue;
        }
        const std::string_view text = "Wednesday 28";
        const int regular = ink_of(text, {c.family, 14, false});
        const int bold = ink_of(text, {c.family, 14, true});
        EXPECT_GT(regular, 100);
        EXPECT_GT(bold, regular * 11 / 10);
    }
}

TEST(SoftwareText, ClipsToTheBitmapExactlyAsIfDrawnLargerAndCropped)
{
    const FontSpec font{"", 14, true};
    const std::string_view text = "Clip Wy|";
    const TextExtent extent = platform::MeasureText(text, font);
    // 37 pixels of 3 bytes leave one byte of padding at the end of each row,
    // which catches a write just past the right edge.
    constexpr int width = 37, height = 13;
    const int margin = extent.cx + extent.cy;

    struct Position {
        int x, y;
    };
    const Position positions[] = {
        {-5, -4},    {3 - extent.cx, 2},   {30, 5}, {2, 8}, {-extent.cx, 0}, {width, 0}, {0, -extent.cy},
        {0, height}, {-3, -extent.cy + 2},
    };
    for (const Position& at : positions) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
        const BitmapPtr small = filled_bitmap(width, height, PixelFormat::pf24bit, kGuard);
        const BitmapPtr large =
            filled_bitmap(width + 2 * margin, height + 2 * margin, PixelFormat::pf24bit, kGuard);
        platform::DrawText(small.get(), at.x, at.y, text, font, kInk, kPaper);
        platform::DrawText(large.get(), at.x + margin, at.y + margin, text, font, kInk, kPaper);

        int differences = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                differences += pixel(*small, x, y) != pixel(*large, x + margin, y + margin);
            differences += small->row(y)[width * 3] != 0;
        }
        EXPECT_EQ(differences, 0);
    }

    // Far away, where the cell's edges are beyond the range of int.
    const Position far_positions[] = {
        {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX - 3, 0}, {0, INT_MAX - 3}, {INT_MIN, 0}};
    const BitmapPtr untouched = filled_bitmap(width, height, PixelFormat::pf24bit, kGuard);
    for (const Position& at : far_positions) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
        const BitmapPtr bitmap = filled_bitmap(width, height, PixelFormat::pf24bit, kGuard);
        platform::DrawText(bitmap.get(), at.x, at.y, text, font, kInk, kPaper);
        EXPECT_EQ(all_bytes(*bitmap), all_bytes(*untouched));
    }
}

TEST(SoftwareText, InvalidUtf8BecomesOneReplacementCharacterPerIllFormedPart)
{
    const FontSpec font{"", 20, false};
    const auto width = [&font](std::string_view text) { return platform::MeasureText(text, font).cx; };

    // The end of the view cuts the euro sign short: the bytes after it must
    // not be read.
    const char euro[] = "a\xE2\x82\xAC";
    ASSERT_NE(width(euro), width("a\uFFFD"));
    EXPECT_EQ(width(std::string_view(euro, 3)), width("a\uFFFD"));

    struct Case {
        std::string_view bytes;
        std::string_view same_as;
    };
    const Case cases[] = {
        {"\xFF", "\uFFFD"},                                // never a lead byte
        {"\x80x", "\uFFFDx"},                              // a stray continuation byte
        {"\xC3(", "\uFFFD("},                              // a lead without its continuation
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong, two bytes
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF0\x9F\x98x", "\uFFFDx"},                      // a four-byte form cut short
        {"\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC\uFFFD"},    // a valid form, then one cut short
    };
    const BitmapPtr bitmap = filled_bitmap(60, 30, PixelFormat::pf32bit, kGuard);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(width(c.bytes), width(c.same_as));
        platform::DrawText(bitmap.get(), 0, 0, c.bytes, font, kInk, kPaper);
    }
}

TEST(SoftwareText, CharactersTheFaceLacksComeFromAnotherFaceOnTheSameLine)
{
    // 火曜日, Tuesday in Japanese: DejaVu Sans has none of these characters.
    if (installed_faces(":charset=706b 66dc 65e5") == 0)
        GTEST_SKIP() << "no installed face has the CJK characters";

    const FontSpec font{"", 16, false};
    const char* const characters[] = {"火", "曜", "日"};
    std::vector<std::vector<uint8_t>> drawings;
    for (const char* character : characters) {
        SCOPED_TRACE(character);
        const TextExtent extent = platform::MeasureText(character, font);
        ASSERT_EQ(extent.cy, platform::MeasureText("Tue", font).cy)
            << "the line height is the default face's";
        ASSERT_GT(extent.cx, 10);
        const BitmapPtr bitmap = filled_bitmap(extent.cx, extent.cy, PixelFormat::pf24bit, kPaper);
        platform::DrawText(bitmap.get(), 0, 0, character, font, kInk, kPaper);
        EXPECT_GT(count_pixels_unlike(*bitmap, kPaper), 20);
        drawings.push_back(all_bytes(*bitmap));
    }
    // Each face's picture of a missing character looks the same whatever the
    // character; real glyphs differ.
    EXPECT_NE(drawings[0], drawings[1]);
    EXPECT_NE(drawings[1], drawings[2]);
    EXPECT_NE(drawings[0], drawings[2]);
}

TEST(SoftwareText, DrawingTextAgainAllocatesNothing)
{
    g_allocations = 0;
    g_count_allocations = true;
    // A new-expression may be optimised away; a call of the function may not.
    void* const probe = ::operator new(1);
    ::operator delete(probe);
    g_count_allocations = false;
    // Valgrind puts its own operator new in place of the one above.
    if (g_allocations != 1)
        GTEST_SKIP() << "operator new is replaced by a tool; run valgrind with "
                        "--soname-synonyms=somalloc=nouserintercepts to count";

    const BitmapPtr bitmap = filled_bitmap(120, 40, PixelFormat::pf24bit, kGuard);
    const std::string_view text = "Saturday 31 \xFF";
    const FontSpec font{"", 11, true};
    platform::DrawText(bitmap.get(), 2, 3, text, font, kInk, kPaper);

    g_allocations = 0;
    g_count_allocations = true;
    platform::DrawText(bitmap.get(), 2, 3, text, font, kInk, kPaper);
    platform::MeasureText(text, font);
    g_count_allocations = false;
    EXPECT_EQ(g_allocations, 0);
}

// Without any font, text used to throw ("Cannot find a font"), and the clock
// could not even report that: its report needs text too. Now the built-in
// face draws it, and one line on stderr says so.
TEST(SoftwareTextDeathTest, WithoutAnyFontTheBuiltInFaceDrawsTheTextAndOneLineSaysSo)
{
    // In a child process, a fontconfig setup with no font directories. No
    // other test opens these fonts, so none is cached from before.
    const auto draw_without_fonts = [] {
        FcConfig* empty = FcConfigCreate();
        FcConfigSetCurrent(empty);
        FcConfigDestroy(empty);
        const auto fail = [](const char* what) {
            std::fprintf(stderr, "%s\n", what);
            std::_Exit(1);
        };
        const FontSpec small{"", 9, false}, date{"Dial Face", 20, true};
        const TextExtent x = platform::MeasureText("x", small), xx = platform::MeasureText("xx", small);
        if (x.cx <= 0 || xx.cx != 2 * x.cx || xx.cy != x.cy)
            fail("a cell as wide as its characters");
        const TextExtent line = platform::MeasureText("2026/12/15 Tuesday", date);
        if (line.cy < 20 || line.cy > 36 || line.cx < 18 * 10 || line.cx > 18 * 30)
            fail("a 20-point line about 27 pixels high");
        if (ink_of("2026/12/15 Tuesday", date) < 200 || ink_of(" ", date) != 0)
            fail("ink for characters, none for a space");
        if (ink_of("1", date) == ink_of("7", date) && ink_of("/", date) == ink_of("-", date))
            fail("characters have glyphs of their own");
        if (ink_of("\xE6\x97\xA5", date) == 0)
            fail("a character the face lacks draws a box");
        if (ink_of("Tuesday", date) <= ink_of("Tuesday", {"Dial Face", 20, false}))
            fail("bold has more ink");
        std::_Exit(0);
    };
    EXPECT_EXIT(draw_without_fonts(), testing::ExitedWithCode(0),
                "^[^\n]*: warning: no fonts found; text is drawn with the built-in face\n$");
}

}  // namespace
