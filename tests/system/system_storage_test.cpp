// System Data facts over temporary homes and recorded trees.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "index/disk_index.h"
#include "index/size_scanner.h"
#include "support/scoped_environment.h"
#include "support/spelled_home.h"
#include "support/temp_tree.h"
#include "system/system_data_breakdown.h"
#include "system/system_storage.h"

namespace korvane {
namespace {

using test::TempTree;

// Builds a Date from local wall-clock fields via mktime. tm_isdst = -1 lets mktime decide daylight
// saving, so expected times match local-zone timestamps in any season. For example, local(2024, 3,
// 5, 10, 15, 30) sets tm_year to 124 and tm_mon to 2.
Date local(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return Date::fromUnix(static_cast<double>(std::mktime(&fields)));
}

// Three rules are checked here. Row 0 and the row whose number is "x" are dropped, and an
// unparsable date keeps the row with no date. Only the cleanup value "number" gives true. Each
// name is "snapper #N · description", with a quoted comma kept inside the description.
TEST(SystemStorageTest, ParsesSnapperList) {
    const auto snapshots = SystemStorage::parseSnapperList(
        "number,date,cleanup,description\n"
        "0,,,current\n"
        "1,2024-03-05 10:15:30,,first root filesystem\n"
        "2,2024-03-06 08:00:00,number,\"zypp(zypper), update\"\n"
        "3,not a date,timeline,hourly\n"
        "x,2024-03-06 08:00:00,number,broken\n");
    // Three of the five data rows survive: numbers 1, 2 and 3.
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0],
              (LocalSnapshot{"snapper #1 · first root filesystem", false, local(2024, 3, 5, 10, 15, 30)}));
    EXPECT_EQ(snapshots[1], (LocalSnapshot{"snapper #2 · zypp(zypper), update", true, local(2024, 3, 6, 8, 0, 0)}));
    EXPECT_EQ(snapshots[2], (LocalSnapshot{"snapper #3 · hourly", false, std::nullopt}));
    // Empty input and a plain error line both parse to no snapshots.
    EXPECT_TRUE(SystemStorage::parseSnapperList("").empty());
    EXPECT_TRUE(SystemStorage::parseSnapperList("Error: no permission\n").empty());

    // A description over two lines is one field, and its second line makes no snapshot
    // of its own (nor one thinning would count).
    const auto twoLines = SystemStorage::parseSnapperList(
        "number,date,cleanup,description\n"
        "4,2024-03-07 09:00:00,,\"before\n5,2024-03-07 09:00:00,number,\"\"made up\"\"\"\n"
        "6,2024-03-08 09:00:00,number,after\n");
    // Only #4 and #6 come out. The "5,..." text sits inside #4's quoted description, where the
    // doubled quotes collapse to one.
    ASSERT_EQ(twoLines.size(), 2u);
    EXPECT_EQ(twoLines[0], (LocalSnapshot{"snapper #4 · before\n5,2024-03-07 09:00:00,number,\"made up\"", false,
                                          local(2024, 3, 7, 9, 0, 0)}));
    EXPECT_EQ(twoLines[1], (LocalSnapshot{"snapper #6 · after", true, local(2024, 3, 8, 9, 0, 0)}));
}

TEST(SystemStorageTest, ListsTimeshiftSnapshotFolders) {
    TempTree root;
    root.mkdir("timeshift/snapshots/2024-03-06_08-00-00");
    root.mkdir("timeshift/snapshots/2024-03-05_10-15-30");
    root.mkdir("timeshift/snapshots/notes");
    root.write("timeshift/snapshots/2024-03-07_00-00-00", "a file, not a snapshot");
    // The test reads only the last two entries, so Timeshift's folders are expected at the end,
    // ordered oldest first. Both the non-timestamp folder and the plain file with a timestamp name
    // are ignored.
    const auto snapshots = SystemStorage::localSnapshots(root.path());
    // snapper is not installed here, so only Timeshift's.
    ASSERT_GE(snapshots.size(), 2u);
    const auto& first = snapshots[snapshots.size() - 2];
    EXPECT_EQ(first, (LocalSnapshot{"2024-03-05_10-15-30", false, local(2024, 3, 5, 10, 15, 30)}));
    EXPECT_EQ(snapshots.back().name, "2024-03-06_08-00-00");
    TempTree none;
    // A snapshots folder that does not exist gives an empty list.
    EXPECT_TRUE(SystemStorage::timeshiftSnapshots(none / "timeshift/snapshots").empty());
}

