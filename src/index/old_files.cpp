#include "index/old_files.h"

#include <algorithm>

#include "index/noise_paths.h"
#include "platform/item_dates.h"

namespace korvane::OldFiles {

std::vector<IndexedFile> find(const std::vector<IndexedFile>& files, std::int64_t minSize, double unopenedFor, Date now,
                              const LastUsedLookup& lastUsed) {
    const Date cutoff = now.adding(-unopenedFor);
    std::vector<IndexedFile> old;
    for (const auto& file : files) {
        if (file.bytes < minSize || NoisePaths::isNoise(file.url)) continue;
        std::optional<Date> newest;
        const auto consider = [&](const std::optional<Date>& date) {
            if (date && (!newest || *date > *newest)) newest = date;
        };
        consider(file.modified);
        consider(file.lastOpened);
        if (newest && *newest >= cutoff) continue;  // recent already, whenever it was last used
        consider(lastUsed ? lastUsed(file.url) : korvane::lastUsed(file.url));
        if (newest && *newest < cutoff) old.push_back(file);
    }
    std::stable_sort(old.begin(), old.end(),
                     [](const IndexedFile& a, const IndexedFile& b) { return a.bytes > b.bytes; });
    return old;
}

}  // namespace korvane::OldFiles
