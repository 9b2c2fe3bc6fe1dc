#include "apps/startup_items.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <limits>
#include <set>

#include "apps/package_tools.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/path_normalize.h"
#include "platform/process.h"
#include "platform/xdg.h"

namespace korvane::StartupItems {

namespace {

// systemd refuses longer lines, and no unit needs more than a few of them.
constexpr std::size_t unitFileLimit = 16 << 20;

// A regular file (or /dev/null, which a masked unit links to) of at most `limit` bytes.
std::optional<std::string> readUnitFile(const std::string& path, std::size_t limit = unitFileLimit) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::nullopt;
    if (S_ISCHR(info.st_mode) && normalizePath(path) == "/dev/null") return std::string();
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        if (text.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

bool isEnabledState(const std::string& state) {
    return state == "enabled" || state == "enabled-runtime" || state == "alias";
}

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view stripped(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

struct UnitStates {
    std::map<std::string, std::string> states;
    bool answered = false;
};

UnitStates unitStates(bool user, const std::vector<std::string>& searchPath, std::chrono::milliseconds timeLimit,
                      std::vector<std::string>& unanswered) {
    // A systemctl that did not answer one question is not kept waiting for again.
    if (std::find(unanswered.begin(), unanswered.end(), "systemctl") != unanswered.end()) return {};
    auto answer = askUnitFiles(user, searchPath, timeLimit).answer;
    if (answer && answer->timedOut) {
        if (std::find(unanswered.begin(), unanswered.end(), "systemctl") == unanswered.end())
            unanswered.push_back("systemctl");
        return {};
    }
    if (!answer || answer->status != 0) return {};
    return {parseUnitFiles(answer->output), true};
}

void dropInFolders(const std::string& unit, std::vector<std::string>& out) {
    out.push_back(unit + ".d");
    if (auto base = templateOf(unit)) dropInFolders(*base, out);
    const std::size_t dot = unit.rfind('.');
    std::string prefix = unit.substr(0, std::min(unit.find('@'), dot));
    // A trailing "-" goes once ("a-b-.service" leads on to "a-.service").
    bool chopped = false;
    while (true) {
        const std::size_t dash = prefix.rfind('-');
        if (dash == std::string::npos || dash == 0) return;
        if (dash + 1 != prefix.size() || chopped) {
            prefix.resize(dash + 1);
            break;
        }
        prefix.resize(dash);
        chopped = true;
    }
    dropInFolders(prefix + unit.substr(dot), out);
}

// True for a unit file that is a link leading to a unit of another name: not the unit's
// own file linked in ("systemctl link"), an instance's template, or /dev/null (masked).
bool isAlias(const std::string& unit, const std::string& path) {
    const std::string target = normalizePath(path);
    if (target == "/dev/null") return false;
    const std::string targetName = target.substr(target.rfind('/') + 1);
    return targetName != unit && targetName != templateOf(unit);
}

// Whether the desktop would start the entry at login were it not switched off: one GLib
// builds no application from (no Type=Application, a missing TryExec= or Exec= program)
// or one for other desktops does not start.
bool startsWhenOn(const DesktopEntry& entry) {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    return loadsAsApplication(entry) && isShownIn(entry, desktops != nullptr ? desktops : "");
}

std::string lineFromFile(const std::string& path) {
    auto text = readUnitFile(path, 4096);
    if (!text) return {};
    return std::string(stripped(text->substr(0, text->find('\n'))));
}

// systemd's unescaping of a name part: "\xNN" is the byte; with `path`, "-" is "/".
std::string unescapeName(std::string_view text, bool path) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else if (path && text[i] == '-') {
            out += '/';
        } else {
            out += text[i];
        }
    }
    return out;
}

// One word of a command line as systemd splits it: quotes removed, C escapes undone.
std::optional<std::string> firstWord(std::string_view& text) {
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::string word;
    char quote = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (quote == 0 && isWhitespace(c)) break;
        if (c == quote) {
            quote = 0;
            continue;
        }
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
            continue;
        }
        if (c != '\\' || i + 1 == text.size()) {
            word += c;
            continue;
        }
        char next = text[++i];
        switch (next) {
            case 'a': word += '\a'; break;
            case 'b': word += '\b'; break;
            case 'f': word += '\f'; break;
            case 'n': word += '\n'; break;
            case 'r': word += '\r'; break;
            case 't': word += '\t'; break;
            case 'v': word += '\v'; break;
            case 's': word += ' '; break;
            case 'x':
                if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                    word += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                    i += 2;
                } else {
                    word += next;
                }
                break;
            default:
                if (next >= '0' && next <= '7' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7' &&
                    text[i + 2] >= '0' && text[i + 2] <= '7') {
                    word += static_cast<char>(((next - '0') << 6) | ((text[i + 1] - '0') << 3) | (text[i + 2] - '0'));
                    i += 2;
                } else {
                    word += next;
                }
        }
    }
    text.remove_prefix(i);
    return word;
}

