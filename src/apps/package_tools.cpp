#include "apps/package_tools.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <regex>

#include "cleanup/cleaner.h"
#include "cleanup/counted.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "platform/utf8_text.h"

namespace korvane::PackageTools {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

}  // namespace

namespace {
std::atomic<std::int64_t> queryLimitMilliseconds{Shell::probeLimit.count()};
std::atomic<std::int64_t> promptLimitSeconds{
    2 * std::chrono::duration_cast<std::chrono::seconds>(Shell::toolLimit).count()};

// "10 minutes", "90 seconds".
std::string spelledOut(std::chrono::seconds limit) {
    if (limit.count() % 60 == 0) return counted(limit.count() / 60, "minute");
    return counted(limit.count(), "second");
}
}  // namespace

std::chrono::seconds promptLimit() {
    return std::chrono::seconds(promptLimitSeconds.load());
}

void setPromptLimit(std::chrono::seconds limit) {
    promptLimitSeconds.store(limit.count());
}

std::chrono::milliseconds queryLimit() {
    return std::chrono::milliseconds(queryLimitMilliseconds.load());
}

void setQueryLimit(std::chrono::milliseconds limit) {
    queryLimitMilliseconds.store(limit.count());
}

std::string noAnswer(const std::string& query) {
    const auto limit = queryLimit();
    const std::string within = limit >= std::chrono::seconds(1)
                                   ? counted(std::chrono::duration_cast<std::chrono::seconds>(limit).count(), "second")
                                   : counted(limit.count(), "millisecond");
    return query + " didn't answer within " + within + ".";
}

// Package tools answer in plain English and UTF-8, whatever the user's language.
const ProcessEnvironment packageToolEnvironment = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}};

ShellResult runFound(const std::string& path, const std::vector<std::string>& arguments,
                     std::optional<std::chrono::milliseconds> limit) {
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOutcome outcome =
        runProcess(argv, packageToolEnvironment, processOutputGrace, limit, false, maxOutputBytes);
    if (!outcome.started) return ShellResult{-1, outcome.startError, false};
    // A tool that runs past its limit never counts as having answered, whatever it returned;
    // nor does one that printed more than any answer of its holds (it may print for ever).
    const bool noAnswer = outcome.timedOut || outcome.output.size() >= maxOutputBytes;
    return ShellResult{noAnswer && outcome.status == 0 ? -1 : outcome.status, replacingInvalidUtf8(outcome.output),
                       noAnswer};
}

std::optional<ShellResult> run(const std::string& program, const std::vector<std::string>& arguments) {
    auto path = findProgram(program);
    if (!path) return std::nullopt;
    return runFound(*path, arguments, queryLimit());
}

std::optional<std::string> runAction(std::vector<std::string> argv, const std::string& failure) {
    if (argv.empty()) return failure + "nothing to run.";
    const bool admin = argv.front() == "pkexec" && argv.size() > 1;
    // pkexec wants the program as a path; its own search path is not the user's.
    for (std::size_t i = 0; i < (admin ? 2u : 1u); ++i) {
        auto path = findProgram(argv[i]);
        if (!path) return failure + argv[i] + " isn't installed.";
        argv[i] = *path;
    }
    // A package manager stopped halfway leaves half-unpacked packages for the user to
    // mend, so once it runs it is waited for however long it takes, and its own outcome
    // is reported. Only the first line of what it printed is ever shown.
    //
    // pkexec asks for the password, then becomes the package manager in the same process
    // (root's with a real pkexec, out of Korvane's reach anyway), so the prompt names the
    // package manager itself. While that process still runs pkexec it only waits for a
    // password: one still waiting after the prompt's limit (no agent ever asks, a prompt
    // left open) is stopped. What the kernel calls the process tells the two apart: the
    // file it was started from (a script's own, not its interpreter's), cut to 15 bytes.
    const auto limit = promptLimit();
    const std::string prompt = argv.front().substr(argv.front().rfind('/') + 1).substr(0, 15);
    const auto stillPrompting = [&prompt](int pid) {
        const auto name = readFirstLine("/proc/" + std::to_string(pid) + "/comm");
        // Can't tell: a program pkexec has made root's can't be signalled anyway.
        return !name || *name == prompt;
    };
    constexpr std::size_t keptOutput = std::size_t{1} << 20;
    const ProcessOutcome outcome =
        runProcess(argv, packageToolEnvironment, processOutputGrace,
                   admin ? std::optional(std::chrono::milliseconds(limit)) : std::nullopt, false, keptOutput,
                   admin ? StopTest(stillPrompting) : StopTest());
    if (!outcome.started) return failure + outcome.startError;
    if (outcome.timedOut)
        return failure + "the password prompt got no answer within " + spelledOut(limit) +
               ", so Korvane stopped it.";
    if (outcome.status == 0) return std::nullopt;
    if (admin && outcome.status == 126) return std::string("Cancelled.");
    return failure + Cleaner::firstLine(replacingInvalidUtf8(outcome.output));
}

bool isDebianPackageName(const std::string& name) {
    static const std::regex pattern("^[a-z0-9][a-z0-9+.-]+(:[a-z0-9-]+)?$");
    return std::regex_match(name, pattern);
}

bool isFlatpakId(const std::string& id) {
    if (id.empty() || id.size() > 255) return false;
    int elements = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = std::min(id.find('.', start), id.size());
        if (end == start) return false;
        const char first = id[start];
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
        for (std::size_t i = start + 1; i < end; ++i) {
            const char c = id[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
        }
        ++elements;
        if (end == id.size()) break;
        start = end + 1;
    }
    return elements >= 3;
}

