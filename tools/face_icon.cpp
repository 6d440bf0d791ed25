/*
 * Produces square icons as RGBA rows, either by drawing the clock face at a fixed time or by
 * shrinking a picture already drawn. render_face sets up locale, clock and face size, lets a form
 * draw into its back buffer, and converts that to RGBA with white made transparent. scale_down
 * averages areas using the per-axis weights from spans. face_icon chooses between these and the
 * small design by size. The rows hold colours not multiplied by opacity; only the sums inside
 * scale_down are.
 */
#include "tools/face_icon.h"

#include "app/Main1.h"
#include "app/small_icon.h"
#include "platform/test_hooks.h"

#include <clocale>
#include <cstddef>
#include <string>
#include <utility>

namespace tools {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// The source pixels a target pixel covers along one axis, each with the
// fraction of it that lies inside the target pixel's footprint.
struct Span {
    struct Part {
        std::size_t source;
        double weight;
    };
    std::vector<Part> parts;
};

// Target pixel t of `size` covers [t, t + 1) * source / size of the source.
std::vector<Span> spans(std::size_t source, std::size_t size)
{
    std::vector<Span> result(size);
    const double scale = static_cast<double>(source) / static_cast<double>(size);
    for (std::size_t t = 0; t < size; ++t) {
        const double from = static_cast<double>(t) * scale;
        const double to = static_cast<double>(t + 1) * scale;
        // Starts at the source pixel that contains the left edge. The test against source guards
        // the last target pixel, whose right edge may be rounded to just past the end.
        for (auto s = static_cast<std::size_t>(from); s < source && static_cast<double>(s) < to; ++s) {
            const double left = static_cast<double>(s) > from ? static_cast<double>(s) : from;
            const double right = static_cast<double>(s + 1) < to ? static_cast<double>(s + 1) : to;
            if (right > left)
                result[t].parts.push_back({s, right - left});
        }
    }
    return result;
}

// Rounds halves up, so 127.5 becomes 128, and clamps first, because converting a double outside
// the byte's range is undefined.
std::uint8_t to_byte(double value)
{
    if (value <= 0)
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<std::uint8_t>(value + 0.5);
}

}  // namespace

