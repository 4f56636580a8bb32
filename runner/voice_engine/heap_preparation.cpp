#include "runner/voice_engine/heap_preparation.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

bool prepareHeap(size_t bytes)
{
    // The allocator serves a block this large by mapping it on its own, and
    // freeing such a block raises the size from which it maps to that
    // block's. Through a volatile pointer, so the compiler cannot drop the
    // pair as having no effect.
    void *volatile probe = std::malloc(bytes);
    std::free(probe);
    // So this one comes from the heap, which grows by as much; freed, it
    // stays at the top, below the size from which the heap is trimmed
    // (twice the mapping size).
    void *block = std::malloc(bytes);
    if (!block)
        return false;
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(block) + bytes) & ~(page - 1);
    const bool backed = to > from && ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
    std::free(block);
    return backed;
}
