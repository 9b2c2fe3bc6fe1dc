// The freedesktop Trash on a temporary home, checked against trash-cli and gio in
// both directions: what Korvane trashes is listed and restored by trash-cli, what
// trash-put and gio trashed is measured and emptied by Korvane, and odd names
// (spaces, "%", newlines, invalid UTF-8) survive.

#include "cleanup/trash.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/archiver.h"
#include "cleanup/cleaner.h"
#include "cleanup/store.h"
#include "cleanup/trends.h"
#include "index/size_scanner.h"
#include "platform/freedesktop_trash.h"
#include "platform/mount_table.h"
#include "platform/path_normalize.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "support/trash_home.h"

namespace korvane {
namespace {

class TrashTest : public test::TrashHomeTest {};

TEST_F(TrashTest, WhatKorvaneTrashesIsListedAndRestoredByTrashCli) {
    if (!test::hasProgram("trash-list") || !test::hasProgram("trash-restore")) GTEST_SKIP() << "trash-cli missing";
    const std::vector<std::string> names = {"plain.txt", "with space", "50% off", "new\nline", "folder of things"};
    std::vector<TrashedItem> items;
    for (const auto& name : names) {
        std::string path = name == "folder of things" ? tree.write("home/docs/" + name + "/inner", "inside")
                                                      : tree.write("home/docs/" + name, "content of " + name);
        if (name == "folder of things") path = home + "/docs/" + name;
        auto trashed = TrashUndo::moveToTrash(path);
        ASSERT_TRUE(trashed);
        EXPECT_FALSE(test::exists(path));
        EXPECT_EQ(*trashed, trash + "/files/" + name);
        EXPECT_TRUE(test::exists(*trashed));
        items.push_back({path, *trashed});
    }
    std::string listing = test::run({"trash-list"}).output;
    for (const auto& item : items) {
        EXPECT_NE(listing.find(" " + item.original + "\n"), std::string::npos) << listing;
    }

    for (const auto& item : items) {
        auto restored = test::run({"trash-restore", item.original}, {}, "0\n");
        EXPECT_EQ(restored.status, 0) << restored.output;
        EXPECT_TRUE(test::exists(item.original)) << item.original << "\n" << restored.output;
        EXPECT_FALSE(test::exists(item.trashed));
    }
    EXPECT_EQ(test::readFile(home + "/docs/new\nline"), "content of new\nline");
    EXPECT_EQ(test::readFile(home + "/docs/folder of things/inner"), "inside");
    EXPECT_TRUE(namesIn(trash + "/info").empty());
}

TEST_F(TrashTest, InvalidUtf8NamesAreRecordedLikeGioAndComeBack) {
    if (!test::hasProgram("gio")) GTEST_SKIP() << "gio missing";
    const std::string name = "bad\xff name%\x01";
    std::string first = tree.write("home/a/" + name, "gio's");
    ASSERT_EQ(test::run({"gio", "trash", first}).status, 0);
    std::string second = tree.write("home/a/" + name, "ours");
    auto trashed = TrashUndo::moveToTrash(second);
    ASSERT_TRUE(trashed);
    ASSERT_NE(*trashed, trash + "/files/" + name) << "the name gio took must not be reused";

    // Both records name the same original place in the same encoding.
    auto pathLine = [](const std::string& info) {
        std::string text = test::readFile(info);
        auto start = text.find("Path=");
        return text.substr(start, text.find('\n', start) - start);
    };
    std::string gioLine = pathLine(trash + "/info/" + name + ".trashinfo");
    std::string ourName = trashed->substr(trashed->find_last_of('/') + 1);
    EXPECT_EQ(pathLine(trash + "/info/" + ourName + ".trashinfo"), gioLine);
    EXPECT_EQ(FreedesktopTrash::decodePath(gioLine.substr(5)), second);

    EXPECT_TRUE(TrashUndo::restore({{second, *trashed}}).empty());
    EXPECT_EQ(test::readFile(second), "ours");
    EXPECT_FALSE(test::exists(trash + "/info/" + ourName + ".trashinfo"));
    if (test::hasProgram("trash-list")) {
        // trash-cli still lists gio's item (with a replacement character for the bad byte).
        EXPECT_NE(test::run({"trash-list"}).output.find(home + "/a/bad\xEF\xBF\xBD name%"), std::string::npos);
    }
}

TEST_F(TrashTest, ItemsOtherToolsTrashedAreMeasuredAndEmptied) {
    if (!test::hasProgram("trash-put") || !test::hasProgram("gio")) GTEST_SKIP() << "trash-cli or gio missing";
    ASSERT_EQ(TrashInfo::size(home, test::homeTrashOnly), 0) << "a Trash never used is empty";
    tree.writeSize("home/big file", 300'000);
    tree.writeSize("home/dir/one", 50'000);
    tree.writeSize("home/dir/sub/two", 70'000);
    tree.writeSize("home/by gio", 20'000);
    tree.symlink("/etc/hostname", "home/dir/link-out");
    ASSERT_EQ(test::run({"trash-put", home + "/big file", home + "/dir"}).status, 0);
    ASSERT_EQ(test::run({"gio", "trash", home + "/by gio"}).status, 0);
    tree.write("home/.local/share/Trash/directorysizes", "4096 1 dir\n");

    // The same count find gives: the allocated blocks of every file below files/.
    auto blocks = test::run({"find", trash + "/files", "-type", "f", "-printf", "%b\\n"});
    std::int64_t expected = 0;
    for (std::size_t start = 0; start < blocks.output.size();) {
        auto end = blocks.output.find('\n', start);
        expected += std::stoll(blocks.output.substr(start, end - start)) * 512;
        start = end + 1;
    }
    EXPECT_GT(expected, 440'000);
    EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), expected);

    struct stat hostname;
    ASSERT_EQ(lstat("/etc/hostname", &hostname), 0);
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_TRUE(namesIn(trash + "/files").empty());
    EXPECT_TRUE(namesIn(trash + "/info").empty());
    EXPECT_FALSE(test::exists(trash + "/directorysizes"));
    EXPECT_TRUE(test::exists("/etc/hostname"));
    if (test::hasProgram("trash-list")) {
        // trash-list also shows other volumes' Trash folders, which tests running at
        // the same time may fill; none of this home's items may remain.
        EXPECT_EQ(test::run({"trash-list"}).output.find(home), std::string::npos);
    }
    EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), 0);
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt) << "emptying an empty Trash succeeds";
}

// Records without their item: one written a moment ago belongs to a move under way (the
// item follows) and stays; one left behind long ago by a move cut short goes with the
// emptying.
TEST_F(TrashTest, ARecordWithoutItsItemGoesOnlyWhenItIsOld) {
    const std::string item = tree.write("home/doc.txt", "x");
    ASSERT_TRUE(TrashUndo::moveToTrash(item));
    tree.write("home/.local/share/Trash/info/on its way.trashinfo", "[Trash Info]\nPath=/x/on%20its%20way\n");
    tree.write("home/.local/share/Trash/info/left behind.trashinfo", "[Trash Info]\nPath=/x/left%20behind\n");
    tree.touch("home/.local/share/Trash/info/left behind.trashinfo", std::time(nullptr) - 3600);
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_TRUE(namesIn(trash + "/files").empty());
    EXPECT_EQ(namesIn(trash + "/info"), std::vector<std::string>{"on its way.trashinfo"});
}

TEST_F(TrashTest, ALinkIsTrashedAsALink) {
    std::string target = tree.write("precious/data", "keep me");
    std::string link = tree.symlink(tree / "precious", "home/cache-link");
    auto trashed = TrashUndo::moveToTrash(link);
    ASSERT_TRUE(trashed);
    struct stat info;
    ASSERT_EQ(lstat(trashed->c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_EQ(test::readFile(target), "keep me");
}

TEST_F(TrashTest, ATrashWhoseItemsFolderIsALinkIsNotEmptied) {
    std::string kept = tree.write("home/Documents/thesis.tex", "years of work");
    tree.mkdir("home/.local/share/Trash");
    tree.symlink(home + "/Documents", "home/.local/share/Trash/files");
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), "Refused, symbolic link: " + trash + "/files");
    EXPECT_EQ(test::readFile(kept), "years of work");
}

TEST_F(TrashTest, RestoreReportsEveryItemThatStays) {
    EXPECT_TRUE(TrashUndo::restore({}).empty());

    std::string taken = tree.write("home/docs/taken.txt", "old");
    auto takenTrashed = TrashUndo::moveToTrash(taken);
    tree.write("home/docs/taken.txt", "new");

    std::string deepFolder = tree.write("home/gone/deeper/file.txt", "deep");
    auto deepTrashed = TrashUndo::moveToTrash(deepFolder);
    test::removeTree(home + "/gone");

    std::string vanished = tree.write("home/docs/vanished.txt", "x");
    auto vanishedTrashed = TrashUndo::moveToTrash(vanished);
    test::removeTree(*vanishedTrashed);

    auto messages =
        TrashUndo::restore({{taken, *takenTrashed}, {deepFolder, *deepTrashed}, {vanished, *vanishedTrashed}});
    EXPECT_EQ(messages, (std::vector<std::string>{"Something new is already at taken.txt; left it in the Trash",
                                                  "vanished.txt is no longer in the Trash"}));
    EXPECT_EQ(test::readFile(taken), "new");
    EXPECT_TRUE(test::exists(*takenTrashed));
    EXPECT_EQ(test::readFile(deepFolder), "deep");
}

// Korvane's item left the Trash by other means (emptied by the file manager) and another
// tool then trashed a file of the same name into the same place: Undo must not bring
// that other file to Korvane's old place.
TEST_F(TrashTest, AnotherItemThatTookTheNameInTheTrashIsNotPutBack) {
    if (!test::hasProgram("trash-put")) GTEST_SKIP() << "trash-cli missing";
    std::string ours = tree.write("home/a/notes.txt", "from a");
    auto trashed = TrashUndo::moveToTrash(ours);
    ASSERT_TRUE(trashed);
    test::removeTree(trash + "/files");
    test::removeTree(trash + "/info");
    std::string theirs = tree.write("home/b/notes.txt", "from b");
    ASSERT_EQ(test::run({"trash-put", theirs}).status, 0);
    ASSERT_EQ(test::readFile(*trashed), "from b") << "trash-cli took the same name";

    EXPECT_EQ(TrashUndo::restore({{ours, *trashed}}), std::vector<std::string>{"notes.txt is no longer in the Trash"});
    EXPECT_FALSE(test::exists(ours));
    EXPECT_EQ(test::readFile(*trashed), "from b");
    EXPECT_TRUE(test::exists(trash + "/info/notes.txt.trashinfo"));
}

// Whatever the record beside an item says or is, the item goes back only to the place
// its undo record names, and only when the record names that place too.
TEST_F(TrashTest, PutBackTrustsOnlyARecordThatNamesTheSamePlace) {
    const std::string unreadable = ": its record in the Trash is missing or unreadable; left it in the Trash";
    struct Case {
        std::string label;
        std::function<void(const std::string& info, const std::string& original)> spoil;
        std::string message;  // after the item's name
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string& info, const std::string&) { test::removeTree(info); }, unreadable},
        {"a pipe that never ends",
         [](const std::string& info, const std::string&) {
             test::removeTree(info);
             ASSERT_EQ(::mkfifo(info.c_str(), 0600), 0);
         },
         unreadable},
        {"a link to a record that would match",
         [&](const std::string& info, const std::string& original) {
             std::string elsewhere = tree.write("elsewhere.trashinfo", "[Trash Info]\nPath=" + original + "\n");
             test::removeTree(info);
             ASSERT_EQ(::symlink(elsewhere.c_str(), info.c_str()), 0);
         },
         unreadable},
        {"huge",
         [](const std::string& info, const std::string& original) {
             test::run({"sh", "-c",
                        "printf '[Trash Info]\\nPath=%s\\n' \"$2\" > \"$1\"; head -c 200000 /dev/zero | "
                        "tr '\\0' '#' >> \"$1\"",
                        "sh", info, original});
         },
         unreadable},
        {"pointing to /etc",
         [](const std::string& info, const std::string&) {
             test::run({"sh", "-c", "printf '[Trash Info]\\nPath=/etc/hostname\\n' > \"$1\"", "sh", info});
         },
         " is no longer in the Trash"},
        {"two places",
         [](const std::string& info, const std::string& original) {
             test::run({"sh", "-c", "printf '[Trash Info]\\nPath=%s\\nPath=/etc/hostname\\n' \"$2\" > \"$1\"", "sh",
                        info, original});
         },
         unreadable},
        {"a way round through ..",
         [](const std::string& info, const std::string& original) {
             std::string roundabout = original.substr(0, original.rfind('/')) + "/../docs/item.txt";
             test::run({"sh", "-c", "printf '[Trash Info]\\nPath=%s\\n' \"$2\" > \"$1\"", "sh", info, roundabout});
         },
         " is no longer in the Trash"},
    };
    for (const auto& [label, spoil, message] : cases) {
        std::string original = tree.write("home/docs/item.txt", label);
        auto trashed = TrashUndo::moveToTrash(original);
        ASSERT_TRUE(trashed) << label;
        std::string info = *FreedesktopTrash::infoFileFor(*trashed);
        spoil(info, original);
        EXPECT_EQ(TrashUndo::restore({{original, *trashed}}), std::vector<std::string>{"item.txt" + message}) << label;
        EXPECT_FALSE(test::exists(original)) << label;
        EXPECT_EQ(test::readFile(*trashed), label);
        EXPECT_TRUE(test::exists("/etc/hostname"));
        test::removeTree(*trashed);
        test::removeTree(info);
    }
}

