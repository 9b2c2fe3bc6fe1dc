#pragma once

// The Explorer's list of files and folders gathered from its pages to be moved to the
// Trash together. The list never holds an item together with a folder that contains
// it, so nothing is counted twice and nothing is trashed twice.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct QueuedItem {
    std::string url;         // absolute path; the item's identity
    std::int64_t bytes = 0;  // its size as the queuing page measured it
    std::string source;      // the page that queued it, shown beside the item

    const std::string& id() const { return url; }

    bool operator==(const QueuedItem&) const = default;
};

struct CleanupQueue {
    std::vector<QueuedItem> items;  // in the order they were added

    std::int64_t total() const;
    // Refused (false, nothing changes) when the item's path equals a queued one or lies
    // inside a queued folder; otherwise drops the queued items inside it and appends it.
    // Paths are compared with "." and ".." removed, symbolic links left as they are.
    bool add(const QueuedItem& item);
    // Drops the items whose url is exactly this text.
    void remove(const std::string& url);
    void removeAll() { items.clear(); }
};

// "." and ".." removed and repeated or trailing "/" dropped, without looking at the disk.
std::string standardizedPath(const std::string& path);

}  // namespace korvane
