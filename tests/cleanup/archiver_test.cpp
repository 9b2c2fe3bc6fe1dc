/*
 * Runs the archiver end to end on real folders: a temporary home on the test disk and an archive
 * drive on a second file system. Each test lays out files, calls Archiver::archive with the items,
 * the drive, the home and a fixed Date, then checks the errors, the archived day-folder paths, the
 * freed bytes, what is left at home and in the Trash, and that no temporary copy remains. Most
 * tests pass a Trash callback that records paths or throws for chosen ones. The mount tests run
 * inside a private namespace and report each failed step as its own return code.
 */
#include "cleanup/archiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "index/size_scanner.h"
#include "support/own_namespace.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

namespace {

// Returns 0 when stat fails, so SetUp treats an unreadable /dev/shm the same as one on the home's
// device.
dev_t deviceOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// lstat reads a symlink's own mode rather than its target's, and the mask keeps only the
// permission, setuid, setgid and sticky bits, so results compare directly with values like 0600.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// 3 May 2024, 10:00 UTC.
const Date may3 = Date::fromUnix(1'714'730'400);

// A home folder on the test disk and an archive drive on another file system (the
// tmpfs of /dev/shm). The day folder is read in UTC.
class ArchiverTest : public ::testing::Test {
protected:
    // Cross-drive tests need two file systems, so the test is skipped before anything is created
    // when /dev/shm is missing or shares the home's device. TZ is forced to UTC so that may3 falls
    // into the day folder that day() builds.
    void SetUp() override {
        if (deviceOf("/dev/shm") == 0 || deviceOf("/dev/shm") == deviceOf(home.path())) {
            GTEST_SKIP() << "no second file system at /dev/shm";
        }
        // Created only after the device check, which is why drive is held by pointer instead of
        // being a plain member like home.
        drive = std::make_unique<TempTree>("/dev/shm");
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // Expected destination of an item: the drive's archive root, the day folder for may3, then the
    // item's path relative to the home, so "Movies/2019" keeps its parent folders.
    std::string day(const std::string& relative) const {
        return drive->path() + "/Korvane Archive/2024-05-03/" + relative;
    }

    // Records what went to the Trash; throws for the paths in `refuse`.
    TrashOperation recordingTrash() {
        // The lambda captures this, so every call shares the fixture's refuse set and trashed
        // list. Throwing exercises the archiver's failure path; returning nullopt is what the
        // tests treat as a completed move.
        return [this](const std::string& path) -> std::optional<std::string> {
            if (refuse.contains(path)) throw std::runtime_error("The Trash is locked");
            trashed.push_back(path);
            return std::nullopt;
        };
    }

    // The home folder that every archived item must lie inside.
    TempTree home;
    // The archive drive on the second file system.
    std::unique_ptr<TempTree> drive;
    // Paths handed to the recording Trash, in call order.
    std::vector<std::string> trashed;
    // Paths for which the recording Trash throws instead of recording.
    std::set<std::string> refuse;
};

}  // namespace

// Mixes every awkward case in one run: names with spaces, quotes, a newline, raw bytes and
// non-ASCII characters; nested empty folders; restrictive and executable modes; links pointing
// inside, outside and nowhere; a hard link; and a file with a set modification time.
TEST_F(ArchiverTest, ArchivedTreeMatchesByDiffAndOriginalsAreInTheTrash) {
    home.write("Movies/2019/trip.mov", std::string(300'000, 'm'));
    home.write("Movies/2019/odd names/ -dash *star* \"quote\" 'single'", "odd");
    home.write("Movies/2019/odd names/line\nbreak", "newline");
    home.write("Movies/2019/odd names/bytes-\xff\xfe", "not UTF-8");
    home.write("Movies/2019/odd names/café ☕", "unicode");
    home.mkdir("Movies/2019/empty/deeper/empty");
    home.write("Movies/2019/private.key", "secret");
    home.chmod("Movies/2019/private.key", 0600);
    home.write("Movies/2019/run.sh", "#!/bin/sh\n");
    home.chmod("Movies/2019/run.sh", 0750);
    home.symlink("trip.mov", "Movies/2019/link-inside");
    home.symlink("/etc/hostname", "Movies/2019/link-outside");
    home.symlink("missing", "Movies/2019/link-dangling");
    home.hardlink("Movies/2019/trip.mov", "Movies/2019/hard");
    home.write("notes.txt", "notes");
    home.touch("notes.txt", 1'500'000'000);

    // The reference the archive must match: the originals, copied aside before the run.
    TempTree reference;
    // cp -a keeps modes, links and times, and the copy has to be taken now because the originals
    // are gone after the run.
    ASSERT_EQ(run({"cp", "-a", home / "Movies/2019", reference / "2019"}).status, 0);

    // The real Trash of this home folder, as trash-list sees it.
    const std::string dataHome = home / ".local/share";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // Sizes are measured before archiving because the items leave the home; freed must equal their
    // sum.
    const std::int64_t movieBytes = SizeScanner::size(home / "Movies/2019");
    const std::int64_t notesBytes = SizeScanner::size(home / "notes.txt");
    // No Trash callback is passed here, so the real Trash is used, kept inside the temporary home
    // by the XDG_DATA_HOME set just above. The variable is unset afterwards so later tests don't
    // inherit it.
    const auto result = Archiver::archive({home / "Movies/2019", home / "notes.txt"}, drive->path(), home.path(), may3);
    ::unsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // Archived entries are destination paths, in the order the items were given.
    EXPECT_EQ(result.archived, (std::vector<std::string>{day("Movies/2019"), day("notes.txt")}));
    EXPECT_EQ(result.freed, movieBytes + notesBytes);
    EXPECT_FALSE(exists(home / "Movies/2019"));
    EXPECT_FALSE(exists(home / "notes.txt"));

    // --no-dereference compares links as links, so each of the three links must still be a link
    // with the same target in the archive.
    const auto diff = run({"diff", "-r", "--no-dereference", reference / "2019", day("Movies/2019")});
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_EQ(modeOf(day("Movies/2019/private.key")), 0600u);
    EXPECT_EQ(modeOf(day("Movies/2019/run.sh")), 0750u);
    struct stat notes {};
    ASSERT_EQ(::stat(day("notes.txt").c_str(), &notes), 0);
    // The file's modification time must survive the copy unchanged.
    EXPECT_EQ(notes.st_mtim.tv_sec, 1'500'000'000);
    // Nothing is left of the copying itself.
    EXPECT_EQ(run({"find", drive->path(), "-name", ".korvane-copy-*"}).output, "");

    // trash-list is checked only when it is installed. The diff below checks the Trash's files
    // folder in every case, where the folder sits under its last name, "2019".
    if (hasProgram("trash-list")) {
        const auto listed = run({"trash-list"}, {"XDG_DATA_HOME=" + dataHome});
        EXPECT_NE(listed.output.find(home / "Movies/2019"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find(home / "notes.txt"), std::string::npos) << listed.output;
    }
    const auto inTrash = run({"diff", "-r", "--no-dereference", reference / "2019", dataHome + "/Trash/files/2019"});
    EXPECT_EQ(inTrash.status, 0) << inTrash.output;
}

// Each refused item adds one error, named by its last path component, and archiving goes on with
// the items after it.
TEST_F(ArchiverTest, RefusesWhatMustNotBeArchivedAndGoesOnWithTheRest) {
    TempTree outside;
    outside.write("elsewhere.txt", "x");
    home.write("projects/app/.git/objects/pack/p.pack", "pack");
    home.write("a.txt", "a");
    home.write("b.txt", "b");
    home.write("Films/clip.mov", "clip");
    home.write("stuff/x.jpg", "jpg");
    home.symlink("stuff", "stuff-link");

    // On the home drive: archiving there frees nothing.
    const auto sameDrive = Archiver::archive({home / "a.txt"}, home / "Backups", home.path(), may3, recordingTrash());
    EXPECT_EQ(sameDrive.errors, std::vector<std::string>{"a.txt: the archive must be on another drive"});

    // Items outside the home, the home itself, a folder inside .git, a missing path and a symlink
    // sit between two plain files, so the test checks that errors keep input order and that later
    // items still run.
    const auto result =
        Archiver::archive({home / "a.txt", outside / "elsewhere.txt", home.path(), home / "projects/app/.git/objects",
                           home / "missing.txt", home / "stuff-link", home / "b.txt"},
                          drive->path(), home.path(), may3, recordingTrash());
    // The home's last path component; for a home at /tmp/abc/xyz this yields "xyz", the name the
    // error for the home uses.
    const std::string homeName = home.path().substr(home.path().rfind('/') + 1);
    EXPECT_EQ(result.errors, (std::vector<std::string>{
                                 "elsewhere.txt: only unprotected items in your home folder can be archived",
                                 homeName + ": only unprotected items in your home folder can be archived",
                                 "objects: only unprotected items in your home folder can be archived",
                                 "missing.txt: No such file or directory",
                             }));
    // The link is archived as a link; what it points to stays.
    EXPECT_EQ(result.archived, (std::vector<std::string>{day("a.txt"), day("stuff-link"), day("b.txt")}));
    // Only items whose copy succeeded reach the Trash, in the same order as archived.
    EXPECT_EQ(trashed, (std::vector<std::string>{home / "a.txt", home / "stuff-link", home / "b.txt"}));
    struct stat link {};
    // lstat confirms the archived entry is the link itself, not a copy of the folder it points to.
    EXPECT_TRUE(::lstat(day("stuff-link").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    EXPECT_TRUE(exists(home / "stuff/x.jpg"));
    EXPECT_FALSE(exists(day("stuff")));

    // An archive inside the item would be copied into itself.
    const auto inside = Archiver::archive({home / "Films"}, home / "Films/archive", home.path(), may3);
    EXPECT_EQ(inside.errors, std::vector<std::string>{"Films: the archive can't be inside the item itself"});
    EXPECT_TRUE(exists(home / "Films/clip.mov"));
}

// A second archive of the same path on the same day is refused so the first copy is not
// overwritten.
TEST_F(ArchiverTest, SameDayTwiceIsRefusedAnotherDayIsNot) {
    home.write("Documents/report.pdf", "v1");
    auto first = Archiver::archive({home / "Documents/report.pdf"}, drive->path(), home.path(), may3, recordingTrash());
    ASSERT_TRUE(first.errors.empty());
    // Put back from the Trash (here: written again) and archived again the same day.
    home.write("Documents/report.pdf", "v2");
    auto again = Archiver::archive({home / "Documents/report.pdf"}, drive->path(), home.path(), may3, recordingTrash());
    EXPECT_EQ(again.errors, std::vector<std::string>{"report.pdf is already in today's archive"});
    // The archive still holds the first version, and the Trash was called only once, for the first
    // run.
    EXPECT_EQ(readFile(day("Documents/report.pdf")), "v1");
    EXPECT_EQ(trashed.size(), 1u);

    // Adding 86400 seconds moves to the next day folder, where the second version is archived
    // without conflict.
    auto nextDay = Archiver::archive({home / "Documents/report.pdf"}, drive->path(), home.path(), may3.adding(86400),
                                     recordingTrash());
    EXPECT_TRUE(nextDay.errors.empty());
    EXPECT_EQ(readFile(drive->path() + "/Korvane Archive/2024-05-04/Documents/report.pdf"), "v2");
}

// When the Trash throws, both the archived copy and the original must remain, and the error is the
// item name followed by the exception's message.
TEST_F(ArchiverTest, FailedTrashKeepsTheCopyAndTheOriginal) {
    home.write("keep.txt", "both");
    home.mkdir("Empty");
    refuse.insert(home / "keep.txt");
    // Measured before the run. The empty folder's freed bytes equal this scanner size (its own
    // entry), while logicalSize reports 0 for it.
    const std::int64_t emptyBytes = SizeScanner::size(home / "Empty");
    const auto result =
        Archiver::archive({home / "keep.txt", home / "Empty"}, drive->path(), home.path(), may3, recordingTrash());
    EXPECT_EQ(result.errors, std::vector<std::string>{"keep.txt: The Trash is locked"});
    EXPECT_EQ(readFile(day("keep.txt")), "both");
    EXPECT_EQ(readFile(home / "keep.txt"), "both");
    // An empty folder: 0 logical bytes on both sides, and it frees its own size.
    EXPECT_EQ(result.archived, std::vector<std::string>{day("Empty")});
    EXPECT_EQ(result.freed, emptyBytes);
    EXPECT_EQ(Archiver::logicalSize(day("Empty")), 0);
}

// A writer thread appends one byte about every 100 microseconds while the archive runs. The 20 MB
// file makes the copy take long enough for appends to land during it, so the check after copying
// sees a mismatch.
TEST_F(ArchiverTest, AFileThatChangesWhileCopiedIsKept) {
    const std::string growing = home.writeSize("Movies/recording.mov", 20'000'000);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        std::ofstream out(growing, std::ios::app | std::ios::binary);
        while (!done) {
            out << 'x' << std::flush;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const auto result = Archiver::archive({growing}, drive->path(), home.path(), may3, recordingTrash());
    // Stopped only after archive returns, and joined before the checks so the thread cannot
    // outlive the test.
    done = true;
    writer.join();
    EXPECT_EQ(result.errors,
              std::vector<std::string>{"recording.mov: the copy didn't match, so the original was kept"});
    EXPECT_TRUE(trashed.empty());
    EXPECT_FALSE(exists(day("Movies/recording.mov")));
    EXPECT_EQ(run({"find", drive->path(), "-name", ".korvane-copy-*"}).output, "");
}

TEST_F(ArchiverTest, AnUnreadableFileLeavesNoHalfCopy) {
    // Root ignores mode 0, so the unreadable-file case cannot happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    home.write("Music/album/01.flac", "one");
    home.write("Music/album/02.flac", "two");
    // Mode 0 makes one file in the folder unreadable. The whole folder must fail with one error
    // carrying the system's message, and no partial folder or temporary copy may stay on the
    // drive.
    home.chmod("Music/album/02.flac", 0);
    const auto result = Archiver::archive({home / "Music/album"}, drive->path(), home.path(), may3, recordingTrash());
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].rfind("album: ", 0), 0u) << result.errors[0];
    EXPECT_NE(result.errors[0].find("Permission denied"), std::string::npos) << result.errors[0];
    EXPECT_FALSE(exists(day("Music/album")));
    EXPECT_EQ(run({"find", drive->path(), "-name", ".korvane-copy-*"}).output, "");
    EXPECT_TRUE(trashed.empty());
    // Read permission is given back after the checks.
    home.chmod("Music/album/02.flac", 0644);
}

// Read-only folders must archive with their mode kept, and a failed copy that contains one must
// still be removed completely.
TEST_F(ArchiverTest, ReadOnlyFoldersArchiveAndFailedCopiesOfThemLeaveNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    // A read-only folder chosen as the item: moving a folder into another one needs
    // write permission on the folder itself.
    home.write("go/pkg/mod/lib@v1/lib.go", "package lib\n");
    // Moving this folder into the Trash needs write permission on the folder itself, which 0555
    // withholds; the test still expects it archived with 0555 on the copy.
    home.chmod("go/pkg/mod/lib@v1", 0555);
    // A read-only folder copied before a file that cannot be read.
    home.write("Music/album/a-sleeve/cover.jpg", "cover");
    // The read-only folder sorts before the unreadable b.flac, so it is already copied when the
    // copy fails, and cleanup has to remove it from the temporary copy.
    home.chmod("Music/album/a-sleeve", 0555);
    home.write("Music/album/b.flac", "one");
    home.chmod("Music/album/b.flac", 0);

    const auto result = Archiver::archive({home / "go/pkg/mod/lib@v1", home / "Music/album"}, drive->path(),
                                          home.path(), may3, recordingTrash());
    EXPECT_EQ(result.archived, std::vector<std::string>{day("go/pkg/mod/lib@v1")})
        << ::testing::PrintToString(result.errors);
    EXPECT_EQ(readFile(day("go/pkg/mod/lib@v1/lib.go")), "package lib\n");
    EXPECT_EQ(modeOf(day("go/pkg/mod/lib@v1")), 0555u);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].rfind("album: ", 0), 0u) << result.errors[0];
    EXPECT_EQ(run({"find", drive->path(), "-name", ".korvane-copy-*"}).output, "");
}

// A bind mount gives the store folder a second mount point on the same file system, so the target
// looks separate but isn't.
TEST(ArchiverDrives, ABindMountOfTheHomesFileSystemIsNotAnotherDrive) {
    TempTree tree;
    const std::string item = tree.write("home/Movies/trip.mov", std::string(50'000, 'm'));
    const std::string store = tree.mkdir("store");
    const std::string sameDisk = tree.mkdir("same");
    const std::string otherDisk = tree.mkdir("other");
    // Runs the steps in a private namespace where mounting is allowed. Each failing step returns
    // its own code, so the status says which step failed.
    const int status = inOwnNamespace([&] {
        if (::mount(store.c_str(), sameDisk.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (::mount("tmpfs", otherDisk.c_str(), "tmpfs", 0, nullptr) != 0) return 11;
        std::vector<std::string> trashed;
        const TrashOperation trash = [&](const std::string& path) -> std::optional<std::string> {
            trashed.push_back(path);
            return std::nullopt;
        };
        const ArchiveResult refused = Archiver::archive({item}, sameDisk, tree / "home", may3, trash);
        if (refused.errors != std::vector<std::string>{"trip.mov: the archive must be on another drive"}) return 12;
        // No Trash call, the original still in place, and nothing written into the store through
        // the bind mount.
        if (!trashed.empty() || !exists(item) || !run({"find", store, "-mindepth", "1"}).output.empty()) return 13;
        // A fresh tmpfs is a real second file system, so the same item now archives and reaches
        // the Trash.
        const ArchiveResult moved = Archiver::archive({item}, otherDisk, tree / "home", may3, trash);
        if (!moved.errors.empty() || trashed != std::vector<std::string>{item}) return 14;
        return 0;
    });
    // Hosts without user namespaces cannot mount, so the test is skipped rather than failed.
    if (status == namespaceRefused) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0);
}

// What must keep the original where it is: a drive mounted inside the item (here the
// archive drive itself, bind-mounted into it, and another drive), and an archive drive
// too full for the copy.
TEST(ArchiverDrives, AMountInsideTheItemOrAFullDriveKeepsTheOriginal) {
    // Both mounts sit inside items: the archive drive itself is bind-mounted into Media, and a
    // separate tmpfs holding one file is mounted into Projects.
    TempTree tree;
    const std::string drive = tree.mkdir("drive");
    const std::string small = tree.mkdir("small");
    const std::string inner = tree.write("home/Media/own.mov", std::string(20'000, 'o'));
    const std::string viaBind = tree.mkdir("home/Media/archive-drive");
    const std::string other = tree.mkdir("home/Projects/nas");
    const std::string project = tree.write("home/Projects/notes.txt", "notes");
    const std::string big = tree.write("home/Movies/big.mov", std::string(200'000, 'b'));
    const int status = inOwnNamespace([&] {
        if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        if (::mount(drive.c_str(), viaBind.c_str(), nullptr, MS_BIND, nullptr) != 0) return 11;
        if (::mount("tmpfs", other.c_str(), "tmpfs", 0, nullptr) != 0) return 12;
        // A 64k tmpfs is smaller than the 200000-byte movie, so the copy runs out of space part
        // way through.
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) return 13;
        std::ofstream(other + "/share.dat") << "on the other drive";
        std::vector<std::string> trashed;
        const TrashOperation trash = [&](const std::string& path) -> std::optional<std::string> {
            trashed.push_back(path);
            return std::nullopt;
        };
        const ArchiveResult mounted = Archiver::archive({tree / "home/Media", tree / "home/Projects"}, drive,
                                                        tree / "home", may3, trash);
        if (mounted.errors != std::vector<std::string>{"Media: another drive is mounted inside it, so it was kept",
                                                       "Projects: another drive is mounted inside it, so it was kept"}) {
            return 20;
        }
        if (!trashed.empty() || !exists(inner) || !exists(project) || !exists(other + "/share.dat")) return 21;
        // The refused items wrote nothing onto the archive drive.
        if (!run({"find", drive, "-mindepth", "1"}).output.empty()) return 22;

        const ArchiveResult full = Archiver::archive({big}, small, tree / "home", may3, trash);
        // The one error must carry the system's out-of-space message; the original keeps its full
        // content, and neither a temporary copy nor a final file remains.
        if (full.errors.size() != 1 || full.errors[0].find("No space left on device") == std::string::npos) return 30;
        if (!trashed.empty() || readFile(big) != std::string(200'000, 'b')) return 31;
        if (!run({"find", small, "-name", ".korvane-copy-*"}).output.empty()) return 32;
        if (exists(small + "/Korvane Archive/2024-05-03/Movies/big.mov")) return 33;
        return 0;
    });
    if (status == namespaceRefused) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0);
}

// dayFolderName uses the local time zone, so one instant can name different day folders. Each case
// sets TZ and calls tzset before computing the name.
TEST(ArchiverDays, DayFolderFollowsTheLocalTimeZone) {
    const char* saved = std::getenv("TZ");
    // The previous TZ is copied into a string, because setenv may invalidate the pointer getenv
    // returned.
    const std::string previous = saved ? saved : "";
    const std::vector<std::tuple<const char*, double, const char*>> cases = {
        {"UTC", 1'714'730'400, "2024-05-03"},
        {"America/New_York", 1'714'701'600, "2024-05-02"},  // 02:00 UTC is the evening before
        {"Asia/Tokyo", 1'714'773'600, "2024-05-04"},        // 22:00 UTC is the next morning
    };
    for (const auto& [zone, seconds, expected] : cases) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(Archiver::dayFolderName(Date::fromUnix(seconds)), expected) << zone;
    }
    // Restores or removes TZ, then calls tzset, so later tests see the zone they started with.
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace korvane::test