// A clean of items whose names are not UTF-8 (ordinary on Linux, where names are bytes):
// its history record is saved with the exact Trash paths, counts as in the Trash while
// they are there, and Undo puts every item back and removes the record.
TEST_F(TrashTest, ACleanOfNamesThatAreNotUtf8IsRecordedAndUndone) {
    const std::string latin1 = tree.write("home/old/caf\xe9 notes.txt", "Latin-1");
    const std::string folder = tree.mkdir("home/old/\xff\xfe dir");
    tree.write("home/old/\xff\xfe dir/inner", "inside");
    const CleanCategory category{"old", "Old things", "", {latin1, folder}, std::nullopt};
    const CleanResult result = Cleaner(PathGuard(home, category.paths)).clean(category, CleanMode::moveToTrash);
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    ASSERT_EQ(result.trashed.size(), 2u);
    EXPECT_EQ(result.trashed[0].trashed, trash + "/files/caf\xe9 notes.txt");

    Store store(home + "/data");
    std::vector<std::string> paths;
    for (const auto& item : result.trashed) paths.push_back(item.trashed);
    const auto stored =
        store.addRecord(CleanRecord{Date::now(), category.name, result.freedBytes, true, CleanSource::cleanup, paths});
    ASSERT_TRUE(stored.stored) << stored.error;
    ASSERT_TRUE(stored.recordDate);
    ASSERT_TRUE(store.reconcileTrash().stored);
    auto history = store.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].trashedPaths, paths);
    EXPECT_TRUE(history[0].trashed) << "its items are still in the Trash";
    EXPECT_EQ(Trends::inTrash(history), result.freedBytes);

    EXPECT_TRUE(TrashUndo::restore(result.trashed).empty());
    EXPECT_EQ(test::readFile(latin1), "Latin-1");
    EXPECT_EQ(test::readFile(folder + "/inner"), "inside");
    EXPECT_TRUE(namesIn(trash + "/files").empty());
    EXPECT_TRUE(namesIn(trash + "/info").empty());
    ASSERT_TRUE(store.removeRecord(*stored.recordDate).stored);
    EXPECT_TRUE(store.history().empty());
}

