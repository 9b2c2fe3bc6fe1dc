#include "platform/memory_relief.h"

#include <malloc.h>

void korvane::MemoryRelief::returnFreedMemory() {
    ::malloc_trim(0);
}
