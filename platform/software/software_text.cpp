// Text on the software canvas. Fontconfig chooses the faces, FreeType draws
// their glyphs as one-bit bitmaps, and a cache that lives as long as the
// process keeps both, so that drawing a string the second time only reads
// memory this file already holds.
#include "platform/common/font_key.h"
#include "platform/platform.h"
#include "platform/software/software_bitmap.h"
#include "platform/software/software_builtin_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::software {

namespace {

// Point sizes are drawn at this many dots per inch.
constexpr int kDotsPerInch = 96;

// FreeType's sizes and metrics are 26.6 fixed point: 64 units to the pixel
// (or, for a character size, to the point).
constexpr FT_F26Dot6 kUnitsPerPixel = 64;

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Every face's glyph 0 is its picture of a missing character.
constexpr FT_UInt kMissingGlyph = 0;

// A grey pixel of an embedded bitmap at or above this coverage (of 255) is ink.
constexpr unsigned char kGreyInkThreshold = 128;

constexpr std::string_view kDefaultFamily = "sans-serif";

// ---------------------------------------------------------------------------
// One owner for each FreeType and fontconfig object.

struct FtLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FcCharSetDeleter {
    void operator()(FcCharSet* characters) const { FcCharSetDestroy(characters); }
};

using FtLibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FcCharSetPtr = std::unique_ptr<FcCharSet, FcCharSetDeleter>;

// Whole pixels from 26.6 fixed point. Division, not shifts, so that negative
// values round the same way as positive ones on every compiler.
constexpr long floor_pixels(FT_Pos value)
{
    return value >= 0 ? value / kUnitsPerPixel : -((-value + kUnitsPerPixel - 1) / kUnitsPerPixel);
}
constexpr long ceil_pixels(FT_Pos value)
{
    return -floor_pixels(-value);
}
constexpr long round_pixels(FT_Pos value)
{
    return floor_pixels(value + kUnitsPerPixel / 2);
}

// ---------------------------------------------------------------------------
// UTF-8.

// Decodes the code point that starts at text[pos] and moves pos past it. An
// ill-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, or a sequence cut short by the end of the
// text) gives one U+FFFD for its longest valid-looking prefix, or for the
// single offending byte, as the Unicode standard recommends. Bytes past
// text.size() are never read.
char32_t next_code_point(std::string_view text, std::size_t& pos)
{
    const auto byte_at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte_at(pos++);
    if (lead < 0x80)
        return lead;

    // The allowed range of the first continuation byte is narrowed for the
    // leads where the full range would allow overlong forms, surrogates or
    // values past U+10FFFF; later continuation bytes are always 80..BF.
    int continuations = 0;
    char32_t code_point = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return kReplacementCharacter;
    }