TEST(TrashRecords, PathIsReadAsTheRecordsOwnersReadIt) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[Trash Info]\nPath=/home/u/a%20b%25\nDeletionDate=2024-05-01T10:00:00\n", "/home/u/a b%"},
        {"[Trash Info]\nPath=/home/u/no-date\n", "/home/u/no-date"},
        {"# written by hand\n\n[Trash Info]\r\nPath = /home/u/spaced\r\n", "/home/u/spaced"},
        {"[Trash Info]\nPath=Photos/relative.jpg\n", "Photos/relative.jpg"},
        {"[Trash Info]\nPath=/same\nPath=/same\n", "/same"},
        {"[Trash Info]\nPath=/first\n[Extra]\nPath=/elsewhere\n", "/first"},
        {"[Trash Info]\nPath=/first\nPath=/second\n", std::nullopt},
        {"Path=/no/group\n", std::nullopt},
        {"[Other]\nPath=/x\n[Trash Info]\nPath=/y\n", std::nullopt},
        {"[Trash Info]\nDeletionDate=2024-05-01T10:00:00\n", std::nullopt},
        {"[Trash Info]\nPath=/bad%4\n", std::nullopt},
        {"[Trash Info]\nPath=/nul%00byte\n", std::nullopt},
        {"[Trash Info]\nPath=\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, path] : cases) EXPECT_EQ(FreedesktopTrash::recordedPath(text), path) << text;
}

TEST_F(TrashTest, SameNamesGetDistinctPlacesAndEveryOneComesBack) {
    std::vector<TrashedItem> items;
    for (const char* folder : {"a", "b", "c"}) {
        std::string path = tree.write(std::string("home/") + folder + "/notes.txt", folder);
        items.push_back({path, *TrashUndo::moveToTrash(path)});
    }
    EXPECT_NE(items[0].trashed, items[1].trashed);
    EXPECT_NE(items[1].trashed, items[2].trashed);
    EXPECT_EQ(namesIn(trash + "/info").size(), 3u);
    EXPECT_TRUE(TrashUndo::restore(items).empty());
    for (const char* folder : {"a", "b", "c"}) {
        EXPECT_EQ(test::readFile(home + "/" + folder + "/notes.txt"), folder);
    }
}

std::vector<std::string> namesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename());
    return names;
}

std::int64_t freeBytes(const std::string& path) {
    struct statvfs figures {};
    if (::statvfs(path.c_str(), &figures) != 0) return -1;
    return static_cast<std::int64_t>(figures.f_bfree) * static_cast<std::int64_t>(figures.f_frsize);
}

// The drives a test mounted in its own namespace: those below `root` and, with `shm`, the
// tmpfs it put over /dev/shm. Its Trash takes in these, never the machine's own drives.
std::vector<MountEntry> drivesOfTheTest(const std::string& root, bool shm = false) {
    std::vector<MountEntry> drives;
    std::optional<MountEntry> topShm;
    const std::string below = normalizePath(root) + "/";
    for (auto& mount : readMountTable()) {
        if (mount.mountPoint.starts_with(below)) drives.push_back(mount);
        if (mount.mountPoint == "/dev/shm") topShm = mount;  // the later mount hides the earlier
    }
    if (shm && topShm) drives.push_back(*topShm);
    return drives;
}

