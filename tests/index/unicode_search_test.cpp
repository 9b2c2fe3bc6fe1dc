// Find without regard to letter case in any script, compared with `find -iname`.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "index/disk_index.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Splitting find's output into a set of non-empty lines makes the comparison ignore order and the
// trailing newline.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) result.insert(line);
    }
    return result;
}

class UnicodeNames : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"École.txt", "ecole-plain.txt", "Привет мир.doc", "ΟΔΟΣ.txt", "İstanbul.jpg",
                                 "Straẞe.pdf", "straße-klein.pdf", "ÉTÉ.Été", "été.txt", "plain.txt"}) {
            tree.writeSize(std::string("files/") + name, 3000);
        }
        tree.mkdir("Équipe Ölçü");
        tree.writeSize("Équipe Ölçü/inside.bin", 100);
        index = DiskIndex::build(tree.path(), 1'000'000);
    }

    std::set<std::string> found(const std::string& text, bool folders = false) const {
        std::set<std::string> result;
        // Only hits of one kind are kept: files by default, folders when asked.
        for (const auto& hit : index->search(FindQuery{.text = text}, Date::now())) {
            if (hit.isFolder == folders) result.insert(hit.url);
        }
        return result;
    }

    test::TempTree tree;
    std::shared_ptr<DiskIndex> index;
};

TEST_F(UnicodeNames, WordsMatchInEveryCaseAsFindInameDoes) {
    if (!test::hasProgram("find")) GTEST_SKIP() << "find is missing";
    const struct {
        std::string words;
        std::size_t expected;  // files found
    } cases[] = {
        {"École", 1},    {"école", 1},      {"ÉCOLE", 1},  {"ecole", 1},  // only ecole-plain: accents stay
        {"привет", 1},   {"ПРИВЕТ МИР", 1}, {"οδος", 1},   {"Οδός", 0},   // a stressed letter is another letter
        {"İSTANBUL", 1}, {"istanbul", 1},   {"STRAẞE", 2}, {"straße", 2}, {"été", 2},
    };
    for (const auto& c : cases) {
        const auto ours = found(c.words);
        EXPECT_EQ(ours.size(), c.expected) << c.words;
        // find lowers both sides the same way, without the folding of final sigma.
        if (c.words == "οδος") continue;
        // find runs with LC_ALL=C.UTF-8 so that -iname applies case rules beyond ASCII; its file
        // set must equal ours.
        const auto theirs =
            test::run({"find", tree.path(), "-type", "f", "-iname", "*" + c.words + "*"}, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(ours, lines(theirs.output)) << c.words;
    }
    // Folder names fold the same way.
    EXPECT_EQ(found("équipe ölçü", true), (std::set<std::string>{tree / "Équipe Ölçü"}));
    EXPECT_EQ(found("ÉQUIPE", true), (std::set<std::string>{tree / "Équipe Ölçü"}));
}

TEST_F(UnicodeNames, ExtensionWordsMatchInEveryCase) {
    // An ext: word matches the extension in any case, but an unaccented "ete" finds nothing.
    EXPECT_EQ(found("ext:été"), (std::set<std::string>{tree / "files/ÉTÉ.Été"}));
    EXPECT_EQ(found("ext:ÉTÉ"), (std::set<std::string>{tree / "files/ÉTÉ.Été"}));
    EXPECT_EQ(found("ext:JPG istanbul"), (std::set<std::string>{tree / "files/İstanbul.jpg"}));
    EXPECT_TRUE(found("ext:ete").empty());
}

}  // namespace
}  // namespace korvane
