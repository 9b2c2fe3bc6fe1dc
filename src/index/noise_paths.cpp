#include "index/noise_paths.h"

#include <string>
#include <unordered_set>

namespace korvane::NoisePaths {

namespace {

const std::unordered_set<std::string_view>& components() {
    static const std::unordered_set<std::string_view> names = {
        "node_modules",  ".git",       ".nvm",        ".cargo",     ".rustup", ".pyenv", ".venv",  "venv",
        "site-packages", "miniconda3", "anaconda3",   "miniforge3", ".npm",    ".cache", "Caches", "target",
        ".build",        "Pods",       "DerivedData", ".gradle",    ".m2",     ".bun"};
    return names;
}

bool isNoiseComponent(std::string_view piece) {
    return components().contains(piece) || piece == "Library" || (piece.size() > 1 && piece.front() == '.') ||
           piece.ends_with(".app") || piece.ends_with(".framework");
}

}  // namespace

bool isNoise(std::string_view path) {
    // The folders above the item: everything before its last component. Trailing
    // slashes belong to the item, not to a folder.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t last = path.rfind('/');
    if (last == std::string_view::npos) return false;
    std::string_view folders = path.substr(0, last);
    std::size_t start = 0;
    while (start < folders.size()) {
        const std::size_t end = std::min(folders.find('/', start), folders.size());
        if (end > start && isNoiseComponent(folders.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace korvane::NoisePaths
