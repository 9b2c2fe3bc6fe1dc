// Taking one activity sample from /proc, and reading the open files of processes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "apps/app_activity.h"
#include "apps/app_matcher.h"
#include "apps/package_tools.h"
#include "platform/directory_entries.h"
#include "platform/xdg.h"

namespace korvane::AppActivity {

namespace {

// Reads a small /proc file whole into `buffer`; false when it cannot be read.
bool readSmall(const std::string& path, std::string& buffer) {
    buffer.clear();
    // Returns false only when open fails or a read errors; reading stops once the buffer passes 1
    // << 24 bytes (16,777,216), and what was read so far still counts as success.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[4096];
    bool ok = true;
    while (true) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        if (buffer.size() > (1 << 24)) break;
    }
    ::close(fd);
    return ok;
}

// A failed or empty readlink gives an empty string, which later filters treat as no path.
std::string readLink(const std::string& path) {
    char target[4096];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Succeeds only when the whole of `text` is one number in `base`; an empty view, trailing
// characters or a value outside `Integer` all fail, and the caller's default is then kept.
template <typename Integer>
bool parseNumber(std::string_view text, Integer& value, int base = 10) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool parseDecimal(std::string_view text, double& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Only the numeric names in the proc folder are processes, so entries such as "self" or "uptime"
// are dropped; the pids come back in ascending order.
std::vector<std::int32_t> processIds(const std::string& procRoot) {
    std::vector<std::int32_t> pids;
    auto listing = listDirectory(procRoot);
    if (!listing) return pids;
    for (const auto& entry : *listing) {
        std::int32_t pid = 0;
        if (parseNumber(std::string_view(entry.name), pid) && pid > 0) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Socket inodes of a process's descriptors.
std::vector<std::uint64_t> socketInodes(const std::string& fdFolder) {
    std::vector<std::uint64_t> inodes;
    auto listing = listDirectory(fdFolder);
    if (!listing) return inodes;
    for (const auto& entry : *listing) {
        std::string link = readLink(fdFolder + "/" + entry.name);
        // A socket descriptor links to "socket:[inode]"; the prefix check runs first, so back() is
        // never reached on an empty link.
        if (!link.starts_with("socket:[") || link.back() != ']') continue;
        std::uint64_t inode = 0;
        // Drops the 8-character prefix and the closing bracket: "socket:[12345]" has size 14, and
        // substr(8, 5) gives "12345".
        if (parseNumber(std::string_view(link).substr(8, link.size() - 9), inode)) inodes.push_back(inode);
    }
    return inodes;
}

// Eight hex digits are an IPv4 address and thirty-two are IPv6; any other length, a bad digit or
// an all-zero address gives no host.
std::optional<std::string> hostOf(std::string_view hexAddress) {
    if (hexAddress.size() == 8) {
        std::uint32_t word = 0;
        if (!parseNumber(hexAddress, word, 16)) return std::nullopt;
        in_addr address{};
        // On a little-endian host "0100007F" parses to the word 0x0100007F, whose bytes in memory
        // are 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(&address, &word, 4);  // the kernel prints the word as it lies in memory
        if (address.s_addr == 0) return std::nullopt;
        char text[INET_ADDRSTRLEN];
        if (!::inet_ntop(AF_INET, &address, text, sizeof text)) return std::nullopt;
        return std::string(text);
    }
    if (hexAddress.size() == 32) {
        in6_addr address{};
        for (int i = 0; i < 4; ++i) {
            std::uint32_t word = 0;
            if (!parseNumber(hexAddress.substr(static_cast<std::size_t>(i) * 8, 8), word, 16)) return std::nullopt;
            // Each of the four 8-digit groups is one 32-bit word copied as it lies in memory, the
            // same way as the IPv4 case.
            std::memcpy(reinterpret_cast<unsigned char*>(&address) + i * 4, &word, 4);
        }
        if (IN6_IS_ADDR_UNSPECIFIED(&address)) return std::nullopt;
        // A mapped IPv4 address is printed in dotted form, so isLoopback's "127." test also
        // catches loopback peers on IPv6 sockets.
        if (IN6_IS_ADDR_V4MAPPED(&address)) {
            in_addr v4{};
            std::memcpy(&v4, reinterpret_cast<unsigned char*>(&address) + 12, 4);
            char text[INET_ADDRSTRLEN];
            if (!::inet_ntop(AF_INET, &v4, text, sizeof text)) return std::nullopt;
            return std::string(text);
        }
        char text[INET6_ADDRSTRLEN];
        if (!::inet_ntop(AF_INET6, &address, text, sizeof text)) return std::nullopt;
        return std::string(text);
    }
    return std::nullopt;
}

bool isLoopback(const std::string& host) {
    return host.starts_with("127.") || host == "::1" || host == "localhost";
}

}  // namespace

std::optional<ProcessStat> parseStat(std::string_view text, double ticksPerSecond) {
    // The command name sits in parentheses and may hold anything, ")" included: the
    // fields start after the last ")".
    std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || ticksPerSecond <= 0) return std::nullopt;
    // The columns after the name start at field 3 (state), so field N sits at rest[N - 3].
    auto rest = PackageTools::columns(text.substr(close + 1));
    // rest[0] is field 3 (state): utime is field 14, stime 15, starttime 22, rss 24.
    if (rest.size() < 22) return std::nullopt;
    std::uint64_t utime = 0, stime = 0, start = 0;
    std::int64_t rss = 0;
    if (!parseNumber(rest[11], utime) || !parseNumber(rest[12], stime) || !parseNumber(rest[19], start) ||
        !parseNumber(rest[21], rss))
        return std::nullopt;
    // Both times are converted from clock ticks to seconds: with 100 ticks per second, utime 250
    // and stime 50 give 3.0 CPU seconds. A negative rss is clamped to 0.
    return ProcessStat{static_cast<double>(utime + stime) / ticksPerSecond, static_cast<double>(start) / ticksPerSecond,
                       std::max<std::int64_t>(rss, 0)};
}

// Only "read_bytes:" and "write_bytes:" lines of exactly two columns count; a missing or
// unparsable value stays 0.
std::pair<std::int64_t, std::int64_t> parseIo(std::string_view text) {
    std::int64_t read = 0;
    std::int64_t written = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto parts = PackageTools::columns(line);
        if (parts.size() != 2) continue;
        if (parts[0] == "read_bytes:") parseNumber(parts[1], read);
        if (parts[0] == "write_bytes:") parseNumber(parts[1], written);
    }
    return {read, written};
}

// Maps each socket inode to its remote host; after the header line, parts[2] is the remote
// "address:port", parts[3] the state and parts[9] the inode.
std::map<std::uint64_t, std::string> parseNetTcp(std::string_view text) {
    std::map<std::uint64_t, std::string> remote;
    bool header = true;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (header) {
            header = false;
            continue;
        }
        auto parts = PackageTools::columns(line);
        if (parts.size() < 10) continue;
        if (parts[3] == "0A") continue;  // listening
        auto colon = parts[2].find(':');
        if (colon == std::string_view::npos) continue;
        auto host = hostOf(parts[2].substr(0, colon));
        std::uint64_t inode = 0;
        // Unspecified remotes, loopback peers and inode 0 are skipped; a later line with the same
        // inode replaces the earlier host.
        if (!host || isLoopback(*host) || !parseNumber(parts[9], inode) || inode == 0) continue;
        remote[inode] = *host;
    }
    return remote;
}

std::vector<std::string> distinctFiles(const std::vector<std::string>& links) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    for (const auto& link : links) {
        // Keeps only absolute paths outside /dev/, so sockets, pipes, anonymous inodes and failed
        // readlinks drop out; the first occurrence fixes the order.
        if (link.empty() || link.front() != '/' || link.starts_with("/dev/")) continue;
        if (seen.insert(link).second) files.push_back(link);
    }
    return files;
}

