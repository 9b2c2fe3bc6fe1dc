#pragma once

// The shared work stack of a parallel walk. Workers take the folder found last (so the
// walk goes depth first and the stack stays short) and report each folder finished with
// the subfolders it found; the walk is over when nothing is pending and nobody is still
// listing a folder that could add more. Each folder carries the position its parent was
// given in the walk's results (-1 for the starting folders).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class FolderQueue {
public:
    struct Folder {
        std::string path;
        std::int32_t parent = -1;
    };

    explicit FolderQueue(const std::vector<std::string>& starting);

    // Blocks while other workers may still add folders; nothing once the walk is over.
    std::optional<Folder> next();
    // The folder taken last by this worker is done; `adding` were found in it, which the
    // walk recorded at `parent`.
    void finished(std::vector<std::string> adding, std::int32_t parent);

private:
    std::mutex lock_;
    std::condition_variable condition_;
    std::vector<Folder> pending_;
    int active_ = 0;
};

}  // namespace korvane