// The part of the test below that runs with a file system of its own mounted inside the
// home: cleaned to the Trash, its items go to the drive's own trash, and that is where
// they are measured, put back from and emptied; what history counts as freed is what
// the drive really got back.
void checkTrashOnADriveInsideTheHome(const std::string& home) {
    test::ScopedEnvironment environment;
    environment.useHome(home);
    const std::string drive = home + "/Drive";
    const std::string uid = std::to_string(geteuid());
    const auto drives = drivesOfTheTest(home);
    ASSERT_EQ(drives.size(), 1u);
    test::TempTree stuff(drive);
    stuff.writeSize("cache/blob", 3'000'000);
    stuff.writeSize("cache/deep/small", 20'000);
    // A ".Trash" that is not sticky is no shared trash: what is in it stays untouched.
    const std::string decoy = drive + "/.Trash/" + uid + "/files/decoy";
    ASSERT_EQ(test::run({"mkdir", "-p", drive + "/.Trash/" + uid + "/files"}).status, 0);
    ASSERT_EQ(test::run({"sh", "-c", "head -c 50000 /dev/zero > \"$1\"", "sh", decoy}).status, 0);
    const std::int64_t freeBefore = freeBytes(drive);

    const CleanCategory category{"drivecache", "Drive cache", "", {stuff / "cache"}, std::nullopt};
    const Cleaner cleaner(PathGuard(home, category.paths));
    CleanResult result = cleaner.clean(category, CleanMode::moveToTrash);
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    ASSERT_FALSE(result.trashed.empty());
    for (const auto& item : result.trashed) {
        EXPECT_EQ(item.trashed.rfind(drive + "/.Trash-" + uid + "/files/", 0), 0u) << item.trashed;
    }
    EXPECT_GE(result.freedBytes, 3'000'000);
    EXPECT_EQ(TrashInfo::size(home, drives), result.freedBytes) << "the drive's trash is measured, the decoy is not";

    // Put back from the drive's trash: the items and nothing else return, and the trash is
    // measured empty again.
    EXPECT_TRUE(TrashUndo::restore(result.trashed).empty());
    EXPECT_EQ(test::readFile(stuff / "cache/blob").size(), 3'000'000u);
    EXPECT_EQ(TrashInfo::size(home, drives), 0);
    EXPECT_TRUE(namesOf(drive + "/.Trash-" + uid + "/info").empty());

    result = cleaner.clean(category, CleanMode::moveToTrash);
    ASSERT_TRUE(result.errors.empty());
    Store store(home + "/data");
    std::vector<std::string> paths;
    for (const auto& item : result.trashed) paths.push_back(item.trashed);
    ASSERT_TRUE(
        store.addRecord(CleanRecord{Date::now(), "Drive cache", result.freedBytes, true, CleanSource::cleanup, paths})
            .stored);
    // In the Trash nothing is freed yet (the trash's own records even take a little).
    EXPECT_LE(freeBytes(drive), freeBefore);
    EXPECT_EQ(TrashInfo::size(home, drives), result.freedBytes);
    EXPECT_GE(TrashInfo::size(home, readMountTable()), result.freedBytes) << "the machine's table holds the drive";
    // Left out of the drives handed in, the drive's trash is neither counted nor emptied.
    EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), 0);
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_EQ(TrashInfo::size(home, drives), result.freedBytes);

    EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
    EXPECT_EQ(TrashInfo::size(home, drives), 0);
    ASSERT_TRUE(store.reconcileTrash().stored);
    const std::int64_t freedInHistory = Trends::freed(store.history(), Date::distantPast());
    EXPECT_EQ(freedInHistory, result.freedBytes);
    EXPECT_EQ(freeBytes(drive) - freeBefore, freedInHistory) << "history counts what the drive got back";
    EXPECT_TRUE(namesOf(drive + "/.Trash-" + uid + "/files").empty());
    EXPECT_TRUE(namesOf(drive + "/.Trash-" + uid + "/info").empty());
    EXPECT_TRUE(test::exists(decoy));
}

// Whether the tests run in continuous integration, where user namespaces are there: a
// test that cannot make one there has failed, not skipped.
bool inContinuousIntegration() {
    const char* value = std::getenv("CI");
    return value != nullptr && *value != '\0' && std::string(value) != "false" && std::string(value) != "0";
}

// Runs this test binary again, filtered to `test`, as root of a user and mount namespace
// of its own, after `setup` (a shell script given a fresh folder as $1) has mounted what
// the test needs in that folder; the inner run finds the folder in
// KORVANE_TRASH_NAMESPACE_ROOT. Absent when the inner run took place (its failures, and
// a setup that failed, are this test's); else why it could not, for the test to skip
// with. In continuous integration a missing namespace is a failure and nothing is
// returned.
std::optional<std::string> runInOwnMounts(const std::string& test, const std::string& setup) {
    auto unavailable = [](const std::string& why) -> std::optional<std::string> {
        if (!inContinuousIntegration()) return why;
        ADD_FAILURE() << why << ", which continuous integration provides";
        return std::nullopt;
    };
    if (!test::hasProgram("unshare")) return unavailable("unshare is not installed");
    const auto probe = test::run({"timeout", std::to_string(test::patience / 1000), "unshare", "-rm", "true"});
    if (probe.status != 0) return unavailable("no user and mount namespace to mount a file system in: " + probe.output);
    test::TempTree tree;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return unavailable("the test binary cannot be found again");
    const std::string executable(self, static_cast<std::size_t>(length));
    // The setup runs as a script of its own, so a "set -e" in it takes effect.
    const auto outcome = test::run({"timeout", "240", "unshare", "-rm", "sh", "-c",
                                    "sh -c \"$4\" sh \"$1\" || exit 78; exec \"$2\" --gtest_filter=\"$3\"", "sh",
                                    tree.path(), executable, test, setup},
                                   {"KORVANE_TRASH_NAMESPACE_ROOT=" + tree.path()});
    EXPECT_NE(outcome.status, 78) << "the mounts could not be set up: " << outcome.output;
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("[  PASSED  ] 1 test"), std::string::npos) << outcome.output;
    return std::nullopt;
}

// Runs itself again in a user and mount namespace of its own, where an unprivileged user
// may mount a tmpfs inside a temporary home.
TEST(TrashVolumes, ADriveInsideTheHomeIsMeasuredEmptiedAndPutBackFrom) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        checkTrashOnADriveInsideTheHome(std::string(root) + "/home");
        return;
    }
    if (auto missing =
            runInOwnMounts("TrashVolumes.ADriveInsideTheHomeIsMeasuredEmptiedAndPutBackFrom",
                           "mkdir -p \"$1/home/Drive\" && mount -t tmpfs -o size=16m korvane-drive \"$1/home/Drive\""))
        GTEST_SKIP() << *missing;
}

// A drive mounted read-only inside the home, holding a trash from earlier days: no
// emptying can free it, so it is neither counted nor named as a failure.
TEST(TrashVolumes, ATrashOnAReadOnlyDriveIsLeftOut) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root);
        const std::string home = std::string(root) + "/home";
        test::ScopedEnvironment environment;
        environment.useHome(home);
        const std::string item = home + "/Old Drive/.Trash-" + std::to_string(geteuid()) + "/files/old.iso";
        ASSERT_EQ(test::readFile(item).size(), 2'000'000u) << "the drive was prepared";
        EXPECT_EQ(TrashInfo::size(home, drives), 0);
        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_TRUE(test::exists(item));
        return;
    }
    if (auto missing = runInOwnMounts(
            "TrashVolumes.ATrashOnAReadOnlyDriveIsLeftOut",
            "drive=\"$1/home/Old Drive\"; t=\"$drive/.Trash-$(id -u)\"; mkdir -p \"$drive\" && "
            "mount -t tmpfs -o size=16m korvane-drive \"$drive\" && mkdir -p \"$t/files\" \"$t/info\" && "
            "head -c 2000000 /dev/zero > \"$t/files/old.iso\" && mount -o remount,bind,ro \"$drive\""))
        GTEST_SKIP() << *missing;
}