// With no apps to match, the CPU baseline in `previous` is cleared and an empty sample is
// returned.
Sample sample(const std::vector<DesktopApp>& apps, const std::string& procRoot, CpuTimes* previous) {
    Sample result;
    const AppMatcher matcher(apps);
    if (matcher.empty()) {
        if (previous) *previous = CpuTimes{};
        return result;
    }
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto pageSize = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    std::string buffer;
    double uptime = 0;
    if (readSmall(procRoot + "/uptime", buffer)) {
        auto parts = PackageTools::columns(buffer);
        if (!parts.empty()) parseDecimal(parts[0], uptime);
    }
    CpuTimes now;
    now.at = uptime;
    // The interval is 0 when there is no previous sample or its time is negative, and then no CPU
    // share is computed this round.
    const double interval = previous && previous->at >= 0 ? uptime - previous->at : 0;
    // Each matched pid with a pointer to its app name, kept for the socket pass that runs after
    // all processes are read.
    std::vector<std::pair<std::int32_t, const std::string*>> owned;
    for (std::int32_t pid : processIds(procRoot)) {
        const std::string folder = procRoot + "/" + std::to_string(pid);
        if (!readSmall(folder + "/cgroup", buffer)) continue;
        // A process counts for an app only when the matcher finds one from its cgroup text and
        // executable link; unmatched processes add nothing.
        auto name = matcher.appOf(buffer, readLink(folder + "/exe"));
        if (!name) continue;
        Usage& usage = result.usage[*name];
        if (readSmall(folder + "/stat", buffer)) {
            if (auto stat = parseStat(buffer, ticks)) {
                // Every parsed process is recorded in the new baseline, even on the first call
                // when no share can be computed yet.
                now.processes[pid] = {stat->startSeconds, stat->cpuSeconds};
                if (interval > 0) {
                    double used = 0;
                    auto before = previous->processes.find(pid);
                    // The same process (a reused pid starts later) or one started since.
                    if (before != previous->processes.end() && before->second.first == stat->startSeconds)
                        used = stat->cpuSeconds - before->second.second;
                    else if (stat->startSeconds >= previous->at)
                        used = stat->cpuSeconds;
                    // A share of the interval in percent, summed over the app's processes: 3 CPU
                    // seconds over a 60-second interval adds 5.0. A process seen before the last
                    // sample under a different start time adds nothing.
                    if (used > 0) usage.cpu += used / interval * 100.0;
                }
                // Resident pages times the page size: 1,000 pages of 4,096 bytes add 4,096,000
                // bytes.
                usage.memory += stat->residentPages * pageSize;
            }
        }
        // Other users' processes keep their io file closed to us: they count 0 bytes.
        if (readSmall(folder + "/io", buffer)) {
            auto [read, written] = parseIo(buffer);
            usage.diskRead += read;
            usage.diskWritten += written;
        }
        auto& list = result.pids[*name];
        list.push_back(pid);
        // The pointer is the key stored in result.pids, which stays at the same address as more
        // names are added.
        owned.emplace_back(pid, &result.pids.find(*name)->first);
    }
    // The baseline is saved before the socket pass, so the early returns below still keep it.
    if (previous) *previous = std::move(now);
    if (owned.empty()) return result;
    std::map<std::uint64_t, std::string> sockets;
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        // merge leaves a key that is already present alone, so for a duplicate inode the entry
        // from tcp wins over tcp6.
        if (readSmall(procRoot + table, buffer)) sockets.merge(parseNetTcp(buffer));
    }
    if (sockets.empty()) return result;
    for (const auto& [pid, name] : owned) {
        for (std::uint64_t inode : socketInodes(procRoot + "/" + std::to_string(pid) + "/fd")) {
            if (auto host = sockets.find(inode); host != sockets.end()) result.hosts[*name].insert(host->second);
        }
    }
    return result;
}

