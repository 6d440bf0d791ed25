// The floor every benchmark here is measured against: the least any look at
// every pixel of the face can cost.
#pragma once

#include "classlib/graphics.h"

#include <benchmark/benchmark.h>

namespace bench {

// Reads the picture's rows, one block, once, eight bytes at a time, with
// nothing else done: a pass the compiler can vectorise.
void run_floor(benchmark::State& state, const platform::TBitmap& picture);

}  // namespace bench