std::vector<RgbaRow> face_rgba_rows(const platform::TBitmap& face)
{
    std::vector<RgbaRow> rows;
    rows.reserve(static_cast<std::size_t>(face.Height()));
    for (int y = 0; y < face.Height(); ++y) {
        const std::uint8_t* bgr = face.ScanLine(y);
        RgbaRow row(static_cast<std::size_t>(face.Width()) * kBytesPerPixel);
        // The source pointer advances in the loop header so that it also moves on past pixels
        // skipped by continue.
        for (int x = 0; x < face.Width(); ++x, bgr += 3) {
            std::uint8_t* rgba = &row[static_cast<std::size_t>(x) * kBytesPerPixel];
            if (bgr[0] == 0xFF && bgr[1] == 0xFF && bgr[2] == 0xFF)
                continue;  // transparent: all four bytes stay 0
            rgba[0] = bgr[2];
            rgba[1] = bgr[1];
            rgba[2] = bgr[0];
            rgba[3] = 0xFF;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<RgbaRow> scale_down(const std::vector<RgbaRow>& rows, int size)
{
    // Emptiness is tested first, since front() needs an element; the width is then taken from the
    // first row and the others are held to it.
    if (rows.empty() || rows.front().empty() || rows.front().size() % kBytesPerPixel != 0)
        throw IconError("a picture to scale needs at least one whole pixel");
    const std::size_t width = rows.front().size() / kBytesPerPixel;
    const std::size_t height = rows.size();
    for (const RgbaRow& row : rows)
        if (row.size() != width * kBytesPerPixel)
            throw IconError("the rows of the picture differ in length");
    if (width != height)
        throw IconError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels; only square pictures are scaled to icons");
    // The test for less than 1 comes before the cast, which would turn a negative size into a huge
    // one.
    if (size < 1 || static_cast<std::size_t>(size) > width)
        throw IconError("cannot scale a picture of " + std::to_string(width) + " pixels to " + std::to_string(size));

    const auto target = static_cast<std::size_t>(size);
    const std::vector<Span> across = spans(width, target);
    const std::vector<Span> down = spans(height, target);
    // The number of source pixels under one target pixel: 600 to 48 gives 12.5 * 12.5 = 156.25. It
    // equals the sum of the weights, so a fully opaque area keeps an alpha of 255.
    const double area = static_cast<double>(width) * static_cast<double>(height) /
                        (static_cast<double>(target) * static_cast<double>(target));
    std::vector<RgbaRow> result;
    result.reserve(target);
    for (const Span& vertical : down) {
        RgbaRow out(target * kBytesPerPixel);
        for (std::size_t tx = 0; tx < target; ++tx) {
            // Colours are summed premultiplied by their opacity: a fully
            // transparent pixel adds nothing, whatever colour it holds.
            double red = 0, green = 0, blue = 0, alpha = 0;
            for (const Span::Part& v : vertical.parts) {
                const RgbaRow& row = rows[v.source];
                for (const Span::Part& h : across[tx].parts) {
                    const std::uint8_t* p = &row[h.source * kBytesPerPixel];
                    // For 2 x 2 pixels scaled to 1, two opaque red and two transparent, alpha sums
                    // to 510 and red to 130050. The result is red 130050 / 510 = 255 and alpha 510
                    // / 4 = 127.5, stored as 128.
                    const double w = v.weight * h.weight * p[3];
                    red += w * p[0];
                    green += w * p[1];
                    blue += w * p[2];
                    alpha += w;
                }
            }
            std::uint8_t* q = &out[tx * kBytesPerPixel];
            // With nothing opaque underneath, the pixel stays all zero and the division by zero is
            // avoided.
            if (alpha > 0) {
                q[0] = to_byte(red / alpha);
                q[1] = to_byte(green / alpha);
                q[2] = to_byte(blue / alpha);
                q[3] = to_byte(alpha / area);
            }
        }
        result.push_back(std::move(out));
    }
    return result;
}

std::vector<RgbaRow> render_face(int size)
{
    // The date line is written in the C library's current locale; the
    // icons must not depend on the locale of whoever builds them.
    struct CLocale {
        // A copy, because the string setlocale returns may be overwritten by the next call to it.
        std::string m_previous;
        CLocale()
        {
            if (const char* current = std::setlocale(LC_ALL, nullptr))
                m_previous = current;
            std::setlocale(LC_ALL, "C");
        }
        ~CLocale()
        {
            if (!m_previous.empty())
                std::setlocale(LC_ALL, m_previous.c_str());
        }
    } c_locale;
    const platform::FixedClock clock(kFaceIconTime);
    TForm1::SetFaceSizeOfNewForms(size);
    // Puts the size for new forms back to kBackBufferSize even when drawing throws, so that later
    // forms are not created at the icon's size.
    struct DesignedSizeAfter {
        ~DesignedSizeAfter() { TForm1::SetFaceSizeOfNewForms(kBackBufferSize); }
    } designed_size_after;
    // Created after the clock, locale and size are set, and destroyed before they are put back, as
    // locals go in reverse order. The rows are built before the form, and its back buffer with it,
    // goes.
    const auto form = platform::NewForm<TForm1>();
    form->DrawFace();
    return face_rgba_rows(*form->BackBuffer());
}

std::vector<RgbaRow> face_icon(const std::vector<RgbaRow>& face, int size)
{
    if (size <= kSmallIconMaxSize)
        return small_icon_rows(size);
    // A size equal to that of the given face needs no new drawing: scale_down then works at a
    // ratio of 1. Sizes beyond kMaxFaceSize also fall through to it, and it raises IconError if
    // they exceed the given picture.
    if (size >= kMinFaceSize && size <= kMaxFaceSize && size != static_cast<int>(face.size()))
        return render_face(size);
    return scale_down(face, size);
}

}  // namespace tools
