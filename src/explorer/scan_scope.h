#pragma once

// Which folder tree the Explorer indexes: the home folder, the whole system, or one
// mounted volume. A scope is a plain value; its skip list and the available scopes
// are read from the system again on every call, never cached.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

struct ScanScope {
    enum class Kind { volume, home, wholeMac };

    Kind kind = Kind::home;
    std::string volumePath;  // the mount folder, for `volume` only

    static ScanScope home() { return ScanScope{Kind::home, {}}; }
    static ScanScope wholeMac() { return ScanScope{Kind::wholeMac, {}}; }
    static ScanScope volume(std::string mountFolder) { return ScanScope{Kind::volume, std::move(mountFolder)}; }

    // "Home folder", "Whole System", or the volume folder's last path component.
    std::string title() const;
    // The folder the index walks; `homeFolder` is the current user's home.
    std::string root(const std::string& homeFolder) const;
    // The scope's saved index inside the data folder.
    std::string indexFile(const std::string& dataFolder) const;
    // Relative paths the walk does not enter, in the scope's own order. The home scope
    // reads the "includeContainers" user default of `homeFolder` at each call.
    std::vector<std::string> skipped(const std::string& homeFolder) const;
    // The same with "includeContainers" given by the caller (the desktop app reads its
    // settings object rather than the file).
    std::vector<std::string> skippedWith(bool includeContainers) const;

    // Home, whole system, then each mounted volume other than "/" in mount order.
    static std::vector<ScanScope> available();

    bool operator==(const ScanScope&) const = default;
};

}  // namespace korvane

// Consistent with ==: the kind, and for a volume its mount folder as given.
template <>
struct std::hash<korvane::ScanScope> {
    std::size_t operator()(const korvane::ScanScope& scope) const noexcept {
        const std::size_t kind = std::hash<int>{}(static_cast<int>(scope.kind));
        if (scope.kind != korvane::ScanScope::Kind::volume) return kind;
        return kind ^ (std::hash<std::string>{}(scope.volumePath) + 0x9e3779b97f4a7c15ULL + (kind << 6) + (kind >> 2));
    }
};
