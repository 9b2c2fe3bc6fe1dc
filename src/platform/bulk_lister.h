#pragma once

// Reads whole folders with as few system calls as possible: one getdents64 per buffer
// of names, and a statx (relative to the open folder) only for entries that are, or may
// be, regular files. Everything the index and the folder sizing count comes through
// here, so both mean the same by a size.
//
// The counting rule that turns an entry into the bytes it adds to the disk needs the
// walk's record of hard links; it lives beside that record, as
// BulkLister::countedBytes in index/hard_links.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"

namespace korvane {

struct BulkEntry {
    enum class Kind { file, folder, other };

    // Raw bytes as the file system holds them (not necessarily UTF-8), so that a path
    // built from it names the item on disk.
    std::string name;
    Kind kind = Kind::other;     // other: symbolic links, devices, sockets, pipes, ...
    std::int64_t allocated = 0;  // bytes of allocated blocks; 0 for folders
    std::int64_t length = 0;
    Date modified = Date::distantPast();
    std::optional<Date> accessed;
    std::uint32_t linkCount = 1;
    std::uint64_t device = 0;  // 0 when not read (folders and other entries are not stat'ed)
    std::uint64_t inode = 0;
    std::optional<std::int64_t> privateSize;
    std::uint64_t cloneID = 0;  // ext4 has no clones: always 0 here
    bool mayShare = false;

    bool sharesStorage() const { return mayShare && cloneID != 0; }
};

namespace BulkLister {

// The entries of a folder (never "." or ".."), in the file system's order. Nothing when
// the folder cannot be opened, is a symbolic link, lies on a pseudo file system, or a
// read fails before any entry was gathered; a read failing later keeps the entries
// gathered so far. An entry that vanishes between the listing and its statx is left out.
std::optional<std::vector<BulkEntry>> list(const std::string& folder);

// Like list, but nothing when a symbolic link lies anywhere on the path. A walk lists
// folders below a resolved root, so a link on the way there can only have been swapped
// in while the walk ran, and following it would leave the tree.
std::optional<std::vector<BulkEntry>> listWithoutLinks(const std::string& folder);

// listWithoutLinks handing the entries out a few hundred at a time, so that a huge
// folder is never held whole; the visitor may move the entries out. False when the
// folder gives nothing, as listWithoutLinks does.
using BatchVisitor = std::function<void(std::vector<BulkEntry>& batch)>;
bool visitWithoutLinks(const std::string& folder, const BatchVisitor& visit);

// The item itself (a final symbolic link is not followed), or nothing when unreadable.
std::optional<BulkEntry> file(const std::string& path);

// Bytes of the item not shared with other files. Without shared-extent support every
// allocated block is private, so this is the allocation.
std::optional<std::int64_t> privateSize(const std::string& path);

}  // namespace BulkLister

}  // namespace korvane
