#include "platform/memory_relief.h"

#include <malloc.h>

void korvane::MemoryRelief::returnFreedMemory() {
    ::malloc_trim(0);
}

void korvane::MemoryRelief::returnLargeBlocksAtOnce() {
    // Setting the bound also keeps the heap from raising it later.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}
