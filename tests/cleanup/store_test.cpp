/*
 * Checks the store that keeps history.json, snapshots.json and samples.json in one data folder.
 * Each file is a JSON array rewritten whole, with a .lock file beside it that writers take turns
 * through. The tests cover how keys are spelled, trimming of snapshots and samples, hourly scan
 * records, dates made unique, unreadable files set aside under a name stamped with Unix seconds,
 * refused writes, paths that are not UTF-8, reconciling with the Trash, changes that change
 * nothing, and writers on several threads and processes. Every change reports a StoreResult;
 * stored is true even when a rule drops the change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/store.h"
#include "platform/xdg.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::readFile;
using test::TempTree;

// Dates are seconds since the reference date. By default a record frees 1000 bytes, is not
// trashed, counts as a cleanup and has no paths.
CleanRecord record(double date, const std::string& name, std::int64_t freed = 1000, bool trashed = false,
                   std::optional<CleanSource> source = CleanSource::cleanup,
                   std::optional<std::vector<std::string>> paths = std::nullopt) {
    return CleanRecord{Date::fromReference(date), name, freed, trashed, source, std::move(paths)};
}

std::vector<std::string> names(const std::vector<CleanRecord>& records) {
    std::vector<std::string> result;
    for (const auto& entry : records) result.push_back(entry.name);
    return result;
}

// Sorted names let tests state the exact contents of a folder, lock files and set-aside files
// included.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) result.push_back(entry.path().filename());
    std::sort(result.begin(), result.end());
    return result;
}

TEST(Store, FreshFolderIsCreatedAndFirstChangeCreatesItsFile) {
    TempTree tree;
    // The constructor makes missing parent folders, but no file appears until the first change.
    Store store(tree / "deep/data");
    EXPECT_TRUE(std::filesystem::is_directory(tree / "deep/data"));
    EXPECT_TRUE(store.snapshots().empty());
    EXPECT_TRUE(store.history().empty());
    EXPECT_TRUE(store.samples().empty());
    EXPECT_TRUE(entriesOf(tree / "deep/data").empty());

    const auto result = store.addRecord(record(700'000'000.25, "npm · 2 GB", 2'000'000'000, true, CleanSource::cleanup,
                                               std::vector<std::string>{"/t/files/a"}));
    ASSERT_TRUE(result.stored) << result.error;
    // The lock file that other processes changing the history take turns through.
    EXPECT_EQ(entriesOf(tree / "deep/data"), (std::vector<std::string>{"history.json", "history.lock"}));
    const auto json = nlohmann::json::parse(readFile(tree / "deep/data/history.json"));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["date"].get<double>(), 700'000'000.25);
    EXPECT_EQ(json[0]["name"], "npm · 2 GB");
    EXPECT_EQ(json[0]["freed"], 2'000'000'000);
    EXPECT_EQ(json[0]["trashed"], true);
    // The enum is written as display text; a missing source reads back as kind cleanup (below),
    // while source itself stays nullopt.
    EXPECT_EQ(json[0]["source"], "Cleanups");
    EXPECT_EQ(json[0]["trashedPaths"], nlohmann::json::array({"/t/files/a"}));

    // Absent optional fields are left out of the file, not written as null.
    ASSERT_TRUE(store.addRecord(record(700'000'001, "old", 5, false, std::nullopt)).stored);
    const auto second = nlohmann::json::parse(readFile(tree / "deep/data/history.json"))[1];
    EXPECT_FALSE(second.contains("source"));
    EXPECT_FALSE(second.contains("trashedPaths"));
    EXPECT_EQ(store.history()[1].kind(), CleanSource::cleanup);
}

TEST(Store, DefaultDirectoryFollowsTheEnvironment) {
    const char* saved = std::getenv("KORVANE_DATA_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("KORVANE_DATA_DIR", "~/not-expanded", 1);
    EXPECT_EQ(Store::defaultDirectory(), "~/not-expanded");
    ::setenv("KORVANE_DATA_DIR", "", 1);
    EXPECT_EQ(Store::defaultDirectory(), xdgDataHome(currentHome()) + "/Korvane");
    ::unsetenv("KORVANE_DATA_DIR");
    EXPECT_EQ(Store::defaultDirectory(), xdgDataHome(currentHome()) + "/Korvane");
    // Restores the earlier value; if there was none, the variable stays unset from the line
    // before.
    if (saved) ::setenv("KORVANE_DATA_DIR", previous.c_str(), 1);
}

TEST(Store, SnapshotsKeepTheLastOnes) {
    TempTree tree;
    Store store(tree.path());
    // Thirty-one snapshots with a limit of 30: the one dated 0 goes. The last has free 100-30=70
    // and .cache at 30.
    for (int i = 0; i < 31; ++i) {
        Snapshot snapshot{Date::fromReference(1000.0 * i), 100 - i, {{"/home/u/.cache", i}, {"/home/u/src", 7}}};
        ASSERT_TRUE(store.addSnapshot(snapshot, 30).stored);
    }
    const auto kept = store.snapshots();
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_EQ(kept.front().date, Date::fromReference(1000));  // the first one was dropped
    EXPECT_EQ(kept.back().free, 70);
    EXPECT_EQ(kept.back().folders.at("/home/u/.cache"), 30);

    // Trimming happens on each add with the limit given; a negative limit empties the list and
    // still reports stored.
    ASSERT_TRUE(store.addSnapshot(Snapshot{Date::fromReference(99'999), 1, {}}, 2).stored);
    EXPECT_EQ(store.snapshots().size(), 2u);
    ASSERT_TRUE(store.addSnapshot(Snapshot{Date::fromReference(100'000), 1, {}}, -3).stored);
    EXPECT_TRUE(store.snapshots().empty());
}

TEST(Store, SamplesAreSpacedAndAged) {
    TempTree tree;
    Store store(tree.path());
    const double base = 800'000'000;
    ASSERT_TRUE(store.addSample({Date::fromReference(base), 10}, 3600).stored);
    // This one is 3599.5 s after the first with a 3600 s spacing, so it is dropped while the call
    // still reports stored; exactly 3600 s later is accepted.
    ASSERT_TRUE(store.addSample({Date::fromReference(base + 3599.5), 11}, 3600).stored);  // too soon
    EXPECT_EQ(store.samples().size(), 1u);
    ASSERT_TRUE(store.addSample({Date::fromReference(base + 3600), 12}, 3600).stored);
    EXPECT_EQ(store.samples().size(), 2u);

    // 90 days back from the newest sample: exactly that old stays, a second older goes.
    TempTree aged;
    Store ageing(aged.path());
    const double newest = base + 90 * 86400.0;
    // A spacing of 0 lets both in. The third call ages by 90 days, which is 7'776'000 s back from
    // the newest sample, so the sample at -7'776'001 goes and the one at -7'776'000 stays.
    ASSERT_TRUE(ageing.addSample({Date::fromReference(newest - 7'776'001), 1}, 0).stored);
    ASSERT_TRUE(ageing.addSample({Date::fromReference(newest - 7'776'000), 2}, 0).stored);
    ASSERT_TRUE(ageing.addSample({Date::fromReference(newest), 3}, 3600, 90).stored);
    const auto kept = ageing.samples();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].free, 2);
    EXPECT_EQ(kept[1].free, 3);
}

TEST(Store, ScanRecordsAtMostHourly) {
    TempTree tree;
    Store store(tree.path());
    const double base = 800'000'000;
    // The size is appended to the name in decimal units (1'500'000'000 becomes "1.5 GB", 2'000'000
    // becomes "2 MB"). recordDate is set only when a record was really added.
    const auto first = store.recordScan("Home scanned", 1'500'000'000, Date::fromReference(base));
    ASSERT_TRUE(first.stored);
    ASSERT_TRUE(first.recordDate.has_value());
    ASSERT_TRUE(store.addRecord(record(base + 10, "npm")).stored);  // a non-scan record does not matter
    // Within 3600 s of the last scan record, so nothing is added, though stored is still true.
    const auto blocked = store.recordScan("Home scanned", 1, Date::fromReference(base + 3599));
    EXPECT_TRUE(blocked.stored);
    EXPECT_FALSE(blocked.recordDate.has_value());
    ASSERT_TRUE(store.recordScan("Home scanned", 2'000'000, Date::fromReference(base + 3600)).stored);
    // A scan record dated after the asked moment blocks too.
    ASSERT_TRUE(store.recordScan("Earlier", 1, Date::fromReference(base - 100'000)).stored);

    const auto history = store.history();
    // History keeps insertion order. The blocked call and "Earlier" (which is older than an
    // existing scan record) left nothing.
    EXPECT_EQ(names(history), (std::vector<std::string>{"Home scanned · 1.5 GB", "npm", "Home scanned · 2 MB"}));
    EXPECT_EQ(history[0].source, CleanSource::scan);
    EXPECT_EQ(history[0].freed, 0);
    EXPECT_FALSE(history[0].trashed);
    EXPECT_FALSE(history[0].trashedPaths.has_value());
}

TEST(Store, RecordDatesSurviveTheFileAndUndoTakesOnlyItsOwnRecord) {
    TempTree tree;
    Store store(tree.path());
    // Fractions, a tiny negative, a huge value and one step above 5: each double must survive the
    // file exactly.
    const std::vector<double> dates = {
        Date::now().secondsSinceReference, 0.1, 787'654'321.123456789, -3.0e-7, 1.0e15 + 0.125,
        std::nextafter(5.0, 6.0)};
    for (double date : dates) {
        const auto result = store.addRecord(record(date, "r"));
        ASSERT_TRUE(result.stored);
        EXPECT_EQ(result.recordDate, Date::fromReference(date));
    }
    const auto history = store.history();
    ASSERT_EQ(history.size(), dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) EXPECT_EQ(history[i].date.secondsSinceReference, dates[i]);

    // Two cleans in the same instant: the second moves on by the smallest step.
    const double instant = 790'000'000.5;
    const auto one = store.addRecord(record(instant, "first"));
    const auto two = store.addRecord(record(instant, "second"));
    const auto three = store.addRecord(record(instant, "third"));
    ASSERT_TRUE(one.stored && two.stored && three.stored);
    EXPECT_EQ(one.recordDate->secondsSinceReference, instant);
    // A clashing date moves up by one representable step, and a third clash steps past the second,
    // so every record has its own date.
    EXPECT_EQ(two.recordDate->secondsSinceReference, std::nextafter(instant, 1e300));
    EXPECT_EQ(three.recordDate->secondsSinceReference, std::nextafter(two.recordDate->secondsSinceReference, 1e300));
    // Because dates are unique, removing by date takes exactly one record.
    ASSERT_TRUE(store.removeRecord(*two.recordDate).stored);
    auto left = names(store.history());
    EXPECT_EQ(std::count(left.begin(), left.end(), "second"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "first"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "third"), 1);

    // A date no record has changes nothing but still rewrites the file.
    std::filesystem::remove(tree / "history.json");
    // With the file gone, the store starts again from an empty list.
    ASSERT_TRUE(store.addRecord(record(1, "only")).stored);
    ASSERT_TRUE(store.removeRecord(Date::fromReference(2)).stored);
    EXPECT_EQ(names(store.history()), std::vector<std::string>{"only"});
}

// An older file may hold duplicate dates; removal takes every record with that date.
TEST(Store, RecordsSharingADateInAnOlderFileAreRemovedTogether) {
    TempTree tree;
    tree.write("history.json",
               R"([{"date":5.5,"name":"a","freed":1,"trashed":false},)"
               R"({"date":5.5,"name":"b","freed":2,"trashed":false},{"date":6,"name":"c","freed":3,"trashed":false}])");
    Store store(tree.path());
    ASSERT_TRUE(store.removeRecord(Date::fromReference(5.5)).stored);
    EXPECT_EQ(names(store.history()), std::vector<std::string>{"c"});
}

TEST(Store, ReadsFilesFromOtherEncoders) {
    TempTree tree;
    // Escaped slashes, keys in any order, unknown keys, null optionals, an integer date,
    // a whole number written with a fraction.
    tree.write("history.json", R"([
      {"trashedPaths":["\/home\/u\/.local\/share\/Trash\/files\/a b","\/x\/\u00e9"],"extra":{"nested":[1,2]},
       "source":null,"trashed":true,"freed":5,"name":"npm \/ pip","date":1.5},
      {"date":700000000,"name":"s","freed":2.0,"trashed":false,"source":"Auto-clean","trashedPaths":null}
    ])");
    tree.write("snapshots.json", R"([{"folders":{"\/home\/u\/src":12},"free":3,"date":1e2,"more":"x"}])");
    // A leading byte order mark is accepted, and samples keep negative fractional dates.
    tree.write("samples.json", "\xEF\xBB\xBF[{\"free\":9,\"date\":-1.25}]");
    Store store(tree.path());

    const auto history = store.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].name, "npm / pip");
    EXPECT_EQ(history[0].trashedPaths, (std::vector<std::string>{"/home/u/.local/share/Trash/files/a b", "/x/\u00e9"}));
    EXPECT_FALSE(history[0].source.has_value());
    EXPECT_EQ(history[0].kind(), CleanSource::cleanup);
    EXPECT_EQ(history[1].date, Date::fromReference(700'000'000));
    EXPECT_EQ(history[1].freed, 2);
    // "Auto-clean" is the text for autoClean, and 2.0 is accepted as an integer where 1.5 is not.
    EXPECT_EQ(history[1].source, CleanSource::autoClean);
    EXPECT_FALSE(history[1].trashedPaths.has_value());
    EXPECT_EQ(store.snapshots().at(0).folders.at("/home/u/src"), 12);
    EXPECT_EQ(store.samples().at(0).date, Date::fromReference(-1.25));

    // Rewriting keeps every path intact.
    ASSERT_TRUE(store.addRecord(record(2, "new")).stored);
    // The path read through escaped slashes is written back and read again unchanged.
    EXPECT_EQ(store.history()[0].trashedPaths->at(0), "/home/u/.local/share/Trash/files/a b");
}

// Every way a history file can be unreadable: readers see nothing and leave it alone,
// the next change sets it aside intact and starts a list holding only that change.
TEST(Store, UnreadableFilesAreSetAsideOnTheNextChange) {
    // An unknown source text ("cleanups" with a lowercase c) spoils the whole file even though
    // null is fine. When trashedPathBytes is present it must be a list matching trashedPaths and
    // made of valid escapes. Very deep nesting must be refused without a crash.
    const std::vector<std::string> contents = {
        R"([{"date":1,"name":"x","freed":1,"trashed":false,"source":"cleanups"}])",   // source text
        R"([{"date":1,"name":"x","freed":1,"trashed":"no"}])",                        // wrong type
        R"([{"date":1,"name":"x","trashed":false}])",                                 // missing key
        R"([{"date":"2024-01-01T00:00:00Z","name":"x","freed":1,"trashed":false}])",  // date as text
        R"([{"date":1,"name":"x","freed":1.5,"trashed":false}])",                     // fraction for an integer
        R"([{"date":1,"name":"x","freed":18446744073709551615,"trashed":false}])",    // beyond 64 bits
        R"([{"date":1,"name":"x","freed":1,"trashed":false,"trashedPaths":"/a"}])",   // not a list
        // Exact bytes that do not match the paths, or cannot be decoded.
        R"([{"date":1,"name":"x","freed":1,"trashed":true,"trashedPaths":["/a","/b"],"trashedPathBytes":["/a"]}])",
        R"([{"date":1,"name":"x","freed":1,"trashed":true,"trashedPathBytes":["/a"]}])",
        R"([{"date":1,"name":"x","freed":1,"trashed":true,"trashedPaths":["/a"],"trashedPathBytes":["/a%G1"]}])",
        R"([{"date":1,"name":"x","freed":1,"trashed":true,"trashedPaths":["/a"],"trashedPathBytes":"/a"}])",
        R"([{"date":1,"free":1,"folders":{},"folderBytes":{"/a%ZZ":1}}])",
        R"({"date":1,"name":"x","freed":1,"trashed":false})",  // not an array
        R"([1])",
        "[{\"date\":1,\"name\":\"\xff\",\"freed\":1,\"trashed\":false}]",  // not UTF-8
        "[{\"date\":1,",                                                   // cut short
        "", std::string(100'000, '['),                                     // nested without end
        "[" + std::string(100'000, '[') + std::string(100'001, ']'),       // nested deep, closed
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        TempTree tree;
        tree.write("history.json", content);
        Store store(tree.path());
        // Reading an unreadable file gives an empty list and leaves the file as it was.
        EXPECT_TRUE(store.history().empty());
        EXPECT_EQ(readFile(tree / "history.json"), content);

        // Taking the time before and after brackets the Unix-seconds stamp in the set-aside name.
        const auto before = static_cast<long long>(std::time(nullptr));
        ASSERT_TRUE(store.addRecord(record(9, "after")).stored);
        const auto after = static_cast<long long>(std::time(nullptr));
        EXPECT_EQ(names(store.history()), std::vector<std::string>{"after"});

        const auto entries = entriesOf(tree.path());
        // Sorted: "history.json", "history.lock", then "history.unreadable-N.json", because 'j' <
        // 'l' < 'u'.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[1], "history.lock");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(entries[2], match, std::regex(R"(history\.unreadable-(\d+)\.json)")))
            << entries[2];
        const long long seconds = std::stoll(match[1]);
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
        EXPECT_EQ(readFile(tree / entries[2]), content);
    }

    // The same rule for the other two files; "[]" is a good, empty list.
    TempTree tree;
    // A sample without "free" is unreadable and gets set aside, while "[]" is read as empty and
    // stays.
    tree.write("samples.json", R"([{"date":1}])");
    tree.write("snapshots.json", "[]");
    Store store(tree.path());
    ASSERT_TRUE(store.addSample({Date::fromReference(5), 1}, 3600).stored);
    ASSERT_TRUE(store.addSnapshot({Date::fromReference(5), 1, {}}, 30).stored);
    EXPECT_EQ(store.samples().size(), 1u);
    EXPECT_EQ(store.snapshots().size(), 1u);
    const auto entries = entriesOf(tree.path());
    EXPECT_EQ(entries.size(), 5u);  // two files, their locks, one set aside
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& name) { return name.rfind("samples.unreadable-", 0) == 0; }),
              1);
}

// When the set-aside name is taken, nothing is overwritten: the change is refused and no
// recordDate is given.
TEST(Store, AnUnreadableFileThatCannotBeSetAsideIsKeptAndTheChangeRefused) {
    TempTree tree;
    const std::string content = R"([{"date":1,"name":"precious","freed":1,"trashed":false,"source":"?"}])";
    tree.write("history.json", content);
    // An earlier set-aside file holds every name the move could take in the next seconds.
    const auto now = static_cast<long long>(std::time(nullptr));
    // Fills the names for the current second and the four after it, so a move during the test
    // finds its name taken.
    for (long long second = now; second < now + 5; ++second)
        tree.write("history.unreadable-" + std::to_string(second) + ".json", "earlier");
    Store store(tree.path());

    const auto result = store.addRecord(record(9, "new"));
    EXPECT_FALSE(result.stored);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.recordDate.has_value());
    EXPECT_EQ(readFile(tree / "history.json"), content);
    EXPECT_EQ(readFile(tree / ("history.unreadable-" + std::to_string(now) + ".json")), "earlier");
}

// Refusals of permission: a file the user cannot read is unreadable like a corrupt one,
// and one that cannot be moved aside because the folder is read-only is kept untouched.
TEST(Store, PermissionRefusals) {
    // Root ignores permission bits, so the refusals below would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and moves everything";
    TempTree tree;
    const std::string good = R"([{"date":1,"name":"mine","freed":1,"trashed":false}])";
    tree.write("data/history.json", good);
    // Mode 0 makes a good file unreadable, and it is treated like a corrupt one: hidden from
    // readers and set aside on the next change.
    tree.chmod("data/history.json", 0);
    Store store(tree / "data");
    EXPECT_TRUE(store.history().empty());
    ASSERT_TRUE(store.addRecord(record(2, "new")).stored);
    EXPECT_EQ(names(store.history()), std::vector<std::string>{"new"});
    const auto entries = entriesOf(tree / "data");
    ASSERT_EQ(entries.size(), 3u);  // the new file, its lock and the one set aside
    EXPECT_EQ(entries[1], "history.lock");
    // The set-aside copy keeps mode 0, so read permission is given back before comparing its
    // contents.
    tree.chmod("data/" + entries[2], 0644);
    EXPECT_EQ(readFile(tree / ("data/" + entries[2])), good);

    TempTree locked;
    const std::string corrupt = "[{";
    locked.write("data/history.json", corrupt);
    // A read-only folder allows neither the move nor a lock file, so the error names the
    // unreadable file and the folder is left exactly as it was.
    locked.chmod("data", 0555);
    Store lockedStore(locked / "data");
    const auto result = lockedStore.addRecord(record(3, "refused"));
    EXPECT_FALSE(result.stored);
    EXPECT_NE(result.error.find("unreadable"), std::string::npos) << result.error;
    EXPECT_EQ(readFile(locked / "data/history.json"), corrupt);
    EXPECT_EQ(entriesOf(locked / "data"), std::vector<std::string>{"history.json"});
    // Samples fail too, since nothing new can be created in the folder.
    EXPECT_FALSE(lockedStore.addSample({Date::fromReference(1), 1}, 0).stored);  // nothing new can be written
}

TEST(Store, FailedWritesAreReported) {
    TempTree tree;
    // A data "folder" that is a file: nothing can be written into it.
    Store blocked(tree.write("not-a-folder", "x"));
    auto result = blocked.addRecord(record(1, "lost"));
    EXPECT_FALSE(result.stored);
    EXPECT_NE(result.error.find("history.json"), std::string::npos) << result.error;
    EXPECT_FALSE(blocked.addSample({Date::fromReference(1), 1}, 0).stored);
    EXPECT_FALSE(blocked.markTrashEmptied().stored);
    // The error names the file that could not be written, and the blocking file keeps its
    // contents.
    EXPECT_EQ(readFile(tree / "not-a-folder"), "x");

    // What JSON text cannot carry is refused before the file is touched.
    Store store(tree / "data");
    ASSERT_TRUE(store.addRecord(record(1, "kept")).stored);
    const auto saved = readFile(tree / "data/history.json");
    // A name that is not UTF-8, NaN and infinity cannot be written as JSON, so each is refused and
    // the saved file stays byte-identical.
    const std::vector<CleanRecord> refused = {
        record(2, "bad \xff name"),
        record(std::nan(""), "no date"),
        record(HUGE_VAL, "endless"),
    };
    for (const auto& bad : refused) {
        result = store.addRecord(bad);
        EXPECT_FALSE(result.stored) << bad.name;
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(readFile(tree / "data/history.json"), saved);
    }
    // No temporary left behind.
    EXPECT_EQ(entriesOf(tree / "data"), (std::vector<std::string>{"history.json", "history.lock"}));
}

// Linux names are bytes: paths that are not UTF-8 come back exactly, files of UTF-8
// paths are written as before, and a reader that knows only the old keys (python's json
// here, or an older Korvane) still reads the file, with U+FFFD for what it cannot show.
TEST(Store, PathsThatAreNotUtf8ComeBackByteForByte) {
    TempTree tree;
    const std::string old =
        R"([{"date":1.5,"name":"old","freed":10,"trashed":true,"source":"Cleanups","trashedPaths":["/t/files/é 50%"]}])";
    tree.write("data/history.json", old);
    Store store(tree / "data");
    // Paths with bytes that are not valid UTF-8, next to a plain one, including a literal percent
    // sign.
    const std::vector<std::string> odd = {"/t/files/caf\xe9", "/t/files/plain", "/t/files/50% \xc3(", "/t/\xff/x"};
    const auto stored = store.addRecord(record(2, "new", 20, true, CleanSource::cleanup, odd));
    ASSERT_TRUE(stored.stored) << stored.error;
    const auto history = store.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].trashedPaths, std::vector<std::string>{"/t/files/é 50%"});
    EXPECT_EQ(history[1].trashedPaths, odd);
    // The old record is written as it was read.
    const std::string text = readFile(tree / "data/history.json");
    // Everything except the closing bracket matches, so the old record is the file's first
    // element, spelled exactly as before.
    EXPECT_EQ(text.substr(0, old.size() - 1), old.substr(0, old.size() - 1)) << text;

    // Runs python3 under timeout with patience converted from milliseconds to seconds, passing the
    // file as argv[1].
    const auto python = [&](const std::string& script, const std::string& file) {
        return test::run({"timeout", std::to_string(test::patience / 1000), "python3", "-c", script, file}).output;
    };
    if (test::hasProgram("python3")) {
        // A reader of trashedPaths alone gets each bad byte as U+FFFD, while the store keeps the
        // exact bytes under another key.
        EXPECT_EQ(python("import json,sys; r=json.load(open(sys.argv[1], encoding='utf-8'))[1]; "
                         "print(r['trashedPaths'][0], r['trashedPaths'][1], r['trashedPaths'][3], sep='|')",
                         tree / "data/history.json"),
                  "/t/files/caf\xef\xbf\xbd|/t/files/plain|/t/\xef\xbf\xbd/x\n");
    }

    // Snapshots of folders whose names are not UTF-8.
    const Snapshot snapshot{Date::fromReference(3), 99, {{"/h/ok", 1}, {"/h/caf\xe9", 2}, {"/h/%41\xff", 3}}};
    ASSERT_TRUE(store.addSnapshot(snapshot, 30).stored);
    ASSERT_EQ(store.snapshots().size(), 1u);
    EXPECT_EQ(store.snapshots()[0].folders, snapshot.folders);
    if (test::hasProgram("python3")) {
        EXPECT_EQ(python("import json,sys; print(json.load(open(sys.argv[1], encoding='utf-8'))[0]['folders'])",
                         tree / "data/snapshots.json"),
                  "{'/h/ok': 1}\n");
    }

    // Reconciling with the Trash looks at the exact places.
    const std::string there = tree.write("t/files/caf\xe9", "x");
    Store trashStore(tree / "trash-data");
    ASSERT_TRUE(trashStore.addRecord(record(5, "waits", 1, true, CleanSource::cleanup, std::vector<std::string>{there}))
                    .stored);
    ASSERT_TRUE(trashStore.reconcileTrash().stored);
    EXPECT_TRUE(trashStore.history()[0].trashed);
    test::removeTree(there);
    ASSERT_TRUE(trashStore.reconcileTrash().stored);
    EXPECT_FALSE(trashStore.history()[0].trashed);
}

TEST(Store, TrashStateOfRecords) {
    TempTree tree;
    const std::string there = tree.write("Trash/files/there");
    // A link counts as still there even when its target is missing.
    const std::string link = tree.symlink("/nonexistent/target", "Trash/files/dangling");  // a link is still there
    const std::string gone1 = tree / "Trash/files/gone1";
    const std::string gone2 = tree / "Trash/files/gone2";
    using Paths = std::vector<std::string>;
    Store store(tree / "data");
    const std::vector<CleanRecord> records = {
        record(1, "empty list", 10, true, CleanSource::cleanup, Paths{}),
        record(2, "one left", 20, true, CleanSource::cleanup, Paths{gone1, there}),
        record(3, "all gone", 30, true, CleanSource::uninstall, Paths{gone1, gone2}),
        record(4, "no paths", 40, true, CleanSource::cleanup, std::nullopt),
        record(5, "link left", 50, true, CleanSource::cleanup, Paths{link}),
        record(6, "deleted", 60, false, CleanSource::cleanup, std::nullopt),
    };
    for (const auto& entry : records) ASSERT_TRUE(store.addRecord(entry).stored);

    ASSERT_TRUE(store.reconcileTrash().stored);
    auto history = store.history();
    ASSERT_EQ(history.size(), records.size());
    // A record stays trashed if any of its paths remains, or if it has no paths or an empty list
    // to check. "all gone" clears and loses its paths, and the empty list is kept as it was.
    const std::vector<bool> stillTrashed = {true, true, false, true, true, false};
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].trashed, stillTrashed[i]) << history[i].name;
        EXPECT_EQ(history[i].date, records[i].date);
        EXPECT_EQ(history[i].source, records[i].source);
    }
    EXPECT_FALSE(history[2].trashedPaths.has_value());
    EXPECT_EQ(history[0].trashedPaths, Paths{});

    // With true, only records still trashed are kept; with false (below), every record goes.
    ASSERT_TRUE(store.clearHistory(true).stored);
    EXPECT_EQ(names(store.history()), (std::vector<std::string>{"empty list", "one left", "no paths", "link left"}));

    // Emptying the Trash clears every trashed flag and path list but keeps freed.
    ASSERT_TRUE(store.markTrashEmptied().stored);
    history = store.history();
    for (const auto& entry : history) {
        EXPECT_FALSE(entry.trashed);
        EXPECT_FALSE(entry.trashedPaths.has_value());
    }
    EXPECT_EQ(history[1].freed, 20);

    ASSERT_TRUE(store.clearHistory(true).stored);
    EXPECT_TRUE(store.history().empty());
    EXPECT_EQ(readFile(tree / "data/history.json"), "[]");
    ASSERT_TRUE(store.addRecord(record(7, "x", 1, true)).stored);
    ASSERT_TRUE(store.clearHistory(false).stored);
    EXPECT_TRUE(store.history().empty());
}

// Inode plus modification time in nanoseconds: a replaced file gets a new inode, and any rewrite
// moves the time.
struct FileIdentity {
    ino_t inode = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The status refresh adds a sample every minute and the Trash check reconciles the history
// at every rescan: a change that leaves the list as it was must not touch the file.
TEST(Store, ChangesThatChangeNothingLeaveTheFileUntouched) {
    TempTree tree;
    const std::string kept = tree.write("Trash/files/kept");
    Store store(tree / "data");
    using Paths = std::vector<std::string>;
    ASSERT_TRUE(store.addRecord(record(1000, "npm", 10, true, CleanSource::cleanup, Paths{kept})).stored);
    ASSERT_TRUE(store.recordScan("Scanned home folder", 5, Date::fromReference(2000)).stored);
    ASSERT_TRUE(store.addSample(FreeSample{Date::fromReference(2000), 50}, 3600).stored);
    const std::string history = tree / "data/history.json";
    const std::string samples = tree / "data/samples.json";

    struct Case {
        const char* what;
        std::string file;
        std::function<StoreResult()> change;
    };
    const std::vector<Case> unchanged = {
        {"a sample within the hour", samples,
         [&] {
             // Only 60 s after the sample at 2000, well within the hour, so nothing is added and
             // the file must stay untouched.
             return store.addSample(FreeSample{Date::fromReference(2060), 49}, 3600);
         }},
        {"reconciling while the item is still in the Trash", history, [&] { return store.reconcileTrash(); }},
        {"a scan record within the hour", history,
         [&] { return store.recordScan("Scanned home folder", 6, Date::fromReference(2100)); }},
        {"removing a record that is not there", history, [&] { return store.removeRecord(Date::fromReference(3)); }},
    };
    for (const auto& entry : unchanged) {
        // An old time makes any rewrite, however quick, show in the modification time.
        tree.touch(entry.file.substr(tree.path().size() + 1), 1'000'000);
        const FileIdentity before = identityOf(entry.file);
        const std::string content = readFile(entry.file);
        const StoreResult result = entry.change();
        EXPECT_TRUE(result.stored) << entry.what << ": " << result.error;
        EXPECT_EQ(identityOf(entry.file), before) << entry.what;
        EXPECT_EQ(readFile(entry.file), content) << entry.what;
    }

    const std::vector<Case> changed = {
        {"a sample an hour later", samples,
         [&] {
             // Exactly 3600 s after 2000, the first moment a new sample is allowed.
             return store.addSample(FreeSample{Date::fromReference(5600), 48}, 3600);
         }},
        {"reconciling once the item left the Trash", history,
         [&] {
             std::filesystem::remove(kept);
             return store.reconcileTrash();
         }},
    };
    for (const auto& entry : changed) {
        tree.touch(entry.file.substr(tree.path().size() + 1), 1'000'000);
        const FileIdentity before = identityOf(entry.file);
        ASSERT_TRUE(entry.change().stored) << entry.what;
        const FileIdentity after = identityOf(entry.file);
        // A new inode shows the file is replaced rather than edited in place.
        EXPECT_NE(after.inode, before.inode) << entry.what;
        EXPECT_NE(after.modifiedNanoseconds, before.modifiedNanoseconds) << entry.what;
    }
    EXPECT_EQ(store.samples().size(), 2u);
    EXPECT_FALSE(store.history()[0].trashed);

    // A file written by another encoder (same records, other spelling) is brought to ours
    // once, then left alone.
    test::removeTree(tree / "data/other");
    Store other(tree / "data/other");
    // Written after the store was made, in another spelling: a space inside the brackets, keys
    // reordered, and 5.0 for 5.
    tree.write("data/other/history.json", R"([ {"name":"x","date":5.0,"freed":1,"trashed":false} ])");
    ASSERT_TRUE(other.markTrashEmptied().stored);
    const std::string rewritten = readFile(tree / "data/other/history.json");
    // The first change writes the store's own spelling ("date":5) even though no record changed;
    // the second then leaves the file alone.
    EXPECT_NE(rewritten.find("\"date\":5"), std::string::npos) << rewritten;
    const FileIdentity settled = identityOf(tree / "data/other/history.json");
    ASSERT_TRUE(other.markTrashEmptied().stored);
    EXPECT_EQ(identityOf(tree / "data/other/history.json"), settled);
}

// Writers on several threads, all in the same instant: no record is lost, each thread's
// records keep their order, and no two records share a date.
TEST(Store, ConcurrentWritersLoseNothing) {
    TempTree tree;
    Store store(tree.path());
    // Eight threads of 25 records each, all dated the same instant, so every add after the first
    // must move its date on.
    constexpr int threads = 8;
    constexpr int perThread = 25;
    const Date instant = Date::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                EXPECT_TRUE(
                    store.addRecord(record(instant.secondsSinceReference, std::to_string(t) + ":" + std::to_string(i)))
                        .stored);
                // A spacing of -1e12 means no sample is too soon, and the offsets t*100000+i keep
                // every sample date distinct.
                EXPECT_TRUE(store.addSample({instant.adding(t * 100000 + i), t}, -1e12).stored);
                EXPECT_LE(store.history().size(), static_cast<std::size_t>(threads * perThread));
            }
        });
    }
    for (auto& worker : workers) worker.join();

    const auto history = store.history();
    ASSERT_EQ(history.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    std::vector<double> dates;
    for (const auto& entry : history) {
        // The thread number before ':' picks that thread's counter, which must match i in order.
        const int t = std::stoi(entry.name.substr(0, entry.name.find(':')));
        EXPECT_EQ(entry.name, std::to_string(t) + ":" + std::to_string(next[t]++));
        dates.push_back(entry.date.secondsSinceReference);
    }
    std::sort(dates.begin(), dates.end());
    // After sorting, no two neighbouring dates are equal, so every date is unique.
    EXPECT_EQ(std::adjacent_find(dates.begin(), dates.end()), dates.end());
    EXPECT_EQ(store.samples().size(), static_cast<std::size_t>(threads * perThread));
}

// Two processes (the app and the command line, or two apps) adding records at once:
// every addition that reports "stored" is in the file afterwards.
TEST(Store, TwoProcessesAddingRecordsLoseNothing) {
    TempTree tree;
    constexpr int perProcess = 100;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        // Each child makes its own Store and leaves through _exit, which skips exit handlers and
        // does not flush stdio buffers copied from the parent.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Store store(tree.path());
            int failures = 0;
            for (int i = 0; i < perProcess; ++i) {
                const auto name = std::to_string(process) + ":" + std::to_string(i);
                // Dates 0 to 99 and 1000 to 1099 never clash between the two processes, so the
                // only risk is lost writes.
                if (!store.addRecord(record(1000 * process + i, name)).stored) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every addition reported stored";
    }
    // A fresh store reads the file both children wrote, which must hold all 200 records.
    EXPECT_EQ(Store(tree.path()).history().size(), static_cast<std::size_t>(2 * perProcess));
}

}  // namespace
}  // namespace korvane
