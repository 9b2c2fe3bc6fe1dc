#pragma once

// The places outside the user's folders that hold space a user never sees: the file
// system's snapshots (snapper's, which its configured cleanup can thin, and Timeshift's,
// which are only listed) and Docker Desktop's virtual machine disk.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/shell.h"
#include "index/folder_size.h"
#include "platform/date.h"

namespace korvane {

struct LocalSnapshot {
    std::string name;            // "snapper #12 · after update", or Timeshift's folder name
    bool isTimeMachine = false;  // the configured thinning may remove it (snapper's "number" cleanup)
    std::optional<Date> date;

    bool operator==(const LocalSnapshot&) const = default;
};

// What an ordinary user could list, and whether more may be there that only an
// administrator can list: snapper's default set-up refuses its list to other users, and
// Timeshift's btrfs snapshots sit in the file system's top level, which is mounted only
// while Timeshift works.
struct SnapshotListing {
    std::vector<LocalSnapshot> snapshots;
    bool hidden = false;

    SnapshotListing() = default;
    SnapshotListing(std::vector<LocalSnapshot> list, bool more = false) : snapshots(std::move(list)), hidden(more) {}
    bool operator==(const SnapshotListing&) const = default;
};

// The outcome of listing with administrator rights: the snapshots, or why not.
struct SnapshotLook {
    std::vector<LocalSnapshot> snapshots;
    std::optional<std::string> failure;  // "Cancelled" when the password prompt was dismissed

    bool operator==(const SnapshotLook&) const = default;
};

namespace SystemStorage {

// Runs one program with its arguments.
using ProgramRun = std::function<ShellResult(const std::string& program, const std::vector<std::string>& arguments)>;

// Where snapshots are looked for; system() asks the running machine.
struct SnapshotSources {
    std::string root;                    // /etc, /run and /timeshift are read under it
    std::optional<std::string> snapper;  // the programs, absent when not installed
    std::optional<std::string> btrfs;
    ProgramRun run;         // as the user
    ProgramRun runAsAdmin;  // through pkexec; status 126 means the prompt was dismissed

    static SnapshotSources system();
};

// The thinning command: snapper's cleanup of numbered snapshots, run with
// administrator rights.
inline constexpr std::string_view thinCommand = "snapper cleanup number";

// snapper's snapshots of its "root" configuration followed by Timeshift's (the folders
// under root/timeshift/snapshots, and those of a backup device or btrfs top level that
// Timeshift has mounted under root/run/timeshift), oldest first within each.
std::vector<LocalSnapshot> localSnapshots(const std::string& root = "");
SnapshotListing snapshotListing(const SnapshotSources& sources);
// Lists what an ordinary user can't: snapper's list and the file system's btrfs
// snapshots (Timeshift's), each with administrator rights, only for a tool that is set
// up here. Asks for the password, so only when the user asks.
SnapshotLook lookAsAdmin(const SnapshotSources& sources);
// Timeshift's snapshots in "btrfs subvolume list -s" output: the "@" subvolume of each
// dated folder under timeshift-btrfs/snapshots.
std::vector<LocalSnapshot> parseTimeshiftSubvolumes(std::string_view listing);
// Parses "snapper --csvout --iso list --columns number,date,cleanup,description".
std::vector<LocalSnapshot> parseSnapperList(std::string_view csv);
// Timeshift's snapshot folders ("2024-03-05_10-15-30") under a folder.
std::vector<LocalSnapshot> timeshiftSnapshots(const std::string& folder);

// Runs the thinning command with administrator rights; the caller reads the status.
ShellResult thinSnapshots();

// Docker Desktop's VM disk (home/.docker/desktop/vms/*/data/Docker.raw) with the bytes
// it takes on disk; absent when there is none.
std::optional<FolderSize> dockerImage(const std::string& home);

}  // namespace SystemStorage

}  // namespace korvane
