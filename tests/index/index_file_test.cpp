/*
 * Tests how a DiskIndex is written to one binary file and read back. FileBytes builds that layout
 * by hand: a header of magic, version, root path, event id, minimum file size, skipped names and
 * two counts; folders in breadth-first order as parent position, name and own bytes; large files
 * keyed by folder position; then one row list per folder in the same order. Tests compare saved
 * bytes with a hand-built copy and round-trip built trees. They check that load returns null for
 * damaged, truncated or unsafe input, that sums which would wrap stop at the largest value, and
 * that a failed save leaves the former file intact.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>

#include "index/disk_index.h"
#include "index_snapshot.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

// Writes the saved-file layout by hand, field by field, for the reader's failure cases.
class FileBytes {
public:
    FileBytes& raw(std::string_view bytes) {
        data_ += bytes;
        return *this;
    }
    // Appends the value's bytes in host byte order, with no padding and no length.
    template <typename Number>
    FileBytes& number(Number value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        data_.append(bytes, sizeof value);
        return *this;
    }
    FileBytes& u32(std::uint32_t value) { return number(value); }
    FileBytes& i32(std::int32_t value) { return number(value); }
    FileBytes& u64(std::uint64_t value) { return number(value); }
    FileBytes& i64(std::int64_t value) { return number(value); }
    FileBytes& f64(double value) { return number(value); }
    // A u32 byte count followed by the bytes, with no terminator, so an empty string is just four
    // zero bytes.
    FileBytes& str(std::string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        return raw(text);
    }
    // Magic, version and the header up to the folder count.
    FileBytes& header(std::string_view root = "/r", std::uint64_t files = 0, std::uint64_t nameBytes = 0) {
        // Version 4, event id 5, minimum file size 1,000,000 and no skipped names; `files` and
        // `nameBytes` are the row count and the total bytes of row names.
        return raw("XIVK").u32(4).str(root).u64(5).i64(1'000'000).u32(0).u64(files).u64(nameBytes);
    }
    const std::string& bytes() const { return data_; }

private:
    std::string data_;
};

void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Skipping the write for empty input still leaves a zero-length file for the empty-file case.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

std::shared_ptr<DiskIndex> loadBytes(const TempTree& tree, const std::string& bytes) {
    // Every call overwrites the same file, so each case is loaded on its own.
    const std::string path = tree / "crafted.index";
    writeBytes(path, bytes);
    return DiskIndex::load(path);
}

// A root with two folders and one row: the smallest file with every section.
FileBytes smallFile(std::string_view folderName = "sub", std::string_view rowName = "row",
                    std::string_view largeName = "big") {
    FileBytes file;
    // The header counts one row with a three-byte name, then two folders: the root (parent -1,
    // empty name) and one folder whose parent is position 0.
    file.header("/r", 1, 3).u32(2);
    file.i32(-1).str("").i64(0);
    file.i32(0).str(folderName).i64(10);
    // One large file in folder position 1, sized 2,000,000, with dates 1.0 and 2.0.
    file.u32(1).i32(1).str(largeName).i64(2'000'000).f64(1.0).f64(2.0);
    // Row lists in folder order: none for the root, and for the subfolder one row with sizes 10
    // and 9 and a third value of 3.
    file.u32(0).u32(1).str(rowName).i64(10).i64(9).i32(3);
    return file;
}

TEST(IndexFile, WritesTheLayoutByteForByte) {
    TempTree tree;
    // root ── b (own 7) ── c
    //      └─ a            with one large file in b and rows in the root and c
    FolderStore folders(4);
    const auto b = folders.add("b", 0);
    folders.add("a", 0);
    const auto c = folders.add("c", b);
    folders.own[0] = 1;
    folders.own[static_cast<std::size_t>(b)] = 7;
    auto table = std::make_shared<FileTable>();
    // append returns the range of the new rows; its lower bound becomes the folder's rowStart.
    const auto rootRows = table->append({{"r1", 1, 2, 3}});
    const auto cRows = table->append({{"c1", 4, 5, -6}, {"c2", 0, 0, 40'000}});
    folders.rowStart[0] = rootRows.lower;
    folders.rowCount[0] = 1;
    folders.rowStart[static_cast<std::size_t>(c)] = cRows.lower;
    folders.rowCount[static_cast<std::size_t>(c)] = 2;
    folders.recomputeTotals();
    std::unordered_map<std::int32_t, std::vector<IndexedFile>> large;
    // The large file's lastOpened is absent, which is saved as the fixed pattern
    // 0x7FF8000000000000 expected below.
    large[b] = {IndexedFile{"/r/b/big", 7, std::nullopt, Date::fromReference(1.5)}};
    // Root /r, event id 9, minimum size 100 and skipped names x and y, which the expected header
    // repeats in that order.
    const DiskIndex index("/r", 9, 100, {"x", "y"}, folders, large, table);
    index.save(tree / "layout");

    FileBytes expected;
    // 3 rows and 6 name bytes: r1, c1 and c2 hold two bytes each.
    expected.raw("XIVK").u32(4).str("/r").u64(9).i64(100).u32(2).str("x").str("y").u64(3).u64(6);
    // Breadth first, children in child-list order (a was added last, so it comes first).
    expected.u32(4);
    // Only each folder's own bytes are written, never its total: the root has 1 here although b
    // below it holds 7.
    expected.i32(-1).str("").i64(1);
    expected.i32(0).str("a").i64(0);
    expected.i32(0).str("b").i64(7);
    // Parents are file positions, not slots: b holds slot 1 but sits third in the file (root 0, a
    // 1, b 2), so c's parent is 2.
    expected.i32(2).str("c").i64(0);
    // The large file is in folder position 2, which is b.
    expected.u32(1).i32(2).str("big").i64(7).u64(0x7FF8000000000000ULL).f64(1.5);
    expected.u32(1).str("r1").i64(1).i64(2).i32(3);
    expected.u32(0);
    expected.u32(0);
    // c2's third value of 40,000 is written as 32,767, while -6 passes unchanged.
    expected.u32(2).str("c1").i64(4).i64(5).i32(-6).str("c2").i64(0).i64(0).i32(32'767);
    EXPECT_EQ(test::readFile(tree / "layout"), expected.bytes());
}

TEST(IndexFile, RoundTripsFolderByFolder) {
    TempTree tree;
    tree.writeSize("docs/report.pdf", 1'500'000);
    tree.hardlink("docs/report.pdf", "docs/again.pdf");
    tree.writeSize("docs/deep/er/file.bin", 70'000);
    tree.sparse("docs/disk.img", 9'000'000);
    tree.writeSize(std::string("bad\xff name/inside big.bin"), 1'100'000);
    tree.writeSize(std::string("bad\xff name/row\xfe.txt"), 10);
    tree.writeSize("new\nline/x", 1);
    tree.mkdir("empty");
    tree.touch("docs/report.pdf", 1'600'000'000);
    // A minimum large-file size of 1,000,000 bytes, a skip list given out of order, and event id
    // 123,456,789.
    const auto built = DiskIndex::build(tree.path(), 1'000'000, {"skip/b", "skip/a"}, 123'456'789);
    const std::string file = tree / "saved/deeper/home.index";  // folders made on the way

    built->save(file);
    const auto loaded = DiskIndex::load(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->rootPath, built->rootPath);
    EXPECT_EQ(loaded->eventID, 123'456'789u);
    EXPECT_EQ(loaded->minFileSize, 1'000'000);
    // The skip list comes back sorted, not in the order it was given.
    EXPECT_EQ(loaded->skipped, (std::vector<std::string>{"skip/a", "skip/b"}));
    EXPECT_EQ(test::snapshot(*loaded), test::snapshot(*built));
    // After loading, the table holds exactly one row per counted file.
    EXPECT_EQ(loaded->table->rowCount(), loaded->fileCount());
    test::expectConsistent(*loaded);

    // Names that are not UTF-8 still name the items on disk.
    bool foundOddName = false;
    for (const IndexedFile& large : loaded->files()) {
        EXPECT_TRUE(test::exists(large.url)) << large.url;
        foundOddName |= large.url == tree / std::string("bad\xff name/inside big.bin");
    }
    EXPECT_TRUE(foundOddName);

    // Nothing but the file itself is left in its folder.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tree / "saved/deeper")) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"home.index"}));
}

TEST(IndexFile, SavesOnlyWhatTheTreeStillReaches) {
    TempTree tree;
    tree.writeSize("keep/a", 100);
    tree.writeSize("gone/b", 100);
    tree.writeSize("gone/under/c", 100);
    const auto index = DiskIndex::build(tree.path());
    // What an update does: unlink a subtree, and list a folder again into new rows.
    const auto gone = index->folders.child(0, "gone");
    const auto keep = index->folders.child(0, "keep");
    ASSERT_TRUE(gone && keep);
    index->folders.remove(*gone);
    const auto rows = index->table->append({{"a", 4096, 100, 0}, {"new", 0, 0, 0}});
    index->folders.rowStart[static_cast<std::size_t>(*keep)] = rows.lower;
    index->folders.rowCount[static_cast<std::size_t>(*keep)] = rows.upper - rows.lower;
    index->folders.own[static_cast<std::size_t>(*keep)] = 4096;
    index->folders.recomputeTotals();

    index->save(tree / "i");
    const auto loaded = DiskIndex::load(tree / "i");
    ASSERT_NE(loaded, nullptr);
    // The table in memory holds five rows by now (three from the build, two appended), but only
    // the two that keep points at are saved.
    EXPECT_EQ(loaded->table->rowCount(), 2);
    EXPECT_EQ(loaded->fileCount(), 2);
    // Two slots: the root and keep; gone and gone/under are not written.
    EXPECT_EQ(loaded->folders.slotCount(), 2);
    EXPECT_EQ(test::snapshot(*loaded), test::snapshot(*index));
}

TEST(IndexFile, KeepsAbsentDatesAndTheReferenceDate) {
    TempTree tree;
    tree.writeSize("a/big", 2'000'000);
    const auto index = DiskIndex::build(tree.path());
    auto& large = index->largeFiles.begin()->second.front();
    large.lastOpened.reset();
    // A date exactly at the reference point must stay present, distinct from an absent one.
    large.modified = Date::fromReference(0.0);
    index->save(tree / "i");
    const auto loaded = DiskIndex::load(tree / "i");
    ASSERT_NE(loaded, nullptr);
    const auto files = loaded->files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].lastOpened.has_value());
    ASSERT_TRUE(files[0].modified.has_value());
    EXPECT_EQ(files[0].modified->secondsSinceReference, 0.0);
    const std::string bytes = test::readFile(tree / "i");
    // The absent lastOpened shows up as that same pattern, in little-endian byte order.
    EXPECT_NE(bytes.find(std::string("\x00\x00\x00\x00\x00\x00\xF8\x7F", 8)), std::string::npos);
}

TEST(IndexFile, BuildsLargeFilePathsBelowTheRoot) {
    TempTree tree;
    FileBytes file;
    file.header("/").u32(2);
    // The root's stored name is not used: it loads as the empty string.
    file.i32(-1).str("ignored root name").i64(5);
    file.i32(0).str("Users").i64(0);
    file.u32(2);
    file.i32(0).str("a.dmg").i64(3'000'000).u64(0x7FF8000000000000ULL).f64(0.0);
    file.i32(1).str("a.dmg").i64(4'000'000).f64(-5.0).f64(10.5);
    file.u32(0).u32(0);
    const auto loaded = loadBytes(tree, file.bytes());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->folders.name(0), "");
    EXPECT_EQ(loaded->folders.own[0], 5);
    const auto& root = loaded->largeFiles.at(0);
    const auto& users = loaded->largeFiles.at(1);
    // Paths join the root "/" and folder names without a doubled slash.
    EXPECT_EQ(root[0].url, "/a.dmg");
    EXPECT_EQ(users[0].url, "/Users/a.dmg");
    EXPECT_EQ(users[0].lastOpened, Date::fromReference(-5.0));
    EXPECT_EQ(users[0].modified, Date::fromReference(10.5));
}

TEST(IndexFile, LoadsAFileWithoutFoldersAsTheRootAlone) {
    TempTree tree;
    FileBytes file;
    // Zero folders and zero rows: the loader still makes slot 0 the root.
    file.header().u32(0).u32(0);
    const auto loaded = loadBytes(tree, file.bytes());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->folders.slotCount(), 1);
    EXPECT_EQ(loaded->fileCount(), 0);
    EXPECT_EQ(loaded->rootPath, "/r");
}

TEST(IndexFile, RefusesDamagedOrUnsafeFiles) {
    TempTree tree;
    const auto withRoot = [](std::string_view root) {
        FileBytes file;
        file.header(root).u32(0).u32(0);
        return file.bytes();
    };
    std::string version3 = smallFile().bytes();
    // This is the first byte after the four-byte magic, where the version number begins.
    version3[4] = 3;
    std::string badMagic = smallFile().bytes();
    badMagic[0] = 'x';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"version 3", version3},
        {"wrong magic", badMagic},
        {"header cut", FileBytes().raw("XIVK").u32(4).str("/r").u64(1).bytes()},
        {"root with a parent", FileBytes().header().u32(1).i32(0).str("").i64(0).u32(0).u32(0).bytes()},
        {"later folder without a parent",
         FileBytes().header().u32(2).i32(-1).str("").i64(0).i32(-1).str("a").i64(0).u32(0).bytes()},
        {"parent not before the folder",
         FileBytes().header().u32(2).i32(-1).str("").i64(0).i32(1).str("a").i64(0).u32(0).bytes()},
        {"large file in a folder that does not exist",
         FileBytes().header().u32(1).i32(-1).str("").i64(0).u32(1).i32(1).str("x").i64(1).f64(0).f64(0).bytes()},
        {"large file in a negative folder",
         FileBytes().header().u32(1).i32(-1).str("").i64(0).u32(1).i32(-1).str("x").i64(1).f64(0).f64(0).bytes()},
        {"row count missing", FileBytes().header().u32(1).i32(-1).str("").i64(0).u32(0).bytes()},
        {"relative root", withRoot("home/x")},
        {"empty root", withRoot("")},
        {"folder named ..", smallFile("..").bytes()},
        {"folder named .", smallFile(".").bytes()},
        {"empty folder name", smallFile("").bytes()},
        {"folder name with a slash", smallFile("a/b").bytes()},
        {"folder name with NUL", smallFile(std::string_view("a\0b", 3)).bytes()},
        {"row named ..", smallFile("sub", "..").bytes()},
        {"empty row name", smallFile("sub", "").bytes()},
        {"row name with a slash", smallFile("sub", "../../etc/passwd").bytes()},
        {"large file named ..", smallFile("sub", "row", "..").bytes()},
        {"large file name with a slash", smallFile("sub", "row", "x/../../y").bytes()},
    };
    // Each damaged or unsafe layout yields null, while the untouched smallFile loads.
    for (const auto& c : cases) EXPECT_EQ(loadBytes(tree, c.bytes), nullptr) << c.what;
    EXPECT_NE(loadBytes(tree, smallFile().bytes()), nullptr);
    EXPECT_EQ(DiskIndex::load(tree / "missing"), nullptr);
    EXPECT_EQ(DiskIndex::load(tree.path()), nullptr);  // a folder
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(DiskIndex::load(tree / "pipe"), nullptr);  // and it must not wait for a writer
}

// Sizes no file system holds, or whose sums pass the largest 64-bit value, mark a file
// as damaged: loading it would make totals wrap around.
TEST(IndexFile, RefusesSizesNoFileSystemHolds) {
    TempTree tree;
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // 2^60 bytes; the largest 64-bit value is 2^63 − 1, so seven of these fit in a sum and eight
    // pass it by one.
    const std::int64_t exbibyte = std::int64_t{1} << 60;
    // A root and `folders` subfolders of `own` bytes each, one row, one large file.
    const auto file = [](std::int64_t own, int folders, std::int64_t size, std::int64_t logical, std::int64_t large) {
        FileBytes bytes;
        bytes.header("/r", 1, 3).u32(static_cast<std::uint32_t>(folders + 1));
        bytes.i32(-1).str("").i64(0);
        for (int i = 0; i < folders; ++i) bytes.i32(0).str("sub" + std::to_string(i)).i64(own);
        bytes.u32(1).i32(1).str("big").i64(large).f64(1.0).f64(2.0);
        bytes.u32(0).u32(1).str("row").i64(size).i64(logical).i32(3);
        for (int i = 1; i < folders; ++i) bytes.u32(0);
        return bytes.bytes();
    };
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"sizes a file system holds", file(10, 1, 10, 9, 2'000'000), true},
        {"own near the largest value", file(most - 4096, 2, 10, 9, 2'000'000), false},
        {"negative own", file(-1, 1, 10, 9, 2'000'000), false},
        {"row size near the largest value", file(10, 1, most - 1, 9, 2'000'000), false},
        {"row logical size near the largest value", file(10, 1, 10, most, 2'000'000), false},
        {"negative row size", file(10, 1, -4096, 9, 2'000'000), false},
        {"large file near the largest value", file(10, 1, 10, 9, most), false},
        {"seven folders of an exbibyte", file(exbibyte, 7, 10, 9, 2'000'000), true},
        {"eight folders of an exbibyte: the sum does not fit", file(exbibyte, 8, 10, 9, 2'000'000), false},
    };
    for (const auto& c : cases) {
        const auto loaded = loadBytes(tree, c.bytes);
        EXPECT_EQ(loaded != nullptr, c.loads) << c.what;
        if (loaded) {
            // Any file that loads must report a size that is not negative.
            EXPECT_GE(loaded->size("/r"), 0) << c.what;
        }
    }
    // The root's own bytes are 0, so its size is exactly the seven subfolders' own bytes.
    EXPECT_EQ(loadBytes(tree, file(exbibyte, 7, 10, 9, 2'000'000))->size("/r"), 7 * exbibyte);
}

// An index held in memory with sizes near the largest value: every sum stops there.
TEST(IndexFile, SumsOfHugeSizesSaturate) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    FolderStore folders(3);
    const std::int32_t a = folders.add("a", 0);
    const std::int32_t b = folders.add("b", 0);
    auto table = std::make_shared<FileTable>();
    for (const std::int32_t folder : {a, b}) {
        const FileTable::Rows rows =
            table->append({{"x.bin", most - 1, most - 1, 0}, {"y.jpg", most - 1, most - 1, 0}});
        folders.rowStart[static_cast<std::size_t>(folder)] = rows.lower;
        folders.rowCount[static_cast<std::size_t>(folder)] = rows.upper - rows.lower;
        folders.own[static_cast<std::size_t>(folder)] = most - 1;
    }
    folders.recomputeTotals();
    const DiskIndex index("/r", 0, 1'000'000, {}, folders, {}, table);
    // Two folders of most − 1 would sum to nearly twice the largest value; the size stops at the
    // largest value instead of wrapping.
    EXPECT_EQ(index.size("/r"), most);
    EXPECT_EQ(index.details("/r")->logical, most);
    EXPECT_EQ(index.untouchedBytes(0, Date::now()).bytes, most);
    // Each kind total, built from rows of most − 1, also stops at the largest value.
    for (const auto& [kind, bytes] : index.kindTotals()) EXPECT_EQ(bytes, most);
}

TEST(IndexFile, CapsReservationsByWhatTheFileCanHold) {
    TempTree tree;
    // Counts far beyond the file: they only size reservations, so the file still loads.
    FileBytes file;
    // The header claims ~0 rows and about half that many name bytes, yet the body has one folder
    // and one row named f.
    file.header("/r", ~0ULL, ~0ULL >> 1).u32(1).i32(-1).str("").i64(0).u32(0).u32(1).str("f").i64(1).i64(1).i32(0);
    const auto loaded = loadBytes(tree, file.bytes());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->fileCount(), 1);
    // A folder count of four billion, and rows in the billions, run past the end.
    EXPECT_EQ(loadBytes(tree, FileBytes().header().u32(0xFFFFFFFF).i32(-1).str("").i64(0).bytes()), nullptr);
    EXPECT_EQ(loadBytes(tree, FileBytes().header().u32(1).i32(-1).str("").i64(0).u32(0).u32(0xFFFFFFF0).bytes()),
              nullptr);
}

TEST(IndexFile, SurvivesACutAtEveryOffset) {
    TempTree tree;
    tree.writeSize("a/big", 1'200'000);
    tree.writeSize("c/small", 10);
    tree.writeSize("a/b/last", 20);  // the deepest folder comes last in the file
    tree.touch("a/b/last", 1'300'000'000);
    const auto built = DiskIndex::build(tree.path());
    built->save(tree / "whole");
    const std::string whole = test::readFile(tree / "whole");
    // The last row is "last": its name ends 20 bytes (size, logical, day) before the end.
    const std::size_t lastNameEnd = whole.size() - 20;
    // Guards the arithmetic above: the four bytes before lastNameEnd spell the last row's name.
    ASSERT_EQ(whole.substr(lastNameEnd - 4, 4), "last");

    const auto lastRow = [](const DiskIndex& index) {
        return index.table->read([](FileTable::NameHeap names, FileTable::Records records) {
            return FileTable::entry(records.back(), names);
        });
    };
    // The built table holds the rows in the order the walk listed the folders.
    const FileEntry full = built->table->read([](FileTable::NameHeap names, FileTable::Records records) {
        // Found by name, because the loaded table's last record is last in file order, which need
        // not be last in the built table.
        for (const auto& record : records) {
            if (FileTable::rawName(record, names) == "last") return FileTable::entry(record, names);
        }
        return FileEntry{};
    });
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const auto loaded = loadBytes(tree, whole.substr(0, cut));
        // Any cut before the last name ends leaves a section short and fails; from that point on
        // the file loads.
        if (cut < lastNameEnd) {
            EXPECT_EQ(loaded, nullptr) << "cut at " << cut;
            continue;
        }
        ASSERT_NE(loaded, nullptr) << "cut at " << cut;
        const FileEntry row = lastRow(*loaded);
        const std::size_t left = cut - lastNameEnd;
        EXPECT_EQ(row.name, "last");
        // Missing trailing numbers read as zero; with left = 10, for example, the size is whole
        // and logical goes unchecked, since its eight bytes are cut partway.
        EXPECT_EQ(row.size, left >= 8 ? full.size : 0) << "cut at " << cut;
        if (left >= 16) {
            EXPECT_EQ(row.logical, full.logical) << "cut at " << cut;
        } else if (left < 8) {
            EXPECT_EQ(row.logical, 0) << "cut at " << cut;
        }
    }
    const auto intact = loadBytes(tree, whole + "trailing bytes are ignored");
    ASSERT_NE(intact, nullptr);
    EXPECT_EQ(test::snapshot(*intact), test::snapshot(*built));
}

TEST(IndexFile, ThrowsWhenTheFolderCannotBeMadeAndKeepsTheFormerFile) {
    TempTree tree;
    tree.write("blocker", "a file where a folder should be");
    const auto index = DiskIndex::build(tree.path());
    // A regular file stands where a folder is needed, so making the path throws filesystem_error
    // and blocker keeps its contents.
    EXPECT_THROW(index->save(tree / "blocker/inside/home.index"), std::filesystem::filesystem_error);
    EXPECT_EQ(test::readFile(tree / "blocker"), "a file where a folder should be");

    if (::geteuid() == 0) return;  // root writes into read-only folders
    tree.mkdir("readonly");
    index->save(tree / "readonly/home.index");
    // The bytes saved while the folder was writable, kept to compare after the failed save.
    const std::string before = test::readFile(tree / "readonly/home.index");
    // A new file makes the next build differ, so an overwrite would show.
    tree.writeSize("more", 10);
    tree.chmod("readonly", 0555);
    // With the folder read-only, saving over the existing index throws.
    EXPECT_THROW(DiskIndex::build(tree.path())->save(tree / "readonly/home.index"), std::filesystem::filesystem_error);
    tree.chmod("readonly", 0755);
    // The earlier index is still there byte for byte.
    EXPECT_EQ(test::readFile(tree / "readonly/home.index"), before);
}

}  // namespace
}  // namespace korvane
