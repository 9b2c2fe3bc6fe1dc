#pragma once

// The package managers as the apps features ask them: each program is looked up once
// on PATH, run with an argument list in the C locale (so sizes and dates read the same
// everywhere), and its answer parsed here. A missing program means "none of these
// here", never an error.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/shell.h"

namespace korvane::PackageTools {

// Runs `program` found on PATH with the arguments; absent when it is not installed.
std::optional<ShellResult> run(const std::string& program, const std::vector<std::string>& arguments);
// The same for a program path found already.
ShellResult runFound(const std::string& path, const std::vector<std::string>& arguments);

// Runs an action of a package manager given as an argument list: its first word (and,
// after "pkexec", the program pkexec starts) is looked up on PATH. Absent on success;
// "Cancelled." when the admin prompt was dismissed; otherwise `failure` followed by
// the reason ("flatpak isn't installed." or the first line the tool printed).
std::optional<std::string> runAction(std::vector<std::string> argv, const std::string& failure);

// "dpkg-query -S PATH..." lines ("pkg1, pkg2: /path"): the owners of each path.
// Diversion notes and the tool's own complaints are skipped.
std::map<std::string, std::vector<std::string>> parseDpkgSearch(std::string_view text);

struct DebianPackage {
    std::int64_t installedBytes = 0;  // Installed-Size (KiB) × 1024
    std::string version;
    std::string priority;
};
// The format asked for with "dpkg-query -W -f=${binary:Package}\t${Installed-Size}\t${Version}\t${Priority}\n".
inline constexpr std::string_view dpkgStatusFormat =
    "${binary:Package}\\t${Installed-Size}\\t${Version}\\t${Priority}\\n";
std::map<std::string, DebianPackage> parseDpkgStatus(std::string_view text);

struct FlatpakApp {
    std::string installation;  // "user", "system" or the name of another installation
    std::string version;
    std::int64_t bytes = 0;
};
// "flatpak list --app --columns=application,installation,version,size" lines.
std::map<std::string, FlatpakApp> parseFlatpakList(std::string_view text);
// A size as GLib writes it ("1.2 MB", "345 bytes", "12.3 kB", "4.0 GiB"); 0 when unreadable.
std::int64_t parseSize(std::string_view text);

struct SnapPackage {
    std::string version;
    std::string revision;
};
// "snap list" (a header line, then "Name Version Rev Tracking Publisher Notes" columns).
std::map<std::string, SnapPackage> parseSnapList(std::string_view text);

// True for a Debian package name (with an optional ":architecture") that may be handed on.
bool isDebianPackageName(const std::string& name);

// Lines of the text, trailing "\r" removed, empty ones dropped.
std::vector<std::string_view> lines(std::string_view text);
// The text split at runs of spaces and tabs.
std::vector<std::string_view> columns(std::string_view line);

}  // namespace korvane::PackageTools