// Drives inside the home as a hostile machine lays them out: one mounted at a path with
// a space and bound a second time (the same trash seen twice), one whose ".Trash-<uid>"
// is a link to the user's documents, one whose trash's "files" is such a link. The real
// trash is counted and emptied once; nothing a link points to is touched.
TEST(TrashVolumes, LinksAndSecondMountsNeverWidenTheTrash) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root);
        const std::string home = std::string(root) + "/home";
        test::ScopedEnvironment environment;
        environment.useHome(home);
        const std::string uid = std::to_string(geteuid());
        const std::string blob = home + "/Drive A/.Trash-" + uid + "/files/blob";
        ASSERT_TRUE(test::exists(home + "/Drive A again/.Trash-" + uid + "/files/blob")) << "bound twice";
        const std::int64_t blobBytes = SizeScanner::size(blob);
        ASSERT_GT(blobBytes, 0);
        EXPECT_EQ(TrashInfo::size(home, drives), blobBytes);
        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_FALSE(test::exists(blob));
        EXPECT_EQ(TrashInfo::size(home, drives), 0);
        EXPECT_EQ(test::readFile(home + "/Documents/thesis.tex"), "years of work");
        EXPECT_EQ(test::readFile(home + "/Documents/files/notes.txt"), "more work");
        return;
    }
    if (auto missing =
            runInOwnMounts("TrashVolumes.LinksAndSecondMountsNeverWidenTheTrash",
                           "h=\"$1/home\"; t=.Trash-$(id -u); "
                           "mkdir -p \"$h/Drive A\" \"$h/Drive A again\" \"$h/LinkedTrash\" \"$h/LinkedFiles\" "
                           "\"$h/Documents/files\" && "
                           "printf 'years of work' > \"$h/Documents/thesis.tex\" && printf 'more work' > "
                           "\"$h/Documents/files/notes.txt\" && "
                           "mount -t tmpfs -o size=16m korvane-drive \"$h/Drive A\" && "
                           "mount -t tmpfs -o size=16m korvane-drive \"$h/LinkedTrash\" && "
                           "mount -t tmpfs -o size=16m korvane-drive \"$h/LinkedFiles\" && "
                           "mount --bind \"$h/Drive A\" \"$h/Drive A again\" && "
                           "mkdir -p \"$h/Drive A/$t/files\" \"$h/Drive A/$t/info\" && "
                           "head -c 1000000 /dev/zero > \"$h/Drive A/$t/files/blob\" && "
                           "ln -s \"$h/Documents\" \"$h/LinkedTrash/$t\" && "
                           "mkdir -p \"$h/LinkedFiles/$t/info\" && ln -s \"$h/Documents\" \"$h/LinkedFiles/$t/files\""))
        GTEST_SKIP() << *missing;
}

// The folder where a drive is mounted is no item of that drive: trashing it is refused
// with a reason, and no trash is made for it anywhere.
TEST(TrashVolumes, ADrivesMountPointMakesNoTrashBesideIt) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const std::string home = std::string(root) + "/home";
        test::ScopedEnvironment environment;
        environment.useHome(home);
        try {
            TrashUndo::moveToTrash(home + "/Mounts/usb");
            ADD_FAILURE() << "a mount point was moved";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Couldn't move " + home + "/Mounts/usb to the Trash: a drive is mounted there");
        }
        EXPECT_EQ(test::readFile(home + "/Mounts/usb/photo.jpg"), "pixels");
        EXPECT_FALSE(test::exists(home + "/Mounts/.Trash-" + std::to_string(geteuid())));
        EXPECT_FALSE(test::exists(home + "/Mounts/usb/.Trash-" + std::to_string(geteuid())));
        return;
    }
    if (auto missing = runInOwnMounts(
            "TrashVolumes.ADrivesMountPointMakesNoTrashBesideIt",
            "mkdir -p \"$1/home/Mounts/usb\" && mount -t tmpfs -o size=4m drive \"$1/home/Mounts/usb\" && "
            "printf pixels > \"$1/home/Mounts/usb/photo.jpg\""))
        GTEST_SKIP() << *missing;
}

// A data folder (and so the home trash) on another disk than the home: what is trashed
// from the home goes to the trash of the home's own file system, and is measured and
// emptied there.
TEST(TrashVolumes, TheHomesOwnVolumeTrashCountsWhenTheDataFolderIsElsewhere) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root);
        const std::string home = std::string(root) + "/home";
        test::ScopedEnvironment environment;
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", std::string(root) + "/data/share");
        test::TempTree docs(home);
        const std::string report = docs.writeSize("report.pdf", 300'000);
        auto trashed = TrashUndo::moveToTrash(report);
        ASSERT_TRUE(trashed);
        EXPECT_EQ(trashed->rfind(home + "/.Trash-" + std::to_string(geteuid()) + "/files/", 0), 0u) << *trashed;
        const std::int64_t bytes = SizeScanner::size(*trashed);
        EXPECT_GE(bytes, 300'000);
        EXPECT_EQ(TrashInfo::size(home, drives), bytes);
        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_FALSE(test::exists(*trashed));
        EXPECT_EQ(TrashInfo::size(home, drives), 0);
        return;
    }
    if (auto missing =
            runInOwnMounts("TrashVolumes.TheHomesOwnVolumeTrashCountsWhenTheDataFolderIsElsewhere",
                           "mkdir -p \"$1/home\" \"$1/data\" && mount -t tmpfs -o size=8m home \"$1/home\" && "
                           "mount -t tmpfs -o size=8m data \"$1/data\""))
        GTEST_SKIP() << *missing;
}

