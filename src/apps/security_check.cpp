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

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// "-x", "-xyz" or "--long": not "-" or "--".
bool isOptionWord(const std::string& word) { return word.size() > 1 && word.front() == '-' && word != "--"; }

// env [-i0v] [-u NAME] [-C DIR] [-S TEXT] [--long[=VALUE]] [NAME=VALUE]... COMMAND
std::optional<std::vector<std::string>> afterEnv(std::vector<std::string> words) {
    static constexpr std::string_view longWithValue[] = {"--unset", "--chdir", "--split-string"};
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string& word = words[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (word == "-") {  // the same as -i
            ++i;
            continue;
        }
        if (word.starts_with("--")) {
            const bool needsNext = std::any_of(std::begin(longWithValue), std::end(longWithValue),
                                               [&](std::string_view option) { return word == option; });
            if (word.starts_with("--split-string")) return std::nullopt;  // a second command line: can't tell
            i += needsNext ? 2 : 1;
            continue;
        }
        if (!isOptionWord(word)) break;
        bool takesNext = false;
        for (std::size_t k = 1; k < word.size(); ++k) {
            const char option = word[k];
            if (option == 'S') return std::nullopt;
            if (option == 'u' || option == 'C') {
                takesNext = k + 1 == word.size();
                break;
            }
        }
        i += takesNext ? 2 : 1;
    }
    // NAME=VALUE words set the environment; the first other word is the command.
    while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
    if (i >= words.size()) return std::nullopt;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
    return words;
}

// nice [-n N | -N | --adjustment=N] COMMAND and ionice [-c CLASS] [-n LEVEL] [-t] COMMAND;
// ionice -p/-P/-u works on running processes and starts nothing.
std::optional<std::vector<std::string>> afterPriorityTool(std::vector<std::string> words, bool ionice) {
    std::size_t i = 0;
    while (i < words.size() && isOptionWord(words[i])) {
        const std::string& word = words[i];
        if (word.starts_with("--")) {
            if (ionice && (word.starts_with("--pid") || word.starts_with("--pgid") || word.starts_with("--uid")))
                return std::nullopt;
            const bool needsNext = word.find('=') == std::string::npos &&
                                   (word == "--adjustment" || word == "--class" || word == "--classdata");
            i += needsNext ? 2 : 1;
            continue;
        }
        bool takesNext = false;
        for (std::size_t k = 1; k < word.size(); ++k) {
            const char option = word[k];
            if (ionice && (option == 'p' || option == 'P' || option == 'u')) return std::nullopt;
            if (option == 'n' || (ionice && option == 'c')) {
                takesNext = k + 1 == word.size();
                break;
            }
            if (!ionice && std::isdigit(static_cast<unsigned char>(option))) break;  // "-10"
        }
        i += takesNext ? 2 : 1;
    }
    if (i < words.size() && words[i] == "--") ++i;
    if (i >= words.size()) return std::nullopt;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
    return words;
}

// sh -c 'COMMAND ...' (and bash, dash, zsh): the command's words when it begins with
// plain words, up to the first word the shell would read as more than a word (quotes,
// "$", redirections, ";" and the like), after any NAME=VALUE words and an "exec".
// Absent when the command starts with anything else (a keyword, an expansion). Of a
// command of millions of words only the first StartupItem::argumentsLimit are taken;
// `cut` then tells that more followed.
std::optional<std::vector<std::string>> afterShell(const std::vector<std::string>& words, bool& cut) {
    std::size_t i = 0;
    bool command = false;
    for (; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--" || word == "-") {
            ++i;
            break;
        }
        if (word.size() < 2 || (word.front() != '-' && word.front() != '+')) break;
        if (word.starts_with("--")) continue;  // bash's long options take no value
        if (word == "-o" || word == "+o" || word == "-O" || word == "+O") {
            ++i;
            continue;
        }
        if (word.find('c') != std::string::npos && word.front() == '-') command = true;
    }
    if (!command || i >= words.size()) return std::nullopt;
    const std::string& text = words[i];
    static constexpr std::string_view special = "|&;<>()$`\\\"' \t\n*?[]#~{}!";
    std::vector<std::string> plain;
    std::size_t start = 0;
    cut = false;
    while (start < text.size()) {
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        if (start >= text.size()) break;
        if (plain.size() > StartupItem::argumentsLimit) {
            cut = true;
            break;
        }
        std::size_t end = text.find_first_of(" \t\n;&|<>()", start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        const std::size_t equals = word.find('=');
        const bool assignment = plain.empty() && equals != std::string::npos && equals > 0 &&
                                word.find_first_of("/$`\\\"'") > equals &&
                                std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }) &&
                                !std::isdigit(static_cast<unsigned char>(word.front()));
        if (assignment) {
            start = end;
            continue;
        }
        if (word.find_first_of(special) != std::string::npos) break;
        if (plain.empty() && word == "exec") {
            start = end;
            continue;
        }
        plain.push_back(word);
        if (end < text.size() && text[end] != ' ' && text[end] != '\t') break;
        start = end;
    }
    static constexpr std::string_view keywords[] = {"if", "then", "else", "elif", "fi", "case", "esac", "for",
                                                    "while", "until", "do", "done", "in", "function", "select",
                                                    "time", "coproc"};
    if (plain.empty() ||
        std::find(std::begin(keywords), std::end(keywords), plain.front()) != std::end(keywords))
        return std::nullopt;
    return plain;
}