    for (; continuations > 0; --continuations) {
        if (pos >= text.size())
            return kReplacementCharacter;
        const unsigned next = byte_at(pos);
        if (next < low || next > high)
            return kReplacementCharacter;  // the offending byte starts the next code point
        code_point = (code_point << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
        ++pos;
    }
    return code_point;
}

// ---------------------------------------------------------------------------
// Fonts and glyphs.

// A horizontal run of a glyph's ink, relative to the pen on the baseline:
// pixels x0 .. x1 - 1 of the row dy below the baseline (negative dy is above).
struct InkRun {
    int dy, x0, x1;
};

// A glyph as it is drawn: its one-bit bitmap kept as runs of ink, so that
// drawing it is one fill_span per run and needs no further memory.
struct Glyph {
    int advance = 0;  // whole pixels
    std::vector<InkRun> ink;
};

// A face file as fontconfig names it: a path and the index of the face in it.
struct FontFile {
    std::string path;
    int index = 0;
};

// A face opened at one size. A face that is not bold itself is thickened
// when a bold font was asked for.
struct SizedFace {
    FtFacePtr face;  // null when FreeType could not open the file at the size
    bool embolden = false;
};

// Faces are shared by every font that uses them: a fallback face serves all
// the characters it was found for.
using FaceKey = std::tuple<std::string, int, int, bool>;  // path, index, points, bold

// The face fontconfig picked for a font, its line in whole pixels, and
// every glyph drawn with the font so far, whichever face each came from.
struct Font {
    const SizedFace* primary = nullptr;  // owned by the cache's face table; null for the built-in face
    int builtin_scale = 0;               // with the built-in face: pixels to a square of its grid
    bool builtin_bold = false;
    int ascender = 0;                    // pixels above the baseline
    int height = 0;                      // pixels of a line, ascender and descender together
    std::unordered_map<char32_t, Glyph> glyphs;
};

using FontTable = std::map<FontKey, Font, FontKeyLess>;
using FontEntry = FontTable::value_type;

std::string family_or_default(std::string_view family)
{
    return std::string(family.empty() ? kDefaultFamily : family);
}

// Asks fontconfig for the face it would use for the font, or, given a code
// point, for a face of the same weight and size that has that character.
// Nothing when fontconfig has no face at all, or none with the character.
std::optional<FontFile> match_font(const FontSpec& request, std::optional<char32_t> required)
{
    const FcPatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    const std::string family = family_or_default(request.name);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddDouble(pattern.get(), FC_SIZE, request.size_points);
    FcPatternAddDouble(pattern.get(), FC_DPI, kDotsPerInch);
    // Colour faces hold pictures meant to be shown in colour; reduced to one
    // colour they are blots, so any other face is better.
    FcPatternAddBool(pattern.get(), FC_COLOR, FcFalse);
    if (required) {
        const FcCharSetPtr characters(FcCharSetCreate());
        if (!characters || !FcCharSetAddChar(characters.get(), *required))
            return std::nullopt;
        // The pattern takes a copy of the set.
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters.get());
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    const FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return std::nullopt;
    // The best match is not bound to cover the character; it only ranks
    // faces that do higher.
    if (required) {
        FcCharSet* covered = nullptr;
        if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &covered) != FcResultMatch ||
            !FcCharSetHasChar(covered, *required))
            return std::nullopt;
    }
    FcChar8* path = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return std::nullopt;
    int index = 0;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);  // absent means the first face
    return FontFile{reinterpret_cast<const char*>(path), index};
}

SizedFace open_sized_face(FT_Library library, const FontFile& file, int size_points, bool bold)
{
    FT_Face raw = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &raw) != 0)
        return {};
    FtFacePtr face(raw);
    // A character width of 0 means "as high as it is wide".
    if (FT_Set_Char_Size(raw, 0, size_points * kUnitsPerPixel, kDotsPerInch, kDotsPerInch) != 0)
        return {};
    const bool is_bold = (raw->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    return SizedFace{std::move(face), bold && !is_bold};
}

// Whether a pixel of a glyph bitmap is ink. FreeType renders one bit per
// pixel here; grey comes only from faces with embedded grey bitmaps, and it
// is cut at half coverage so that no grey pixel reaches the canvas.
bool is_ink(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[column / 8] & (0x80u >> (column % 8))) != 0;
    case FT_PIXEL_MODE_GRAY:
        return row[column] >= kGreyInkThreshold;
    default:
        return false;
    }
}

// Appends the ink of a glyph bitmap as runs; (left, top_dy) is where its
// top-left pixel lies relative to the pen on the baseline.
void append_ink(const FT_Bitmap& bitmap, int left, int top_dy, std::vector<InkRun>& ink)
{
    // The pitch is negative when the rows are stored bottom row first; it is
    // always the step from one row down to the next.
    const std::ptrdiff_t pitch = bitmap.pitch;
    const unsigned char* top_row = pitch >= 0 || bitmap.rows == 0
                                       ? bitmap.buffer
                                       : bitmap.buffer - pitch * static_cast<std::ptrdiff_t>(bitmap.rows - 1);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        const unsigned char* row = top_row + pitch * static_cast<std::ptrdiff_t>(r);
        unsigned column = 0;
        while (column < bitmap.width) {
            if (!is_ink(bitmap, row, column)) {
                ++column;
                continue;
            }
            const unsigned start = column;
            while (column < bitmap.width && is_ink(bitmap, row, column))
                ++column;
            ink.push_back({top_dy + static_cast<int>(r), left + static_cast<int>(start),
                           left + static_cast<int>(column)});
        }
    }
    ink.shrink_to_fit();
}