// Folders of the user's mounted on the parts of a trash, as a hostile machine might lay
// them: on the home trash's "files", on a drive trash's "files", and a drive's
// ".Trash-<uid>" that is a second mount of another folder of that drive. The Trash
// never empties or counts what is mounted there.
TEST(TrashVolumes, AMountOnAPartOfATrashIsNeverEmptied) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root);
        const std::string home = std::string(root) + "/home";
        const std::string uid = std::to_string(geteuid());
        test::ScopedEnvironment environment;
        environment.useHome(home);
        const std::string homeFiles = home + "/.local/share/Trash/files";
        EXPECT_EQ(TrashInfo::size(home, drives), std::nullopt);
        EXPECT_EQ(TrashInfo::empty(home, drives), "Refused, another file system is mounted at " + homeFiles);
        EXPECT_THROW(TrashUndo::moveToTrash(home + "/Documents/thesis.tex"), std::runtime_error);
        EXPECT_EQ(test::readFile(home + "/Documents/thesis.tex"), "years of work");
        ASSERT_EQ(::umount2(homeFiles.c_str(), 0), 0);

        const std::string blob = home + "/Drive/.Trash-" + uid + "/files/blob";
        EXPECT_EQ(TrashInfo::size(home, drives), SizeScanner::size(blob));
        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_FALSE(test::exists(blob));
        EXPECT_EQ(test::readFile(home + "/Documents/thesis.tex"), "years of work");
        EXPECT_EQ(test::readFile(home + "/Pictures/shot/one.png"), "a holiday");
        EXPECT_EQ(test::readFile(home + "/Other/keep/files/precious"), "do not lose");
        return;
    }
    if (auto missing =
            runInOwnMounts("TrashVolumes.AMountOnAPartOfATrashIsNeverEmptied",
                           "set -e; h=\"$1/home\"; t=.Trash-$(id -u); "
                           "mkdir -p \"$h/Documents\" \"$h/.local/share/Trash/files\" \"$h/.local/share/Trash/info\" "
                           "\"$h/Drive\" \"$h/Pictures\" \"$h/Other\"; "
                           "printf 'years of work' > \"$h/Documents/thesis.tex\"; "
                           "mount --bind \"$h/Documents\" \"$h/.local/share/Trash/files\"; "
                           "mount -t tmpfs -o size=8m drive \"$h/Drive\"; "
                           "mkdir -p \"$h/Drive/$t/files\" \"$h/Drive/$t/info\"; "
                           "head -c 100000 /dev/zero > \"$h/Drive/$t/files/blob\"; "
                           "mount -t tmpfs -o size=8m pictures \"$h/Pictures\"; "
                           "mkdir -p \"$h/Pictures/$t/files\" \"$h/Pictures/$t/info\" \"$h/Pictures/shot\"; "
                           "printf 'a holiday' > \"$h/Pictures/shot/one.png\"; "
                           "mount --bind \"$h/Pictures/shot\" \"$h/Pictures/$t/files\"; "
                           "mount -t tmpfs -o size=8m other \"$h/Other\"; "
                           "mkdir -p \"$h/Other/keep/files\" \"$h/Other/keep/info\" \"$h/Other/$t\"; "
                           "printf 'do not lose' > \"$h/Other/keep/files/precious\"; "
                           "mount --bind \"$h/Other/keep\" \"$h/Other/$t\""))
        GTEST_SKIP() << *missing;
}

// The bytes of the regular files below `folders`, as find counts their blocks.
std::int64_t blocksOfFilesBelow(const std::vector<std::string>& folders) {
    std::vector<std::string> arguments = {"timeout", std::to_string(test::patience / 1000), "find"};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    arguments.insert(arguments.end(), {"-type", "f", "-printf", "%b\\n"});
    const auto blocks = test::run(arguments);
    std::int64_t bytes = 0;
    for (std::size_t start = 0; start < blocks.output.size();) {
        const auto end = blocks.output.find('\n', start);
        bytes += std::stoll(blocks.output.substr(start, end - start)) * 512;
        start = end + 1;
    }
    return bytes;
}

