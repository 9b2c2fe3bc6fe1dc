/*
 * Finds local file-system snapshots from snapper and Timeshift, thins snapper's numbered ones and
 * locates Docker Desktop's disk image. snapshotListing runs snapper's CSV listing through the
 * injected run function, parses it, then adds Timeshift snapshots found as dated folders, skipping
 * any name already listed; it sets hidden when a configured source can't be read without
 * privileges. lookAsAdmin repeats the privileged part through runAsAdmin, reading snapper again
 * and btrfs's subvolume list. SnapshotSources carries the tools, root and runners, so a test can
 * substitute them, and SnapshotSources::system fills them for the running machine.
 */
#include "system/system_storage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/small_file.h"
#include "system/maintenance.h"
#include "system/proc_text.h"

namespace korvane {
namespace SystemStorage {
namespace {

// Local time "YYYY-MM-DD hh:mm:ss" with any one separator between the fields.
std::optional<Date> localDate(const std::string& text) {
    std::tm fields{};
    int consumed = 0;
    char a = 0, b = 0, c = 0, d = 0, e = 0;
    // %n must equal the text's length, so trailing text rejects the name; "2024-03-05_10:15:30" is
    // accepted with any one character between fields.
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d%c%2d%c%2d%c%2d%n", &fields.tm_year, &a, &fields.tm_mon, &b,
                    &fields.tm_mday, &c, &fields.tm_hour, &d, &fields.tm_min, &e, &fields.tm_sec, &consumed) != 11 ||
        static_cast<std::size_t>(consumed) != text.size()) {
        return std::nullopt;
    }
    // Seconds up to 60 allow a leap second; negative hours, minutes or seconds would need a sign
    // that these ranges already exclude from a date-shaped name.
    if (fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
        fields.tm_min > 59 || fields.tm_sec > 60) {
        return std::nullopt;
    }
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving time applies at that local time.
    fields.tm_isdst = -1;
    const std::time_t moment = ::mktime(&fields);
    if (moment == -1) return std::nullopt;
    return Date::fromUnix(static_cast<double>(moment));
}

// One CSV record of snapper's output: fields split at commas, double-quoted fields
// may hold commas and doubled quotes.
std::vector<std::string> csvFields(std::string_view line) {
    // Starting with one empty field means an empty line still yields one field, and a trailing
    // comma yields a last empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote: "a, ""b""" gives a, "b".
            if (character == '"' && index + 1 < line.size() && line[index + 1] == '"') {
                fields.back() += '"';
                ++index;
            } else if (character == '"') {
                quoted = false;
            } else {
                fields.back() += character;
            }
        } else if (character == '"') {
            quoted = true;
        } else if (character == ',') {
            fields.emplace_back();
        } else if (character != '\r') {
            fields.back() += character;
        }
    }
    return fields;
}

// The records of a CSV text: a line break inside a double-quoted field (a description
// written over two lines) belongs to the field, not to a new record.
std::vector<std::string_view> csvRecords(std::string_view csv) {
    std::vector<std::string_view> records;
    bool quoted = false;
    std::size_t start = 0;
    // Running to size inclusive flushes a last record that has no closing line break.
    for (std::size_t index = 0; index <= csv.size(); ++index) {
        // Each quote toggles the state; a doubled quote toggles twice and so leaves it unchanged.
        if (index < csv.size() && csv[index] == '"') quoted = !quoted;
        if (index == csv.size() || (csv[index] == '\n' && !quoted)) {
            // Blank lines produce no record.
            if (index > start) records.push_back(csv.substr(start, index - start));
            start = index + 1;
        }
    }
    return records;
}

}  // namespace

std::vector<LocalSnapshot> parseSnapperList(std::string_view csv) {
    std::vector<LocalSnapshot> snapshots;
    const auto lines = csvRecords(csv);
    if (lines.empty()) return snapshots;
    // Columns are found by header name, so their order in snapper's output doesn't matter; without
    // a number column nothing is listed.
    const auto header = csvFields(lines.front());
    const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        const auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end()) return std::nullopt;
        return static_cast<std::size_t>(found - header.begin());
    };
    const auto number = column("number");
    const auto date = column("date");
    const auto cleanup = column("cleanup");
    const auto description = column("description");
    if (!number) return snapshots;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const auto fields = csvFields(lines[index]);
        // A missing column or short record reads as an empty string.
        const auto field = [&](std::optional<std::size_t> at) {
            return at && *at < fields.size() ? fields[*at] : std::string();
        };
        const auto id = ProcText::number<std::uint64_t>(field(number));
        // Snapshot 0 is the live file system, not a snapshot.
        if (!id || *id == 0) continue;
        LocalSnapshot snapshot;
        // Snapshot 42 described "before update" is named "snapper #42 · before update".
        snapshot.name = "snapper #" + std::to_string(*id);
        if (const std::string text = field(description); !text.empty()) snapshot.name += " · " + text;
        // Snapshots with the "number" clean-up algorithm are the ones thinSnapshots removes.
        snapshot.isTimeMachine = field(cleanup) == "number";
        snapshot.date = localDate(field(date));
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