// Renders one glyph without anti-aliasing. A glyph FreeType cannot load
// draws nothing and takes no room.
Glyph render_glyph(const SizedFace& sized, FT_UInt glyph_index)
{
    FT_Face face = sized.face.get();
    Glyph glyph;
    // Hinting for one-bit output snaps stems and advances to whole pixels,
    // which keeps thin strokes from breaking up when there is no grey.
    if (FT_Load_Glyph(face, glyph_index, FT_LOAD_TARGET_MONO) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (sized.embolden)
        FT_GlyphSlot_Embolden(slot);  // widens the advance by the added weight too
    glyph.advance = static_cast<int>(round_pixels(slot->advance.x));
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return glyph;
    append_ink(slot->bitmap, slot->bitmap_left, -slot->bitmap_top, glyph.ink);
    return glyph;
}

// A glyph of the built-in face at a scale; bold widens every stroke by
// half a square (at least a pixel) into the column of space beside it, so
// bold text is no wider than regular.
Glyph render_builtin_glyph(char32_t code_point, int scale, bool bold)
{
    const BuiltinGlyph& picture = builtin_glyph(code_point);
    const int widen = bold ? std::max(1, scale / 2) : 0;
    Glyph glyph;
    glyph.advance = kBuiltinAdvance * scale;
    for (int row = 0; row < kBuiltinRows; ++row) {
        const unsigned bits = picture.rows[row];
        int column = 0;
        while (column < kBuiltinColumns) {
            const unsigned mask = 1u << (kBuiltinColumns - 1 - column);
            if (!(bits & mask)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < kBuiltinColumns && (bits & (1u << (kBuiltinColumns - 1 - column))))
                ++column;
            for (int sub = 0; sub < scale; ++sub)
                glyph.ink.push_back({(row - kBuiltinBaselineRow) * scale + sub, start * scale, column * scale + widen});
        }
    }
    glyph.ink.shrink_to_fit();
    return glyph;
}

// Every face and font opened so far, and every glyph drawn. Nothing is ever
// removed, so the references it hands out stay valid for the whole process.
class TextCache {
public:
    TextCache()
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            throw std::runtime_error("Cannot start the FreeType library");
        m_library.reset(library);
    }

    // The font a request names, opened on first use; the built-in face when
    // the system has no face for it.
    FontEntry& font(const FontSpec& asked)
    {
        const FontSpec request{asked.name, std::max(asked.size_points, 1), asked.bold};
        if (const auto found = m_fonts.find(request); found != m_fonts.end())
            return *found;

        const std::optional<FontFile> file = match_font(request, std::nullopt);
        const SizedFace* face = file ? open_face(*file, request.size_points, request.bold) : nullptr;
        Font font;
        if (face) {
            font.primary = face;
            const FT_Size_Metrics& metrics = face->face->size->metrics;
            font.ascender = static_cast<int>(ceil_pixels(metrics.ascender));
            font.height = font.ascender - static_cast<int>(floor_pixels(metrics.descender));
        } else {
            // No face at all (a system without fonts, or fontconfig told of
            // none): the built-in face, its line about as high as the size
            // asks, so text still shows where it belongs.
            warn_of_builtin_face();
            const double line_pixels = request.size_points * kDotsPerInch / 72.0;
            font.builtin_scale = std::max(1, static_cast<int>(std::lround(line_pixels / kBuiltinLineRows)));
            font.builtin_bold = request.bold;
            font.ascender = kBuiltinBaselineRow * font.builtin_scale + font.builtin_scale;
            font.height = kBuiltinLineRows * font.builtin_scale;
        }
        return *m_fonts.emplace(FontKey(request), std::move(font)).first;
    }

    // The glyph of a code point in the font, rendered on first use.
    const Glyph& glyph(FontEntry& entry, char32_t code_point)
    {
        auto& glyphs = entry.second.glyphs;
        if (const auto found = glyphs.find(code_point); found != glyphs.end())
            return found->second;
        if (!entry.second.primary)
            return glyphs
                .emplace(code_point,
                         render_builtin_glyph(code_point, entry.second.builtin_scale, entry.second.builtin_bold))
                .first->second;
        const auto [face, glyph_index] = face_for(entry, code_point);
        return glyphs.emplace(code_point, render_glyph(*face, glyph_index)).first->second;
    }

private:
    // Once for the process: the first font without a face says so.
    void warn_of_builtin_face()
    {
        if (m_warned)
            return;
        m_warned = true;
        std::fprintf(stderr, "%s: warning: no fonts found; text is drawn with the built-in face\n",
                     DefaultApplicationTitle().c_str());
    }

    // The face to draw a code point with and its glyph there: the font's own
    // face when it has the character, else the face fontconfig offers for it,
    // else the font's own missing-character glyph. Called once per code point
    // and font, since the glyph it leads to is kept.
    std::pair<const SizedFace*, FT_UInt> face_for(const FontEntry& entry, char32_t code_point)
    {
        const Font& font = entry.second;
        if (const FT_UInt index = FT_Get_Char_Index(font.primary->face.get(), code_point))
            return {font.primary, index};
        const FontKey& key = entry.first;
        const FontSpec request = key.request();
        if (const std::optional<FontFile> file = match_font(request, code_point))
            if (const SizedFace* face = open_face(*file, key.size_points, key.bold))
                if (const FT_UInt index = FT_Get_Char_Index(face->face.get(), code_point))
                    return {face, index};
        return {font.primary, kMissingGlyph};
    }

    // The face of the file at the size, opened on first use; null when
    // FreeType cannot use it. Failures are kept too, so a bad file is tried once.
    const SizedFace* open_face(const FontFile& file, int size_points, bool bold)
    {
        FaceKey key{file.path, file.index, size_points, bold};
        auto found = m_faces.find(key);
        if (found == m_faces.end())
            found = m_faces.emplace(std::move(key), open_sized_face(m_library.get(), file, size_points, bold))
                        .first;
        return found->second.face ? &found->second : nullptr;
    }

    // Declared first so that it is destroyed last, after every face.
    FtLibraryPtr m_library;
    std::map<FaceKey, SizedFace> m_faces;
    FontTable m_fonts;
    bool m_warned = false;
};

