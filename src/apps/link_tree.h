#pragma once

// The links and folders of the user's unit folder, noted before "systemctl --user enable"
// or "disable" runs, so that a switch that fails part way can be put back as it was.
//
// systemctl writes through the links the user made to other folders (a "*.wants" folder,
// or the unit folder itself, kept elsewhere by a dotfile manager), so the notes follow
// them too; no link made later is followed. Putting back removes only the links the
// switch made (named after, or leading to, one of its units), puts back only the links
// it removed, and takes away the folders it made while they are empty, up to the first
// folder that was there before. Every folder is reached again a component at a time and
// only while it is the very folder noted, so one swapped for a link since leads nowhere.

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::LaunchControl {

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

struct LinkTree {
    struct Folder {
        mode_t mode = 0;
        FolderIdentity identity;
        bool throughLink = false;  // reached through a link of the user's (noted in `links` too)
    };
    bool exists = false;  // the unit folder was there
    FolderIdentity identity;
    // When it was not there: the nearest folder above it that was, and the names
    // below that one on the way down to it.
    std::string ancestor;
    FolderIdentity ancestorIdentity;
    std::vector<std::string> missing;
    std::map<std::string, std::string> links;  // path under the folder → its target
    std::map<std::string, Folder> folders;     // path under the folder → the folder
};

// More entries than a unit folder holds, folders deeper than it goes, and more bytes of
// paths and link targets than its links take: past any of these a folder is not noted,
// and nothing is switched that could not be put back. The bytes bound what a note holds,
// however long the user's link targets are (each up to 4 KiB).
inline constexpr std::size_t linkTreeLimit = 100'000;
inline constexpr std::size_t linkTreeDepth = 32;
inline constexpr std::size_t linkTreeBytes = std::size_t{8} << 20;

// The folder's links and folders; absent when it goes past one of the bounds above. A
// link to a folder is followed when `before` is absent, or when `before` followed the
// same link; with `before`, a folder it noted is walked only while it is that very
// folder. No folder is walked twice on one way down.
std::optional<LinkTree> noteLinks(const std::string& folder, const LinkTree* before = nullptr);

// Puts back what a switch changed since `before` was noted, `after` being what is there
// now and `names` what the switch's links are named and lead to (UnitCost::switchReach):
// the links made or changed that are named after or lead to one of `names` go, those
// removed come back (and those this replaced), the folders made go while empty, and the
// folders that went come back. Nothing but such links and empty folders is ever removed,
// a link only while it is still that link, and never a link of the user's to a folder.
// A name in `names` that is empty, "." or "..", or holds a "/", never acts.
void restoreLinks(const std::string& folder, const LinkTree& before, const LinkTree& after,
                  const std::set<std::string>& names);

}  // namespace korvane::LaunchControl
