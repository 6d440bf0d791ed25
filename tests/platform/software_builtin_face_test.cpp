// The built-in face's glyph table, drawn by hand: checked for the slips a
// hand makes (a glyph left empty, one pasted twice, ink outside the grid).
#include "platform/software/software_builtin_face.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace platform::software;

namespace {

// The glyph's rows as a string, so that two glyphs with the same picture give equal keys. The
// length is passed because a blank row is a zero byte, at which a string built from the pointer
// alone would end.
std::string key_of(const BuiltinGlyph& glyph)
{
    return std::string(reinterpret_cast<const char*>(glyph.rows), sizeof glyph.rows);
}

}  // namespace

TEST(BuiltinFace, EveryPrintableCharacterHasAGlyphOfItsOwn)
{
    std::map<std::string, char> seen;
    // Starts just after the space, 0x20, whose blank glyph would fail the ink check below.
    for (char32_t c = 0x21; c <= 0x7E; ++c) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c)));
        ASSERT_TRUE(builtin_has(c));
        const BuiltinGlyph& glyph = builtin_glyph(c);
        int ink = 0;
        for (uint8_t row : glyph.rows) {
            EXPECT_EQ(row & ~0x1Fu, 0u) << "ink outside the five columns";
            ink += row != 0;
        }
        EXPECT_GT(ink, 0) << "the glyph has ink";
        // When the key is taken, emplace changes nothing and returns the older entry, so the
        // message can name the earlier twin.
        const auto [at, fresh] = seen.emplace(key_of(glyph), static_cast<char>(c));
        EXPECT_TRUE(fresh) << "same glyph as '" << at->second << "'";
    }
}

TEST(BuiltinFace, SpaceIsBlankAndOtherCharactersAreABox)
{
    for (uint8_t row : builtin_glyph(U' ').rows)
        EXPECT_EQ(row, 0);
    const BuiltinGlyph& box = builtin_glyph(U'\u65E5');
    EXPECT_FALSE(builtin_has(U'\u65E5'));
    EXPECT_EQ(key_of(builtin_glyph(U'\u00E9')), key_of(box)) << "every character the face lacks";
    EXPECT_EQ(key_of(builtin_glyph(0x7F)), key_of(box)) << "the first past the printable range";
    EXPECT_EQ(box.rows[0], 0x1F) << "a closed top";
    EXPECT_EQ(box.rows[3], 0x11) << "open inside";
    // This row lies under the letters that stand on the baseline: descenders and the comma mark
    // it, while A, x, 0 and the slash leave it blank.
    for (char32_t c : {U'g', U'j', U'p', U'q', U'y', U','})
        EXPECT_NE(builtin_glyph(c).rows[kBuiltinBaselineRow], 0) << static_cast<char>(c) << " reaches below the baseline";
    for (char32_t c : {U'A', U'x', U'0', U'/'})
        EXPECT_EQ(builtin_glyph(c).rows[kBuiltinBaselineRow], 0) << static_cast<char>(c) << " sits on the baseline";
}
