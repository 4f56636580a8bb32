#pragma once

#include <cstddef>

// A process that has just started takes a page fault the first time it
// touches each page of its heap. Building a recognizer fills some 8 MiB of
// heap in small pieces (the runtime's operator tables, the graphs), and on a
// virtual machine a fault costs around 10 us: about 20 ms of a 70 ms build.
// Asking the kernel for those pages in one call costs a tenth of that.
//
// Grows the heap by `bytes` (at most 32 MiB: the allocator always maps
// larger blocks on their own), has the kernel back them at once, and leaves
// them free at the heap's top, where the next small allocations are carved
// from. Returns false where the kernel cannot back pages ahead (before
// Linux 5.14): they are then faulted in one by one as before.
bool prepareHeap(size_t bytes);
