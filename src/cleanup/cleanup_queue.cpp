/*
 * Keeps the Explorer's queue free of nesting. add compares standardized paths, refuses an item
 * equal to or inside a queued one, and evicts queued items inside the newcomer before appending
 * it. total sums item sizes through addBytes. remove matches the raw url text, not its
 * standardized form.
 */
#include "cleanup/cleanup_queue.h"

#include <algorithm>

#include "cleanup/byte_sum.h"

namespace korvane {

namespace {

// True only for a strict descendant: the '/' test after the prefix keeps "/ab" from counting as
// below "/a". The root is handled apart because its text already ends in '/'.
bool isBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::string standardizedPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs once more after the last slash so the final part is read, and the empty part
    // after a trailing "/" is skipped. For example, "/a/./b/../c" leaves parts a and c and returns
    // "/a/c".
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // ".." pops a real part. With nothing to pop it is kept on a relative path ("../x" stays)
        // and dropped on an absolute one, since nothing lies above "/".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) result += (i == 0 ? "" : "/") + parts[i];
    return result.empty() ? "." : result;
}

std::int64_t CleanupQueue::total() const {
    std::int64_t sum = 0;
    for (const auto& item : items) sum = addBytes(sum, item.bytes);
    return sum;
}

bool CleanupQueue::add(const QueuedItem& item) {
    const std::string path = standardizedPath(item.url);
    for (const auto& queued : items) {
        const std::string queuedPath = standardizedPath(queued.url);
        if (queuedPath == path || isBelow(path, queuedPath)) return false;
    }
    // Eviction runs only after the refusal loop, so a refused add leaves the queue untouched.
    std::erase_if(items, [&](const QueuedItem& queued) { return isBelow(standardizedPath(queued.url), path); });
    items.push_back(item);
    return true;
}

void CleanupQueue::remove(const std::string& url) {
    std::erase_if(items, [&](const QueuedItem& queued) { return queued.url == url; });
}

}  // namespace korvane
