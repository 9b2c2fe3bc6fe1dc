#include "explorer/scan_scope.h"

#include <unistd.h>

#include "platform/mounted_volumes.h"
#include "platform/path_parts.h"
#include "platform/user_defaults.h"

namespace korvane {

std::string ScanScope::title() const {
    switch (kind) {
        case Kind::home:
            return "Home folder";
        case Kind::wholeMac:
            return "Whole System";
        case Kind::volume:
            break;
    }
    return lastPathComponent(volumePath);
}

std::string ScanScope::root(const std::string& homeFolder) const {
    switch (kind) {
        case Kind::home:
            return homeFolder;
        case Kind::wholeMac:
            return "/";
        case Kind::volume:
            break;
    }
    return volumePath;
}

std::string ScanScope::indexFile(const std::string& dataFolder) const {
    std::string name;
    switch (kind) {
        case Kind::home:
            name = "index.bin";
            break;
        case Kind::wholeMac:
            name = "index-mac.bin";
            break;
        case Kind::volume: {
            std::string volumeName = lastPathComponent(volumePath);
            for (char& c : volumeName) {
                if (c == '/') c = '_';
            }
            name = "index-volume-" + volumeName + ".bin";
            break;
        }
    }
    return dataFolder + "/" + name;
}

std::vector<std::string> ScanScope::skipped(const std::string& homeFolder) const {
    return skippedWith(kind == Kind::home && readUserDefaultBool(homeFolder, "includeContainers").value_or(false));
}

std::vector<std::string> ScanScope::skippedWith(bool includeContainers) const {
    switch (kind) {
        case Kind::volume:
            // The macOS housekeeping folders stay listed for drives formatted there; the
            // per-volume Trash folders are this system's counterpart of ".Trashes".
            return {".Spotlight-V100",
                    ".fseventsd",
                    ".Trashes",
                    ".DocumentRevisions-V100",
                    ".TemporaryItems",
                    ".Trash",
                    ".Trash-" + std::to_string(::getuid())};
        case Kind::home: {
            // The Trash is left out: what is in it is already on its way out. Sandboxed
            // (Flatpak) apps keep their data under ~/.var/app, indexed only when asked.
            if (includeContainers) {
                return {".Trash", ".local/share/Trash"};
            }
            return {".var/app", ".Trash", ".local/share/Trash"};
        }
        case Kind::wholeMac:
            break;
    }
    // Kernel and runtime trees (their contents are not on the disk) and the folders where
    // other drives are mounted, which have scopes of their own.
    return {"dev", "proc", "sys", "run", "media", "mnt", "snap"};
}

std::vector<ScanScope> ScanScope::available() {
    std::vector<ScanScope> scopes = {home(), wholeMac()};
    for (const auto& mounted : mountedVolumes()) {
        if (mounted.path != "/") scopes.push_back(volume(mounted.path));
    }
    return scopes;
}

}  // namespace korvane