std::vector<LocalSnapshot> timeshiftSnapshots(const std::string& folder) {
    std::vector<LocalSnapshot> snapshots;
    const auto entries = listDirectory(folder);
    if (!entries) return snapshots;
    for (const auto& entry : *entries) {
        // Only real folders whose names parse as dates count; links and other entries are ignored.
        if (entry.isSymbolicLink || !entry.isDirectory.value_or(false)) continue;
        const auto date = localDate(entry.name);
        if (!date) continue;
        snapshots.push_back(LocalSnapshot{entry.name, false, date});
    }
    // Timeshift's date-shaped names sort in time order as plain text.
    std::sort(snapshots.begin(), snapshots.end(),
              [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.name < b.name; });
    return snapshots;
}

namespace {

// CSV with ISO dates, limited to the four columns parseSnapperList reads.
const std::vector<std::string> snapperListArguments = {
    "--csvout", "--iso", "list", "--disable-used-space", "--columns", "number,date,cleanup,description"};

// snapper is in use for the root file system.
bool snapperSetUp(const SnapshotSources& sources) {
    struct stat info {};
    // Needs both an installed snapper and a root configuration under the given root.
    return sources.snapper && ::stat((sources.root + "/etc/snapper/configs/root").c_str(), &info) == 0;
}

// Timeshift keeps btrfs snapshots (its settings say "btrfs_mode": "true").
bool timeshiftOnBtrfs(const SnapshotSources& sources) {
    const auto settings = readSmallFile(sources.root + "/etc/timeshift/timeshift.json", 1 << 20);
    if (!settings) return false;
    // Parsing without exceptions; bad JSON comes back discarded and counts as no btrfs mode.
    const auto document = nlohmann::json::parse(*settings, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return false;
    const auto mode = document.find("btrfs_mode");
    // Only the string "true" counts; a JSON boolean true does not.
    return mode != document.end() && mode->is_string() && mode->get<std::string>() == "true";
}

// The snapshot folders Timeshift has mounted: its backup device under /run/timeshift
// (older releases) or /run/timeshift/<pid>, in rsync mode or as a btrfs top level.
std::vector<std::string> mountedTimeshiftFolders(const std::string& root) {
    // The fixed backup folder comes first, then each per-process folder in sorted order; each
    // backup gives an rsync and a btrfs candidate folder.
    std::vector<std::string> backups{root + "/run/timeshift/backup"};
    if (const auto entries = listDirectory(root + "/run/timeshift")) {
        std::vector<std::string> names;
        for (const auto& entry : *entries) {
            if (!entry.isSymbolicLink && entry.isDirectory.value_or(false) && entry.name != "backup")
                names.push_back(entry.name);
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) backups.push_back(root + "/run/timeshift/" + name + "/backup");
    }
    std::vector<std::string> folders;
    for (const auto& backup : backups) {
        folders.push_back(backup + "/timeshift/snapshots");
        folders.push_back(backup + "/timeshift-btrfs/snapshots");
    }
    return folders;
}

void appendNew(std::vector<LocalSnapshot>& list, std::vector<LocalSnapshot> more) {
    for (auto& snapshot : more) {
        // Names decide identity and the first occurrence wins, including duplicates inside more
        // itself.
        if (std::none_of(list.begin(), list.end(),
                         [&](const LocalSnapshot& known) { return known.name == snapshot.name; }))
            list.push_back(std::move(snapshot));
    }
}

}  // namespace

SnapshotSources SnapshotSources::system() {
    SnapshotSources sources;
    // Each tool is absent when findTool finds nothing, which turns the matching source off.
    sources.snapper = Maintenance::findTool("snapper");
    sources.btrfs = Maintenance::findTool("btrfs");
    sources.run = [](const std::string& program, const std::vector<std::string>& arguments) {
        return Shell::exec(program, arguments, {}, Shell::probeLimit);
    };
    sources.runAsAdmin = Maintenance::runAsAdmin;
    return sources;
}

SnapshotListing snapshotListing(const SnapshotSources& sources) {
    SnapshotListing listing;
    if (sources.snapper && sources.run) {
        const ShellResult listed = sources.run(*sources.snapper, snapperListArguments);
        // A failed listing with a root configuration present means snapper exists but refused this
        // user, so the list is marked hidden; without one there is simply no snapper.
        if (listed.status == 0) {
            listing.snapshots = parseSnapperList(listed.output);
        } else if (snapperSetUp(sources)) {
            listing.hidden = true;
        }
    }
    appendNew(listing.snapshots, timeshiftSnapshots(sources.root + "/timeshift/snapshots"));
    bool btrfsMounted = false;
    for (const auto& folder : mountedTimeshiftFolders(sources.root)) {
        struct stat info {};
        // A timeshift-btrfs folder that exists shows Timeshift's btrfs snapshots are already
        // readable here.
        if (folder.find("timeshift-btrfs") != std::string::npos && ::stat(folder.c_str(), &info) == 0)
            btrfsMounted = true;
        appendNew(listing.snapshots, timeshiftSnapshots(folder));
    }
    // Timeshift set to btrfs mode with none of its btrfs folders mounted has snapshots this
    // listing can't reach.
    if (!btrfsMounted && timeshiftOnBtrfs(sources)) listing.hidden = true;
    return listing;
}

std::vector<LocalSnapshot> localSnapshots(const std::string& root) {
    // Real tools and runners, but files read under the given root; the hidden flag is dropped.
    SnapshotSources sources = SnapshotSources::system();
    sources.root = root;
    return snapshotListing(sources).snapshots;
}

std::vector<LocalSnapshot> parseTimeshiftSubvolumes(std::string_view listing) {
    std::vector<LocalSnapshot> snapshots;
    static constexpr std::string_view marker = "timeshift-btrfs/snapshots/";
    for (const auto& line : ProcText::lines(listing)) {
        // "ID 259 gen 12 cgen 12 top level 5 otime 2024-03-05 10:15:30 path <path>"; the
        // path is the rest of the line and may hold spaces.
        const auto at = line.find(" path ");
        if (at == std::string::npos) continue;
        // The path runs to the end of the line; a leading "<FS_TREE>/" is cut so both btrfs path
        // styles match the marker.
        std::string path(line.substr(at + 6));
        if (path.rfind("<FS_TREE>/", 0) == 0) path.erase(0, 10);
        if (path.rfind(marker, 0) != 0) continue;
        const std::string rest = path.substr(marker.size());
        const auto slash = rest.find('/');
        // Only the "@" subvolume counts, so "timeshift-btrfs/snapshots/2024-03-05_10-15-30/@"
        // gives one row named by its date folder.
        if (slash == std::string::npos || rest.substr(slash + 1) != "@") continue;
        const std::string name = rest.substr(0, slash);
        const auto date = localDate(name);
        if (!date) continue;
        appendNew(snapshots, {LocalSnapshot{name, false, date}});
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.name < b.name; });
    return snapshots;
}