// A path as systemd tidies it: repeated "/" and "." components go.
std::string simplified(const std::string& path) {
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = std::min(path.find('/', i), path.size());
        std::string_view part = std::string_view(path).substr(i, end - i);
        if (i == 0 && part.empty()) out = "/";
        if (!part.empty() && !(part == "." && !out.empty())) {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        i = end + 1;
    }
    if (path.size() > 1 && path.back() == '/' && out.back() != '/') out += '/';
    return out;
}

struct ExecState {
    std::vector<std::string> programs;  // one for each command, in order
    // Each command's first words after its program (StartupItem::argumentsLimit of them),
    // and whether more followed.
    std::vector<std::vector<std::string>> arguments;
    std::vector<bool> argumentsCut;
    bool fatal = false;                 // the unit does not load, so nothing of it starts
    bool oneshot = false;               // Type=oneshot, the only type that may run several commands
    bool readWhole = true;              // false once a file was larger than is read

    // What starts: the first command's program. systemd refuses a service of any other
    // type with more than one command.
    std::optional<std::string> program() const {
        if (fatal || programs.empty() || (programs.size() > 1 && !oneshot)) return std::nullopt;
        return programs.front();
    }
    std::vector<std::string> firstArguments() const {
        if (!program() || arguments.empty()) return {};
        return arguments.front();
    }
    bool firstArgumentsCut() const { return program() && !argumentsCut.empty() && argumentsCut.front(); }
};

// The program of one ExecStart= value: the first word unquoted and unescaped, its
// prefixes dropped, then its specifiers filled in. Nothing when systemd ignores the line
// (a "-" prefix makes a bad command ignored); a bad command without it fails the unit.
void addCommand(std::string_view value, const UnitSpecifiers& specifiers, ExecState& state) {
    auto word = firstWord(value);
    if (!word) return;
    std::string_view program = *word;
    // Each prefix counts once; "+", "!" and "!!" exclude one another. What follows is the path.
    bool ignore = false, argv0 = false, noExpand = false;
    enum { none, full, noSetuid, ambient } privileges = none;
    while (!program.empty()) {
        const char c = program.front();
        if (c == '-' && !ignore) ignore = true;
        else if (c == '@' && !argv0) argv0 = true;
        else if (c == ':' && !noExpand) noExpand = true;
        else if (c == '+' && privileges == none) privileges = full;
        else if (c == '!' && privileges == none) privileges = noSetuid;
        else if (c == '!' && privileges == noSetuid) privileges = ambient;
        else break;
        program.remove_prefix(1);
    }
    const auto bad = [&] {
        if (!ignore) state.fatal = true;
    };
    auto expanded = expandSpecifiers(program, specifiers);
    if (!expanded) return bad();
    const std::string& path = *expanded;
    if (path.empty()) return bad();
    // No control characters, quotes or backslashes in the program's name.
    if (std::any_of(path.begin(), path.end(), [](char c) {
            return (c > 0 && c < ' ') || c == '\x7f' || c == '"' || c == '\'' || c == '\\';
        }))
        return bad();
    if (path.back() == '/' || path.ends_with("/.") || path.ends_with("/..")) return bad();  // a folder
    // An absolute path, or a bare name the service manager looks up.
    if (path.front() != '/' && (path.find('/') != std::string::npos || path == "." || path == ".." || path.size() > 255))
        return bad();
    state.programs.push_back(simplified(path));
    state.arguments.emplace_back();
    state.argumentsCut.push_back(false);
    // A lone unquoted ";" starts another command on the same line ("\;" is an argument).
    while (true) {
        while (!value.empty() && isWhitespace(value.front())) value.remove_prefix(1);
        if (value.empty()) return;
        if (value.front() == ';' && (value.size() == 1 || isWhitespace(value[1]))) {
            value.remove_prefix(1);
            return addCommand(value, specifiers, state);
        }
        // Past the words kept, the line is still walked for a ";" that starts another command.
        const bool full = state.arguments.back().size() >= StartupItem::argumentsLimit;
        if (value.starts_with("\\;") && (value.size() == 2 || isWhitespace(value[2]))) {
            value.remove_prefix(2);
            if (full) {
                state.argumentsCut.back() = true;
            } else {
                state.arguments.back().push_back(";");
            }
            continue;
        }
        auto argument = firstWord(value);
        if (!argument) continue;
        if (full) {
            state.argumentsCut.back() = true;
        } else {
            state.arguments.back().push_back(expandSpecifiers(*argument, specifiers).value_or(*argument));
        }
    }
}

// Applies one unit file's lines, one at a time, to the list of ExecStart= programs.
class ExecReader {
public:
    ExecReader(const UnitSpecifiers& specifiers, ExecState& state) : specifiers_(specifiers), state_(state) {}

