#include "apps/launch_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "apps/package_tools.h"
#include "apps/startup_items.h"
#include "apps/unit_cost.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/path_normalize.h"
#include "platform/path_parts.h"
#include "platform/process.h"
#include "platform/xdg.h"

namespace korvane::LaunchControl {

namespace {

struct EntryText {
    std::optional<std::string> text;
    bool tooLarge = false;  // larger than the entry reader takes: never rewritten
};

// The entry's text, when it is a regular file no larger than the entry reader takes.
EntryText readText(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return {};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (info.st_size > static_cast<off_t>(desktopEntryReadLimit)) return {std::nullopt, true};
    std::string text;
    char buffer[64 * 1024];
    while (true) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > desktopEntryReadLimit) return {std::nullopt, true};  // it grew while read
    }
    return {std::move(text)};
}

// Replaces the file whole through a temporary file that already has the file's mode, so
// the switch neither leaves half an entry nor narrows who may read it.
std::optional<std::string> replaceKeepingMode(const std::string& path, std::string_view bytes) {
    struct stat info {};
    const mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    std::string temporary = deletingLastPathComponent(path) + "/.korvane-switch.XXXXXX";
    const auto failure = [&](int error) { return "Couldn't write " + path + ": " + std::strerror(error) + "."; };
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return failure(errno);
    FileDescriptor file(descriptor);
    std::size_t written = 0;
    int error = ::fchmod(file.get(), mode) == 0 ? 0 : errno;
    while (error == 0 && written < bytes.size()) {
        const ssize_t step = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0)
            error = step < 0 ? errno : EIO;
        else
            written += static_cast<std::size_t>(step);
    }
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    file.reset();
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure(error);
    }
    return std::nullopt;
}

std::string tooLargeToSwitch(const std::string& path) {
    return path + " is too large to change safely, so it can't be switched here.";
}

// Runs systemctl --user with one verb and the unit; absent on success, else its output.
std::optional<std::string> systemctl(const std::string& verb, const std::string& unit,
                                     std::chrono::milliseconds timeLimit) {
    auto result = StartupItems::askTool("systemctl", {"--user", verb, "--", unit}, timeLimit);
    if (!result) return std::string("systemctl isn't installed.");
    if (result->timedOut) return std::string("systemctl did not answer in time.");
    if (result->status == 0) return std::nullopt;
    // A failure is always told in words, even one systemctl gave none for.
    if (result->output.find_first_not_of(" \t\r\n") == std::string::npos)
        return "systemctl exited with status " + std::to_string(result->status) + ".";
    return result->output;
}

std::optional<std::string> switchAutostart(const StartupItem& item, bool enabled, const std::string& home,
                                           const std::string& systemAutostart) {
    const std::string folder = normalizePath(xdgConfigHome(home) + "/autostart");
    // A user folder that is a link to the folder of all users (or into the system's
    // folders) holds no entry of the user's own: writing there would switch it for everyone.
    if (folder == normalizePath(systemAutostart) || folder.starts_with("/etc/") || folder.starts_with("/usr/"))
        return std::string("All users: only changeable with an admin password");
    const std::string name = item.url.substr(item.url.rfind('/') + 1);
    // Only the user's own folder is ever written, whatever the item says about itself.
    if (!isSafeFileName(name) || normalizePath(deletingLastPathComponent(item.url)) != folder)
        return item.scope + ": only changeable with an admin password";
    const std::string path = folder + "/" + name;
    auto read = readText(path);
    // Rewriting the part read would cut off the rest, and what the rest says is unknown.
    if (read.tooLarge) return tooLargeToSwitch(path);
    if (!read.text) return "Couldn't read " + path + ".";
    std::string changed = switchedEntry(*read.text, enabled);
    if (enabled) {
        auto entry = parseDesktopEntry(changed);
        const bool shadows = ::access((systemAutostart + "/" + name).c_str(), F_OK) == 0;
        // A file that only hid the entry of all users goes, so that entry starts again.
        if (shadows && (!entry || !entry->value("Exec"))) {
            if (::unlink(path.c_str()) != 0) return "Couldn't remove " + path + ".";
            return std::nullopt;
        }
    }
    return replaceKeepingMode(path, changed);
}

}  // namespace

