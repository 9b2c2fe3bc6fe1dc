#pragma once

// Hands heap memory that the process has freed back to the system, after a large
// scan result has been applied and its intermediate buffers released.

namespace korvane::MemoryRelief {

// Safe from any thread; no result.
void returnFreedMemory();

}  // namespace korvane::MemoryRelief
