#include "apps/unit_cost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <limits>
#include <set>

#include "apps/startup_items.h"
#include "apps/unit_install.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/path_normalize.h"

namespace korvane::UnitCost {

namespace {

constexpr std::uintmax_t endless = std::numeric_limits<std::uintmax_t>::max();
// A byte scanned again for a joined line costs systemctl about an 800th of what a line
// does; counted at a 256th.
constexpr std::uintmax_t rescansPerByte = 256;
// More units than any [Install] section names: a chain of Also= past this is too much.
constexpr std::size_t switchUnitsLimit = 64;

// a + b, or the largest value when that does not fit: sizes of sparse files add up.
std::uintmax_t sum(std::uintmax_t a, std::uintmax_t b) {
    return a > endless - b ? endless : a + b;
}

// Cuts text into lines as systemd's line reader does: a line ends at a line feed, a
// carriage return or a NUL, and two different ones of these in a row (but not after a
// NUL) end one line.
template <class Line>
void physicalLines(std::string_view text, Line&& line) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find_first_of(std::string_view("\n\r\0", 3), i), text.size());
        const std::string_view content = text.substr(i, end - i);
        i = end;
        int seen = 0;  // 1 "\n", 2 "\r", 4 NUL
        while (i < text.size()) {
            const char c = text[i];
            const int ending = c == '\n' ? 1 : c == '\r' ? 2 : c == '\0' ? 4 : 0;
            if ((seen & 4) != 0 || ending == 0 || (seen & ending) != 0) break;
            seen |= ending;
            ++i;
        }
        line(content);
    }
}

