// A small bitmap face built into the program, for text when the system has
// no fonts at all: printable ASCII drawn on a grid of 5 x 9 squares, every
// other character as a box.
#pragma once

#include <cstdint>

namespace platform::software {

// The grid, in squares. A glyph's rows run from the top of the capitals
// (row 0) down; rows 0 to 6 lie above the baseline, 7 and 8 below it.
constexpr int kBuiltinColumns = 5;
constexpr int kBuiltinRows = 9;
constexpr int kBuiltinBaselineRow = 7;  // the first row below the baseline
// A line of text: one empty row above the capitals, the nine rows; a
// character: its five columns and one of space.
constexpr int kBuiltinLineRows = 10;
constexpr int kBuiltinAdvance = 6;

// One glyph: for each row, bit 4 is the leftmost column, bit 0 the rightmost.
struct BuiltinGlyph {
    uint8_t rows[kBuiltinRows];
};

// The glyph of a code point; a box for those the face lacks.
const BuiltinGlyph& builtin_glyph(char32_t code_point);
// Whether the face has a glyph of its own for the code point.
bool builtin_has(char32_t code_point);

}  // namespace platform::software