// Trashes on file systems outside the home: a tmpfs at /dev/shm (private to this test's
// namespace), where Korvane's own move goes, and a system mount elsewhere whose trash
// trash-put filled. Both are listed by trash-list, measured with the Trash, put back
// from and emptied; "Emptied" is never said while items stay there.
TEST(TrashVolumes, TrashesOutsideTheHomeAreMeasuredPutBackFromAndEmptied) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root, true);
        const std::string home = std::string(root) + "/home";
        const std::string uid = std::to_string(geteuid());
        test::ScopedEnvironment environment;
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", home + "/.local/share");
        const std::string shmTrash = "/dev/shm/.Trash-" + uid;
        const std::string elsewhereTrash = std::string(root) + "/elsewhere/.Trash-" + uid;
        test::TempTree shm("/dev/shm");
        const std::string item = shm.writeSize("photo 1.jpg", 200'000);
        auto trashed = TrashUndo::moveToTrash(item);
        ASSERT_TRUE(trashed);
        EXPECT_EQ(trashed->rfind(shmTrash + "/files/", 0), 0u) << *trashed;
        const std::string name = trashed->substr(trashed->find_last_of('/') + 1);
        const std::string info = test::readFile(shmTrash + "/info/" + name + ".trashinfo");
        // Relative to the volume's top, as the standard asks for volume trashes.
        EXPECT_NE(info.find("\nPath=" + shm.path().substr(std::string("/dev/shm/").size()) + "/photo%201.jpg\n"),
                  std::string::npos)
            << info;
        const std::string theirs = std::string(root) + "/elsewhere/their notes.txt";
        ASSERT_EQ(test::run({"timeout", std::to_string(test::patience / 1000), "trash-put", theirs}).status, 0);
        ASSERT_TRUE(test::exists(elsewhereTrash + "/files/their notes.txt"));

        std::string listing = test::run({"timeout", std::to_string(test::patience / 1000), "trash-list"}).output;
        EXPECT_NE(listing.find(" " + item + "\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" " + theirs), std::string::npos) << listing;
        const std::int64_t both = blocksOfFilesBelow({shmTrash + "/files", elsewhereTrash + "/files"});
        EXPECT_GE(both, 200'000);
        EXPECT_EQ(TrashInfo::size(home, drives), both);

        EXPECT_TRUE(TrashUndo::restore({{item, *trashed}}).empty());
        EXPECT_EQ(test::readFile(item).size(), 200'000u);
        EXPECT_FALSE(test::exists(shmTrash + "/info/" + name + ".trashinfo"));
        trashed = TrashUndo::moveToTrash(item);
        ASSERT_TRUE(trashed);

        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_FALSE(test::exists(*trashed));
        EXPECT_TRUE(namesOf(shmTrash + "/files").empty());
        EXPECT_TRUE(namesOf(shmTrash + "/info").empty());
        EXPECT_TRUE(namesOf(elsewhereTrash + "/files").empty());
        EXPECT_TRUE(namesOf(elsewhereTrash + "/info").empty());
        EXPECT_EQ(TrashInfo::size(home, drives), 0);
        listing = test::run({"timeout", std::to_string(test::patience / 1000), "trash-list"}).output;
        EXPECT_EQ(listing.find(item), std::string::npos) << listing;
        EXPECT_EQ(listing.find(theirs), std::string::npos) << listing;
        return;
    }
    if (!test::hasProgram("trash-put") || !test::hasProgram("trash-list")) GTEST_SKIP() << "trash-cli is not installed";
    if (auto missing = runInOwnMounts("TrashVolumes.TrashesOutsideTheHomeAreMeasuredPutBackFromAndEmptied",
                                      "set -e; mkdir -p \"$1/home\" \"$1/elsewhere\"; "
                                      "mount -t tmpfs -o size=8m shm /dev/shm; "
                                      "mount -t tmpfs -o size=8m elsewhere \"$1/elsewhere\"; "
                                      "head -c 30000 /dev/zero > \"$1/elsewhere/their notes.txt\"")) {
        GTEST_SKIP() << *missing;
    }
}

// Without the power of root to pass folder permissions (the test runs as root of its own
// namespace, as CI's user does not), so that a folder shut to its owner stays shut.
bool dropPermissionBypass() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A home trash Korvane cannot read goes to the desktop, which passes over trashes on
// system mounts (a tmpfs /dev/shm): Korvane empties those itself all the same.
TEST(TrashVolumes, AnotherDrivesTrashIsEmptiedWhenTheHomeTrashGoesToTheDesktop) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root, true);
        const std::string home = std::string(root) + "/home";
        const std::string shmTrash = "/dev/shm/.Trash-" + std::to_string(geteuid());
        test::ScopedEnvironment environment;
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", home + "/.local/share");
        environment.set("PATH", std::string(root) + "/bin:" + std::getenv("PATH"));
        test::TempTree shm("/dev/shm");
        const auto trashed = TrashUndo::moveToTrash(shm.writeSize("clip.mov", 100'000));
        ASSERT_TRUE(trashed);
        ASSERT_EQ(trashed->rfind(shmTrash + "/files/", 0), 0u) << *trashed;
        const std::string files = home + "/.local/share/Trash/files";
        ASSERT_EQ(::chmod(files.c_str(), 0), 0);
        ASSERT_TRUE(dropPermissionBypass());
        EXPECT_EQ(TrashInfo::empty(home, drives), "The file manager couldn't empty the Trash.");
        EXPECT_FALSE(test::exists(*trashed));
        EXPECT_TRUE(namesOf(shmTrash + "/files").empty());
        EXPECT_TRUE(namesOf(shmTrash + "/info").empty());
        ::chmod(files.c_str(), 0700);
        EXPECT_EQ(test::readFile(files + "/kept"), "still here");
        return;
    }
    if (auto missing = runInOwnMounts("TrashVolumes.AnotherDrivesTrashIsEmptiedWhenTheHomeTrashGoesToTheDesktop",
                                      "set -e; t=\"$1/home/.local/share/Trash\"; mkdir -p \"$t/files\" \"$t/info\" "
                                      "\"$1/bin\"; printf 'still here' > \"$t/files/kept\"; "
                                      "printf '[Trash Info]\\nPath=/x/kept\\n' > \"$t/info/kept.trashinfo\"; "
                                      "printf '#!/bin/sh\\nexit 0\\n' > \"$1/bin/gio\"; chmod 755 \"$1/bin/gio\"; "
                                      "mount -t tmpfs -o size=8m shm /dev/shm")) {
        GTEST_SKIP() << *missing;
    }
}

// Folders with another drive mounted inside them, directly or deeper down: moving one to
// the Trash would count that drive's files as Trash, and no emptying could delete them.
// The clean keeps them with the archiver's sentence and goes on with the rest.
TEST(TrashVolumes, AFolderWithADriveMountedInsideStaysWhereItIs) {
    if (const char* root = std::getenv("KORVANE_TRASH_NAMESPACE_ROOT")) {
        const auto drives = drivesOfTheTest(root, true);
        const std::string home = std::string(root) + "/home";
        test::ScopedEnvironment environment;
        environment.useHome(home);
        const std::vector<std::string> kept = {home + "/old/Projects", home + "/old/Media"};
        const std::string loose = home + "/old/Loose";
        const CleanCategory category{"old", "Old things", "", {kept[0], kept[1], loose}, std::nullopt};
        const CleanResult result = Cleaner(PathGuard(home, category.paths)).clean(category, CleanMode::moveToTrash);
        const std::vector<std::string> sentences = {"Projects: another drive is mounted inside it, so it was kept",
                                                    "Media: another drive is mounted inside it, so it was kept"};
        EXPECT_EQ(result.errors, sentences);
        ASSERT_EQ(result.trashed.size(), 1u);
        EXPECT_EQ(result.trashed[0].original, loose);
        EXPECT_EQ(test::readFile(home + "/old/Projects/nas/share.dat"), "on the nas");
        EXPECT_EQ(test::readFile(home + "/old/Projects/notes.txt"), "notes");
        EXPECT_EQ(test::readFile(home + "/old/Media/2019/usb/clip.mov"), "on the stick");
        EXPECT_EQ(TrashInfo::size(home, drives), SizeScanner::size(result.trashed[0].trashed));

        // The archiver says the same of the same folders.
        const ArchiveResult archived =
            Archiver::archive(kept, "/dev/shm", home, Date::now(), [](const std::string&) { return std::nullopt; });
        EXPECT_EQ(archived.errors, sentences);
        EXPECT_EQ(TrashInfo::empty(home, drives), std::nullopt);
        EXPECT_EQ(test::readFile(home + "/old/Projects/nas/share.dat"), "on the nas");
        return;
    }
    if (auto missing =
            runInOwnMounts("TrashVolumes.AFolderWithADriveMountedInsideStaysWhereItIs",
                           "set -e; h=\"$1/home\"; mkdir -p \"$h/old/Projects/nas\" \"$h/old/Media/2019/usb\"; "
                           "printf notes > \"$h/old/Projects/notes.txt\"; "
                           "head -c 50000 /dev/zero > \"$h/old/Loose\"; "
                           "mount -t tmpfs -o size=4m nas \"$h/old/Projects/nas\"; "
                           "printf 'on the nas' > \"$h/old/Projects/nas/share.dat\"; "
                           "mount -t tmpfs -o size=4m usb \"$h/old/Media/2019/usb\"; "
                           "printf 'on the stick' > \"$h/old/Media/2019/usb/clip.mov\"; "
                           "mount -t tmpfs -o size=4m archive /dev/shm")) {
        GTEST_SKIP() << *missing;
    }
}

TEST_F(TrashTest, RemoveItemUnlocksWhatResistsAPlainRemoval) {
    std::string folder = tree.mkdir("home/.local/share/Trash/files/locked");
    tree.write("home/.local/share/Trash/files/locked/file", "x");
    tree.write("home/.local/share/Trash/files/locked/readonly/inner", "y");
    tree.chmod("home/.local/share/Trash/files/locked/readonly", 0555);
    bool immutable =
        test::run({"chattr", "+i", folder + "/file"}).status == 0 && test::run({"chattr", "+i", folder}).status == 0;
    if (!immutable && geteuid() == 0) GTEST_SKIP() << "chattr is not available here";
    EXPECT_TRUE(TrashInfo::removeItem(folder));
    EXPECT_FALSE(test::exists(folder));
}

TEST_F(TrashTest, TheFileManagerEmptiesWhatKorvaneMayNotRead) {
    // A fake gio first on PATH answers as the desktop would.
    std::string bin = tree.mkdir("bin");
    environment.set("PATH", bin + ":" + std::string(std::getenv("PATH")));
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"echo \"$@\" > '" + tree / "arguments" + "'; exit 0", std::nullopt},
        {"printf '  \\n\\t '; exit 1", "The file manager couldn't empty the Trash."},
        // gio's own sentence is the message, whatever it says.
        {"echo 'Error: not authorized'; exit 1", "Error: not authorized"},
        {"printf '\\n  gio: trash:///: Operation not supported \\n'; exit 2",
         "gio: trash:///: Operation not supported"},
    };
    for (const auto& [script, message] : cases) {
        tree.write("bin/gio", "#!/bin/sh\n" + script + "\n");
        tree.chmod("bin/gio", 0755);
        EXPECT_EQ(TrashInfo::emptyWithFileManager(), message) << script;
    }
    EXPECT_EQ(test::readFile(tree / "arguments"), "trash --empty\n");

    // A Trash whose items cannot be listed is measured as unknown and handed to the desktop.
    if (geteuid() != 0) {  // root lists every folder
        tree.write("home/.local/share/Trash/files/item", "x");
        tree.chmod("home/.local/share/Trash/files", 0);
        EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), std::nullopt);
        EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), "gio: trash:///: Operation not supported");
        tree.chmod("home/.local/share/Trash/files", 0700);
        EXPECT_TRUE(test::exists(trash + "/files/item"));
    }

    // A desktop whose trash service hangs is stopped at the limit rather than waited for.
    tree.write("bin/gio", "#!/bin/sh\necho 'Emptying'; exec sleep 60\n");
    EXPECT_EQ(TrashInfo::emptyWithFileManager(std::chrono::seconds(1)), "The file manager couldn't empty the Trash.");
}