// Stand-ins for snapper and btrfs that log their arguments and answer from files; the
// administrator runner runs them as pkexec would once the password was given.
struct SnapshotTools {
    TempTree tree;
    // Each script appends "name arguments" here, so tests can search for an exact command line.
    std::string log = tree / "log";
    // Holds the base names of the programs passed to runAsAdmin, in call order.
    std::vector<std::string> adminCalls;
    // A nonzero value makes runAsAdmin return that status and an error text without running the
    // program.
    int adminStatus = 0;

    SnapshotTools() {
        for (const char* tool : {"snapper", "btrfs"}) {
            // The script logs its base name and arguments, prints "$0.out" and exits with the
            // number in "$0.status". Because of this, answer() can change a tool's reply between
            // calls without rewriting the script.
            tree.write(std::string("bin/") + tool, "#!/bin/sh\nprintf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> \"" +
                                                       log + "\"\ncat \"$0.out\"\nexit \"$(cat \"$0.status\")\"\n");
            tree.chmod(std::string("bin/") + tool, 0755);
            // Every tool starts out answering with empty output and status 0, so both files exist
            // before the first call.
            answer(tool, "", 0);
        }
    }
    // The new output and status take effect on the tool's next run.
    void answer(const std::string& tool, const std::string& output, int status) {
        tree.write("bin/" + tool + ".out", output);
        tree.write("bin/" + tool + ".status", std::to_string(status) + "\n");
    }
    SystemStorage::SnapshotSources sources(const std::string& root) {
        SystemStorage::SnapshotSources made;
        made.root = root;
        made.snapper = tree / "bin/snapper";
        made.btrfs = tree / "bin/btrfs";
        made.run = [](const std::string& program, const std::vector<std::string>& arguments) {
            return Shell::exec(program, arguments);
        };
        made.runAsAdmin = [this](const std::string& program, const std::vector<std::string>& arguments) {
            // Keeps only the base name, so ".../bin/snapper" is recorded as "snapper".
            adminCalls.push_back(program.substr(program.rfind('/') + 1));
            if (adminStatus != 0) return ShellResult{adminStatus, "Error executing command as another user"};
            return Shell::exec(program, arguments);
        };
        return made;
    }
};

// The listing holds snapshot 0, which the parser skips, and #7 with cleanup "number".
const std::string snapperCsv =
    "number,date,cleanup,description\n0,,,current\n7,2024-03-05 10:15:30,number,before update\n";

// snapper's default set-up refuses its list to ordinary users: the listing says more may
// be there, and a look with administrator rights finds it.
TEST(SystemStorageTest, SnapperRefusedIsHiddenUntilLookedAtAsAdmin) {
    SnapshotTools tools;
    TempTree root;
    tools.answer("snapper", "No permissions.\n", 1);
    // Not set up for the root file system: nothing is hidden.
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(root.path())), SnapshotListing({}, false));
    root.write("etc/snapper/configs/root", "SUBVOLUME=\"/\"\n");
    // Once a root configuration exists, the same refusal marks the listing as having hidden
    // snapshots.
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(root.path())), SnapshotListing({}, true));
    EXPECT_NE(test::readFile(tools.log).find("snapper --csvout --iso list --disable-used-space --columns "
                                             "number,date,cleanup,description"),
              std::string::npos);

    tools.answer("snapper", snapperCsv, 0);
    // Only snapper is run with administrator rights, and it yields #7 with no failure.
    const SnapshotLook look = SystemStorage::lookAsAdmin(tools.sources(root.path()));
    EXPECT_EQ(tools.adminCalls, (std::vector<std::string>{"snapper"}));  // Timeshift isn't set up
    EXPECT_EQ(look.failure, std::nullopt);
    EXPECT_EQ(look.snapshots,
              (std::vector<LocalSnapshot>{{"snapper #7 · before update", true, local(2024, 3, 5, 10, 15, 30)}}));
    // Where the configuration lets this user list, the plain listing has it all.
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(root.path())), SnapshotListing(look.snapshots, false));

    tools.adminStatus = 126;
    // Runner status 126 is reported as "Cancelled".
    EXPECT_EQ(SystemStorage::lookAsAdmin(tools.sources(root.path())).failure, "Cancelled");
    tools.adminStatus = 127;
    // Any other failing status reports the runner's own output as the failure.
    EXPECT_EQ(SystemStorage::lookAsAdmin(tools.sources(root.path())).failure,
              "Error executing command as another user");
}