Sample sample() {
    // The entries change when apps are installed or removed, which changes their folders;
    // reading 300 entries would cost more than the sample itself, once a minute.
    struct Cache {
        std::mutex lock;
        std::string home;
        std::vector<std::pair<std::string, std::int64_t>> stamps;
        std::vector<DesktopApp> entries;
        CpuTimes cpu;
    };
    static Cache cache;
    const std::string home = currentHome();
    const auto folders = DesktopApps::applicationFolders(home);
    std::vector<std::pair<std::string, std::int64_t>> stamps;
    for (const auto& folder : folders) {
        struct stat info {};
        std::int64_t stamp = ::stat(folder.c_str(), &info) == 0
                                 ? static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec
                                 : -1;
        stamps.emplace_back(folder, stamp);
    }
    // The folders are stat'ed outside the lock; the lock then covers the entry cache and the CPU
    // baseline together, so concurrent samples run one at a time.
    std::lock_guard guard(cache.lock);
    // The entries are rebuilt only when the home or any folder's modification time changes; a
    // folder that cannot be stat'ed gets -1.
    if (cache.home != home || cache.stamps != stamps) {
        cache.home = home;
        cache.stamps = stamps;
        cache.entries = DesktopApps::entries(folders, home);
    }
    return sample(cache.entries, "/proc", &cache.cpu);
}

std::vector<std::string> openFiles(const std::vector<std::int32_t>& pids, const std::string& procRoot) {
    std::vector<std::string> links;
    for (std::int32_t pid : pids) {
        const std::string folder = procRoot + "/" + std::to_string(pid) + "/fd";
        auto listing = listDirectory(folder);
        if (!listing) continue;
        std::vector<std::pair<int, std::string>> descriptors;
        for (const auto& entry : *listing) {
            int fd = 0;
            // Descriptors are sorted as numbers so fd 2 comes before fd 10, which a sort by name
            // would reverse; names that aren't numbers are dropped.
            if (parseNumber(std::string_view(entry.name), fd)) descriptors.emplace_back(fd, entry.name);
        }
        std::sort(descriptors.begin(), descriptors.end());
        for (const auto& [fd, name] : descriptors) links.push_back(readLink(folder + "/" + name));
    }
    // The links are gathered pid by pid, each pid's in descriptor order, and distinctFiles keeps
    // the first time each path appears.
    return distinctFiles(links);
}

}  // namespace korvane::AppActivity
