// The clock's icons at the sizes a desktop or a shell asks for: the small
// ones the clock's own small design (app/small_icon.h), the larger ones the
// face as the window shows it (white cut away), drawn at their size or
// scaled down.
#pragma once

#include "tools/icon_image.h"

#include "app/face_size.h"
#include "classlib/graphics.h"
#include "platform/platform.h"

#include <vector>

namespace tools {

// The time the icons show: ten past ten, the hands apart and clear of the
// date line, on a fixed day so that every build draws the same date.
constexpr platform::LocalTime kFaceIconTime{2026, 1, 1, 10, 10, 30, 0};

// A 24-bit picture as RGBA rows: pure white pixels, the ones the window's
// outline leaves out, become transparent; every other pixel is opaque and
// keeps its colour.
std::vector<RgbaRow> face_rgba_rows(const platform::TBitmap& face);

// The picture scaled to size x size pixels by averaging the area of the
// source each target pixel covers, weighted by opacity, so that transparent
// pixels lend their colour to none of their neighbours. Raises IconError
// for an empty, ragged or non-square picture, or a size of 0 or beyond the
// picture's own.
std::vector<RgbaRow> scale_down(const std::vector<RgbaRow>& rows, int size);

// The face DrawFace draws at kFaceIconTime in the C locale, whatever the
// process's locale is, through the backend linked beside the core, `size`
// pixels across (the clock's own scaling: every length and pen scaled and
// rounded once); as RGBA rows (see face_rgba_rows).
std::vector<RgbaRow> render_face(int size = kBackBufferSize);

// An icon of `size` pixels: up to kSmallIconMaxSize the small design,
// drawn at that size; from kMinFaceSize on the face drawn at that size,
// whose strokes then keep their hard edges; between the two, where the
// face's strokes would shrink to single jagged pixels and the date line to
// a smudge, `face` (drawn at 600) scaled down.
std::vector<RgbaRow> face_icon(const std::vector<RgbaRow>& face, int size);

}  // namespace tools
