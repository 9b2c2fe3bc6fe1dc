#include "system/system_storage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "index/size_scanner.h"
#include "platform/directory_entries.h"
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
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d%c%2d%c%2d%c%2d%n", &fields.tm_year, &a, &fields.tm_mon, &b,
                    &fields.tm_mday, &c, &fields.tm_hour, &d, &fields.tm_min, &e, &fields.tm_sec, &consumed) != 11 ||
        static_cast<std::size_t>(consumed) != text.size()) {
        return std::nullopt;
    }
    if (fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
        fields.tm_min > 59 || fields.tm_sec > 60) {
        return std::nullopt;
    }
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    fields.tm_isdst = -1;
    const std::time_t moment = ::mktime(&fields);
    if (moment == -1) return std::nullopt;
    return Date::fromUnix(static_cast<double>(moment));
}

// One CSV record of snapper's output: fields split at commas, double-quoted fields
// may hold commas and doubled quotes.
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (quoted) {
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

}  // namespace

std::vector<LocalSnapshot> parseSnapperList(std::string_view csv) {
    std::vector<LocalSnapshot> snapshots;
    const auto lines = ProcText::lines(csv);
    if (lines.empty()) return snapshots;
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
        const auto field = [&](std::optional<std::size_t> at) {
            return at && *at < fields.size() ? fields[*at] : std::string();
        };
        const auto id = ProcText::number<std::uint64_t>(field(number));
        // Snapshot 0 is the live file system, not a snapshot.
        if (!id || *id == 0) continue;
        LocalSnapshot snapshot;
        snapshot.name = "snapper #" + std::to_string(*id);
        if (const std::string text = field(description); !text.empty()) snapshot.name += " · " + text;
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
        if (entry.isSymbolicLink || !entry.isDirectory.value_or(false)) continue;
        const auto date = localDate(entry.name);
        if (!date) continue;
        snapshots.push_back(LocalSnapshot{entry.name, false, date});
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.name < b.name; });
    return snapshots;
}

std::vector<LocalSnapshot> localSnapshots(const std::string& root) {
    std::vector<LocalSnapshot> snapshots;
    if (const auto snapper = Maintenance::findTool("snapper")) {
        const ShellResult listed = Shell::exec(*snapper, {"--csvout", "--iso", "list", "--disable-used-space",
                                                          "--columns", "number,date,cleanup,description"});
        if (listed.status == 0) snapshots = parseSnapperList(listed.output);
    }
    auto timeshift = timeshiftSnapshots(root + "/timeshift/snapshots");
    snapshots.insert(snapshots.end(), timeshift.begin(), timeshift.end());
    return snapshots;
}

ShellResult thinSnapshots() {
    const auto snapper = Maintenance::findTool("snapper");
    if (!snapper) return ShellResult{-1, "Needs snapper, which isn't installed."};
    return Maintenance::runAsAdmin(*snapper, {"cleanup", "number"});
}

std::optional<FolderSize> dockerImage(const std::string& home) {
    const std::string vms = home + "/.docker/desktop/vms";
    const auto entries = listDirectory(vms);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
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
