/*
 * Checks renameByLinking in six cases: a file, a symlink or a folder moved to a free name or onto
 * a name held by a regular file "kept". Each case gets a fresh temporary tree and passes one
 * directory descriptor for both ends. The result is an error number returned directly: 0 on
 * success or EEXIST when the name is taken.
 */
#include "platform/rename_without_replacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

// lstat does not follow links, so a symlink counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The fallback for file systems that refuse the no-replace rename must never replace a
// name that is taken, whatever kind of item moves or stands there.
TEST(RenameWithoutReplacing, TheFallbackNeverReplacesATakenName) {
    struct Case {
        const char* what;
        bool folder;
        bool link;
        bool taken;
    };
    for (const Case& c : {Case{"file to a free name", false, false, false}, Case{"file to a taken name", false, false, true},
                          Case{"link to a free name", false, true, false}, Case{"link to a taken name", false, true, true},
                          Case{"folder to a free name", true, false, false},
                          Case{"folder to a taken name", true, false, true}}) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        std::string from;
        if (c.folder) {
            from = tree.mkdir("from");
            tree.write("from/inside", "moved");
        } else if (c.link) {
            tree.write("target", "t");
            from = tree.symlink(tree / "target", "from");
        } else {
            from = tree.write("from", "moved");
        }
        if (c.taken) tree.write("to", "kept");
        // O_DIRECTORY makes the open fail unless the tree's root is a folder.
        const int folder = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int result = renameByLinking(folder, "from", folder, "to");
        ::close(folder);
        if (c.taken) {
            EXPECT_EQ(result, EEXIST);
            // The taken name still holds "kept", and the source is untouched.
            EXPECT_EQ(test::readFile(tree / "to"), "kept");
            EXPECT_TRUE(exists(from));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(exists(from));
            struct stat info {};
            ASSERT_EQ(::lstat((tree / "to").c_str(), &info), 0);
            // lstat reports a moved link as a link rather than as its target.
            EXPECT_EQ(S_ISDIR(info.st_mode), c.folder);
            EXPECT_EQ(S_ISLNK(info.st_mode), c.link);
            if (!c.folder && !c.link) {
                // One link shows that the old name was removed rather than left as a second hard
                // link to the moved file.
                EXPECT_EQ(info.st_nlink, 1u);
            }
        }
    }
}

}  // namespace
}  // namespace korvane