    // One line without its line break. False once the unit cannot load, so the rest of
    // the file does not matter.
    bool line(std::string_view line) {
        if (state_.fatal) return false;
        // systemd refuses the whole file over a line (continued or not) longer than this.
        if (line.size() + continued_.size() > lineLimit) {
            state_.fatal = true;
            return false;
        }
        if (continuing_) {
            std::string_view first = line;
            while (!first.empty() && isWhitespace(first.front())) first.remove_prefix(1);
            if (!first.empty() && (first.front() == '#' || first.front() == ';')) return true;
        }
        // A line ending in an unescaped "\" goes on in the next one, the "\" read as a space.
        bool escaped = false;
        for (char c : line) escaped = !escaped && c == '\\';
        if (escaped) {
            continued_.append(line.substr(0, line.size() - 1));
            continued_ += ' ';
            continuing_ = true;
            return true;
        }
        if (continuing_) {
            continued_.append(line);
            apply(continued_);
            continued_.clear();
            continuing_ = false;
        } else {
            apply(line);
        }
        return !state_.fatal;
    }

    // The unit cannot load.
    void refuse() { state_.fatal = true; }

    void finish() {
        if (continuing_ && !state_.fatal) apply(continued_);
        continued_.clear();
        continuing_ = false;
    }

    static constexpr std::size_t lineLimit = 1 << 20;

private:
    void apply(std::string_view line) {
        line = stripped(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') return;
        if (line.front() == '[') {
            // A section header that does not end in "]" makes systemd refuse the unit.
            if (line.back() != ']') return refuse();
            inService_ = line == "[Service]";
            return;
        }
        std::size_t equals = line.find('=');
        if (!inService_ || equals == std::string_view::npos) return;
        const std::string_view key = stripped(line.substr(0, equals));
        std::string_view value = stripped(line.substr(equals + 1));
        if (key == "Type") {
            // A value that is no type is ignored, keeping the one before.
            static constexpr std::string_view types[] = {"simple", "exec", "forking", "oneshot",
                                                         "dbus",   "notify", "idle"};
            if (std::find(std::begin(types), std::end(types), value) != std::end(types))
                state_.oneshot = value == "oneshot";
            return;
        }
        if (key != "ExecStart") return;
        if (value.empty()) {
            state_.programs.clear();  // an empty ExecStart= drops the commands set before it
            state_.arguments.clear();
            state_.argumentsCut.clear();
            return;
        }
        addCommand(value, specifiers_, state_);
    }

    const UnitSpecifiers& specifiers_;
    ExecState& state_;
    bool inService_ = false;
    std::string continued_;
    bool continuing_ = false;
};

// Cuts a unit file into lines as systemd reads it: a line ends at a line feed, a
// carriage return or a NUL, and two different ones of these in a row (but not after a
// NUL) end one line, so "\r\n" and "\n\r" are one line end while "\r\r" is two. A byte
// order mark before the first line is skipped.
class UnitLines {
public:
    explicit UnitLines(ExecReader& reader) : reader_(reader) {}

    // False once the rest of the file does not matter.
    bool feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (ends_ == 0) {
                const std::size_t end = std::min(bytes.find_first_of(std::string_view("\n\r\0", 3), i), bytes.size());
                line_.append(bytes.substr(i, end - i));
                i = end;
                // systemd gives up on a line this long, and with it on the unit.
                if (line_.size() >= ExecReader::lineLimit) {
                    reader_.refuse();
                    return false;
                }
                if (i == bytes.size()) break;
            }
            const char c = bytes[i];
            const int end = c == '\n' ? 1 : c == '\r' ? 2 : c == '\0' ? 4 : 0;
            if ((ends_ & 4) != 0 || end == 0 || (ends_ & end) != 0) {
                if (!emit()) return false;
                if (c == '\0') {
                    // A run of NULs (a sparse file's hole) is a run of empty lines, and past
                    // the first of them the rest change nothing.
                    std::size_t run = i;
                    while (run < bytes.size() && bytes[run] == '\0') ++run;
                    if (run - i >= 2 && !emit()) return false;
                    ends_ = 4;
                    i = run;
                }
                continue;
            }
            ends_ |= end;
            ++i;
        }
        return true;
    }

    void finish() {
        if ((!line_.empty() || ends_ != 0) && !emit()) return;
        reader_.finish();
    }

private:
    bool emit() {
        std::string_view line = line_;
        if (first_ && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        first_ = false;
        const bool goesOn = reader_.line(line);
        line_.clear();
        ends_ = 0;
        return goesOn;
    }

    ExecReader& reader_;
    std::string line_;
    int ends_ = 0;  // the line ends seen since the line's text: 1 "\n", 2 "\r", 4 NUL
    bool first_ = true;
};

