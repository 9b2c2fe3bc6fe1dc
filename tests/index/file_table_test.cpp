/*
 * Checks FileEntry's conversion of dates to whole days and FileTable, which stores rows that point
 * into one shared name heap and exposes both only inside a read callback. It covers appended row
 * ranges, batch appends matching separate ones, long-name cutting with lossy decoding, and
 * case-folded substring search over the stored names.
 */
#include "index/file_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korvane {
namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Converts each record back to a FileEntry inside the callback, so whole tables can be compared by
// value.
std::vector<FileEntry> rows(const FileTable& table) {
    return table.read([](FileTable::NameHeap names, FileTable::Records records) {
        std::vector<FileEntry> result;
        for (const auto& record : records) result.push_back(FileTable::entry(record, names));
        return result;
    });
}

// Days round down, so one second before the reference is day −1, and they are clamped to
// ±1,000,000; NaN lands on −1,000,000. No date maps to the day of distantPast, below the stored
// minimum of −32,768.
TEST(FileEntryDay, CountsWholeDaysFromTheReferenceDate) {
    EXPECT_EQ(FileEntry::day(Date::fromReference(0)), 0);
    EXPECT_EQ(FileEntry::day(Date::fromReference(-1)), -1);
    EXPECT_EQ(FileEntry::day(Date::fromReference(86'399.9)), 0);
    EXPECT_EQ(FileEntry::day(Date::fromReference(86'400 * 3)), 3);
    EXPECT_EQ(FileEntry::day(Date::fromReference(1e12)), 1'000'000);
    EXPECT_EQ(FileEntry::day(Date::fromReference(-1e12)), -1'000'000);
    EXPECT_EQ(FileEntry::day(Date::fromReference(std::nan(""))), -1'000'000);
    EXPECT_EQ(FileEntry::day(std::nullopt), FileEntry::day(Date::distantPast()));
    EXPECT_LT(FileEntry::day(std::nullopt), -32'768);
    EXPECT_EQ((FileEntry{"x", 0, 0, 2}).modified(), Date::fromReference(2 * 86'400.0));
}

// append returns the half-open row range it filled, so an empty append is [0, 0). Days are clamped
// into 16 bits on storage, so 40,000 becomes 32,767.
TEST(FileTable, AppendsContiguousRangesAndClampsDays) {
    FileTable table;
    const auto none = table.append({});
    EXPECT_EQ(none.lower, 0);
    EXPECT_EQ(none.upper, 0);

    // Ten one-byte names plus "a", "b" and "c" give 13 name bytes, so names are stored with no
    // separator.
    std::vector<FileEntry> ten(10, FileEntry{"f", 1, 1, 0});
    table.append(ten);
    const auto three = table.append({{"a", 1, 2, 40'000}, {"b", 3, 4, FileEntry::day(std::nullopt)}, {"c", 5, 6, -7}});
    EXPECT_EQ(three.lower, 10);
    EXPECT_EQ(three.upper, 13);
    EXPECT_EQ(table.rowCount(), 13);
    EXPECT_EQ(table.nameByteCount(), 13);

    const auto all = rows(table);
    EXPECT_EQ(all[10], (FileEntry{"a", 1, 2, 32'767}));
    EXPECT_EQ(all[11], (FileEntry{"b", 3, 4, -32'768}));
    EXPECT_EQ(all[12], (FileEntry{"c", 5, 6, -7}));
}

// Folders where f % 7 is 0 are empty, so the batch includes empty ranges; the leading row makes
// every range start at 1 or later.
TEST(FileTable, BatchAppendGivesTheRowsOfSeparateAppends) {
    // Enough rows for the batch to be copied by several threads.
    std::vector<std::vector<FileEntry>> folders;
    for (int f = 0; f < 300; ++f) {
        std::vector<FileEntry> entries;
        for (int i = 0; i < (f % 7) * 100; ++i) {
            entries.push_back(FileEntry{"folder " + std::to_string(f) + " file " + std::to_string(i), i, i * 2, f});
        }
        folders.push_back(std::move(entries));
    }
    FileTable separate, batched;
    separate.append({{"before", 1, 1, 1}});
    batched.append({{"before", 1, 1, 1}});
    std::vector<FileTable::Rows> expected;
    std::vector<const std::vector<FileEntry>*> batches;
    for (const auto& entries : folders) {
        expected.push_back(separate.append(entries));
        batches.push_back(&entries);
    }
    const auto got = batched.appendBatch(batches);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].lower, expected[i].lower);
        EXPECT_EQ(got[i].upper, expected[i].upper);
    }
    EXPECT_EQ(rows(batched), rows(separate));
    EXPECT_EQ(batched.nameByteCount(), separate.nameByteCount());
}

// Names are capped at 65,535 bytes. The cut keeps only the first byte of the three-byte character,
// and name() turns that byte into U+FFFD; rawName returns the stored bytes untouched.
TEST(FileTable, CutsLongNamesAndDecodesThemLossily) {
    FileTable table;
    // 65,534 ASCII bytes and then a three-byte character: the cut falls inside it.
    const std::string name = std::string(65'534, 'a') + "\xE2\x82\xAC" + std::string(4'463, 'b');
    table.append({{name, 1, 1, 0}});
    table.appendRaw(std::string("raw\xff"), 2, 2, 99'999);
    table.read([&](FileTable::NameHeap names, FileTable::Records records) {
        EXPECT_EQ(records[0].nameLength, 65'535);
        EXPECT_EQ(FileTable::name(records[0], names), std::string(65'534, 'a') + "\xEF\xBF\xBD");
        EXPECT_EQ(FileTable::rawName(records[1], names), std::string("raw\xff"));
        EXPECT_EQ(FileTable::name(records[1], names), "raw\xEF\xBF\xBD");
        // appendRaw clamps the day as append does: 99,999 becomes 32,767.
        EXPECT_EQ(records[1].day, 32'767);
    });
}

// contains folds the row name but expects a needle that is already folded. That is why "Report"
// matches nothing, while the empty needle matches every row, including the empty name.
TEST(FileTable, ContainsFoldsTheNamesCaseInAnyScript) {
    FileTable table;
    table.append({{"Report.pdf", 0, 0, 0},
                  {"MYREPORT", 0, 0, 0},
                  {"", 0, 0, 0},
                  {"caf\xC3\xA9", 0, 0, 0},
                  {"CAF\xC3\x89", 0, 0, 0},
                  {"notes.txt", 0, 0, 0},
                  {"\xE2\x84\xAA\xC3\xA9", 0, 0, 0},  // the Kelvin sign folds to "k"
                  {"ca\xff\xC3\x89", 0, 0, 0}});      // a stray byte stays as it is
    // One expectation per table row, in append order.
    const struct {
        std::string needle;  // folded, as the search passes it
        std::vector<bool> expected;
    } cases[] = {
        {"report", {true, true, false, false, false, false, false, false}},
        {"Report", {false, false, false, false, false, false, false, false}},
        {"", {true, true, true, true, true, true, true, true}},
        {"\xC3\xA9", {false, false, false, true, true, false, true, true}},
        {"caf\xC3\xA9", {false, false, false, true, true, false, false, false}},
        {"k\xC3\xA9", {false, false, false, false, false, false, true, false}},
        {"notes.txt.", {false, false, false, false, false, false, false, false}},
    };
    table.read([&](FileTable::NameHeap names, FileTable::Records records) {
        for (const auto& c : cases) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(FileTable::contains(records[i], names, bytes(c.needle)), c.expected[i])
                    << "needle '" << c.needle << "' row " << i;
            }
        }
    });
    // The span overload folds only the haystack, so "ABC" contains "bc"; a needle longer than the
    // haystack never matches.
    EXPECT_TRUE(FileTable::contains(bytes("ABC"), bytes("bc")));
    EXPECT_FALSE(FileTable::contains(bytes("ab"), bytes("abc")));
}

}  // namespace
}  // namespace korvane
