/*
 * Computes what some modes load off the main thread: a key string that says when to load again,
 * and maps from item url to kind and to newest change. Both maps look only at the first maxItems
 * entries of the list they are given, and they read everything from the index passed in.
 */
#include "spacemap/space_extras.h"

#include <algorithm>

#include "index/disk_index.h"
#include "platform/path_parts.h"

namespace korvane::SpaceExtras {

std::string loadKey(SpaceMode mode, const std::vector<std::string>& mapPath, std::uint64_t indexGeneration,
                    bool colorByType) {
    std::string key(SpaceModes::title(mode));
    key += '|';
    // Only the last folder of the path goes into the key, so two paths that end at the same folder
    // give the same key.
    if (!mapPath.empty()) key += mapPath.back();
    key += '|';
    key += std::to_string(indexGeneration);
    key += colorByType ? "|true" : "|false";
    return key;
}

bool wantsKinds(SpaceMode mode, bool colorByType) {
    return colorByType && (mode == SpaceMode::treemap || mode == SpaceMode::bubbles);
}

std::unordered_map<std::string, FileKind> kinds(const DiskIndex& index, const std::vector<FolderSize>& items) {
    std::unordered_map<std::string, FileKind> result;
    const std::size_t count = std::min(items.size(), maxItems);
    for (std::size_t i = 0; i < count; ++i) {
        const FolderSize& item = items[i];
        if (item.isFolder) {
            const auto totals = index.kindTotals(item.url);
            std::optional<FileKind> best;
            std::int64_t bestBytes = 0;
            for (const auto kind : FileKind::allCases()) {
                const auto found = totals.find(kind);
                // The first kind found wins even with zero bytes, because best is still empty.
                // After that, the strict greater-than keeps the earlier kind on a tie.
                if (found != totals.end() && (!best || found->second > bestBytes)) {
                    best = kind;
                    bestBytes = found->second;
                }
            }
            if (best) result.insert_or_assign(item.url, *best);
        } else {
            // A file's kind comes from its name together with the context derived from its parent
            // folder.
            const auto context = FileKind::context(deletingLastPathComponent(item.url));
            result.insert_or_assign(item.url, FileKind::of(lastPathComponent(item.url), context));
        }
    }
    return result;
}

std::unordered_map<std::string, Date> ages(const DiskIndex& index, const std::vector<FolderSize>& items) {
    std::unordered_map<std::string, Date> result;
    const std::size_t count = std::min(items.size(), maxItems);
    for (std::size_t i = 0; i < count; ++i) {
        const auto details = index.details(items[i].url);
        // Items with no details in the index, or with no newest change, get no entry.
        if (details && details->newestChange) result.insert_or_assign(items[i].url, *details->newestChange);
    }
    return result;
}

}  // namespace korvane::SpaceExtras