// Walks a unit file as systemd's parser does: comment lines are skipped, inside a joined
// line too; a line ending in an unescaped "\" goes on in the next, the "\" read as a
// space, and each piece added makes the parser scan all of the line joined so far again.
// Hands each logical line to `logical` when it is given; returns the bytes scanned again.
std::uintmax_t walk(std::string_view text, const std::function<void(std::string_view)>& logical) {
    std::uintmax_t rescanned = 0;
    std::uintmax_t joinedLength = 0;
    bool joining = false;
    bool first = true;
    std::string joined;
    physicalLines(text, [&](std::string_view line) {
        if (first && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        first = false;
        const std::size_t start = std::min(line.find_first_not_of(" \t\n\r"), line.size());
        if (start < line.size() && (line[start] == '#' || line[start] == ';')) return;
        // The joined part ends in the space that stood for a "\", so whether this piece
        // ends escaped is told by the piece alone.
        bool escaped = false;
        for (const char c : line) escaped = !escaped && c == '\\';
        if (joining) {
            joinedLength += line.size();
            rescanned = sum(rescanned, joinedLength);
        } else {
            joinedLength = line.size();
        }
        if (escaped) {
            if (logical) {
                joined.append(line.substr(0, line.size() - 1));
                joined += ' ';
            }
            joining = true;
            return;
        }
        if (logical) {
            if (joining) {
                joined.append(line);
                logical(joined);
                joined.clear();
            } else {
                logical(line);
            }
        }
        joining = false;
    });
    if (joining && logical) logical(joined);
    return rescanned;
}

// How much systemctl reads of a file it opens as a unit or drop-in (a link followed), by
// stat alone: a regular file's bytes; nothing of a folder, a link that leads nowhere or
// /dev/null (a masked unit); no end of anything else, a pipe holding it until a writer
// comes and /dev/zero never running dry.
std::uintmax_t readCost(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
    if (S_ISREG(info.st_mode)) return static_cast<std::uintmax_t>(info.st_size);
    if (S_ISCHR(info.st_mode) && normalizePath(path) == "/dev/null") return 0;
    return endless;
}

// At most `limit` + 1 bytes of a regular file (one past the limit tells it is longer);
// absent for anything else or when it cannot be read.
std::optional<std::string> readPrefix(const std::string& path, std::uintmax_t limit) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    std::array<char, 16 * 1024> buffer{};
    while (text.size() <= limit) {
        const std::size_t wanted = std::min<std::uintmax_t>(buffer.size(), limit + 1 - text.size());
        const ssize_t got = ::read(file.get(), buffer.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

std::uintmax_t ofText(std::string_view text) {
    return sum(text.size(), walk(text, {}) / rescansPerByte);
}

void logicalLines(std::string_view text, const std::function<void(std::string_view)>& line) {
    walk(text, line);
}

Measure::Measure(const std::vector<std::string>& searchPath) {
    std::set<std::string> listed;
    // A folder that cannot be listed whole within the limit makes every unit too costly:
    // systemctl would read all of it for each one.
    const auto list = [&](const std::string& folder) {
        auto listing = listDirectory(folder, folderLimit);
        if (!listing && errno == E2BIG) tooLarge_ = true;
        if (listing) entries_ += listing->size();
        return listing;
    };
    for (const auto& folder : searchPath) {
        auto listing = list(folder);
        if (!listing) continue;
        std::vector<std::string> names;  // first found in this folder
        for (const auto& entry : *listing) {
            const std::string path = folder + "/" + entry.name;
            if (entry.name.ends_with(".wants") || entry.name.ends_with(".requires")) {
                for (const auto& link : list(path).value_or(std::vector<DirectoryEntry>{})) {
                    if (StartupItems::isUnitName(link.name)) files_[link.name].push_back(path + "/" + link.name);
                }
                continue;
            }
            if (entry.name.ends_with(".d")) {
                // Every drop-in of the folder counts, hidden or not, however it is named:
                // an overestimate never lets systemctl read more than it may.
                auto& dropIns = dropIns_[entry.name];
                for (const auto& dropIn : list(path).value_or(std::vector<DirectoryEntry>{}))
                    dropIns.push_back(path + "/" + dropIn.name);
                continue;
            }
            if (!StartupItems::isUnitName(entry.name) || entry.isDirectory.value_or(false)) continue;
            if (listed.insert(entry.name).second) names.push_back(entry.name);
            files_[entry.name].push_back(path);
        }
        std::sort(names.begin(), names.end());
        names_.insert(names_.end(), names.begin(), names.end());
    }
}

std::size_t Measure::unitsPerQuestion() const {
    return tooLarge_ ? 0 : questionWork / (workPerUnit + entries_);
}

std::vector<std::string> Measure::units() const {
    std::vector<std::string> units;
    for (const auto& [unit, paths] : files_) units.push_back(unit);
    return units;
}

Measure::Parts Measure::partsOf(const std::string& unit) const {
    Parts parts;
    auto file = files_.find(unit);
    if (file == files_.end()) {
        if (auto base = StartupItems::templateOf(unit)) file = files_.find(*base);
    }
    if (file != files_.end()) parts.files = file->second;
    std::vector<std::string> folderNames = StartupItems::dropInFolderNames(unit);
    folderNames.push_back(unit.substr(unit.rfind('.') + 1) + ".d");
    for (const auto& name : folderNames) {
        if (auto folder = dropIns_.find(name); folder != dropIns_.end())
            parts.dropIns.insert(parts.dropIns.end(), folder->second.begin(), folder->second.end());
    }
    return parts;
}

std::uintmax_t Measure::statCost(const std::string& path) {
    auto known = statCosts_.find(path);
    if (known == statCosts_.end()) known = statCosts_.emplace(path, readCost(path)).first;
    return known->second;
}

std::uintmax_t Measure::fileCost(const std::string& path) {
    if (auto known = fileCosts_.find(path); known != fileCosts_.end()) return known->second;
    std::uintmax_t cost = statCost(path);
    // Only a file small enough to hand over is worth reading; an empty one costs nothing.
    if (cost > 0 && cost <= unitLimit) {
        std::optional<std::string> text;
        if (read_ + cost <= readLimit) text = readPrefix(path, unitLimit);
        if (text) read_ += text->size();
        // A file that grew past the limit since stat, or one left unread, is too costly.
        cost = text && text->size() <= unitLimit ? ofText(*text) : endless;
    }
    fileCosts_.emplace(path, cost);
    return cost;
}

std::uintmax_t Measure::costOf(const std::string& unit, bool read) {
    // Of the unit's own files (its template's) in the folders the largest counts, as
    // systemctl reads one of them; every drop-in adds.
    const Parts parts = partsOf(unit);
    const auto cost = [&](const std::string& path) { return read ? fileCost(path) : statCost(path); };
    std::uintmax_t total = 0;
    for (const auto& path : parts.files) total = std::max(total, cost(path));
    for (const auto& path : parts.dropIns) total = sum(total, cost(path));
    return total;
}

std::uintmax_t Measure::of(const std::string& unit) {
    if (tooLarge_) return endless;
    // What stat tells is what it reads at the least: a unit past the limit by its bytes
    // alone is not read here at all.
    const std::uintmax_t bytes = costOf(unit, false);
    return bytes > unitLimit ? bytes : costOf(unit, true);
}

std::uintmax_t Measure::ofEverything() {
    // Asked about every unit, systemctl searches the folders for links to each.
    if (tooLarge_ || files_.size() > unitsPerQuestion()) return endless;
    std::uintmax_t total = 0;
    for (const auto& [unit, paths] : files_) {
        total = sum(total, costOf(unit, false));
        if (total > questionLimit) return total;
    }
    total = 0;
    for (const auto& [unit, paths] : files_) {
        total = sum(total, of(unit));
        if (total > questionLimit) return total;
    }
    return total;
}

std::optional<std::string> Measure::costliestFile(const std::string& unit) {
    const Parts parts = partsOf(unit);
    std::optional<std::string> costliest;
    std::uintmax_t most = 0;
    for (const auto* list : {&parts.files, &parts.dropIns}) {
        for (const auto& path : *list) {
            const std::uintmax_t cost = fileCost(path);
            if (!costliest || cost > most) {
                costliest = path;
                most = cost;
            }
        }
    }
    return costliest;
}

SwitchReach switchReach(const std::string& unit, const std::vector<std::string>& searchPath, const std::string& home) {
    Measure measure(searchPath);
    std::vector<std::string> queue = {unit};
    std::set<std::string> seen = {unit};
    std::uintmax_t total = 0;
    SwitchReach reach;
    const auto refuse = [&](const std::string& name) {
        reach.tooLarge = TooLarge{name, {}};
        if (auto file = measure.costliestFile(name)) reach.tooLarge->file = *file;
        return reach;
    };
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::string name = queue[next];
        const std::uintmax_t cost = measure.of(name);
        if (cost > unitLimit) return refuse(name);
        total = sum(total, cost);
        if (total > questionLimit || queue.size() > switchUnitsLimit) return refuse(unit);
        // Every unit reached is measured, and names the links systemctl makes for it.
        const auto addName = [&](const std::string& link) {
            if (UnitInstall::isLinkName(link)) reach.names.insert(link);
        };
        addName(name);
        if (auto templateName = StartupItems::templateOf(name)) addName(*templateName);
        const auto add = [&](const std::string& other) {
            if (StartupItems::isUnitName(other) && seen.insert(other).second) queue.push_back(other);
        };
        // The file systemctl takes for the name; a link to a unit of another name (an
        // alias) is followed by that name, wherever it is found first, an instance's to a
        // template by that template's instance.
        const auto file = StartupItems::findUnitFile(name, searchPath);
        if (!file) continue;
        addName(file->substr(file->rfind('/') + 1));
        bool alias = false;
        std::array<char, 4096> target{};
        const ssize_t length = ::readlink(file->c_str(), target.data(), target.size());
        if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
            const std::string_view link(target.data(), static_cast<std::size_t>(length));
            const std::string other = UnitInstall::withInstanceOf(std::string(link.substr(link.rfind('/') + 1)), name);
            alias = StartupItems::isUnitName(other) && other != name && StartupItems::templateOf(name) != other;
            add(other);
        }
        // Its [Install] lines, from the file and the drop-ins systemctl reads with it, each
        // within what was measured above.
        auto specifiers = StartupItems::userUnitSpecifiers(name, home);
        specifiers.unitFile = *file;
        UnitInstall::Section install;
        std::vector<std::string> paths = {*file};
        for (auto& dropIn : UnitInstall::dropIns(name, searchPath)) paths.push_back(std::move(dropIn));
        for (const auto& path : paths) {
            if (auto text = readPrefix(path, unitLimit)) UnitInstall::read(*text, install);
        }
        for (const auto& word : install.also) {
            if (auto expanded = UnitInstall::expanded(word, specifiers)) add(*expanded);
        }
        // The links its Alias= makes beside it; an alias's own are made by the name it
        // leads to.
        if (alias) continue;
        for (const auto& word : install.aliases) {
            if (auto made = UnitInstall::aliasName(word, specifiers)) addName(*made);
        }
    }
    return reach;
}

}  // namespace korvane::UnitCost
