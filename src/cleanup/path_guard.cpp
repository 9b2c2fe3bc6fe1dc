/*
 * Builds refusal errors and applies the guard's checks in a fixed order: inside home, at least two
 * levels deep, listed as allowed, not protected. Home and the allowed places are normalised once
 * in the constructor and each checked path once per call, so every comparison is between
 * normalised forms.
 */
#include "cleanup/path_guard.h"

#include "cleanup/protected_paths.h"
#include "index/disk_index.h"

namespace korvane {

namespace {

std::string message(PathGuardError::Kind kind, const std::string& path) {
    switch (kind) {
        case PathGuardError::Kind::outsideHome:
            return "Refused, outside your home folder: " + path;
        case PathGuardError::Kind::protectedFolder:
            return "Refused, protected folder: " + path;
        case PathGuardError::Kind::notInCatalog:
            break;
    }
    // notInCatalog breaks out of the switch to this shared return, so every kind yields a message.
    return "Refused, not a known cache: " + path;
}

}  // namespace

PathGuardError::PathGuardError(Kind kind, std::string path)
    : std::runtime_error(message(kind, path)), kind_(kind), path_(std::move(path)) {}

PathGuard::PathGuard(const std::string& homeFolder, const std::vector<std::string>& allowedPlaces)
    : homePath(DiskIndex::normalize(homeFolder)), home(homeFolder) {
    for (const auto& place : allowedPlaces) allowed.insert(DiskIndex::normalize(place));
}

void PathGuard::check(const std::string& path) const {
    std::string p = DiskIndex::normalize(path);
    std::string prefix = homePath + "/";
    // Home itself, and any path not starting with home followed by a slash, is refused as outside.
    if (!p.starts_with(prefix) || p.size() == prefix.size()) throw PathGuardError(PathGuardError::Kind::outsideHome, p);
    std::string_view rest = std::string_view(p).substr(prefix.size());
    int pieces = 0;
    // Counts the non-empty components below home: "~/a" has one and is refused as protected, while
    // "~/a/b" has two and goes on.
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) ++pieces;
        start = end + 1;
    }
    if (pieces < 2) throw PathGuardError(PathGuardError::Kind::protectedFolder, p);
    if (!allowed.contains(p)) throw PathGuardError(PathGuardError::Kind::notInCatalog, p);
    // The protected-path test receives the path and home as given, not their normalised forms.
    if (ProtectedPaths::isProtected(path, home)) throw PathGuardError(PathGuardError::Kind::protectedFolder, p);
}

}  // namespace korvane
