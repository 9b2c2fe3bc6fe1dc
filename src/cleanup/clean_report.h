#pragma once

// The one-line result a category row shows after a clean. It is honest about free
// space: when files were deleted at once and the disk gained much less than their size,
// it says why (they shared storage with copies elsewhere).

#include <cstdint>
#include <optional>
#include <string>

#include "cleanup/clean_category.h"

namespace korvane::CleanReport {

// `measured` is what the clean removed; the free values are the volume's free bytes
// before and after, when they could be read.
std::string message(std::int64_t measured, CleanMode mode, std::optional<std::int64_t> freeBefore,
                    std::optional<std::int64_t> freeAfter);

}  // namespace korvane::CleanReport
