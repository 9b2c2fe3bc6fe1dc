#include "platform/mount_table.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace korvane
