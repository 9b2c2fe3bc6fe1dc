/*
 * Checks normalizePath, which makes a path absolute, resolves links and "."/".." in the part that
 * exists, and keeps the missing remainder in tidied form, and checks absolutePath, which joins a
 * base with a relative part. The cases run in a temporary tree that holds an absolute link "link"
 * and a relative link "relative-link", both leading to real or real/inner.
 */
#include "platform/path_normalize.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_tree.h"

namespace korvane {
namespace {

TEST(NormalizePath, ResolvesTheExistingPartAndKeepsTheMissingRest) {
    test::TempTree tree;
    tree.mkdir("real/inner");
    tree.symlink(tree / "real", "link");
    // A relative target is taken from the link's own folder, so root/relative-link leads to
    // root/real/inner.
    tree.symlink("real/inner", "relative-link");
    const std::string root = tree.path();

    // In the cases, ".." right after a missing name drops that name, as in
    // root/missing/../real/inner. After a link, ".." applies to the link's target, so root/link/..
    // goes from root/real up to root. Above "/" it stays at "/".
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {root, root},
        {root + "/", root},
        {root + "//real///inner/", root + "/real/inner"},
        {root + "/link/inner", root + "/real/inner"},
        {root + "/relative-link", root + "/real/inner"},
        {root + "/./real/../real/inner/.", root + "/real/inner"},
        {root + "/link/missing/file.txt", root + "/real/missing/file.txt"},
        {root + "/missing/../real/inner", root + "/real/inner"},
        {root + "/missing/../link/inner/new", root + "/real/inner/new"},
        {root + "/missing/./deeper/..", root + "/missing"},
        {root + "/link/..", root},  // ".." of a resolved link is taken after resolving
        {"/", "/"},
        {"/..", "/"},
        {"/../../" + root.substr(1) + "/real", root + "/real"},
    };
    // Streaming c.given names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(normalizePath(c.given), c.expected) << c.given;
}

TEST(NormalizePath, TakesARelativePathFromTheCurrentFolder) {
    test::TempTree tree;
    tree.mkdir("here");
    char previous[4096];
    // getcwd returns null if the path does not fit in the 4096 bytes, and the ASSERT then stops
    // before any chdir.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir((tree / "here").c_str()), 0);
    const std::string relative = normalizePath("later/file");
    const std::string up = normalizePath("../here");
    // The old folder is restored before the checks, so a failed EXPECT does not leave later tests
    // running inside the temporary tree.
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(relative, tree / "here/later/file");
    EXPECT_EQ(up, tree / "here");
}

TEST(AbsolutePath, JoinsWithoutADoubleSlash) {
    EXPECT_EQ(absolutePath("/", ""), "/");
    EXPECT_EQ(absolutePath("/", "Users"), "/Users");
    EXPECT_EQ(absolutePath("/home/x", ""), "/home/x");
    EXPECT_EQ(absolutePath("/home/x", "Documents/Notes"), "/home/x/Documents/Notes");
}

}  // namespace
}  // namespace korvane