// The process's one text cache, with the lock that serialises its use:
// FreeType faces and the tables here must not be used by two threads at once.
struct SharedTextCache {
    std::mutex mutex;
    TextCache cache;
};

// Not a template, unlike with_text_cache: a static inside a template would be
// one cache per caller.
SharedTextCache& shared_text_cache()
{
    static SharedTextCache shared;
    return shared;
}

template <typename Use>
decltype(auto) with_text_cache(Use&& use)
{
    SharedTextCache& shared = shared_text_cache();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    return use(shared.cache);
}

// Calls visit(glyph, pen) for each code point of the text, where pen is the
// distance of the glyph's origin from the start of the text, and returns the
// width of the whole text. Pens are 64-bit so that no text overflows them.
template <typename Visit>
std::int64_t lay_out(TextCache& cache, FontEntry& font, std::string_view text, Visit&& visit)
{
    std::int64_t pen = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Glyph& glyph = cache.glyph(font, next_code_point(text, pos));
        visit(glyph, pen);
        pen += glyph.advance;
    }
    return pen;
}

std::int64_t text_width(TextCache& cache, FontEntry& font, std::string_view text)
{
    return lay_out(cache, font, text, [](const Glyph&, std::int64_t) {});
}

// Fills pixels x0 .. x1 - 1 of row y where they lie on the bitmap. The
// coordinates may lie anywhere, far outside the range of int included.
void fill_clipped(BitmapObject& bitmap, std::int64_t y, std::int64_t x0, std::int64_t x1, ColorRef color)
{
    if (y < 0 || y >= bitmap.height)
        return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, bitmap.width);
    if (x0 < x1)
        fill_span(bitmap, static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), color);
}

}  // namespace

}  // namespace platform::software

namespace platform {

void DrawText(HBITMAP bitmap, int x, int y, std::string_view utf8, const FontSpec& font, ColorRef color,
              ColorRef background)
{
    using namespace software;
    with_text_cache([&](TextCache& cache) {
        FontEntry& entry = cache.font(font);
        const std::int64_t width = text_width(cache, entry, utf8);
        const std::int64_t top = y;
        for (std::int64_t row = top; row < top + entry.second.height; ++row)
            fill_clipped(*bitmap, row, x, x + width, background);

        const std::int64_t baseline = top + entry.second.ascender;
        lay_out(cache, entry, utf8, [&](const Glyph& glyph, std::int64_t pen) {
            const std::int64_t origin = x + pen;
            for (const InkRun& run : glyph.ink)
                fill_clipped(*bitmap, baseline + run.dy, origin + run.x0, origin + run.x1, color);
        });
    });
}

TextExtent MeasureText(std::string_view utf8, const FontSpec& font)
{
    using namespace software;
    return with_text_cache([&](TextCache& cache) {
        FontEntry& entry = cache.font(font);
        const std::int64_t width = text_width(cache, entry, utf8);
        return TextExtent{static_cast<int>(std::min<std::int64_t>(width, INT_MAX)), entry.second.height};
    });
}

}  // namespace platform
