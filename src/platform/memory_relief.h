#pragma once

// Hands heap memory that the process has freed back to the system, after a large
// scan result has been applied and its intermediate buffers released.

namespace korvane::MemoryRelief {

// Safe from any thread; no result.
void returnFreedMemory();

// For a process that lives all day: every heap block of 128 KiB or more gets a mapping
// of its own, handed back to the system the moment it is freed. By default the heap
// raises that bound as large blocks come and go (up to 32 MiB), so pictures', frames'
// and scan buffers stay in the threads' heap pools after use, pinned there by the small
// blocks that come later. Call once, early in main.
void returnLargeBlocksAtOnce();

}  // namespace korvane::MemoryRelief
