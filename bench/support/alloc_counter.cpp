#include "support/alloc_counter.h"

#include <cstddef>

#if defined(__GLIBC__)

// The program's own malloc family stands in front of the C library's for
// every library in the process; each call is counted and passed on.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {
long g_allocations = 0;
}

extern "C" void* malloc(size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    ++g_allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    ++g_allocations;
    return __libc_realloc(block, size);
}

extern "C" void free(void* block)
{
    __libc_free(block);
}

long bench::allocations()
{
    return g_allocations;
}

#else

long bench::allocations()
{
    return -1;
}

#endif
