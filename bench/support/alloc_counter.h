// Counts the heap allocations of the whole process, libraries included.
#pragma once

namespace bench {

// Allocations (malloc, calloc, realloc, and so operator new) so far; -1
// where the C library offers no way to count them.
long allocations();

}  // namespace bench