void readExecStart(std::string_view text, const UnitSpecifiers& specifiers, ExecState& state) {
    ExecReader reader(specifiers, state);
    UnitLines lines(reader);
    if (lines.feed(text)) lines.finish();
}

// Streams a unit file (or /dev/null, which a masked unit links to) into the reader a
// piece at a time. Of a larger file only the first unitReadLimit bytes count, up to the
// last line they end, and the state says it was not read whole (`readWhole`). False when
// it is no regular file or cannot be read.
bool readUnitInto(const std::string& path, const UnitSpecifiers& specifiers, ExecState& state) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return false;
    if (S_ISCHR(info.st_mode) && normalizePath(path) == "/dev/null") return true;
    if (!S_ISREG(info.st_mode)) return false;
    ExecReader reader(specifiers, state);
    UnitLines lines(reader);
    std::array<char, 64 * 1024> buffer{};
    std::size_t total = 0;
    while (true) {
        // One byte past the limit tells whether there is more.
        const std::size_t wanted = std::min(buffer.size(), unitReadLimit + 1 - total);
        const ssize_t got = ::read(file.get(), buffer.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        std::size_t kept = static_cast<std::size_t>(got);
        const bool more = total + kept > unitReadLimit;
        if (more) kept = unitReadLimit - total;
        total += kept;
        // Once the unit cannot load, the rest of it does not matter.
        if (!lines.feed(std::string_view(buffer.data(), kept))) return true;
        if (more) {
            // A line cut short is left out: "ExecStart=/opt/agent" cut to "/opt/ag" would
            // name a program the unit never runs.
            state.readWhole = false;
            return true;
        }
    }
    lines.finish();
    return true;
}

}  // namespace

std::optional<std::string> templateOf(const std::string& unit) {
    std::size_t at = unit.find('@');
    std::size_t dot = unit.rfind('.');
    if (at == std::string::npos || dot == std::string::npos || dot <= at + 1) return std::nullopt;
    return unit.substr(0, at + 1) + unit.substr(dot);
}

std::vector<std::string> dropInFolderNames(const std::string& unit) {
    std::vector<std::string> names;
    dropInFolders(unit, names);
    return names;
}

std::optional<std::string> findUnitFile(const std::string& unit, const std::vector<std::string>& searchPath) {
    std::vector<std::string> names = {unit};
    if (auto base = templateOf(unit)) names.push_back(*base);
    for (const auto& name : names) {
        for (const auto& folder : searchPath) {
            struct stat info {};
            if (::stat((folder + "/" + name).c_str(), &info) == 0) return folder + "/" + name;
        }
    }
    return std::nullopt;
}

std::optional<ShellResult> askTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   std::chrono::milliseconds timeLimit) {
    auto path = findProgram(tool);
    if (!path) return std::nullopt;
    // With no time left the tool is not asked at all, and so has not answered.
    if (timeLimit <= std::chrono::milliseconds::zero()) return ShellResult{-1, {}, true};
    return Shell::exec(*path, arguments, {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}, {"SYSTEMD_PAGER", ""}}, timeLimit);
}

std::map<std::string, std::string> wantedUnits(const std::string& folder) {
    std::map<std::string, std::string> wanted;
    auto listing = listDirectory(folder);
    if (!listing) return wanted;
    for (const auto& entry : *listing) {
        if (!entry.name.ends_with(".wants") && !entry.name.ends_with(".requires")) continue;
        if (auto links = listDirectory(folder + "/" + entry.name)) {
            for (const auto& link : *links) wanted.emplace(link.name, folder + "/" + entry.name + "/" + link.name);
        }
    }
    return wanted;
}

UnitFiles askUnitFiles(bool user, const std::vector<std::string>& searchPath, std::chrono::milliseconds timeLimit) {
    std::vector<std::string> arguments;
    if (user) arguments.push_back("--user");
    for (const char* argument : {"list-unit-files", "--type=service", "--no-legend", "--no-pager"})
        arguments.push_back(argument);
    UnitFiles files;
    files.costs = UnitCost::Measure(searchPath);
    UnitCost::Measure& costs = files.costs;
    // Asked about every unit, systemctl reads every unit file of the folders, of any type.
    if (const std::uintmax_t everything = costs.ofEverything(); everything <= UnitCost::questionLimit) {
        files.spent = everything;
        files.answer = askTool("systemctl", arguments, timeLimit);
        return files;
    }
    // Otherwise only about services it may read, by name, the most important folders'
    // first: systemctl matches the names before it reads a file.
    std::set<std::string> asked;
    for (const auto& unit : costs.names()) {
        if (!unit.ends_with(".service")) continue;
        const std::uintmax_t cost = costs.of(unit);
        if (cost <= UnitCost::unitLimit && files.spent + cost <= UnitCost::questionLimit &&
            asked.size() < costs.unitsPerQuestion()) {
            asked.insert(unit);
            files.spent += cost;
        }
    }
    for (const auto& unit : costs.units()) {
        if (unit.ends_with(".service") && !asked.contains(unit)) files.leftOut.insert(unit);
    }
    // Nothing else to ask about: systemctl could only add what it must not read.
    if (asked.empty()) {
        files.answer = ShellResult{};
        return files;
    }
    // Names in systemd's grammar hold no pattern or option characters, and "--" ends
    // the options anyway.
    arguments.push_back("--");
    arguments.insert(arguments.end(), asked.begin(), asked.end());
    files.answer = askTool("systemctl", arguments, timeLimit);
    return files;
}