std::string switchedEntry(std::string_view text, bool enabled) {
    std::vector<std::string> lines;
    std::istringstream input{std::string(text)};
    std::string line;
    bool inMain = false;
    bool wroteHidden = false;
    bool sawMain = false;
    // Lines are taken apart as GLib takes them: its blanks are these (no vertical tab).
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    auto stripped = [&](std::string l) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::size_t start = 0;
        while (start < l.size() && isBlank(l[start])) ++start;
        return l.substr(start);
    };
    auto key = [&](const std::string& l) {
        std::string s = stripped(l);
        std::size_t equals = s.find('=');
        if (equals == std::string::npos) return std::string();
        std::string k = s.substr(0, equals);
        while (!k.empty() && isBlank(k.back())) k.pop_back();
        return k;
    };
    // True for a value GLib reads as true.
    auto isTrueValue = [&](const std::string& l) {
        std::string v = stripped(l);
        v = v.substr(v.find('=') + 1);
        std::size_t start = 0;
        while (start < v.size() && isBlank(v[start])) ++start;
        std::size_t end = v.size();
        while (end > start && isBlank(v[end - 1])) --end;
        v = v.substr(start, end - start);
        return v == "true" || v == "1";
    };
    auto addHidden = [&] {
        if (enabled || wroteHidden) return;
        lines.push_back("Hidden=true");
        wroteHidden = true;
    };
    // Every [Desktop Entry] group counts (the desktop merges repeated ones and takes the
    // last value of a key), so each one loses its Hidden and the first gets the new one.
    while (std::getline(input, line)) {
        std::string plain = stripped(line);
        if (!plain.empty() && plain.front() == '[') {
            if (inMain) addHidden();
            std::string header = plain.substr(0, plain.find(']') + 1);
            inMain = header == "[Desktop Entry]";
            sawMain = sawMain || inMain;
            lines.push_back(line);
            continue;
        }
        if (inMain) {
            std::string k = key(line);
            if (k == "Hidden") {
                addHidden();
                continue;
            }
            if (k == "X-GNOME-Autostart-enabled" && enabled && !isTrueValue(line)) continue;
        }
        lines.push_back(line);
    }
    if (inMain) addHidden();
    if (!sawMain && !enabled) {
        lines.push_back("[Desktop Entry]");
        addHidden();
    }
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::set<std::string> disabledLabels(const std::string& home) {
    return disabledLabels(home, Shell::probeLimit, nullptr);
}

std::string switchName(const StartupItem& item) {
    return item.kind == StartupKind::autostart ? item.label + ".desktop" : item.label;
}

std::optional<std::string> switchRefusal(const StartupItem& item) {
    if (item.scope != "You" || item.kind == StartupKind::systemUnit)
        return item.scope + ": only changeable with an admin password";
    if (item.kind == StartupKind::userUnit && !StartupItems::isSwitchableUnitName(item.label))
        return "systemd wouldn't take this name as one unit, so it can't be switched here";
    if (item.kind == StartupKind::userUnit && item.startedByOthers)
        return "systemd starts this only when another unit needs it, so it can't be switched here";
    return std::nullopt;
}