struct Wrapped {
    std::optional<std::string> word;  // what the last wrapper followed runs
    // A wrapper whose command may lie past the words kept of a huge line: what it runs
    // can't be told from them.
    bool lost = false;
    // Still a wrapper after as many as are followed: what finally runs is not known.
    bool tooDeep = false;
};

bool isShell(const std::string& name) {
    return name == "sh" || name == "bash" || name == "dash" || name == "zsh";
}

bool isWrapper(const std::string& name) {
    return name == "env" || name == "nice" || name == "ionice" || isShell(name);
}

// Wrappers seldom nest more than twice; the bound keeps a crafted line cheap.
constexpr int wrapperDepthLimit = 8;

// The program a wrapper command runs, following wrappers of wrappers; no word when the
// command is no wrapper or what it runs can't be told without running it.
Wrapped wrappedWord(const std::string& program, std::vector<std::string> arguments, bool cut) {
    Wrapped found;
    std::string current = program;
    for (int depth = 0;; ++depth) {
        const std::string name = baseName(current);
        if (!isWrapper(name)) return found;
        // A chain longer than is followed could hide any program at its end.
        if (depth == wrapperDepthLimit) {
            found.tooDeep = true;
            return found;
        }
        std::optional<std::vector<std::string>> next;
        if (name == "env") next = afterEnv(arguments);
        else if (name == "nice") next = afterPriorityTool(arguments, false);
        else if (name == "ionice") next = afterPriorityTool(arguments, true);
        else {
            bool commandCut = false;
            next = afterShell(arguments, commandCut);
            // The shell's command is one word kept whole; what counts from here on is
            // whether its own words were cut.
            if (next) cut = commandCut;
        }
        if (!next || next->empty() || next->front().empty()) {
            found.lost = cut;
            return found;
        }
        current = next->front();
        arguments.assign(next->begin() + 1, next->end());
        found.word = current;
    }
}

Wrapped wrapped(const StartupItem& item) {
    if (!item.program || item.program->empty()) return {};
    return wrappedWord(*item.program, item.arguments, item.argumentsCut);
}

// Where the word a wrapper of `item` runs is found, as the item's own program would be.
std::optional<std::string> pathOfWrapped(const StartupItem& item, std::optional<std::string> word) {
    if (!word) return std::nullopt;
    // Only what programPath() looks at: the item's words need no copy.
    StartupItem program;
    program.kind = item.kind;
    program.program = std::move(word);
    return programPath(program);
}

}  // namespace

std::optional<std::string> wrappedProgram(const StartupItem& item) {
    return pathOfWrapped(item, wrapped(item).word);
}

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
    // What lies past the part read may start something else, or nothing: never harmless.
    // So too a wrapper whose command lies past the words kept of a huge line.
    Wrapped wrapper = wrapped(item);
    if (!item.readWhole || wrapper.lost)
        list.push_back({Severity::warning, "File too large to read whole (it may start more than is shown)"});
    if (wrapper.tooDeep)
        list.push_back({Severity::warning, "Too many wrappers to follow (it may start more than is shown)"});
    auto program = programPath(item);
    if (!program && !item.readWhole) return list;
    if (!program) {
        list.push_back({Severity::info, "No program listed (empty or leftover file; harmless)"});
        return list;
    }
    // What a wrapper ("env X=1 /opt/x", "sh -c /opt/x") runs is looked at too.
    const auto wrappedPath = pathOfWrapped(item, std::move(wrapper.word));
    std::vector<std::string> programs = {*program};
    if (wrappedPath && *wrappedPath != *program) programs.push_back(*wrappedPath);
    const auto inShared = [](const std::string& path) {
        return std::any_of(std::begin(sharedFolders), std::end(sharedFolders),
                           [&](std::string_view prefix) { return path.starts_with(prefix); });
    };
    if (std::any_of(programs.begin(), programs.end(), inShared))
        list.push_back({Severity::warning, "Runs from a temporary or shared folder"});
    if (std::any_of(programs.begin(), programs.end(), [&](const std::string& path) { return inHiddenFolder(path, home); }))
        list.push_back({Severity::warning, "Runs from a hidden folder"});
    if (!exists(*program)) {
        list.push_back({Severity::warning, "Program is missing (possibly left behind by an uninstalled app)"});
        return list;
    }
    bool script = false;
    bool binary = false;
    for (const auto& path : programs) {
        // A wrapped program that isn't there (or a bare name found nowhere) tells nothing
        // about packages.
        if (path.empty() || path.front() != '/' || !exists(path)) continue;
        auto packaged = isPackaged ? isPackaged(path) : std::nullopt;
        if (!packaged.has_value() || *packaged) continue;
        (startsWithScript(path) ? script : binary) = true;
    }
    if (script) list.push_back({Severity::info, "Script, not from a package (normal for scripts)"});
    if (binary) list.push_back({Severity::warning, "Program isn't from a package"});
    return list;
}

PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home) {
    return packageTest(items, home, Shell::probeLimit, nullptr);
}

PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home,
                        std::chrono::milliseconds timeLimit, std::vector<std::string>* unanswered) {
    std::set<std::string> asked;
    for (const auto& item : items) {
        for (const auto& program : {programPath(item), wrappedProgram(item)}) {
            if (!program || program->empty() || program->front() != '/' || !exists(*program)) continue;
            for (const auto& spelling : packageSpellings(*program)) {
                // dpkg-query reads its arguments as patterns: a path holding pattern
                // characters could match other files, so it is not asked about; nor is one
                // with a line break, which dpkg-query would echo back as a line of its own.
                if (spelling.find_first_of(unaskable) == std::string::npos) asked.insert(spelling);
            }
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
