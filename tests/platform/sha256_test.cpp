/*
 * Checks sha256OfFile against the sha256sum tool over a whole file and over a leading byte limit,
 * and checks that missing items, folders, pipes and unreadable files give no value. Checks
 * sha256Hex on a short buffer. Also checks physicalOffset: hard links share a file's first extent,
 * a copy does not, and files with no allocated extent give none.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/physical_offset.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

std::string digestBy(const std::string& commandLine) {
    const auto result = test::shell(commandLine);
    // sha256sum prints the 64 hex digits first and then the file name, so only the prefix is kept.
    return result.output.substr(0, 64);
}

TEST(Sha256, AgreesWithSha256sumWholeAndLimited) {
    if (!test::hasProgram("sha256sum")) GTEST_SKIP() << "sha256sum is not installed";
    test::TempTree tree;
    std::string content;
    // The loop appends comma-ended multiples of 7919 until the text reaches 3,500,000 bytes, so
    // its length ends a little above that.
    for (std::int64_t i = 0; content.size() < 3'500'000; ++i) content += std::to_string(i * 7919) + ",";
    const std::string file = tree.write("big.bin", content);
    const std::string empty = tree.write("empty.bin");

    const auto whole = sha256OfFile(file);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->hex, digestBy("sha256sum " + test::shellQuote(file)));
    EXPECT_EQ(whole->bytesRead, static_cast<std::int64_t>(content.size()));

    // The second argument caps the bytes hashed, and head -c 65536 feeds sha256sum the same
    // prefix.
    const auto first = sha256OfFile(file, 65'536);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->hex, digestBy("head -c 65536 " + test::shellQuote(file) + " | sha256sum"));
    EXPECT_EQ(first->bytesRead, 65'536);

    // An empty file still yields a value, which is dereferenced without a check; it and the three
    // bytes "abc" are compared with fixed digests.
    EXPECT_EQ(sha256OfFile(empty)->hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, ItemsThatCannotBeReadAsFilesGiveNothing) {
    test::TempTree tree;
    tree.mkdir("folder");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0644), 0);
    EXPECT_FALSE(sha256OfFile(tree / "missing").has_value());
    EXPECT_FALSE(sha256OfFile(tree / "folder").has_value());
    EXPECT_FALSE(sha256OfFile(tree / "pipe").has_value());  // must not hang waiting for a writer
}

TEST(Sha256, UnreadableFileGivesNothing) {
    // For root a mode of 0 does not block reading, so the test would not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempTree tree;
    tree.write("secret", "data");
    tree.chmod("secret", 0);
    EXPECT_FALSE(sha256OfFile(tree / "secret").has_value());
}

TEST(PhysicalOffset, HardLinksShareItCopiesDoNot) {
    test::TempTree tree;
    // The original and the copy have equal size and content, so only their storage can tell them
    // apart; the hard link shares the original's inode.
    const std::string original = tree.writeSize("original", 200'000, 'a');
    const std::string copy = tree.writeSize("copy", 200'000, 'a');
    const std::string link = tree.hardlink("original", "link");
    const std::string empty = tree.write("empty");

    const auto offset = physicalOffset(original);
    ASSERT_TRUE(offset.has_value()) << "the file system gives no extent map";
    EXPECT_EQ(physicalOffset(link), offset);
    ASSERT_TRUE(physicalOffset(copy).has_value());
    EXPECT_NE(physicalOffset(copy), offset);
    EXPECT_EQ(physicalOffset(empty), std::nullopt);  // no extent at all
    // A 1,000,000-byte sparse file has no allocated extent either, so it gives no offset.
    EXPECT_EQ(physicalOffset(tree.sparse("hole", 1'000'000)), std::nullopt);
    EXPECT_EQ(physicalOffset(tree / "missing"), std::nullopt);
}

}  // namespace
}  // namespace korvane