std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds::zero());
}

namespace {

// The path with empty and "." components gone and taken from the current folder when
// relative, as systemd tidies the folders of its search path ("..", which depends on
// the links on the way, stays).
std::string searchFolder(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        std::array<char, 4096> current{};
        full = std::string(::getcwd(current.data(), current.size()) != nullptr ? current.data() : "") + "/" + full;
    }
    std::string out;
    std::size_t i = 0;
    while (i <= full.size()) {
        const std::size_t end = std::min(full.find('/', i), full.size());
        const std::string_view part = std::string_view(full).substr(i, end - i);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

// A variable's folders, empty parts left out.
std::vector<std::string> folderList(std::string_view value) {
    std::vector<std::string> folders;
    std::size_t i = 0;
    while (i <= value.size()) {
        const std::size_t end = std::min(value.find(':', i), value.size());
        if (end > i) folders.emplace_back(value.substr(i, end - i));
        i = end + 1;
    }
    return folders;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// An XDG base folder as systemd reads it: the variable when set (even empty or
// relative), else the home's folder.
std::string xdgFolder(const char* name, const std::string& home, const char* fallback) {
    if (auto value = variable(name)) return *value;
    const char* homeVariable = std::getenv("HOME");
    const std::string homeFolder = homeVariable != nullptr && homeVariable[0] == '/' ? std::string(homeVariable) : home;
    return homeFolder + fallback;
}

}  // namespace

std::vector<std::string> unitSearchPath(bool user, const std::string& home) {
    std::vector<std::string> folders;
    bool defaults = true;
    if (auto fixed = variable("SYSTEMD_UNIT_PATH")) {
        // A trailing ":" asks for the usual folders after these.
        defaults = fixed->ends_with(':');
        folders = folderList(*fixed);
    }
    if (defaults && user) {
        const std::string config = xdgFolder("XDG_CONFIG_HOME", home, "/.config") + "/systemd";
        const auto runtime = variable("XDG_RUNTIME_DIR");
        const auto add = [&](const std::string& folder) { folders.push_back(folder); };
        const auto addRuntime = [&](const char* folder) {
            if (runtime) folders.push_back(*runtime + "/systemd/" + folder);
        };
        add(config + "/user.control");
        addRuntime("user.control");
        addRuntime("transient");
        addRuntime("generator.early");
        add(config + "/user");
        const auto configDirs = variable("XDG_CONFIG_DIRS");
        for (const auto& folder : configDirs ? folderList(*configDirs) : std::vector<std::string>{"/etc/xdg"})
            add(folder + "/systemd/user");
        add("/etc/systemd/user");
        addRuntime("user");
        add("/run/systemd/user");
        addRuntime("generator");
        add(xdgFolder("XDG_DATA_HOME", home, "/.local/share") + "/systemd/user");
        const auto dataDirs = variable("XDG_DATA_DIRS");
        for (const auto& folder :
             dataDirs ? folderList(*dataDirs) : std::vector<std::string>{"/usr/local/share", "/usr/share"})
            add(folder + "/systemd/user");
        for (const char* folder : {"/usr/local/lib/systemd/user", "/usr/local/share/systemd/user",
                                   "/usr/lib/systemd/user", "/usr/share/systemd/user"})
            add(folder);
        addRuntime("generator.late");
    } else if (defaults) {
        for (const char* folder :
             {"/etc/systemd/system.control", "/run/systemd/system.control", "/run/systemd/transient",
              "/run/systemd/generator.early", "/etc/systemd/system", "/etc/systemd/system.attached",
              "/run/systemd/system", "/run/systemd/system.attached", "/run/systemd/generator",
              "/usr/local/lib/systemd/system", "/lib/systemd/system", "/usr/lib/systemd/system",
              "/run/systemd/generator.late"})
            folders.emplace_back(folder);
    }
    // Each folder once, where it first comes.
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        std::string tidy = searchFolder(folder);
        if (seen.insert(tidy).second) unique.push_back(std::move(tidy));
    }
    return unique;
}

std::string userUnitConfigFolder(const std::string& home) {
    return searchFolder(xdgFolder("XDG_CONFIG_HOME", home, "/.config") + "/systemd/user");
}

std::vector<Folder> defaultFolders(const std::string& home) {
    return {{xdgConfigHome(home) + "/autostart", "You", StartupKind::autostart, {}},
            {xdgConfigHome(home) + "/systemd/user", "You", StartupKind::userUnit, unitSearchPath(true, home)},
            {"/etc/xdg/autostart", "All users", StartupKind::autostart, {}},
            {"/etc/systemd/system", "System", StartupKind::systemUnit, unitSearchPath(false, home)}};
}

bool isUnitName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    static constexpr std::string_view types[] = {"service", "socket", "target", "device",    "mount", "automount",
                                                 "swap",    "timer",  "path",   "slice",     "scope"};
    if (std::find(std::begin(types), std::end(types), name.substr(dot + 1)) == std::end(types)) return false;
    std::string_view stem = name.substr(0, dot);
    if (stem.front() == '@') return false;
    return std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(":-_.\\@").find(c) != std::string_view::npos;
    });
}