// Timeshift in btrfs mode: its snapshots are seen while it has the top level mounted under
// /run/timeshift, else through the btrfs subvolume listing with administrator rights.
TEST(SystemStorageTest, TimeshiftBtrfsSnapshots) {
    SnapshotTools tools;
    TempTree root;
    // In btrfs mode with nothing mounted under run/timeshift, the listing is empty and marked as
    // hiding snapshots.
    root.write("etc/timeshift/timeshift.json", "{\"backup_device_uuid\" : \"x\", \"btrfs_mode\" : \"true\"}\n");
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(root.path())), SnapshotListing({}, true));

    // The listing is built so that each rule shows. "@" lies outside the snapshots folder and is
    // dropped. IDs 301 and 302 share one snapshot folder and make one entry. The "<FS_TREE>/"
    // prefix on 299 is still recognised. "notes" is dropped. The result is ordered oldest first
    // even though 299 comes later in the input.
    tools.answer("btrfs",
                 "ID 256 gen 90 cgen 9 top level 5 otime 2024-01-01 00:00:00 path @\n"
                 "ID 301 gen 80 cgen 80 top level 5 otime 2024-03-06 08:00:00 path "
                 "timeshift-btrfs/snapshots/2024-03-06_08-00-00/@\n"
                 "ID 302 gen 80 cgen 80 top level 5 otime 2024-03-06 08:00:00 path "
                 "timeshift-btrfs/snapshots/2024-03-06_08-00-00/@home\n"
                 "ID 299 gen 70 cgen 70 top level 5 otime 2024-03-05 10:15:30 path "
                 "<FS_TREE>/timeshift-btrfs/snapshots/2024-03-05_10-15-30/@\n"
                 "ID 310 gen 70 cgen 70 top level 5 otime 2024-03-05 10:15:30 path "
                 "timeshift-btrfs/snapshots/notes/@\n",
                 0);
    const SnapshotLook look = SystemStorage::lookAsAdmin(tools.sources(root.path()));
    // Snapper has no configuration under this root, so only btrfs goes through the administrator
    // runner.
    EXPECT_EQ(tools.adminCalls, (std::vector<std::string>{"btrfs"}));
    EXPECT_NE(test::readFile(tools.log).find("btrfs subvolume list -s /"), std::string::npos);
    EXPECT_EQ(look.snapshots, (std::vector<LocalSnapshot>{{"2024-03-05_10-15-30", false, local(2024, 3, 5, 10, 15, 30)},
                                                          {"2024-03-06_08-00-00", false, local(2024, 3, 6, 8, 0, 0)}}));

    // Mounted by a running Timeshift: listed as the user, nothing hidden.
    root.mkdir("run/timeshift/4242/backup/timeshift-btrfs/snapshots/2024-03-06_08-00-00/@");
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(root.path())),
              SnapshotListing({{"2024-03-06_08-00-00", false, local(2024, 3, 6, 8, 0, 0)}}, false));
    // Not in btrfs mode, Timeshift's rsync snapshots on another device count too.
    TempTree rsync;
    // This root has no timeshift.json; the snapshot is found through the rsync layout under
    // run/timeshift/backup.
    rsync.mkdir("run/timeshift/backup/timeshift/snapshots/2024-03-07_09-30-00/localhost");
    EXPECT_EQ(SystemStorage::snapshotListing(tools.sources(rsync.path())),
              SnapshotListing({{"2024-03-07_09-30-00", false, local(2024, 3, 7, 9, 30, 0)}}, false));
    // The administrator look returns nothing for this root.
    EXPECT_TRUE(SystemStorage::lookAsAdmin(tools.sources(rsync.path())).snapshots.empty());
}

TEST(SystemStorageTest, FindsDockerDesktopDisk) {
    TempTree home;
    // Neither an empty home nor the folder without Docker.raw yields a result.
    EXPECT_FALSE(SystemStorage::dockerImage(home.path()));
    home.mkdir(".docker/desktop/vms/0/data");
    EXPECT_FALSE(SystemStorage::dockerImage(home.path()));
    // The sparse file has a length of 64 << 30 = 68,719,476,736 bytes but uses far fewer blocks on
    // disk.
    const std::string image = home.sparse(".docker/desktop/vms/0/data/Docker.raw", 64LL << 30);
    // This neighbouring file must not be added, because the expected bytes are the image's size
    // alone.
    home.writeSize(".docker/desktop/vms/0/data/filler", 10);
    const auto found = SystemStorage::dockerImage(home.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url, image);
    EXPECT_FALSE(found->isFolder);
    EXPECT_EQ(found->bytes, SizeScanner::size(image));  // what it takes on disk, not its length
    EXPECT_LT(found->bytes, 64LL << 30);
}

