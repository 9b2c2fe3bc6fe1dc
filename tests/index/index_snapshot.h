/*
 * Flattens a DiskIndex into a map from slash-joined folder path to that folder's sizes, file rows
 * and large-file list, and checks the structural rules an index must keep. snapshot walks the
 * folder store from folder 0 and reads rows through the file table's read callback.
 * expectConsistent walks the same folders and counts which folder claims each table row. Both
 * depend on subtree(0) yielding every parent before its children.
 */
#pragma once

// An index seen by folder path rather than by folder number, so that two indexes of the
// same tree (built, or saved and loaded) compare folder by folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "index/disk_index.h"

namespace korvane::test {

// Holds one folder as compared across indexes. rows keep the raw stored names, so two snapshots
// agree only if rows were written in the same order.
struct FolderView {
    std::int64_t own = 0;
    std::int64_t total = 0;
    std::vector<FileEntry> rows;  // raw names, row order
    std::vector<IndexedFile> large;

    bool operator==(const FolderView& other) const {
        if (own != other.own || total != other.total || rows != other.rows || large.size() != other.large.size()) {
            return false;
        }
        for (std::size_t i = 0; i < large.size(); ++i) {
            // Two dates match when both are absent, or both are present with the same
            // secondsSinceReference.
            const auto same = [](const std::optional<Date>& a, const std::optional<Date>& b) {
                return a.has_value() == b.has_value() && (!a || a->secondsSinceReference == b->secondsSinceReference);
            };
            if (large[i].url != other.large[i].url || large[i].bytes != other.large[i].bytes ||
                !same(large[i].lastOpened, other.large[i].lastOpened) ||
                !same(large[i].modified, other.large[i].modified)) {
                return false;
            }
        }
        return true;
    }
};

inline std::map<std::string, FolderView> snapshot(const DiskIndex& index) {
    std::map<std::string, FolderView> folders;
    const FolderStore& store = index.folders;
    // Folder 0 maps to the empty path, so its direct children get bare names such as "chain"
    // rather than "/chain".
    std::map<std::int32_t, std::string> paths{{0, ""}};
    for (const std::int32_t folder : store.subtree(0)) {
        const auto f = static_cast<std::size_t>(folder);
        if (folder != 0) {
            // paths.at throws if a folder comes before its parent, which keeps the traversal order
            // honest.
            const std::string& parent = paths.at(store.parent[f]);
            paths[folder] =
                parent.empty() ? std::string(store.name(folder)) : parent + "/" + std::string(store.name(folder));
        }
        FolderView view;
        view.own = store.own[f];
        view.total = store.total[f];
        // A folder's rows are the contiguous slice rowStart through rowStart + rowCount - 1 of the
        // shared record table.
        index.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            for (std::int32_t r = 0; r < store.rowCount[f]; ++r) {
                const auto& record = records[static_cast<std::size_t>(store.rowStart[f] + r)];
                view.rows.push_back(
                    FileEntry{std::string(FileTable::rawName(record, names)), record.size, record.logical, record.day});
            }
        });
        if (const auto large = index.largeFiles.find(folder); large != index.largeFiles.end())
            view.large = large->second;
        // A duplicate path means two folders share a name under one parent. The first view is kept
        // and the test fails.
        EXPECT_TRUE(folders.emplace(paths[folder], view).second) << "two folders at " << paths[folder];
    }
    return folders;
}

// The invariants every built or loaded index keeps.
inline void expectConsistent(const DiskIndex& index) {
    const FolderStore& store = index.folders;
    // owners counts how many folders claim each table row. Rows no folder covers stay at 0.
    std::vector<int> owners(static_cast<std::size_t>(index.table->rowCount()), 0);
    for (const std::int32_t folder : store.subtree(0)) {
        const auto f = static_cast<std::size_t>(folder);
        std::int64_t sum = 0, childTotals = 0;
        index.table->read([&](FileTable::NameHeap, FileTable::Records records) {
            for (std::int32_t r = 0; r < store.rowCount[f]; ++r) {
                const auto row = static_cast<std::size_t>(store.rowStart[f] + r);
                ++owners[row];
                sum += records[row].size;
            }
        });
        for (const std::int32_t child : store.children(folder)) {
            EXPECT_EQ(store.parent[static_cast<std::size_t>(child)], folder);
            childTotals += store.total[static_cast<std::size_t>(child)];
        }
        EXPECT_EQ(store.own[f], sum) << "folder " << folder;
        // For example, a folder whose rows sum to 5,000 and whose children total 10,000 must hold
        // a total of 15,000.
        EXPECT_EQ(store.total[f], sum + childTotals) << "folder " << folder;
        if (const auto large = index.largeFiles.find(folder); large != index.largeFiles.end()) {
            for (const IndexedFile& file : large->second) EXPECT_GE(file.bytes, index.minFileSize) << file.url;
        }
    }
    // Counting the ones catches both unclaimed rows (0) and rows claimed twice (2).
    EXPECT_EQ(std::count(owners.begin(), owners.end(), 1), static_cast<std::ptrdiff_t>(owners.size()))
        << "every row belongs to exactly one folder";
}

}  // namespace korvane::test
