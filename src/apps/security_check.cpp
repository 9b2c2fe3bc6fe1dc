#include "apps/security_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "apps/package_tools.h"
#include "apps/startup_items.h"
#include "platform/desktop_entry.h"
#include "platform/path_normalize.h"
#include "platform/process.h"
#include "platform/xdg.h"

namespace korvane::SecurityCheck {

namespace {

using Severity = SecurityFinding::Severity;

constexpr std::string_view systemNames[] = {"org.freedesktop.", "org.gnome.", "org.kde.", "systemd-"};
constexpr std::string_view sharedFolders[] = {"/tmp/", "/var/tmp/", "/dev/shm/"};
constexpr const char* unaskable = "*?[]\\\n\r";

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool startsWithScript(const std::string& path) {
    // Non-blocking, so a pipe put where the program should be cannot hold the check.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char bytes[2] = {0, 0};
    ssize_t got = ::read(fd, bytes, 2);
    ::close(fd);
    return got == 2 && bytes[0] == '#' && bytes[1] == '!';
}

bool inHiddenFolder(const std::string& program, const std::string& home) {
    // The XDG places for a user's own programs start with ".local"; they are where
    // programs belong, not a hiding place.
    for (const std::string& standard : {home + "/.local/bin/", xdgDataHome(home) + "/flatpak/exports/bin/"}) {
        if (program.starts_with(standard) && program.find('/', standard.size()) == std::string::npos) return false;
    }
    std::size_t lastSlash = program.rfind('/');
    if (lastSlash == std::string::npos) return false;
    std::string_view folders = std::string_view(program).substr(0, lastSlash);
    std::size_t start = 0;
    while (start < folders.size()) {
        std::size_t end = std::min(folders.find('/', start), folders.size());
        std::string_view part = folders.substr(start, end - start);
        if (part.size() >= 2 && part.front() == '.') return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> programPath(const StartupItem& item) {
    if (!item.program || item.program->empty()) return std::nullopt;
    if (item.program->find('/') != std::string::npos) return item.program;
    // The service manager looks bare names up in its own fixed path, not the user's.
    if (item.kind != StartupKind::autostart) {
        if (auto found = findProgram(*item.program, "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"))
            return found;
        return item.program;
    }
    if (auto found = resolveProgram(*item.program)) return found;
    return item.program;
}

std::vector<std::string> packageSpellings(const std::string& program) {
    static constexpr std::string_view merged[] = {"/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/"};
    std::vector<std::string> spellings;
    auto add = [&](const std::string& path) {
        if (std::find(spellings.begin(), spellings.end(), path) == spellings.end()) spellings.push_back(path);
    };
    for (const std::string& path : {program, normalizePath(program)}) {
        add(path);
        for (std::string_view folder : merged) {
            if (path.starts_with(folder)) add("/usr" + path);
            if (path.starts_with("/usr") && std::string_view(path).substr(4).starts_with(folder)) add(path.substr(4));
        }
    }
    return spellings;
}

std::vector<SecurityFinding> findings(const StartupItem& item, const PackageTest& isPackaged, const std::string& home) {
    std::vector<SecurityFinding> list;
    const bool systemLike = std::any_of(std::begin(systemNames), std::end(systemNames),
                                        [&](std::string_view prefix) { return item.label.starts_with(prefix); });
    // A link to a system file (how a packaged unit is enabled) is as good as the file.
    const auto isSystemFile = [](const std::string& path) { return path.starts_with("/usr/") || path.starts_with("/etc/"); };
    if (systemLike && !isSystemFile(item.url) && !isSystemFile(normalizePath(item.url)))
        list.push_back({Severity::warning, "Named like a system item but isn't a system file"});
    auto program = programPath(item);
    if (!program) {
        list.push_back({Severity::info, "No program listed (empty or leftover file; harmless)"});
        return list;
    }
    if (std::any_of(std::begin(sharedFolders), std::end(sharedFolders),
                    [&](std::string_view prefix) { return program->starts_with(prefix); }))
        list.push_back({Severity::warning, "Runs from a temporary or shared folder"});
    if (inHiddenFolder(*program, home)) list.push_back({Severity::warning, "Runs from a hidden folder"});
    if (!exists(*program)) {
        list.push_back({Severity::warning, "Program is missing (possibly left behind by an uninstalled app)"});
        return list;
    }
    auto packaged = isPackaged ? isPackaged(*program) : std::nullopt;
    if (!packaged.has_value() || *packaged) return list;
    if (startsWithScript(*program))
        list.push_back({Severity::info, "Script, not from a package (normal for scripts)"});
    else
        list.push_back({Severity::warning, "Program isn't from a package"});
    return list;
}

PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home) {
    return packageTest(items, home, Shell::probeLimit, nullptr);
}

PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home,
                        std::chrono::milliseconds timeLimit, std::vector<std::string>* unanswered) {
    std::set<std::string> asked;
    for (const auto& item : items) {
        auto program = programPath(item);
        if (!program || program->front() != '/' || !exists(*program)) continue;
        for (const auto& spelling : packageSpellings(*program)) {
            // dpkg-query reads its arguments as patterns: a path holding pattern
            // characters could match other files, so it is not asked about; nor is one
            // with a line break, which dpkg-query would echo back as a line of its own.
            if (spelling.find_first_of(unaskable) == std::string::npos) asked.insert(spelling);
        }
    }
    auto owned = std::make_shared<std::set<std::string>>();
    bool dpkgAnswered = false;
    if (!asked.empty()) {
        std::vector<std::string> arguments = {"-S", "--"};
        arguments.insert(arguments.end(), asked.begin(), asked.end());
        auto answer = StartupItems::askTool("dpkg-query", arguments, timeLimit);
        if (answer && answer->timedOut) {
            if (unanswered) unanswered->push_back("dpkg-query");
        } else if (answer && (answer->status == 0 || answer->status == 1)) {
            // 1 only says some path has no package; anything else (a broken database, a
            // dpkg-query that could not start) tells nothing about any of them.
            dpkgAnswered = true;
            for (const auto& [path, packages] : PackageTools::parseDpkgSearch(answer->output)) owned->insert(path);
        }
    }
    const std::vector<std::string> managed = {xdgDataHome(home) + "/flatpak/", "/var/lib/flatpak/", "/snap/"};
    return [owned, dpkgAnswered, managed](const std::string& program) -> std::optional<bool> {
        const std::string resolved = normalizePath(program);
        for (const auto& folder : managed) {
            if (program.starts_with(folder) || resolved.starts_with(folder)) return true;
        }
        const auto spellings = packageSpellings(program);
        if (std::any_of(spellings.begin(), spellings.end(),
                        [&](const std::string& spelling) { return owned->contains(spelling); }))
            return true;
        if (!dpkgAnswered || program.find_first_of(unaskable) != std::string::npos) return std::nullopt;
        return false;
    };
}

}  // namespace korvane::SecurityCheck
