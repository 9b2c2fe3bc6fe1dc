#pragma once

// The package managers as the apps features ask them: each program is looked up once
// on PATH, run with an argument list in the C locale (so sizes and dates read the same
// everywhere), and its answer parsed here. A missing program means "none of these
// here", never an error.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/shell.h"

namespace korvane::PackageTools {

// Runs `program` found on PATH with the arguments; absent when it is not installed.
// A query: past queryLimit() it is stopped and its result says timedOut.
std::optional<ShellResult> run(const std::string& program, const std::vector<std::string>& arguments);
// The same for a program path found already; `limit` as Shell::exec takes it. A tool that
// prints maxOutputBytes or more is kept to that much and counts as timed out: no answer.
ShellResult runFound(const std::string& path, const std::vector<std::string>& arguments,
                     std::optional<std::chrono::milliseconds> limit = std::nullopt);
// Far more than any answer a package manager gives here (dpkg-query over every entry
// prints a few kilobytes).
inline constexpr std::size_t maxOutputBytes = std::size_t{16} << 20;

// How long a question to a package manager may take before it counts as no answer: the
// probe limit of the cleaning side. Tests shorten it.
std::chrono::milliseconds queryLimit();
void setQueryLimit(std::chrono::milliseconds limit);
// "flatpak list didn't answer within 10 seconds." for the query that ran past its limit.
std::string noAnswer(const std::string& query);

// How long a password prompt for a package manager's action may stay open: 20 minutes.
// Tests shorten it.
std::chrono::seconds promptLimit();
void setPromptLimit(std::chrono::seconds limit);

// Runs an action of a package manager given as an argument list: its first word (and,
// after "pkexec", the program pkexec starts, which its prompt then names) is looked up
// on PATH. A package manager is never stopped once it runs, as the user or as root: it
// is waited for and its own outcome reported. Only a pkexec still waiting for its
// password after promptLimit() is stopped. Absent on success; "Cancelled." when the
// admin prompt was dismissed; otherwise `failure` followed by the reason ("flatpak isn't
// installed.", "the password prompt got no answer within 20 minutes, so Korvane stopped
// it." or the first line the tool printed).
std::optional<std::string> runAction(std::vector<std::string> argv, const std::string& failure);

// "dpkg-query -S PATH..." lines ("pkg1, pkg2: /path"): the owners of each path.
// Diversion notes and the tool's own complaints are skipped.
std::map<std::string, std::vector<std::string>> parseDpkgSearch(std::string_view text);

struct DebianPackage {
    std::int64_t installedBytes = 0;  // Installed-Size (KiB) × 1024, at most maxInstalledBytes
    std::string version;
    std::string priority;
};
// The format asked for with "dpkg-query -W -f=${binary:Package}\t${Installed-Size}\t${Version}\t${Priority}\n".
inline constexpr std::string_view dpkgStatusFormat =
    "${binary:Package}\\t${Installed-Size}\\t${Version}\\t${Priority}\\n";
std::map<std::string, DebianPackage> parseDpkgStatus(std::string_view text);
// Any package may claim any Installed-Size; no real one comes near 1 PiB.
inline constexpr std::int64_t maxInstalledBytes = std::int64_t{1} << 50;

struct FlatpakApp {
    std::string installation;  // "user", "system" or the name of another installation
    std::string version;
    std::int64_t bytes = 0;
};
// "flatpak list --app --columns=application,installation,version,size" lines, keyed by
// app id and installation: one app may be installed for the user and for the system.
std::map<std::pair<std::string, std::string>, FlatpakApp> parseFlatpakList(std::string_view text);
// A size as GLib writes it ("1.2 MB", "345 bytes", "12.3 kB", "4.0 GiB"); 0 when unreadable,
// at most maxInstalledBytes.
std::int64_t parseSize(std::string_view text);

struct SnapPackage {
    std::string version;
    std::string revision;
};
// "snap list" (a header line, then "Name Version Rev Tracking Publisher Notes" columns).
std::map<std::string, SnapPackage> parseSnapList(std::string_view text);

// True for a Debian package name (with an optional ":architecture") that may be handed on.
bool isDebianPackageName(const std::string& name);
// True for a Flatpak app id: at least three dot-separated elements, each
// [A-Za-z_][A-Za-z0-9_-]*, at most 255 characters.
bool isFlatpakId(const std::string& id);
// True for a snap name (lowercase letters, digits and single dashes, at least one letter,
// not starting or ending with a dash, at most 40 characters), optionally with an
// instance key ("name_key", the key of lowercase letters and digits, at most 10).
bool isSnapName(const std::string& name);

// Lines of the text, trailing "\r" removed, empty ones dropped.
std::vector<std::string_view> lines(std::string_view text);
// The text split at runs of spaces and tabs.
std::vector<std::string_view> columns(std::string_view line);

}  // namespace korvane::PackageTools