SnapshotLook lookAsAdmin(const SnapshotSources& sources) {
    SnapshotLook look;
    const auto refused = [&](const ShellResult& result) {
        // Status 126 reads as the user cancelling; any other failure shows the tool's trimmed
        // output.
        look.failure = result.status == 126 ? std::string("Cancelled") : ProcText::trimmed(result.output);
    };
    if (snapperSetUp(sources)) {
        // snapperSetUp has checked that snapper is present, so dereferencing it is sound.
        const ShellResult listed = sources.runAsAdmin(*sources.snapper, snapperListArguments);
        if (listed.status != 0) {
            refused(listed);
            return look;
        }
        look.snapshots = parseSnapperList(listed.output);
    }
    if (sources.btrfs && timeshiftOnBtrfs(sources)) {
        const ShellResult listed = sources.runAsAdmin(*sources.btrfs, {"subvolume", "list", "-s", "/"});
        // A failure returns at once with failure set; snapper rows already gathered stay in look.
        if (listed.status != 0) {
            refused(listed);
            return look;
        }
        appendNew(look.snapshots, parseTimeshiftSubvolumes(listed.output));
    }
    return look;
}

ShellResult thinSnapshots() {
    const auto snapper = Maintenance::findTool("snapper");
    // Status -1 with a message stands for a missing snapper, so the caller can show it like any
    // other failure.
    if (!snapper) return ShellResult{-1, "Needs snapper, which isn't installed."};
    return Maintenance::runAsAdmin(*snapper, {"cleanup", "number"});
}

std::optional<FolderSize> dockerImage(const std::string& home) {
    const std::string vms = tidyPath(home + "/.docker/desktop/vms");
    const auto entries = listDirectory(vms);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    // VM folders are tried in sorted order; the first whose data/Docker.raw is a regular file, not
    // a link, is measured.
    for (const auto& name : names) {
        const std::string image = vms + "/" + name + "/data/Docker.raw";
        struct stat info {};
        if (::lstat(image.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        return FolderSize{image, SizeScanner::size(image), false};
    }
    return std::nullopt;
}

}  // namespace SystemStorage
}  // namespace korvane
