/*
 * Checks how FileKind reads an extension from raw name bytes and maps it to a kind, how folder
 * names in a path override that kind, and how display names round-trip. It also checks how
 * FindQuery splits free words from ext: filters and when a query may match folders.
 */
#include "index/file_kind.h"

#include <gtest/gtest.h>

#include "index/find_query.h"

namespace korvane {
namespace {

// Views a string's bytes as unsigned bytes without copying; the span is only valid while the text
// lives, which holds for these literals.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The extension is the text after the last period, with ASCII capitals lowered and invalid UTF-8
// replaced by U+FFFD. It is empty for a leading or trailing period, for no period, or for more
// than 10 bytes. "backup.tar.gz" yields only "gz".
TEST(FileKind, RowExtensionsAndTheirKinds) {
    struct Case {
        std::string_view name;
        std::string_view extension;
        FileKind kind;
    };
    const Case cases[] = {
        {"photo.JPG", "jpg", FileKind::images},
        {"notes.MD", "md", FileKind::documents},
        {"backup.tar.gz", "gz", FileKind::archives},
        {"Makefile", "", FileKind::other},
        {".zshrc", "", FileKind::other},         // a leading period starts no extension
        {"a.abcdefghijk", "", FileKind::other},  // 11 letters is too long
        {"a.abcdefghij", "abcdefghij", FileKind::other},
        {"trailing.", "", FileKind::other},
        {"clip.MKV", "mkv", FileKind::video},
        {"song.Opus", "opus", FileKind::audio},
        {"photo.JP\xC3\x89", "jp\xC3\x89", FileKind::other},  // only ASCII capitals fold
        {"photo.\xFFjpg", "\xEF\xBF\xBDjpg", FileKind::other},
    };
    // The four routes to a kind must agree for each name: extensionOf then ofExtension, ofRowName,
    // and of without a folder context.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(FileKind::extensionOf(bytes(c.name)), c.extension);
        EXPECT_EQ(FileKind::ofExtension(FileKind::extensionOf(bytes(c.name))), c.kind);
        EXPECT_EQ(FileKind::ofRowName(bytes(c.name)), c.kind);
        EXPECT_EQ(FileKind::of(c.name, std::nullopt), c.kind);
    }
}

// hasExtension folds the name but not the candidates and drops the 10-byte cap: "abcdefghijk"
// matches. "trailing." matches the empty candidate, while "Makefile" has no period and so does
// not.
TEST(FileKind, HasExtensionMatchesEqualLengthCandidatesWithoutLimit) {
    EXPECT_TRUE(FileKind::hasExtension(bytes("a.abcdefghijk"), {"abcdefghijk"}));
    EXPECT_TRUE(FileKind::hasExtension(bytes("trailing."), {"zip", ""}));
    EXPECT_TRUE(FileKind::hasExtension(bytes("PHOTO.JPG"), {"png", "jpg"}));
    EXPECT_FALSE(FileKind::hasExtension(bytes("photo.jpg"), {"JPG"}));  // candidates are not folded
    EXPECT_FALSE(FileKind::hasExtension(bytes(".zshrc"), {"zshrc"}));
    EXPECT_FALSE(FileKind::hasExtension(bytes("Makefile"), {""}));
}

// When folders suggest several kinds, the stronger wins wherever each sits: apps beats developer
// and developer beats cachesLogs. Folder names match case-sensitively, except that "logs" and
// "Logs" both count.
TEST(FileKind, FolderContextOutranksExtensionByStrengthNotPosition) {
    struct Case {
        std::string_view path;
        std::optional<FileKind> context;
    };
    const Case cases[] = {
        {"Library/Caches/com.example/node_modules", FileKind::developer},
        {"Applications/Tool.app/Contents/Resources/Caches", FileKind::apps},
        {"/x/node_modules/y/Tool.app", FileKind::apps},
        {"Tool.APP/Node_Modules", std::nullopt},
        {"var/logs", FileKind::cachesLogs},
        {"var/Logs", FileKind::cachesLogs},
        {".app", FileKind::apps},
        {"", std::nullopt},
        {"Documents/report", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(FileKind::context(c.path), c.context);
    }
    // A folder context replaces the kind the extension would give.
    EXPECT_EQ(FileKind::of("movie.mp4", FileKind::cachesLogs), FileKind::cachesLogs);
    EXPECT_EQ(FileKind::stronger(FileKind::cachesLogs, FileKind::developer), FileKind::developer);
    EXPECT_EQ(FileKind::stronger(FileKind::apps, FileKind::developer), FileKind::apps);
    EXPECT_EQ(FileKind::stronger(std::nullopt, std::nullopt), std::nullopt);
}

// fromRawValue accepts only the exact display name, so "images" in lower case gives nothing.
TEST(FileKind, DisplayNamesRoundTripExactly) {
    ASSERT_EQ(FileKind::allCases().size(), 9u);
    EXPECT_EQ(FileKind::allCases().front(), FileKind::developer);
    EXPECT_EQ(FileKind::allCases().back(), FileKind::other);
    for (const auto kind : FileKind::allCases()) EXPECT_EQ(FileKind::fromRawValue(kind.rawValue()), kind);
    EXPECT_EQ(FileKind(FileKind::archives).rawValue(), "Archives & disk images");
    EXPECT_EQ(FileKind(FileKind::cachesLogs).rawValue(), "Caches & logs");
    EXPECT_EQ(FileKind::fromRawValue("Images"), FileKind::images);
    EXPECT_EQ(FileKind::fromRawValue("images"), std::nullopt);
}

// "ext:" is recognised in any case. Its value is lowered, including non-ASCII letters; periods at
// both ends are stripped, and duplicates collapse. Free words are rejoined with single spaces, but
// a tab is kept inside a word.
TEST(FindQuery, SplitsFreeWordsFromExtensionWords) {
    struct Case {
        std::string text;
        std::string needle;
        std::set<std::string> extensions;
    };
    const Case cases[] = {
        {"ext:JPG ext:.png report", "report", {"jpg", "png"}},
        {"EXT:Png", "", {"png"}},
        {"ext:", "", {""}},
        {"annual  report", "annual report", {}},
        {"ext:..tar.. ext:tar", "", {"tar"}},
        {"tab\tword", "tab\tword", {}},
        {"ext:ÉTÉ", "", {"été"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = FindQuery{c.text}.parsed();
        EXPECT_EQ(parsed.needle, c.needle);
        EXPECT_EQ(parsed.extensions, c.extensions);
    }
}

// Folders match only when there is free text and no filter. Scope and limit are not filters, but
// modifiedWithinDays set to 0 still is.
TEST(FindQuery, FoldersAreSearchedOnlyForPlainText) {
    EXPECT_TRUE(FindQuery{"report"}.matchesFolders());
    EXPECT_TRUE((FindQuery{.text = "report", .scope = "/x", .limit = 3}.matchesFolders()));
    EXPECT_FALSE(FindQuery{""}.matchesFolders());
    EXPECT_FALSE(FindQuery{"report ext:pdf"}.matchesFolders());
    EXPECT_FALSE((FindQuery{.text = "report", .kind = FileKind::images}.matchesFolders()));
    EXPECT_FALSE((FindQuery{.text = "report", .minSize = 1}.matchesFolders()));
    EXPECT_FALSE((FindQuery{.text = "report", .modifiedWithinDays = 0}.matchesFolders()));
}

}  // namespace
}  // namespace korvane
