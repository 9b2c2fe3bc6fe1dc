/*
 * Derives answers from a CleanCategory's fields: the tool word from its command, two fixed id
 * checks for categories cleaned alone or sized by a tool, and a copy without unreachable paths.
 */
#include "cleanup/clean_category.h"

#include <sys/stat.h>

namespace korvane {

// Leading spaces are skipped and the word ends at the next space, so "  brew cleanup" gives
// "brew"; a command of only spaces gives nothing.
std::optional<std::string> CleanCategory::tool() const {
    if (!command) return std::nullopt;
    std::size_t start = command->find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    std::size_t end = command->find(' ', start);
    return command->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool CleanCategory::cleansAlone() const {
    return isPickList || id == "aimodels";
}

bool CleanCategory::measuredByTool() const {
    return isDocker || id == "homebrew";
}

// Every field is copied, then paths is refilled in its original order; stat follows links, so a
// dangling link is dropped.
CleanCategory CleanCategory::keepingExistingPaths() const {
    CleanCategory copy = *this;
    copy.paths.clear();
    for (const auto& path : paths) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) copy.paths.push_back(path);
    }
    return copy;
}

}  // namespace korvane
