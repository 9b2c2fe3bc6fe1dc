/*
 * Decides whether a path is protected. Path and home are both normalised with
 * DiskIndex::normalize, then rules are tried in order: any ".git" component, cloud folders under
 * the home Library, developer tool locations, "/System", the system places, and finally the home
 * places. The git, cloud, developer-tool and "/System" rules also cover everything inside those
 * places. The system and home rules match only the exact folder.
 */
#include "cleanup/protected_paths.h"

#include <algorithm>
#include <array>
#include <regex>
#include <string_view>
#include <unordered_set>

#include "index/disk_index.h"
#include "platform/freedesktop_trash.h"
#include "platform/xdg.h"

namespace korvane::ProtectedPaths {

namespace {

bool isOrInside(const std::string& path, const std::string& folder) {
    // The separator check keeps sibling names apart. "/usr/lib" is inside "/usr", but "/usrx" is
    // not.
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

bool hasGitComponent(std::string_view path) {
    // Each '/'-separated component is compared whole. "/a/.git/x" matches, while ".gitignore" and
    // "x.git" do not.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == ".git") return true;
        start = end + 1;
    }
    return false;
}

// System places protected as themselves; what lies inside them is not covered here.
constexpr std::array<std::string_view, 26> systemPlaces = {
    "/",    "/Applications", "/Library", "/Users", "/usr",   "/bin",  "/sbin", "/private", "/Volumes",
    "/etc", "/var",          "/boot",    "/opt",   "/srv",   "/home", "/root", "/proc",    "/sys",
    "/dev", "/run",          "/lib",     "/lib64", "/media", "/mnt",  "/snap", "/tmp"};

// Suffixes appended to the normalised home. The empty entry protects the home folder itself.
constexpr std::array<std::string_view, 17> homePlaces = {
    "",        "/Applications", "/Library",      "/Documents", "/Desktop",           "/Downloads",
    "/Movies", "/Music",        "/Pictures",     "/.cache",    "/.config",           "/.local",
    "/.ssh",   "/.local/share", "/.local/state", "/.gnupg",    "/.local/share/Trash"};

constexpr std::array<std::string_view, 8> userDirKeys = {"DESKTOP",  "DOCUMENTS",   "DOWNLOAD",  "MUSIC",
                                                         "PICTURES", "PUBLICSHARE", "TEMPLATES", "VIDEOS"};

bool isHomePlace(const std::string& p, const std::string& h, const std::string& home) {
    // With h "/home/me", p "/home/me/Downloads" leaves rest "/Downloads", which is listed.
    // "/home/me/Downloads/x" leaves a rest that is not listed, so it falls through.
    if (p.starts_with(h)) {
        std::string_view rest = std::string_view(p).substr(h.size());
        if (std::find(homePlaces.begin(), homePlaces.end(), rest) != homePlaces.end()) return true;
    }
    // Where the XDG variables or user-dirs.dirs move these folders, the moved folder counts.
    for (const auto& folder : {xdgCacheHome(home), xdgConfigHome(home), xdgDataHome(home), xdgStateHome(home),
                               FreedesktopTrash::homeTrash(home)}) {
        // Each XDG folder is normalised like p, so a location reached through a link compares
        // equal.
        if (p == DiskIndex::normalize(folder)) return true;
    }
    const XdgUserDirs userDirs = xdgUserDirs(home);
    for (auto key : userDirKeys) {
        if (auto folder = userDirs.find(key); folder != userDirs.end() && p == DiskIndex::normalize(folder->second)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isProtected(const std::string& path, const std::string& home) {
    // Normalising first means "/home/me/x/../Downloads" is judged as the Downloads folder itself.
    std::string p = DiskIndex::normalize(path);
    std::string h = DiskIndex::normalize(home);
    if (hasGitComponent(p)) return true;
    if (isOrInside(p, h + "/Library/Mobile Documents") || isOrInside(p, h + "/Library/CloudStorage")) return true;
    if (p.starts_with("/Library/Developer/CommandLineTools")) return true;
    // Compiled once. It matches "/Applications/Xcode.app" and
    // "/Applications/Xcode-beta.app/Contents", but not "/Applications/Xcode.apps".
    static const std::regex xcode("^/Applications/Xcode[^/]*\\.app(/|$)");
    if (std::regex_search(p, xcode)) return true;
    if (p.starts_with("/System/") || p == "/System") return true;
    // Each place under both spellings: on a merged-/usr system "/lib" resolves to
    // "/usr/lib", and that folder is the place itself.
    static const std::unordered_set<std::string> systemSpellings = [] {
        std::unordered_set<std::string> spellings;
        for (auto place : systemPlaces) {
            spellings.emplace(place);
            spellings.insert(DiskIndex::normalize(std::string(place)));
        }
        return spellings;
    }();
    if (systemSpellings.contains(p)) return true;
    // Reached only when no system or tool rule matched.
    return isHomePlace(p, h, home);
}

bool isProtected(const std::string& path) {
    return isProtected(path, currentHome());
}

}  // namespace korvane::ProtectedPaths
