#include "apps/startup_items.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/package_tools.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/xdg.h"

namespace korvane::StartupItems {

namespace {

std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(1 << 20, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

bool isEnabledState(const std::string& state) {
    return state == "enabled" || state == "enabled-runtime" || state == "alias";
}

std::map<std::string, std::string> unitStates(bool user) {
    std::vector<std::string> arguments;
    if (user) arguments.push_back("--user");
    for (const char* argument : {"list-unit-files", "--type=service", "--no-legend", "--no-pager"})
        arguments.push_back(argument);
    auto answer = PackageTools::run("systemctl", arguments);
    if (!answer || answer->status != 0) return {};
    return parseUnitFiles(answer->output);
}

// Units linked from a "*.wants" folder of the unit folder are enabled there.
std::set<std::string> wantedUnits(const std::string& folder) {
    std::set<std::string> wanted;
    auto listing = listDirectory(folder);
    if (!listing) return wanted;
    for (const auto& entry : *listing) {
        if (!entry.name.ends_with(".wants")) continue;
        if (auto links = listDirectory(folder + "/" + entry.name)) {
            for (const auto& link : *links) wanted.insert(link.name);
        }
    }
    return wanted;
}

}  // namespace

std::vector<Folder> defaultFolders(const std::string& home) {
    return {{xdgConfigHome(home) + "/autostart", "You", StartupKind::autostart},
            {xdgConfigHome(home) + "/systemd/user", "You", StartupKind::userUnit},
            {"/etc/xdg/autostart", "All users", StartupKind::autostart},
            {"/etc/systemd/system", "System", StartupKind::systemUnit}};
}

std::map<std::string, std::string> parseUnitFiles(std::string_view text) {
    std::map<std::string, std::string> states;
    for (auto line : PackageTools::lines(text)) {
        auto words = PackageTools::columns(line);
        if (words.size() >= 2) states.emplace(std::string(words[0]), std::string(words[1]));
    }
    return states;
}

std::optional<std::string> unitProgram(std::string_view unitText) {
    std::istringstream lines{std::string(unitText)};
    std::string line;
    bool inService = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view view = line;
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
        if (view.starts_with("[")) {
            inService = view.starts_with("[Service]");
            continue;
        }
        if (!inService || !view.starts_with("ExecStart")) continue;
        view.remove_prefix(9);
        while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
        if (view.empty() || view.front() != '=') continue;
        view.remove_prefix(1);
        while (!view.empty() &&
               (view.front() == ' ' || std::string_view("-@+!:").find(view.front()) != std::string_view::npos))
            view.remove_prefix(1);
        auto words = execWords(view);
        if (words.empty() || words.front().empty()) return std::nullopt;
        return words.front();
    }
    return std::nullopt;
}

std::vector<StartupItem> items(const std::vector<Folder>& folders) {
    std::vector<StartupItem> all;
    std::set<std::string> autostartNames;
    std::optional<std::map<std::string, std::string>> userStates;
    std::optional<std::map<std::string, std::string>> systemStates;
    for (const auto& folder : folders) {
        auto listing = listDirectory(folder.path);
        if (!listing) continue;
        const bool autostart = folder.kind == StartupKind::autostart;
        const std::string_view extension = autostart ? ".desktop" : ".service";
        std::set<std::string> wanted;
        if (!autostart) wanted = wantedUnits(folder.path);
        std::vector<StartupItem> found;
        for (const auto& entry : *listing) {
            const std::string& name = entry.name;
            if (name.size() <= extension.size() || !name.ends_with(extension) || entry.isDirectory.value_or(false))
                continue;
            const std::string path = folder.path + "/" + name;
            StartupItem item;
            item.url = path;
            item.scope = folder.scope;
            item.kind = folder.kind;
            if (autostart) {
                item.label = name.substr(0, name.size() - extension.size());
                if (!autostartNames.insert(name).second) continue;  // overridden by the user's own entry
                auto desktopEntry = readDesktopEntry(path);
                if (!desktopEntry) continue;
                if (auto exec = desktopEntry->value("Exec")) item.program = execProgram(*exec);
                item.runsAtLoad = true;
            } else {
                item.label = name;
                auto text = readSmallFile(path);
                if (!text) continue;  // masked units link to /dev/null and read empty, which is fine
                item.program = unitProgram(*text);
                auto& states = folder.kind == StartupKind::userUnit ? userStates : systemStates;
                if (!states) states = unitStates(folder.kind == StartupKind::userUnit);
                auto state = states->find(name);
                item.runsAtLoad = state != states->end() ? isEnabledState(state->second) : wanted.contains(name);
            }
            found.push_back(std::move(item));
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const StartupItem& a, const StartupItem& b) { return a.label < b.label; });
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

}  // namespace korvane::StartupItems
