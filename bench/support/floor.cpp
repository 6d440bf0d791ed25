#include "support/floor.h"

#include <cstdint>
#include <cstring>

namespace bench {

void run_floor(benchmark::State& state, const platform::TBitmap& picture)
{
    const uint8_t* bytes = picture.ScanLine(0);
    // Rows follow each other without gaps: the stride of a 600-pixel 24-bit
    // row is its 1800 bytes.
    const size_t size = static_cast<size_t>(picture.ScanLine(picture.Height() - 1) - bytes) + 3u * picture.Width();
    for (auto _ : state) {
        uint64_t all = ~uint64_t{0};
        for (size_t i = 0; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            all &= word;
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

}  // namespace bench
