#include "apps/launch_control.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "apps/package_tools.h"
#include "apps/startup_items.h"
#include "platform/data_folder.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/path_parts.h"
#include "platform/process.h"
#include "platform/xdg.h"

namespace korvane::LaunchControl {

namespace {

std::optional<std::string> readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool isOff(const DesktopEntry& entry) {
    return entry.isTrue("Hidden") || !entry.isNotFalse("X-GNOME-Autostart-enabled");
}

// Runs systemctl --user with one verb and the unit; absent on success, else its output.
std::optional<std::string> systemctl(const std::string& verb, const std::string& unit) {
    auto program = findProgram("systemctl");
    if (!program) return std::string("systemctl isn't installed.");
    ShellResult result = PackageTools::runFound(*program, {"--user", verb, "--", unit});
    if (result.status == 0) return std::nullopt;
    return result.output;
}

std::optional<std::string> switchAutostart(const StartupItem& item, bool enabled, const std::string& home,
                                           const std::string& systemAutostart) {
    const std::string folder = normalizePath(xdgConfigHome(home) + "/autostart");
    const std::string name = item.url.substr(item.url.rfind('/') + 1);
    // Only the user's own folder is ever written, whatever the item says about itself.
    if (!isSafeFileName(name) || normalizePath(deletingLastPathComponent(item.url)) != folder)
        return item.scope + ": only changeable with an admin password";
    const std::string path = folder + "/" + name;
    auto text = readText(path);
    if (!text) return "Couldn't read " + path + ".";
    std::string changed = switchedEntry(*text, enabled);
    if (enabled) {
        auto entry = parseDesktopEntry(changed);
        const bool shadows = ::access((systemAutostart + "/" + name).c_str(), F_OK) == 0;
        // A file that only hid the entry of all users goes, so that entry starts again.
        if (shadows && (!entry || !entry->value("Exec"))) {
            if (::unlink(path.c_str()) != 0) return "Couldn't remove " + path + ".";
            return std::nullopt;
        }
    }
    return writeFileAtomically(path, changed);
}

}  // namespace

std::string switchedEntry(std::string_view text, bool enabled) {
    std::vector<std::string> lines;
    std::istringstream input{std::string(text)};
    std::string line;
    bool inMain = false;
    bool wroteHidden = false;
    bool sawMain = false;
    auto key = [](const std::string& l) {
        std::size_t equals = l.find('=');
        if (equals == std::string::npos) return std::string();
        std::string k = l.substr(0, equals);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
        return k;
    };
    auto value = [](const std::string& l) {
        std::string v = l.substr(l.find('=') + 1);
        v.erase(0, v.find_first_not_of(" \t"));
        v.erase(v.find_last_not_of(" \t\r") + 1);
        return v;
    };
    while (std::getline(input, line)) {
        if (!line.empty() && line.front() == '[') {
            if (inMain && !enabled && !wroteHidden) {
                lines.push_back("Hidden=true");
                wroteHidden = true;
            }
            inMain = line.rfind("[Desktop Entry]", 0) == 0 && !sawMain;
            sawMain = sawMain || inMain;
            lines.push_back(line);
            continue;
        }
        if (inMain) {
            std::string k = key(line);
            if (k == "Hidden") {
                if (!enabled && !wroteHidden) {
                    lines.push_back("Hidden=true");
                    wroteHidden = true;
                }
                continue;
            }
            if (k == "X-GNOME-Autostart-enabled" && value(line) == "false" && enabled) continue;
        }
        lines.push_back(line);
    }
    if (!enabled && !wroteHidden) {
        if (!sawMain) lines.push_back("[Desktop Entry]");
        if (inMain || !sawMain) lines.push_back("Hidden=true");
    }
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::set<std::string> disabledLabels(const std::string& home) {
    std::set<std::string> labels;
    auto folders = StartupItems::defaultFolders(home);
    const std::string autostart = folders[0].path;
    if (auto listing = listDirectory(autostart)) {
        for (const auto& entry : *listing) {
            if (entry.name.size() <= 8 || !entry.name.ends_with(".desktop")) continue;
            auto parsed = readDesktopEntry(autostart + "/" + entry.name);
            if (parsed && isOff(*parsed)) labels.insert(entry.name.substr(0, entry.name.size() - 8));
        }
    }
    if (auto answer = PackageTools::run("systemctl",
                                        {"--user", "list-unit-files", "--type=service", "--no-legend", "--no-pager"})) {
        for (const auto& [unit, state] : StartupItems::parseUnitFiles(answer->output)) {
            if (state == "disabled" || state == "masked" || state == "masked-runtime") labels.insert(unit);
        }
    }
    return labels;
}

std::optional<std::string> setEnabled(const StartupItem& item, bool enabled, const std::string& home,
                                      const std::string& systemAutostart) {
    if (item.scope != "You") return item.scope + ": only changeable with an admin password";
    if (item.kind == StartupKind::autostart) return switchAutostart(item, enabled, home, systemAutostart);
    if (item.kind != StartupKind::userUnit || !isSafeFileName(item.label) || item.label.front() == '-')
        return item.scope + ": only changeable with an admin password";
    if (enabled) {
        if (auto failure = systemctl("enable", item.label)) return failure;
        auto failure = systemctl("start", item.label);
        if (failure && failure->find("already") == std::string::npos) return failure;
        return std::nullopt;
    }
    systemctl("stop", item.label);  // a unit that isn't running can't be stopped, and needn't be
    return systemctl("disable", item.label);
}

}  // namespace korvane::LaunchControl
