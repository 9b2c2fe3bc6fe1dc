#pragma once

// What changed on disk since some moment, in the form an index update consumes: the
// folders whose listing changed, the folders whose whole subtree must be walked again,
// and whether changes were lost so that only a full build is safe. Both the live watcher
// and the replay of the in-process history hand out this value.

#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvane {

struct FileChangeSet {
    // Absolute, normalised folder paths, each once, in the order they were first reported.
    std::vector<std::string> folders;
    // Paths whose contents must be walked again; every one of them is also in `folders`.
    std::set<std::string> subtrees;
    // Events were lost; `folders` and `subtrees` cannot bring an index up to date.
    bool needsFullRescan = false;

    FileChangeSet() = default;
    FileChangeSet(std::vector<std::string> changedFolders, std::set<std::string> subtreePaths, bool fullRescan)
        : folders(std::move(changedFolders)), subtrees(std::move(subtreePaths)), needsFullRescan(fullRescan) {}

    bool empty() const { return folders.empty() && subtrees.empty() && !needsFullRescan; }
    bool operator==(const FileChangeSet&) const = default;
};

// Gathers a FileChangeSet while keeping each folder once, at its first report.
class FileChangeCollector {
public:
    void addFolder(const std::string& path) {
        if (seen_.insert(path).second) result_.folders.push_back(path);
    }
    void addSubtree(const std::string& path) {
        result_.subtrees.insert(path);
        addFolder(path);
    }
    void markFullRescan() { result_.needsFullRescan = true; }
    void add(const FileChangeSet& changes) {
        for (const auto& folder : changes.folders) addFolder(folder);
        for (const auto& subtree : changes.subtrees) addSubtree(subtree);
        if (changes.needsFullRescan) markFullRescan();
    }
    const FileChangeSet& result() const { return result_; }
    FileChangeSet take() {
        seen_.clear();
        return std::exchange(result_, FileChangeSet{});
    }

private:
    FileChangeSet result_;
    std::unordered_set<std::string> seen_;
};

}  // namespace korvane
