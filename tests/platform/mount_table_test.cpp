#include "platform/mount_table.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/own_namespace.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

TEST(MountTable, DecodesEscapesAndAgreesWithStat) {
    EXPECT_EQ(decodeMountField("/media/me/Backup\\040Disk"), "/media/me/Backup Disk");
    EXPECT_EQ(decodeMountField("tab\\011and\\134slash"), "tab\tand\\slash");
    EXPECT_EQ(decodeMountField("not\\08escape\\04"), "not\\08escape\\04");

    const auto table = readMountTable();
    const auto proc =
        std::find_if(table.rbegin(), table.rend(), [](const MountEntry& mount) { return mount.mountPoint == "/proc"; });
    ASSERT_NE(proc, table.rend());
    EXPECT_EQ(proc->fileSystem, "proc");
    struct stat info;
    ASSERT_EQ(::stat("/proc", &info), 0);
    EXPECT_EQ(proc->device, info.st_dev);  // the same number the files of that mount report
}

// The file system's own options (those that say, for one, whether btrfs compresses), as
// findmnt reads them.
TEST(MountTable, EachMountCarriesTheFileSystemsOwnOptions) {
    const auto table = readMountTable();
    for (const char* point : {"/", "/proc"}) {
        SCOPED_TRACE(point);
        const auto found = std::find_if(table.rbegin(), table.rend(),
                                        [&](const MountEntry& mount) { return mount.mountPoint == point; });
        ASSERT_NE(found, table.rend());
        std::string options = test::run({"timeout", std::to_string(test::patience / 1000), "findmnt", "-n", "-o",
                                         "FS-OPTIONS", "--mountpoint", point})
                                  .output;
        while (!options.empty() && (options.back() == '\n' || options.back() == ' ')) options.pop_back();
        // findmnt lists stacked mounts of one point top first.
        options = options.substr(0, options.find('\n'));
        EXPECT_EQ(found->options, options);
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

MountEntry mount(unsigned major, unsigned minor, std::string point, std::string type, std::string source) {
    return MountEntry{makedev(major, minor), std::move(point), std::move(type), std::move(source), {}};
}

// A laptop whose disk holds two btrfs subvolumes, one mounted as the home and one as an
// archive folder, beside a USB stick, two tmpfs and a network share.
const std::vector<MountEntry> laptop = {
    mount(0, 31, "/", "btrfs", "/dev/nvme0n1p2"),
    mount(0, 31, "/home", "btrfs", "/dev/nvme0n1p2"),
    mount(0, 31, "/srv/archive", "btrfs", "/dev/nvme0n1p2"),
    mount(8, 17, "/media/me/Stick", "vfat", "/dev/sdb1"),
    mount(0, 40, "/mnt/one", "tmpfs", "tmpfs"),
    mount(0, 41, "/mnt/two", "tmpfs", "tmpfs"),
    mount(0, 52, "/mnt/share", "nfs4", "server:/export"),
    mount(0, 53, "/media/me/Stick", "ext4", "/dev/sdc1"),  // mounted over the stick
};

TEST(MountTable, EachPathIsHeldByTheDeepestLatestMountAboveIt) {
    const struct {
        const char* path;
        const char* mountPoint;
        const char* source;
    } cases[] = {
        {"/home/me/Movies", "/home", "/dev/nvme0n1p2"},
        {"/home", "/home", "/dev/nvme0n1p2"},
        {"/homework/x", "/", "/dev/nvme0n1p2"},  // a name that only starts like a mount point
        {"/srv/archive/2024", "/srv/archive", "/dev/nvme0n1p2"},
        {"/media/me/Stick/Backup", "/media/me/Stick", "/dev/sdc1"},  // the later of two mounts
        {"/mnt/one", "/mnt/one", "tmpfs"},
    };
    for (const auto& c : cases) {
        const MountEntry* holding = mountHolding(laptop, c.path);
        ASSERT_NE(holding, nullptr) << c.path;
        EXPECT_EQ(holding->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(holding->source, c.source) << c.path;
    }
    EXPECT_EQ(mountHolding({}, "/home"), nullptr);
}

TEST(MountTable, SubvolumesAndBindMountsOfOneFileSystemAreTheSameDisk) {
    // Each btrfs subvolume reports a device number of its own to stat().
    const auto place = [](unsigned minor, const std::string& path) {
        const MountEntry* holding = mountHolding(laptop, path);
        return FileSystemPlace{makedev(0, minor), holding->device, holding->source};
    };
    const FileSystemPlace home = place(45, "/home/me");
    const struct {
        FileSystemPlace other;
        bool same;
        const char* what;
    } cases[] = {
        {place(46, "/srv/archive/me"), true, "another subvolume, mounted on its own"},
        {place(47, "/var/lib/data"), true, "another subvolume below the root mount"},
        {FileSystemPlace{makedev(0, 48), makedev(0, 99), "/dev/nvme0n1p2"}, true, "another mount of the same device"},
        {place(17, "/media/me/Stick/Backup"), false, "a disk of its own"},
        {place(52, "/mnt/share/me"), false, "a network share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameFileSystem(home, c.other), c.same) << c.what;
        EXPECT_EQ(sameFileSystem(c.other, home), c.same) << c.what;
    }
    // Two tmpfs share the word "tmpfs" as their source, and nothing else.
    EXPECT_FALSE(sameFileSystem(place(40, "/mnt/one"), place(41, "/mnt/two")));
    // Without a mount table the device numbers decide alone.
    EXPECT_TRUE(sameFileSystem(FileSystemPlace{makedev(0, 45), std::nullopt, {}},
                               FileSystemPlace{makedev(0, 45), std::nullopt, {}}));
    EXPECT_FALSE(sameFileSystem(FileSystemPlace{makedev(0, 45), std::nullopt, {}},
                                FileSystemPlace{makedev(0, 46), std::nullopt, {}}));
}

TEST(MountTable, ABindMountIsFoundOnItsSourcesFileSystemAndATmpfsIsNot) {
    test::TempTree tree;
    const std::string store = tree.mkdir("store");
    const std::string bound = tree.mkdir("bound");
    const std::string other = tree.mkdir("other");
    const int status = test::inOwnNamespace([&] {
        if (::mount(store.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (::mount("tmpfs", other.c_str(), "tmpfs", 0, nullptr) != 0) return 11;
        const auto table = readMountTable();
        const MountEntry* holding = mountHolding(table, bound);
        if (!holding || holding->mountPoint != bound) return 12;
        const auto home = fileSystemPlace(tree.path(), table);
        const auto there = fileSystemPlace(bound + "/not/made/yet", table);  // nearest folder counts
        const auto tmp = fileSystemPlace(other, table);
        if (!home || !there || !tmp) return 13;
        if (!sameFileSystem(*home, *there)) return 14;
        if (sameFileSystem(*home, *tmp)) return 15;
        return 0;
    });
    if (status == test::namespaceRefused) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace korvane
