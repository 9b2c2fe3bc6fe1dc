#include "system/system_data_breakdown.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "index/disk_index.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/mount_table.h"
#include "platform/small_file.h"
#include "platform/xdg.h"
#include "system/proc_text.h"

namespace korvane {
namespace SystemDataBreakdown {
namespace {

using Measure = std::function<std::int64_t(const std::string&)>;

constexpr std::int64_t largestBytes = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t largestKiB = largestBytes / 1024 / 64;

std::int64_t sum(const Measure& measure, const std::vector<std::string>& places) {
    std::int64_t total = 0;
    for (const auto& place : places) total += measure(place);
    return total;
}

// The entries of the folders, links left out, except those named in `claimed` (places
// another part counts, or the Trash, which is not app data).
std::int64_t childrenExcept(const Measure& measure, const std::vector<std::string>& folders,
                            const std::set<std::string>& claimed) {
    std::int64_t total = 0;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        if (!seen.insert(folder).second) continue;
        const auto entries = listDirectory(folder);
        if (!entries) continue;
        for (const auto& entry : *entries) {
            const std::string path = folder + "/" + entry.name;
            if (entry.isSymbolicLink || claimed.count(path)) continue;
            total += measure(path);
        }
    }
    return total;
}

}  // namespace

std::vector<SystemDataPart> parts(const DiskIndex* index, const std::string& home,
                                  const std::vector<std::pair<std::string, std::int64_t>>& extras) {
    const Measure measure = [index](const std::string& path) -> std::int64_t {
        if (index != nullptr) {
            if (const auto known = index->knownSize(path)) return *known;
        }
        return SizeScanner::size(path);
    };
    const std::string config = xdgConfigHome(home);
    const std::string data = xdgDataHome(home);
    const std::vector<std::string> mail = {home + "/.thunderbird", data + "/evolution", data + "/local-mail"};
    std::set<std::string> claimed(mail.begin(), mail.end());
    claimed.insert(data + "/Trash");

    std::vector<SystemDataPart> list;
    list.push_back(
        {"App data", childrenExcept(measure, {config, data}, claimed), "Settings, databases and downloads apps keep"});
    list.push_back({"Caches", measure(xdgCacheHome(home)), "Rebuilt automatically; safe-to-clear items are in Clean"});
    list.push_back({"Developer data",
                    sum(measure, {home + "/Android/Sdk", home + "/.android", home + "/.rustup", home + "/.cargo",
                                  home + "/.gradle", home + "/.m2"}),
                    "SDKs, emulators and toolchains"});
    list.push_back({"Logs", measure(xdgStateHome(home)), "Logs, histories and other app state"});
    list.push_back(
        {"Sandboxed app data", sum(measure, {home + "/.var/app", home + "/snap"}), "Flatpak and Snap apps' data"});
    list.push_back({"Mail", sum(measure, mail), "Messages and attachments stored on this computer"});
    for (const auto& [name, bytes] : extras) list.push_back({name, bytes, ""});
    list.erase(std::remove_if(list.begin(), list.end(), [](const SystemDataPart& part) { return part.bytes <= 0; }),
               list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const SystemDataPart& a, const SystemDataPart& b) { return a.bytes > b.bytes; });
    return list;
}

std::vector<std::pair<std::string, std::int64_t>> virtualMemoryFiles(const std::string& root) {
    std::optional<dev_t> resume;
    if (const auto line = readFirstLine(root + "/sys/power/resume")) {
        unsigned major = 0, minor = 0;
        if (std::sscanf(line->c_str(), "%u:%u", &major, &minor) == 2 && (major != 0 || minor != 0)) {
            resume = ::makedev(major, minor);
        }
    }
    std::int64_t swapFiles = 0;
    std::optional<std::int64_t> sleepImage;
    if (const auto text = readSmallFile(root + "/proc/swaps")) {
        const auto lines = ProcText::lines(*text);
        for (std::size_t index = 1; index < lines.size(); ++index) {
            // Filename Type Size(KiB) Used Priority; a space in the name is written \040.
            const auto fields = ProcText::words(lines[index]);
            if (fields.size() < 3 || fields[1] != "file") continue;
            const std::string path = decodeMountField(std::string(fields[0]));
            // A size no kernel writes (beyond any byte count, or below 0) counts as unknown.
            const std::int64_t kib = ProcText::number<std::int64_t>(fields[2]).value_or(0);
            std::int64_t bytes = kib > 0 && kib <= largestKiB ? kib * 1024 : 0;
            struct stat info {};
            const bool known = ::lstat((root + path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            if (known) bytes = static_cast<std::int64_t>(info.st_blocks) * 512;
            if (known && resume && info.st_dev == *resume && !sleepImage) {
                sleepImage = bytes;
            } else {
                swapFiles = bytes > largestBytes - swapFiles ? largestBytes : swapFiles + bytes;
            }
        }
    }
    std::vector<std::pair<std::string, std::int64_t>> files{{"Swap files", swapFiles}};
    if (sleepImage) files.emplace_back("Sleep image", *sleepImage);
    return files;
}

}  // namespace SystemDataBreakdown
}  // namespace korvane
