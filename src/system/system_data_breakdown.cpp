#include "system/system_data_breakdown.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>

#include "index/disk_index.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/home_layout.h"
#include "platform/mount_table.h"
#include "platform/path_normalize.h"
#include "platform/small_file.h"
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
// another part counts, or the Trash, which is not app data), each spelled with its links
// resolved.
std::int64_t childrenExcept(const Measure& measure, const std::vector<std::string>& folders,
                            const std::set<std::string>& claimed) {
    std::int64_t total = 0;
    for (const auto& folder : folders) {
        const auto entries = listDirectory(folder);
        if (!entries) continue;
        const std::string real = normalizePath(folder);
        for (const auto& entry : *entries) {
            if (entry.isSymbolicLink || claimed.count(absolutePath(real, entry.name))) continue;
            total += measure(absolutePath(folder, entry.name));
        }
    }
    return total;
}

}  // namespace

std::vector<SystemDataPart> parts(const DiskIndex* index, const std::string& givenHome,
                                  const std::vector<std::pair<std::string, std::int64_t>>& extras) {
    const Measure measure = [index](const std::string& path) -> std::int64_t {
        if (index != nullptr) {
            if (const auto known = index->knownSize(path)) return *known;
        }
        return SizeScanner::size(path);
    };
    // Every place as the rest of the app spells it, each folder once: an XDG folder set
    // to the home itself stands for nothing, so the whole home is never one part.
    const std::string home = tidyPath(givenHome);
    const auto places = [&home](std::initializer_list<const char*> relatives) {
        std::vector<std::string> found;
        for (const char* relative : relatives) {
            for (auto& place : HomeLayout::places(home, relative)) found.push_back(std::move(place));
        }
        return HomeLayout::distinct(home, found);
    };
    const auto appData = places({".config", ".local/share"});
    const auto caches = places({".cache"});
    const auto developer = places({"Android/Sdk", ".android", ".rustup", ".cargo", ".gradle", ".m2"});
    const auto logs = places({".local/state"});
    const auto sandboxed = places({".var/app", "snap"});
    const auto mail = places({".thunderbird", ".local/share/evolution", ".local/share/local-mail"});

    // A place another part counts, and the Trash, are no app data even where they lie
    // in the settings or data folder.
    std::set<std::string> claimed;
    for (const auto* counted : {&caches, &developer, &logs, &sandboxed, &mail}) {
        for (const auto& place : *counted) claimed.insert(normalizePath(place));
    }
    for (const auto& place : places({".local/share/Trash"})) claimed.insert(normalizePath(place));

    std::vector<SystemDataPart> list;
    list.push_back(
        {"App data", childrenExcept(measure, appData, claimed), "Settings, databases and downloads apps keep"});
    list.push_back({"Caches", sum(measure, caches), "Rebuilt automatically; safe-to-clear items are in Clean"});
    list.push_back({"Developer data", sum(measure, developer), "SDKs, emulators and toolchains"});
    list.push_back({"Logs", sum(measure, logs), "Logs, histories and other app state"});
    list.push_back({"Sandboxed app data", sum(measure, sandboxed), "Flatpak and Snap apps' data"});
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