bool isSwitchableUnitName(std::string_view name) {
    if (!isUnitName(name) || name.front() == '-') return false;
    std::size_t at = name.find('@');
    return at == std::string_view::npos || name[at + 1] != '.' || at + 1 != name.rfind('.');
}

std::map<std::string, std::string> parseUnitFiles(std::string_view text) {
    std::map<std::string, std::string> states;
    for (auto line : PackageTools::lines(text)) {
        auto words = PackageTools::columns(line);
        if (words.size() >= 2 && isUnitName(words[0])) states.emplace(std::string(words[0]), std::string(words[1]));
    }
    return states;
}

UnitSpecifiers userUnitSpecifiers(const std::string& unit, const std::string& home) {
    UnitSpecifiers specifiers;
    specifiers.unit = unit;
    specifiers.home = home;
    specifiers.userId = std::to_string(::getuid());
    if (const passwd* user = ::getpwuid(::getuid())) specifiers.userName = user->pw_name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    specifiers.runtimeFolder =
        runtime != nullptr && runtime[0] == '/' ? std::string(runtime) : "/run/user/" + specifiers.userId;
    // This release of the service manager (252) keeps a user's state with the settings.
    specifiers.stateFolder = xdgConfigHome(home);
    specifiers.cacheFolder = xdgCacheHome(home);
    specifiers.configFolder = xdgConfigHome(home);
    specifiers.logsFolder = specifiers.stateFolder + "/log";
    return specifiers;
}

UnitSpecifiers systemUnitSpecifiers(const std::string& unit) {
    return {unit, "/root", "root", "0", "/run", "/var/lib", "/var/cache", "/etc", "/var/log", {}};
}

