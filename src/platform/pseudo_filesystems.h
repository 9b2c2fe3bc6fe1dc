#pragma once

// Kernel file systems that hold no user data (proc, sysfs, devtmpfs, cgroup, ...). A
// walk never enters them: their "files" report sizes that are not on any disk, and
// some block or have side effects when read.

namespace korvane {

// True when the open descriptor lies on such a file system.
bool isPseudoFileSystem(int descriptor);

}  // namespace korvane