TEST(SystemStorageTest, BreakdownMapsPartsToXdgPlaces) {
    TempTree home;
    test::ScopedEnvironment environment;
    environment.useHome(home.path());
    home.writeSize(".config/app/settings.db", 300'000);
    home.writeSize(".local/share/app/data.db", 200'000);
    home.writeSize(".local/share/Trash/files/old", 5'000'000);  // the Trash is not app data
    home.writeSize(".local/share/evolution/mail/inbox", 700'000);
    home.writeSize(".thunderbird/profile/Mail/inbox", 100'000);
    home.writeSize(".cache/pip/wheel", 1'000'000);
    home.writeSize(".rustup/toolchains/stable/lib", 400'000);
    home.writeSize(".local/state/app/log", 50'000);
    home.writeSize(".var/app/org.gimp.GIMP/config", 60'000);
    home.writeSize("Documents/not-system-data", 9'000'000);
    home.symlink(home / "Documents", ".config/linked-documents");  // links are never followed
    const auto size = [](const std::string& path) { return SizeScanner::size(path); };
    // Extra name and byte pairs join the parts. "Swap files" with 0 bytes is absent from the
    // expected names, and the expected order follows the written sizes from largest to smallest.
    const auto parts = SystemDataBreakdown::parts(nullptr, home.path(), {{"Swap files", 0}, {"Sleep image", 250'000}});
    std::vector<std::string> names;
    for (const auto& part : parts) names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Caches", "Mail", "App data", "Developer data", "Sleep image",
                                               "Sandboxed app data", "Logs"}));
    EXPECT_EQ(parts[0].bytes, size(home / ".cache"));
    EXPECT_EQ(parts[0].note, "Rebuilt automatically; safe-to-clear items are in Clean");
    EXPECT_EQ(parts[1].bytes, size(home / ".thunderbird") + size(home / ".local/share/evolution"));
    EXPECT_EQ(parts[2].bytes, size(home / ".config/app") + size(home / ".local/share/app"));
    // The "Sleep image" part, passed in from outside, carries an empty note.
    EXPECT_EQ(parts[4].note, "");
}

// An XDG folder set to the home itself, in any spelling, or a HOME written with a
// trailing slash: each part measures the folders du measures, and the whole home is
// never one of them.
TEST(SystemStorageTest, BreakdownCountsTheHomesFoldersOnceHoweverTheyAreSpelled) {
    // The expected figures come from du over files that find lists, so the test needs both
    // programs.
    if (!test::hasProgram("du") || !test::hasProgram("find")) GTEST_SKIP() << "du or find is not installed";
    TempTree tree;
    const std::string home = tree.mkdir("home");
    tree.writeSize("home/.cache/pip/wheel", 1'000'000);
    tree.writeSize("home/.config/app/settings.db", 300'000);
    tree.writeSize("home/.local/share/app/data.db", 200'000);
    tree.writeSize("home/.local/share/Trash/files/old", 500'000);  // the Trash is not app data
    tree.writeSize("home/.local/state/app/log", 50'000);
    tree.writeSize("home/Videos/film.mkv", 5'000'000);
    tree.mkdir("home/Documents");
    const std::int64_t caches = test::duOfFiles({home + "/.cache"});
    const std::int64_t appData = test::duOfFiles({home + "/.config/app", home + "/.local/share/app"});
    const std::int64_t logs = test::duOfFiles({home + "/.local/state"});
    const auto bytesOf = [](const std::vector<SystemDataPart>& parts) {
        std::map<std::string, std::int64_t> bytes;
        for (const auto& part : parts) bytes[part.name] = part.bytes;
        return bytes;
    };
    // Comparing maps ignores order. Only these three parts are expected: the videos, the Trash and
    // the empty Documents folder make no part.
    const std::map<std::string, std::int64_t> expected = {{"App data", appData}, {"Caches", caches}, {"Logs", logs}};

    // Each case pairs a HOME spelling with XDG variables that resolve to the home or its usual
    // folders. For example, home + "/x/.." resolves to home. Every case must give the same sizes.
    const test::SpelledHome cases[] = {
        {home + "/", {}},
        {home, {{"XDG_CACHE_HOME", home}}},
        {home + "/", {{"XDG_CACHE_HOME", home + "/"}, {"XDG_DATA_HOME", home + "/"}}},
        {home, {{"XDG_CONFIG_HOME", home + "/x/.."}, {"XDG_STATE_HOME", home + "//."}}},
        {home + "//", {{"XDG_CACHE_HOME", home + "/Documents/.."}, {"XDG_CONFIG_HOME", home + "/./"}}},
    };
    // A fresh environment per case keeps variables from one case out of the next. SCOPED_TRACE
    // labels any failure with the case's description.
    for (const auto& c : cases) {
        test::ScopedEnvironment environment;
        SCOPED_TRACE(c.apply(environment));
        EXPECT_EQ(bytesOf(SystemDataBreakdown::parts(nullptr, c.home, {})), expected);
    }

    // A cache folder moved elsewhere counts beside the home's own, each once.
    test::ScopedEnvironment environment;
    environment.useHome(home);
    const std::string elsewhere = tree.mkdir("elsewhere");
    tree.writeSize("elsewhere/go-build/00/a", 70'000);
    // All three spellings name the same folder, and each must count .cache and that folder exactly
    // once.
    for (const std::string& spelled : {elsewhere, elsewhere + "/", home + "/../elsewhere"}) {
        environment.set("XDG_CACHE_HOME", spelled);
        EXPECT_EQ(bytesOf(SystemDataBreakdown::parts(nullptr, home, {}))["Caches"],
                  test::duOfFiles({home + "/.cache", elsewhere}))
            << spelled;
    }
}

TEST(SystemStorageTest, BreakdownTakesSizesTheIndexKnows) {
    TempTree home;
    test::ScopedEnvironment environment;
    environment.useHome(home.path());
    home.writeSize(".cache/pip/wheel", 1'000'000);
    const auto index = DiskIndex::build(home.path());
    // After the index was built the cache grew; the index's figure is the one used.
    home.writeSize(".cache/pip/more", 3'000'000);
    // With an index, the cache size comes from the index's known figure, taken before the cache
    // grew.
    const auto parts = SystemDataBreakdown::parts(index.get(), home.path(), {});
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].bytes, *index->knownSize(home / ".cache"));
    const auto walked = SystemDataBreakdown::parts(nullptr, home.path(), {});
    // Walking the home includes the 3,000,000 bytes written later, so it is larger.
    EXPECT_GT(walked[0].bytes, parts[0].bytes);
}

// Partitions are skipped, and the escaped "\040" in the table names the file "my swap". Existing
// files are measured on disk rather than taken from the Size column.
TEST(SystemStorageTest, VirtualMemoryFiles) {
    TempTree root;
    root.writeSize("swapfile", 8192);
    root.writeSize("my swap", 4096);
    const std::string table =
        "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
        "/dev/dm-1                               partition\t999999\t\t0\t\t-2\n"
        "/swapfile                               file\t\t8\t\t0\t\t-3\n"
        "/my\\040swap                             file\t\t4\t\t0\t\t-4\n";
    root.write("proc/swaps", table);
    auto files = SystemDataBreakdown::virtualMemoryFiles(root.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "Swap files");
    // Both swap files are summed into a single "Swap files" entry.
    EXPECT_EQ(files[0].second, SizeScanner::size(root / "swapfile") + SizeScanner::size(root / "my swap"));

    // Hibernation resumes from the file system that holds the swap file: that file is the sleep image.
    struct stat info {};
    ASSERT_EQ(::stat((root / "swapfile").c_str(), &info), 0);
    // The device's major and minor numbers are written as "major:minor". Both files sit on that
    // device, yet only /swapfile becomes the sleep image, and "my swap" stays under "Swap files".
    root.write("sys/power/resume",
               std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev)) + "\n");
    files = SystemDataBreakdown::virtualMemoryFiles(root.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].second, SizeScanner::size(root / "my swap"));
    EXPECT_EQ(files[1], std::make_pair(std::string("Sleep image"), SizeScanner::size(root / "swapfile")));

    // Swap files that are gone, with sizes no kernel writes: counted as unknown, not overflowed.
    TempTree odd;
    // None of these files exist under this root. /small's Size of 4 counts as 4096 bytes, and the
    // two huge figures add nothing.
    odd.write(
        "proc/swaps",
        "Filename Type Size Used Priority\n/gone file 9223372036854775807 0 -2\n/lost file 9007199254740992 0 -3\n"
        "/small file 4 0 -4\n");
    EXPECT_EQ(SystemDataBreakdown::virtualMemoryFiles(odd.path()),
              (std::vector<std::pair<std::string, std::int64_t>>{{"Swap files", 4096}}));

    // Without a proc/swaps file, a single "Swap files" entry of 0 is still returned.
    TempTree empty;
    EXPECT_EQ(SystemDataBreakdown::virtualMemoryFiles(empty.path()),
              (std::vector<std::pair<std::string, std::int64_t>>{{"Swap files", 0}}));
}

}  // namespace
}  // namespace korvane