std::optional<std::string> expandSpecifiers(std::string_view text, const UnitSpecifiers& s) {
    const std::string& unit = s.unit;
    const std::size_t dot = unit.rfind('.');
    const std::string stem = unit.substr(0, dot);
    const std::size_t at = stem.find('@');
    const std::string prefix = stem.substr(0, at);
    const std::string instance = at == std::string::npos ? std::string() : stem.substr(at + 1);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case '%': out += '%'; break;
            case 'h': out += s.home; break;
            case 'u': out += s.userName; break;
            case 'U': out += s.userId; break;
            case 'n': out += unit; break;
            case 'N': out += stem; break;
            case 'p': out += prefix; break;
            case 'P': out += unescapeName(prefix, false); break;
            case 'i': out += instance; break;
            case 'I': out += unescapeName(instance, false); break;
            case 'j': out += prefix.substr(prefix.rfind('-') == std::string::npos ? 0 : prefix.rfind('-') + 1); break;
            case 'J':
                out += unescapeName(prefix.substr(prefix.rfind('-') == std::string::npos ? 0 : prefix.rfind('-') + 1),
                                    false);
                break;
            case 'f': out += "/" + unescapeName(instance.empty() ? prefix : instance, true); break;
            case 't': out += s.runtimeFolder; break;
            case 'S': out += s.stateFolder; break;
            case 'C': out += s.cacheFolder; break;
            case 'E': out += s.configFolder; break;
            case 'L': out += s.logsFolder; break;
            case 'T': out += "/tmp"; break;
            case 'V': out += "/var/tmp"; break;
            case 'y': out += s.unitFile; break;
            case 'Y': out += s.unitFile.substr(0, s.unitFile.rfind('/')); break;
            case 'H': {
                char host[256] = {};
                ::gethostname(host, sizeof host - 1);
                out += host;
                break;
            }
            case 'l': {
                char host[256] = {};
                ::gethostname(host, sizeof host - 1);
                out += std::string(host).substr(0, std::string(host).find('.'));
                break;
            }
            case 'v': {
                utsname name{};
                if (::uname(&name) == 0) out += name.release;
                break;
            }
            case 'm': out += lineFromFile("/etc/machine-id"); break;
            case 'b': {
                std::string boot = lineFromFile("/proc/sys/kernel/random/boot_id");
                boot.erase(std::remove(boot.begin(), boot.end(), '-'), boot.end());
                out += boot;
                break;
            }
            // Known to systemd but of no use for finding a program: kept as written.
            case 'a': case 'A': case 'B': case 'd': case 'g': case 'G': case 'M': case 'o': case 'q': case 's':
            case 'w': case 'W':
                out += '%';
                out += text[i];
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> unitProgram(const std::vector<std::string>& texts, const UnitSpecifiers& specifiers) {
    ExecState state;
    for (const auto& text : texts) readExecStart(text, specifiers, state);
    return state.program();
}

std::optional<std::string> unitProgram(std::string_view unitText) {
    return unitProgram({std::string(unitText)}, userUnitSpecifiers("unit.service", currentHome()));
}

namespace {

// Every link of the folders named as a unit, with the path it leads to: found once for a
// whole folder of units, as a link may name any of them.
using UnitLinks = std::vector<std::pair<std::string, std::string>>;

UnitLinks unitLinks(const std::vector<std::string>& searchPath) {
    UnitLinks links;
    for (const auto& folder : searchPath) {
        auto listing = listDirectory(folder);
        if (!listing) continue;
        for (const auto& entry : *listing) {
            if (entry.isSymbolicLink && isUnitName(entry.name))
                links.emplace_back(entry.name, normalizePath(folder + "/" + entry.name));
        }
    }
    return links;
}

std::vector<std::string> aliasesAmong(const std::string& unit, const std::string& unitFile, const UnitLinks& links) {
    const std::string type = unit.substr(unit.rfind('.'));
    const std::string file = normalizePath(unitFile);
    std::set<std::string> names;
    for (const auto& [name, target] : links) {
        if (name == unit || !name.ends_with(type)) continue;
        if (target == file || target.substr(target.rfind('/') + 1) == unit) names.insert(name);
    }
    return {names.begin(), names.end()};
}

}  // namespace

std::vector<std::string> aliases(const std::string& unit, const std::string& unitFile,
                                 const std::vector<std::string>& searchPath) {
    return aliasesAmong(unit, unitFile, unitLinks(searchPath));
}

std::vector<std::string> dropIns(const std::string& unit, const std::vector<std::string>& searchPath,
                                 const std::vector<std::string>& aliases) {
    // In each unit folder, most important first: the unit's own folder, its template's,
    // its prefixes'; then the same for each other name of the unit; after all of them
    // the folders for every unit of its type.
    std::vector<std::string> folders;
    std::vector<std::string> names = {unit};
    names.insert(names.end(), aliases.begin(), aliases.end());
    for (const auto& name : names) {
        std::vector<std::string> folderNames;
        dropInFolders(name, folderNames);
        for (const auto& folder : searchPath) {
            for (const auto& folderName : folderNames) folders.push_back(folder + "/" + folderName);
        }
    }
    const std::string type = unit.substr(unit.rfind('.') + 1);
    for (const auto& folder : searchPath) folders.push_back(folder + "/" + type + ".d");
    return dropInFiles(folders);
}

std::vector<std::string> dropInFiles(const std::vector<std::string>& folders, std::size_t limit) {
    std::map<std::string, std::string> byName;  // file name → path; the first folder to have it wins
    for (const auto& folder : folders) {
        auto listing = listDirectory(folder, limit);
        if (!listing) continue;
        for (const auto& entry : *listing) {
            // Hidden files are left out, as systemd leaves them out.
            if (!entry.name.starts_with('.') && entry.name.ends_with(".conf"))
                byName.emplace(entry.name, folder + "/" + entry.name);
        }
    }
    std::vector<std::string> paths;
    for (const auto& [name, path] : byName) paths.push_back(path);
    return paths;
}

Reading read(const std::vector<Folder>& folders, const std::string& home, std::chrono::milliseconds timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    Reading reading;
    std::set<std::string> autostartNames;
    std::optional<UnitStates> userStates;
    std::optional<UnitStates> systemStates;
    for (const auto& folder : folders) {
        const bool autostart = folder.kind == StartupKind::autostart;
        const bool user = folder.kind == StartupKind::userUnit;
        auto listing = listDirectory(folder.path);
        if (!listing && !user) continue;
        const std::string_view extension = autostart ? ".desktop" : ".service";
        std::map<std::string, std::string> wanted;
        if (!autostart) wanted = wantedUnits(folder.path);
        const std::vector<std::string> searchPath =
            folder.searchPath.empty() ? std::vector<std::string>{folder.path} : folder.searchPath;
        std::optional<UnitStates>* states = nullptr;
        if (!autostart) {
            states = user ? &userStates : &systemStates;
            if (!*states) *states = unitStates(user, searchPath, timeLeft(deadline), reading.unanswered);
        }
        std::vector<StartupItem> found;
        std::set<std::string> units;
        std::optional<UnitLinks> links;
        auto readUnit = [&](const std::string& unit, const std::string& path, bool enabled,
                            const std::string& scope, bool startedByOthers = false) {
            StartupItem item;
            item.url = path;
            item.scope = scope;
            item.kind = folder.kind;
            item.label = unit;
            UnitSpecifiers specifiers = user ? userUnitSpecifiers(unit, home) : systemUnitSpecifiers(unit);
            specifiers.unitFile = path;
            ExecState state;
            if (!readUnitInto(path, specifiers, state)) return;
            if (isUnitName(unit)) {
                if (!links) links = unitLinks(searchPath);
                for (const auto& dropIn : dropIns(unit, searchPath, aliasesAmong(unit, path, *links)))
                    readUnitInto(dropIn, specifiers, state);
            }
            item.program = state.program();
            item.arguments = state.firstArguments();
            item.argumentsCut = state.firstArgumentsCut();
            item.readWhole = state.readWhole;
            item.runsAtLoad = enabled;
            item.startedByOthers = startedByOthers;
            units.insert(unit);
            found.push_back(std::move(item));
        };
        for (const auto& entry : listing.value_or(std::vector<DirectoryEntry>{})) {
            const std::string& name = entry.name;
            if (name.size() <= extension.size() || !name.ends_with(extension) || entry.isDirectory.value_or(false))
                continue;
            const std::string path = folder.path + "/" + name;
            if (autostart) {
                if (!autostartNames.insert(name).second) continue;  // overridden by the user's own entry
                StartupItem item;
                item.url = path;
                item.scope = folder.scope;
                item.kind = folder.kind;
                item.label = name.substr(0, name.size() - extension.size());
                auto desktopEntry = readDesktopEntry(path);
                if (!desktopEntry) continue;
                item.readWhole = desktopEntry->readWhole;
                // Read in place and split only as far as a wrapper needs: the line may
                // be megabytes of words.
                if (auto exec = desktopEntry->values.find("Exec"); exec != desktopEntry->values.end()) {
                    auto split = firstExecWords(exec->second, StartupItem::argumentsLimit + 1);
                    auto& words = split.words;
                    if (!words.empty() && !words.front().empty()) {
                        item.program = std::move(words.front());
                        item.arguments.assign(std::make_move_iterator(words.begin() + 1),
                                              std::make_move_iterator(words.end()));
                        item.argumentsCut = split.cut;
                    }
                }
                if (auto shown = desktopEntry->value("Name")) item.name = *shown;
                // One the desktop treats as not there (Hidden=) or GNOME was told to skip
                // does not start either.
                item.startsWhenOn = startsWhenOn(*desktopEntry);
                item.runsAtLoad = item.startsWhenOn && !isSwitchedOff(*desktopEntry);
                found.push_back(std::move(item));
                continue;
            }
            // A link under another name (what Alias= leaves, such as the "dbus-org.…" name
            // of a system service) is one more name of the unit it leads to, not a unit of
            // its own: the user's are listed and switched under the unit's own name.
            if (entry.isSymbolicLink && isAlias(name, path)) continue;
            auto state = (*states)->states.find(name);
            const bool listed = state != (*states)->states.end();
            readUnit(name, path, listed ? isEnabledState(state->second) : wanted.contains(name), folder.scope,
                     listed && state->second == "static");
        }
        if (user) {
            // The user's enabled units whose files lie elsewhere (packaged services the
            // user enabled) start at login too.
            std::set<std::string> enabled;
            for (const auto& [unit, state] : (*states)->states) {
                if (state == "enabled" || state == "enabled-runtime") enabled.insert(unit);
            }
            for (const auto& [unit, link] : wanted) {
                if (isUnitName(unit) && unit.ends_with(".service")) enabled.insert(unit);
            }
            for (const auto& unit : enabled) {
                if (units.contains(unit) || !isSwitchableUnitName(unit)) continue;
                std::optional<std::string> path;
                auto link = wanted.find(unit);
                if (link != wanted.end() && ::access(link->second.c_str(), F_OK) == 0) path = link->second;
                if (!path) path = findUnitFile(unit, folder.searchPath);
                // Enabled by the user's own link, the user can switch it; enabled for
                // everyone by the admin (a link under /etc), "systemctl --user" can't.
                if (path) readUnit(unit, *path, true, link != wanted.end() ? folder.scope : std::string("All users"));
            }
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const StartupItem& a, const StartupItem& b) { return a.label < b.label; });
        reading.items.insert(reading.items.end(), found.begin(), found.end());
    }
    return reading;
}

std::vector<StartupItem> items(const std::vector<Folder>& folders) { return read(folders, currentHome()).items; }

}  // namespace korvane::StartupItems