// A Trash whose items cannot be reached, at whichever level the permission is missing,
// is never called emptied: that would count the bytes still in it as freed.
TEST_F(TrashTest, ATrashThatCannotBeOpenedIsNeverReportedEmptied) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens every folder";
    std::string bin = tree.mkdir("bin");
    environment.set("PATH", bin + ":" + std::string(std::getenv("PATH")));
    tree.write("bin/gio", "#!/bin/sh\necho 'gio: Permission denied'; exit 1\n");
    tree.chmod("bin/gio", 0755);
    tree.write("home/.local/share/Trash/files/kept", "still here");
    tree.write("home/.local/share/Trash/info/kept.trashinfo", "[Trash Info]\nPath=/x/kept\n");
    for (const std::string& locked : {trash, trash + "/files"}) {
        tree.chmod(locked.substr(tree.path().size() + 1), 0);
        EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), std::nullopt) << locked;
        EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), "gio: Permission denied") << locked;
        tree.chmod(locked.substr(tree.path().size() + 1), 0700);
        EXPECT_EQ(test::readFile(trash + "/files/kept"), "still here") << locked;
        EXPECT_TRUE(test::exists(trash + "/info/kept.trashinfo")) << locked;
    }
}

// gio says it emptied the Trash even where it could not read it (it passes over what it
// cannot delete): only a Trash seen empty afterwards counts as emptied. A file manager
// that did empty it is believed.
TEST_F(TrashTest, AFileManagerThatSaysDoneWhileItemsStayIsNotBelieved) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens every folder";
    const std::string bin = tree.mkdir("bin");
    const std::string path = std::getenv("PATH");
    tree.write("home/.local/share/Trash/files/kept", "still here");
    tree.write("home/.local/share/Trash/info/kept.trashinfo", "[Trash Info]\nPath=/x/kept\n");
    // The real gio where it is installed (it answers 0 here), and one that says so alone.
    // The real one works on local files only: through the desktop's trash service it would
    // empty the Trash of whoever runs the tests.
    std::vector<std::string> paths = {bin + ":" + path};
    if (test::hasProgram("gio")) paths.push_back(path);
    environment.set("GIO_USE_VFS", "local");
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tree / "no-bus");
    tree.write("bin/gio", "#!/bin/sh\nexit 0\n");
    tree.chmod("bin/gio", 0755);
    for (const std::string& searched : paths) {
        environment.set("PATH", searched);
        for (const std::string& locked : {trash, trash + "/files"}) {
            tree.chmod(locked.substr(tree.path().size() + 1), 0);
            EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), "The file manager couldn't empty the Trash.")
                << locked << " " << searched;
            tree.chmod(locked.substr(tree.path().size() + 1), 0700);
            EXPECT_EQ(test::readFile(trash + "/files/kept"), "still here") << locked;
        }
    }

    // One that reaches the items after all and deletes them.
    environment.set("PATH", bin + ":" + path);
    tree.write("bin/gio",
               "#!/bin/sh\nchmod 700 \"$XDG_DATA_HOME/Trash/files\" && rm -rf \"$XDG_DATA_HOME/Trash/files/\"* "
               "\"$XDG_DATA_HOME/Trash/info/\"*\n");
    tree.chmod("home/.local/share/Trash/files", 0);
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_FALSE(test::exists(trash + "/files/kept"));
}

TEST(TrashMessages, CouldNotDeleteNamesAtMostThree) {
    const std::string tail =
        ": in use, or owned by another user. Quit the app using it, or open the Trash and delete it there.";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a"}, "Couldn't delete a" + tail},
        {{"a", "b", "c"}, "Couldn't delete a, b, c" + tail},
        {{"a", "b", "c", "d"}, "Couldn't delete a, b, c and 1 more" + tail},
        {{"a", "b", "c", "d", "e"}, "Couldn't delete a, b, c and 2 more" + tail},
    };
    for (const auto& [names, message] : cases) EXPECT_EQ(TrashInfo::couldNotDeleteMessage(names), message);
}

TEST(TrashedItemCoding, RoundTripsWithExactlyItsTwoKeys) {
    TrashedItem item{"/home/u/a \"b\"", "/home/u/.local/share/Trash/files/a \"b\""};
    nlohmann::json json = item;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"original":"/home/u/a \"b\"",)"
                                          R"("trashed":"/home/u/.local/share/Trash/files/a \"b\""})"));
    EXPECT_EQ(json.get<TrashedItem>(), item);
    EXPECT_THROW(nlohmann::json::parse(R"({"original":"/a"})").get<TrashedItem>(), nlohmann::json::exception);
    EXPECT_EQ(std::hash<TrashedItem>{}(item), std::hash<TrashedItem>{}(TrashedItem{item.original, item.trashed}));
}

}  // namespace
}  // namespace korvane
