#include "explorer_window/scope_capacity.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/mounted_volumes.h"
#include "support/own_namespace.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// What the home scope's card would call a drive mounted at `folder`.
std::string nameOfMountAt(const std::string& folder) {
    for (const MountedVolume& volume : mountedVolumes()) {
        if (volume.path == folder && !volume.name.empty()) return volume.name;
    }
    return DiskStatus::volumeName();
}

std::string homeDiskName(const std::string& home) {
    return ScopeCapacity::read(ScanScope::home(), home).name;
}

// The home's disk is the mount holding the home's real path. The same device mounted
// elsewhere, deeper in the tree (a folder of the home bind-mounted under /media, as file
// managers and backup tools do), names nothing of the home.
TEST(ScopeCapacity, TheHomesDiskIsTheMountHoldingTheHome) {
    test::TempTree tree;
    const std::string plainHome = tree.mkdir("plain/me");
    tree.write("plain/me/Projects/notes.txt", "x");
    const std::string media = tree.mkdir("media/me/R&D");
    const std::string store = tree.mkdir("store");
    tree.mkdir("store/me/R&D");
    const std::string disk = tree.mkdir("disk");
    const std::string link = tree.symlink(tree / "disk/me", "link");
    // Codes above 1 say which check failed; 78: this machine can't show the fault.
    constexpr int cannotShow = 78;
    const int status = test::inOwnNamespace([&] {
        const std::string before = homeDiskName(plainHome);
        if (::mount((plainHome + "/Projects").c_str(), media.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        // Where the bind mount gets a name of its own, the old choice would have shown it.
        if (nameOfMountAt(media) != "R&D") return cannotShow;
        const std::string after = homeDiskName(plainHome);
        if (after == "R&D") return 11;
        if (after != before) return 12;

        // A drive mounted above the home names it, also when the home is reached through a
        // link, and a mount below the home (its R&D folder here) still doesn't.
        if (::mount(store.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0) return 13;
        if (::mount((plainHome + "/Projects").c_str(), (disk + "/me/R&D").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 14;
        if (nameOfMountAt(disk) != "disk") return cannotShow;
        if (homeDiskName(link) != "disk") return 15;
        if (homeDiskName(disk + "/me") != "disk") return 16;
        return 0;
    });
    if (status == test::namespaceRefused) GTEST_SKIP() << "no user namespaces here";
    if (status == cannotShow) GTEST_SKIP() << "bind mounts here are named by their drive's label";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace korvane
