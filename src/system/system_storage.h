#pragma once

// The places outside the user's folders that hold space a user never sees: the file
// system's snapshots (snapper's, which its configured cleanup can thin, and Timeshift's,
// which are only listed) and Docker Desktop's virtual machine disk.

#include <cstdint>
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

namespace SystemStorage {

// The thinning command: snapper's cleanup of numbered snapshots, run with
// administrator rights.
inline constexpr std::string_view thinCommand = "snapper cleanup number";

// snapper's snapshots of its "root" configuration followed by Timeshift's (the folders
// under root/timeshift/snapshots), oldest first within each.
std::vector<LocalSnapshot> localSnapshots(const std::string& root = "");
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
