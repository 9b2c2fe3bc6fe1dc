#pragma once

// Large files nobody has used for a long time, picked from the index's large files.
// Noise places (tool and dependency folders, hidden and bundle contents) never count.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "index/indexed_file.h"
#include "platform/date.h"

namespace korvane::OldFiles {

using LastUsedLookup = std::function<std::optional<Date>(const std::string& path)>;

inline constexpr std::int64_t defaultMinSize = 50'000'000;
inline constexpr double defaultUnopenedFor = 31'536'000;  // 365 days

// Old: the newest of the file's last-used, last-opened and modified dates lies strictly
// before now minus `unopenedFor`; a file with none of the three is never old. Largest
// first, equal sizes in input order. The default lookup reads the access time.
std::vector<IndexedFile> find(const std::vector<IndexedFile>& files, std::int64_t minSize = defaultMinSize,
                              double unopenedFor = defaultUnopenedFor, Date now = Date::now(),
                              const LastUsedLookup& lastUsed = {});

}  // namespace korvane::OldFiles
