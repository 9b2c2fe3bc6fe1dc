#pragma once

// The shared work stack of a parallel walk. Workers take the folder found last (so the
// walk goes depth first and the stack stays short) and report each folder finished with
// the subfolders it found; the walk is over when nothing is pending and nobody is still
// listing a folder that could add more.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class FolderQueue {
public:
    explicit FolderQueue(std::vector<std::string> starting);

    // Blocks while other workers may still add folders; nothing once the walk is over.
    std::optional<std::string> next();
    void finished(std::vector<std::string> adding);

private:
    std::mutex lock_;
    std::condition_variable condition_;
    std::vector<std::string> pending_;
    int active_ = 0;
};

}  // namespace korvane
