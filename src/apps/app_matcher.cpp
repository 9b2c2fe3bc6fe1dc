#include "apps/app_matcher.h"

#include <unordered_set>

#include "platform/path_normalize.h"

namespace korvane {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescapeUnit(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexValue(name[i + 2]) >= 0 &&
            hexValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace

AppMatcher::AppMatcher(const std::vector<DesktopApp>& apps) {
    std::unordered_map<std::string, int> programUses;
    std::unordered_map<std::string, std::string> programOwner;
    for (const auto& app : apps) {
        if (!app.visible) continue;
        byId_.emplace(app.id, app.name);
        if (app.flatpakId) byId_.emplace(*app.flatpakId, app.name);
        if (!app.program || app.flatpakId || app.snapName) continue;
        std::string program = normalizePath(*app.program);
        if (++programUses[program] == 1) programOwner[program] = app.name;
    }
    for (auto& [program, name] : programOwner) {
        if (programUses[program] == 1) byProgram_.emplace(program, std::move(name));
    }
}

std::optional<std::string> AppMatcher::appUnit(std::string_view cgroupText) {
    // cgroup v2 has one line "0::/path"; with v1 the systemd hierarchy's line holds it.
    while (!cgroupText.empty()) {
        std::size_t end = cgroupText.find('\n');
        std::string_view line = cgroupText.substr(0, end);
        cgroupText = end == std::string_view::npos ? std::string_view() : cgroupText.substr(end + 1);
        std::size_t pathStart = line.find(":/");
        if (pathStart == std::string_view::npos) continue;
        std::string_view path = line.substr(pathStart + 1);
        // The innermost "app-" unit wins (an app may sit in a slice of its own).
        std::optional<std::string> found;
        while (!path.empty()) {
            std::size_t slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            if (part.starts_with("app-") && (part.ends_with(".scope") || part.ends_with(".service")))
                found = std::string(part);
        }
        if (found) return found;
    }
    return std::nullopt;
}

std::vector<std::string> AppMatcher::unitIds(const std::string& unit) {
    std::string_view name = unit;
    if (!name.starts_with("app-")) return {};
    name.remove_prefix(4);
    if (name.ends_with(".scope"))
        name.remove_suffix(6);
    else if (name.ends_with(".service"))
        name.remove_suffix(8);
    if (auto at = name.find('@'); at != std::string_view::npos) name = name.substr(0, at);
    std::vector<std::string_view> words;
    while (true) {
        std::size_t dash = name.find('-');
        words.push_back(name.substr(0, dash));
        if (dash == std::string_view::npos) break;
        name.remove_prefix(dash + 1);
    }
    std::vector<std::string> ids;
    for (std::size_t length = words.size(); length > 0; --length) {
        for (std::size_t start = 0; start + length <= words.size(); ++start) {
            std::string id(words[start]);
            for (std::size_t i = start + 1; i < start + length; ++i) {
                id += '-';
                id += words[i];
            }
            // Split first, unescape after: "\x2d" is a "-" inside the id, not between words.
            if (!id.empty()) ids.push_back(unescapeUnit(id));
        }
    }
    return ids;
}

std::optional<std::string> AppMatcher::appOf(std::string_view cgroupText, const std::string& executable) const {
    if (auto unit = appUnit(cgroupText)) {
        for (const auto& id : unitIds(*unit)) {
            if (auto found = byId_.find(id); found != byId_.end()) return found->second;
        }
    }
    if (!executable.empty()) {
        if (auto found = byProgram_.find(executable); found != byProgram_.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace korvane
