#include "index/size_scanner.h"

#include "index/byte_sum.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "index/hard_links.h"
#include "platform/bulk_lister.h"
#include "platform/concurrent_loop.h"
#include "platform/directory_entries.h"
#include "platform/home_layout.h"
#include "platform/path_normalize.h"

namespace korvane::SizeScanner {

namespace {

std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> result;
    for (const auto& entry : listDirectory(folder).value_or(std::vector<DirectoryEntry>{})) {
        if (entry.isDirectory.value_or(false) && !entry.isSymbolicLink) {
            result.push_back(absolutePath(folder, entry.name));
        }
    }
    return result;
}

// Files counting at least `largeFileMin` are added to `largeFiles` when it is given.
std::int64_t walk(std::string root, std::vector<FolderSize>* largeFiles = nullptr, std::int64_t largeFileMin = 0) {
    // A trailing slash would make the system follow a final symbolic link; the item is
    // the link itself, which is not followed.
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const auto item = BulkLister::file(root);
    if (!item) return 0;
    if (item->kind == BulkEntry::Kind::file) return item->privateSize.value_or(item->allocated);
    if (item->kind != BulkEntry::Kind::folder) return 0;  // symbolic links are not followed

    HardLinks hardLinks;
    std::vector<std::string> stack{root};
    std::string path;  // one buffer for every file's path rather than a string per file
    std::int64_t total = 0;
    while (!stack.empty()) {
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        const auto entries = BulkLister::list(folder);
        if (!entries) continue;
        for (const auto& entry : *entries) {
            if (entry.kind == BulkEntry::Kind::file) {
                path.clear();
                appendAbsolutePath(path, folder, entry.name);
                const std::int64_t counted = BulkLister::countedBytes(entry, path, hardLinks);
                total = addBytes(total, counted);
                if (largeFiles != nullptr && counted >= largeFileMin) {
                    largeFiles->push_back(FolderSize{path, counted, false});
                }
            } else if (entry.kind == BulkEntry::Kind::folder) {
                stack.push_back(absolutePath(folder, entry.name));
            }
        }
    }
    return total;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::int64_t size(const std::string& path) {
    return walk(path);
}

std::int64_t size(const std::vector<std::string>& paths) {
    std::int64_t total = 0;
    for (const auto& path : paths) total = addBytes(total, size(path));
    return total;
}

ScanSummary summarize(const std::vector<std::string>& candidates, std::size_t limit, std::int64_t largeFileMin) {
    std::vector<FolderSize> folders(candidates.size());
    std::vector<std::vector<FolderSize>> largeFilesOf(candidates.size());
    concurrentPerform(candidates.size(), [&](std::size_t i) {
        folders[i] = FolderSize{candidates[i], walk(candidates[i], &largeFilesOf[i], largeFileMin), true};
    });
    std::vector<FolderSize> largeFiles;
    for (auto& found : largeFilesOf) {
        largeFiles.insert(largeFiles.end(), std::make_move_iterator(found.begin()),
                          std::make_move_iterator(found.end()));
    }
    return ScanSummary::ranked(std::move(folders), std::move(largeFiles), limit);
}

std::vector<FolderSize> topFolders(const std::vector<std::string>& candidates, std::size_t limit) {
    return summarize(candidates, limit, defaultLargeFileMin).folders;
}

std::vector<FolderSize> children(const std::string& folder) {
    auto entries = listDirectory(folder);
    if (!entries) return {};
    std::erase_if(*entries, [](const DirectoryEntry& entry) { return entry.isSymbolicLink; });
    std::vector<FolderSize> slots(entries->size());
    concurrentPerform(entries->size(), [&](std::size_t i) {
        const auto& entry = (*entries)[i];
        std::string path = absolutePath(folder, entry.name);
        const std::int64_t bytes = size(path);
        slots[i] = FolderSize{std::move(path), bytes, entry.isDirectory.value_or(false)};
    });
    sortLargestFirst(slots);
    return slots;
}

std::vector<std::string> candidateFolders(const std::string& givenHome) {
    // The home spelled as its places are ("/home/u/" is "/home/u"), so that its subfolders
    // and the places meet.
    const std::string home = tidyPath(givenHome);
    // The cache, application-data and documents places as this home lays them out
    // (the literal folders first, then their XDG counterparts), those that exist, each once.
    std::vector<std::string> places;
    for (const char* relative : {"Library/Caches", "Library/Application Support", "Documents"}) {
        for (auto& place : HomeLayout::places(home, relative)) {
            if (isFolder(place)) places.push_back(std::move(place));
        }
    }
    places = HomeLayout::distinct(home, places);

    // A subfolder (of the home, or of a place that holds another) that is, or holds, one
    // of those places is measured through the place's own subfolders instead, so that
    // nothing is counted twice, however either is spelled.
    std::vector<std::string> realPlaces;
    for (const auto& place : places) realPlaces.push_back(normalizePath(place));
    const auto holdsAPlace = [&](const std::string& folder) {
        const std::string real = normalizePath(folder);
        return std::any_of(realPlaces.begin(), realPlaces.end(),
                           [&](const std::string& place) { return place == real || place.starts_with(real + "/"); });
    };
    std::vector<std::string> result;
    for (auto& folder : subfolders(home)) {
        const std::string_view name = std::string_view(folder).substr(folder.rfind('/') + 1);
        if (name == "Library" || name == "Documents" || holdsAPlace(folder)) continue;
        result.push_back(std::move(folder));
    }
    for (const auto& place : places) {
        for (auto& folder : subfolders(place)) {
            if (!holdsAPlace(folder)) result.push_back(std::move(folder));
        }
    }
    return result;
}

}  // namespace korvane::SizeScanner