std::set<std::string> disabledLabels(const std::string& home, std::chrono::milliseconds timeLimit,
                                     std::vector<std::string>* unanswered, const std::vector<StartupItem>& items) {
    // One limit for all of its questions: a systemctl that hangs is waited for once.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::set<std::string> labels;
    auto folders = StartupItems::defaultFolders(home);
    const std::string autostart = folders[0].path;
    if (auto listing = listDirectory(autostart)) {
        for (const auto& entry : *listing) {
            if (entry.name.size() <= 8 || !entry.name.ends_with(".desktop")) continue;
            auto parsed = readDesktopEntry(autostart + "/" + entry.name);
            if (parsed && isSwitchedOff(*parsed)) labels.insert(entry.name);
        }
    }
    const auto& units = folders[1];
    auto files = StartupItems::askUnitFiles(true, units.searchPath, StartupItems::timeLeft(deadline));
    const auto& answer = files.answer;
    if (answer && answer->timedOut && unanswered) unanswered->push_back("systemctl");
    // A linked unit ("systemctl --user link") is there to be enabled, not enabled.
    const auto isOffState = [](std::string_view state) {
        return state == "disabled" || state == "masked" || state == "masked-runtime" || state == "linked" ||
               state == "linked-runtime";
    };
    std::map<std::string, std::string> states;
    if (answer && !answer->timedOut) states = StartupItems::parseUnitFiles(answer->output);
    for (const auto& [unit, state] : states) {
        if (isOffState(state)) labels.insert(unit);
    }
    // A unit systemctl is not asked about is on when a link of the user's enables it.
    const auto wanted = StartupItems::wantedUnits(units.path);
    for (const auto& unit : files.leftOut) {
        if (!wanted.contains(unit)) labels.insert(unit);
    }
    // Disabling a unit linked in with "systemctl --user link" removes the link too, so
    // systemctl no longer lists it and its file is gone from where it was found: nothing
    // is left that could start it.
    if (answer && !answer->timedOut && answer->status == 0) {
        for (const auto& item : items) {
            struct stat info {};
            if (item.kind == StartupKind::userUnit && !switchRefusal(item) && !states.contains(item.label) &&
                ::lstat(item.url.c_str(), &info) != 0 && errno == ENOENT)
                labels.insert(item.label);
        }
    }
    // The instances are asked about in one question, each letting systemctl read its
    // template too, within what the list question left and as many as one question may
    // name; the rest are on when a link of the user's enables them.
    std::vector<std::string> instances;
    std::uintmax_t spent = files.spent;
    for (const auto& item : items) {
        const std::string& unit = item.label;
        // A systemctl that did not answer in time is not asked again.
        if ((answer && answer->timedOut) || item.kind != StartupKind::userUnit || switchRefusal(item) ||
            unit.find('@') == std::string::npos ||
            std::find(instances.begin(), instances.end(), unit) != instances.end())
            continue;
        const std::uintmax_t cost = files.costs.of(unit);
        if (cost <= UnitCost::unitLimit && spent + cost <= UnitCost::questionLimit &&
            instances.size() < files.costs.unitsPerQuestion()) {
            spent += cost;
            instances.push_back(unit);
            continue;
        }
        if (!wanted.contains(unit)) labels.insert(unit);
    }
    if (instances.empty()) return labels;
    std::vector<std::string> arguments = {"--user", "is-enabled", "--"};
    arguments.insert(arguments.end(), instances.begin(), instances.end());
    auto state = StartupItems::askTool("systemctl", arguments, StartupItems::timeLeft(deadline));
    if (state && state->timedOut && unanswered) unanswered->push_back("systemctl");
    // One line a unit, in the order asked; systemctl stops at a unit it cannot tell, so
    // the units past the lines it wrote go by their links.
    const auto lines = state && !state->timedOut ? PackageTools::lines(state->output) : std::vector<std::string_view>{};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const auto words = i < lines.size() ? PackageTools::columns(lines[i]) : std::vector<std::string_view>{};
        if (words.size() == 1 ? isOffState(words.front()) : !wanted.contains(instances[i])) labels.insert(instances[i]);
    }
    return labels;
}

std::optional<std::string> setEnabled(const StartupItem& item, bool enabled, const std::string& home,
                                      const std::string& systemAutostart, std::chrono::milliseconds timeLimit) {
    if (auto refusal = switchRefusal(item)) return refusal;
    if (item.kind == StartupKind::autostart) return switchAutostart(item, enabled, home, systemAutostart);
    // systemctl reads the unit's files to switch it, and those of every unit its Also=
    // names, each alias followed: one too large would take it past its time limit, after
    // it changed part of what it was asked to. It is not asked at all.
    const auto folders = StartupItems::defaultFolders(home);
    const auto reach = UnitCost::switchReach(item.label, folders[1].searchPath, home);
    if (const auto& tooLarge = reach.tooLarge)
        return tooLargeToSwitch(tooLarge->unit == item.label || tooLarge->file.empty() ? item.url : tooLarge->file);
    // A switch that fails or runs out of time part way leaves the links as they were.
    const std::string config = StartupItems::userUnitConfigFolder(home);
    const auto before = noteLinks(config);
    if (!before) return tooLargeToSwitch(config);
    const auto change = [&](const std::string& verb) {
        auto failure = systemctl(verb, item.label, timeLimit);
        if (!failure) return failure;
        if (const auto after = noteLinks(config, &*before)) {
            restoreLinks(config, *before, *after, reach.names);
            return failure;
        }
        // What it made there is now past what can be gone through safely: it stays, and
        // the user is told so beside systemctl's own words.
        failure->erase(failure->find_last_not_of(" \t\r\n") + 1);
        return std::optional<std::string>(*failure + "\nCouldn't put back what systemctl changed in " + config +
                                          ": it's too large to go through safely.");
    };
    // Only a name in systemd's own grammar reaches systemctl, after "--": anything else
    // could be an option or a pattern matching every unit.
    if (enabled) {
        if (auto failure = change("enable")) return failure;
        auto failure = systemctl("start", item.label, timeLimit);
        if (failure && failure->find("already") == std::string::npos) return failure;
        return std::nullopt;
    }
    systemctl("stop", item.label, timeLimit);  // a unit that isn't running can't be stopped, and needn't be
    return change("disable");
}

}  // namespace korvane::LaunchControl