bool isSnapName(const std::string& name) {
    const std::size_t underscore = name.find('_');
    const std::string snap = name.substr(0, underscore);
    if (snap.empty() || snap.size() > 40 || snap.front() == '-' || snap.back() == '-') return false;
    if (snap.find("--") != std::string::npos) return false;
    bool letter = false;
    for (char c : snap) {
        if (c >= 'a' && c <= 'z')
            letter = true;
        else if (!((c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    if (!letter) return false;
    if (underscore == std::string::npos) return true;
    const std::string key = name.substr(underscore + 1);
    return !key.empty() && key.size() <= 10 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (auto line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

std::vector<std::string_view> columns(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::map<std::string, std::vector<std::string>> parseDpkgSearch(std::string_view text) {
    std::map<std::string, std::vector<std::string>> owners;
    for (auto line : lines(text)) {
        if (line.starts_with("dpkg-query:") || line.starts_with("diversion by") || line.starts_with("local diversion"))
            continue;
        std::size_t colon = line.find(": /");
        if (colon == std::string_view::npos) continue;
        std::string path(line.substr(colon + 2));
        for (auto package : split(line.substr(0, colon), ',')) {
            package = trimmed(package);
            if (!package.empty()) owners[path].emplace_back(package);
        }
    }
    return owners;
}

std::map<std::string, DebianPackage> parseDpkgStatus(std::string_view text) {
    std::map<std::string, DebianPackage> packages;
    for (auto line : lines(text)) {
        auto fields = split(line, '\t');
        if (fields.size() != 4 || fields[0].empty()) continue;
        DebianPackage package;
        std::int64_t kib = 0;
        auto size = trimmed(fields[1]);
        auto parsed = std::from_chars(size.data(), size.data() + size.size(), kib);
        if (parsed.ec == std::errc::result_out_of_range)
            package.installedBytes = maxInstalledBytes;
        else if (parsed.ec == std::errc() && kib > 0)
            package.installedBytes = kib > maxInstalledBytes / 1024 ? maxInstalledBytes : kib * 1024;
        package.version = std::string(trimmed(fields[2]));
        package.priority = std::string(trimmed(fields[3]));
        packages.emplace(std::string(fields[0]), std::move(package));
    }
    return packages;
}

std::int64_t parseSize(std::string_view text) {
    text = trimmed(text);
    std::size_t numberEnd = 0;
    while (numberEnd < text.size() && ((text[numberEnd] >= '0' && text[numberEnd] <= '9') || text[numberEnd] == '.'))
        ++numberEnd;
    double value = 0;
    auto number = text.substr(0, numberEnd);
    if (number.empty() || std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc())
        return 0;
    std::string_view unit = text.substr(numberEnd);
    // GLib puts a no-break space (U+00A0) between number and unit.
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\xc2' || unit.front() == '\xa0'))
        unit.remove_prefix(1);
    static constexpr std::pair<std::string_view, double> units[] = {
        {"bytes", 1}, {"byte", 1},  {"B", 1},      {"kB", 1e3},        {"KB", 1e3},           {"MB", 1e6},
        {"GB", 1e9},  {"TB", 1e12}, {"KiB", 1024}, {"MiB", 1048576.0}, {"GiB", 1073741824.0}, {"TiB", 1099511627776.0},
    };
    // A size past any real app's (or past what 64 bits hold, which llround can't give
    // back) counts as the largest one believed.
    auto bytes = [](double exact) {
        if (!(exact < static_cast<double>(maxInstalledBytes))) return maxInstalledBytes;
        return static_cast<std::int64_t>(std::llround(exact));
    };
    for (auto [name, factor] : units) {
        if (unit == name) return bytes(value * factor);
    }
    return unit.empty() ? bytes(value) : 0;
}

std::map<std::pair<std::string, std::string>, FlatpakApp> parseFlatpakList(std::string_view text) {
    std::map<std::pair<std::string, std::string>, FlatpakApp> apps;
    for (auto line : lines(text)) {
        auto fields = split(line, '\t');
        if (fields.size() < 4 || trimmed(fields[0]).empty()) continue;
        FlatpakApp app;
        app.installation = std::string(trimmed(fields[1]));
        // Flatpak prints a value as its app wrote it, tabs included: the size is the last
        // column, whatever the version holds.
        const char* versionStart = fields[2].data();
        const char* versionEnd = fields[fields.size() - 2].data() + fields[fields.size() - 2].size();
        app.version =
            std::string(trimmed(std::string_view(versionStart, static_cast<std::size_t>(versionEnd - versionStart))));
        app.bytes = parseSize(fields.back());
        std::pair<std::string, std::string> key(std::string(trimmed(fields[0])), app.installation);
        apps.emplace(std::move(key), std::move(app));
    }
    return apps;
}

std::map<std::string, SnapPackage> parseSnapList(std::string_view text) {
    std::map<std::string, SnapPackage> snaps;
    bool header = true;
    for (auto line : lines(text)) {
        auto fields = columns(line);
        if (header) {
            header = false;
            if (!fields.empty() && fields[0] == "Name") continue;
        }
        if (fields.size() < 3) continue;
        snaps.emplace(std::string(fields[0]), SnapPackage{std::string(fields[1]), std::string(fields[2])});
    }
    return snaps;
}

}  // namespace korvane::PackageTools
