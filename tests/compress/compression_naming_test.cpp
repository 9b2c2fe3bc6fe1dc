/*
 * Tests how a compressed copy is named and how OutputFile makes it appear. A name takes the
 * source's stem, adds -compressed and the new extension, and moves on to -2, -3 while a name is
 * taken. OutputFile keeps its bytes out of the folder listing until publish(), and picks the free
 * name only at that moment. An OutputFile destroyed unpublished leaves nothing behind. Parallel
 * writers must end with distinct names, and a folder that can't be written fails with the copy's
 * intended name.
 */
#include "compress/compression_naming.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "compress/compression_error.h"
#include "compress/output_file.h"
#include "media_fixtures.h"

namespace korvane {
namespace {

using test::TempTree;

TEST(CompressionNamingTest, NamesFollowTheSourceAndSkipTakenOnes) {
    TempTree tree;
    // Both the plain name and the -2 name are taken here, so a copy of IMG_1 must land on -3.
    tree.write("IMG_1-compressed.jpg");
    tree.write("IMG_1-compressed-2.jpg");
    struct Case {
        std::string source;
        std::string extension;
        std::optional<std::string> folder;
        std::string expected;
    };
    // Only the last extension is dropped, so a.b.png keeps a.b. A name with no extension, or one
    // that starts with a dot, is kept whole. A given folder replaces the source's own folder.
    std::vector<Case> cases = {
        {tree / "IMG_1.heic", "jpg", std::nullopt, tree / "IMG_1-compressed-3.jpg"},
        {tree / "scan", "jpg", std::nullopt, tree / "scan-compressed.jpg"},
        {tree / "a.b.png", "png", std::nullopt, tree / "a.b-compressed.png"},
        {"/elsewhere/clip.mov", "mp4", tree.path(), tree / "clip-compressed.mp4"},
        {tree / ".profile", "gif", std::nullopt, tree / ".profile-compressed.gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompressionNaming::outputURL(c.source, c.extension, c.folder), c.expected) << c.source;
    }
}

TEST(CompressionNamingTest, ErrorsReadAsSentences) {
    // Each description names only the file's last path component, never its folder; the export
    // message carries the reason as given.
    EXPECT_EQ(CompressionError::unreadable("/a/x.heic").description(), "Couldn't read x.heic");
    EXPECT_EQ(CompressionError::writeFailed("/a/x-compressed.jpg").description(), "Couldn't write x-compressed.jpg");
    EXPECT_EQ(CompressionError::exportFailed("unknown error").description(), "Video export failed: unknown error");
}

TEST(OutputFileTest, NothingIsVisibleUntilPublishedAndAnUnpublishedFileLeavesNothing) {
    TempTree tree;
    std::string source = tree.write("photo.jpg", "original");
    {
        OutputFile output(source, "jpg", std::nullopt);
        output.write("partial", 7);
        // While unpublished, the partial bytes sit somewhere folderNames does not list, so only
        // the source shows.
        EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"photo.jpg"});
    }
    // Leaving the scope destroys the unpublished output, which must remove whatever it wrote.
    EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"photo.jpg"});
}

TEST(OutputFileTest, ANameTakenMeanwhileIsNeverOverwritten) {
    TempTree tree;
    std::string source = tree.write("photo.jpg", "original");
    OutputFile output(source, "jpg", std::nullopt);
    output.write("new copy", 8);
    // The name is taken after the data is written but before publish, so the free name must be
    // chosen at publish time and the other file left intact.
    tree.write("photo-compressed.jpg", "someone else's");
    EXPECT_EQ(output.publish(), tree / "photo-compressed-2.jpg");
    EXPECT_EQ(test::readFile(tree / "photo-compressed.jpg"), "someone else's");
    EXPECT_EQ(test::readFile(tree / "photo-compressed-2.jpg"), "new copy");
}

TEST(OutputFileTest, ParallelWritersEachGetTheirOwnName) {
    TempTree tree;
    std::string source = tree.write("clip.mov", "original");
    constexpr int writers = 8;
    std::vector<std::string> names(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // Each thread builds its own OutputFile from the same source. Capturing i by value gives
        // each thread its own content, and each names slot is written by one thread only.
        threads.emplace_back([&, i] {
            OutputFile output(source, "mp4", std::nullopt);
            std::string content = "copy " + std::to_string(i);
            output.write(content.data(), content.size());
            names[i] = output.publish();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Eight distinct names, each file holding its own writer's text, show that no two publishes
    // claimed the same name.
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(writers));
    for (int i = 0; i < writers; ++i) EXPECT_EQ(test::readFile(names[i]), "copy " + std::to_string(i));
}

TEST(OutputFileTest, AFolderThatTakesNoFileFailsWithTheCopysName) {
    TempTree tree;
    std::string source = tree.write("photo.jpg", "original");
    try {
        // The constructor itself throws for a folder that doesn't exist, so FAIL is reached only
        // if it doesn't.
        OutputFile output(source, "jpg", tree / "missing");
        FAIL() << "no error";
    } catch (const CompressionError& error) {
        EXPECT_EQ(error.description(), "Couldn't write photo-compressed.jpg");
    }
}

}  // namespace
}  // namespace korvane
