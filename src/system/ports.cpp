#include "system/ports.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_descriptor.h"
#include "platform/small_file.h"
#include "system/proc_text.h"
#include "system/process_list.h"

namespace korvane {
namespace {

constexpr std::string_view listenState = "0A";

// The kernel prints each 32-bit word of an address in the machine's own byte order.
std::optional<std::string> addressText(std::string_view hex, bool ipv6) {
    const std::size_t words = ipv6 ? 4 : 1;
    if (hex.size() != words * 8) return std::nullopt;
    unsigned char bytes[16] = {};
    for (std::size_t index = 0; index < words; ++index) {
        const auto word = ProcText::number<std::uint32_t>(hex.substr(index * 8, 8), 16);
        if (!word) return std::nullopt;
        std::memcpy(bytes + index * 4, &*word, 4);
    }
    const bool any = std::all_of(bytes, bytes + words * 4, [](unsigned char byte) { return byte == 0; });
    if (any) return std::string("*");
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes, text, sizeof text) == nullptr) return std::nullopt;
    return ipv6 ? "[" + std::string(text) + "]" : std::string(text);
}

std::string userName(std::uint32_t uid, std::map<std::uint32_t, std::string>& names) {
    if (const auto known = names.find(uid); known != names.end()) return known->second;
    std::string name = std::to_string(uid);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_name) {
        name = found->pw_name;
    }
    names.emplace(uid, name);
    return name;
}

struct Owner {
    std::int32_t pid = 0;
    std::string process;
    std::uint64_t startTime = 0;
};

// Walks the descriptors of every process that can be looked into until every wanted
// socket inode has its owner; the lowest process id wins for a shared socket.
std::unordered_map<std::uint64_t, Owner> owners(const std::string& root,
                                                const std::unordered_set<std::uint64_t>& wanted) {
    std::unordered_map<std::uint64_t, Owner> found;
    if (wanted.empty()) return found;
    const std::string procPath = root + "/proc";
    DIR* proc = ::opendir(procPath.c_str());
    if (proc == nullptr) return found;
    std::vector<std::int32_t> ids;
    while (const dirent* entry = ::readdir(proc)) {
        if (const auto id = ProcText::number<std::int32_t>(entry->d_name); id && *id > 0) ids.push_back(*id);
    }
    ::closedir(proc);
    std::sort(ids.begin(), ids.end());
    for (const std::int32_t id : ids) {
        if (found.size() == wanted.size()) break;
        const std::string folder = procPath + "/" + std::to_string(id) + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (descriptors == nullptr) continue;  // another user's process
        std::vector<std::uint64_t> mine;
        while (const dirent* entry = ::readdir(descriptors)) {
            if (entry->d_name[0] == '.') continue;
            char target[64];
            const ssize_t length = ::readlinkat(::dirfd(descriptors), entry->d_name, target, sizeof target - 1);
            if (length <= 9) continue;
            const std::string_view link(target, static_cast<std::size_t>(length));
            if (link.rfind("socket:[", 0) != 0 || link.back() != ']') continue;
            const auto inode = ProcText::number<std::uint64_t>(link.substr(8, link.size() - 9));
            if (inode && wanted.count(*inode) && !found.count(*inode)) mine.push_back(*inode);
        }
        ::closedir(descriptors);
        if (mine.empty()) continue;
        Owner owner{id, "—", 0};
        if (const auto stat = readSmallFile(procPath + "/" + std::to_string(id) + "/stat")) {
            ProcessStatLine fields;
            if (ProcessList::parseStatLine(*stat, fields)) {
                owner.process = fields.name;
                owner.startTime = fields.startTime;
            }
        }
        for (const auto inode : mine) found.emplace(inode, owner);
    }
    return found;
}

}  // namespace

std::string ListeningPort::id() const {
    return std::to_string(pid) + ":" + address + ":" + std::to_string(port);
}

namespace Ports {

std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6) {
    std::vector<ListeningSocket> sockets;
    for (std::string_view line : ProcText::lines(text)) {
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        const auto fields = ProcText::words(line);
        if (fields.size() < 10 || fields[3] != listenState) continue;
        const auto colon = fields[1].rfind(':');
        if (colon == std::string_view::npos) continue;
        const auto address = addressText(fields[1].substr(0, colon), ipv6);
        const auto port = ProcText::number<int>(fields[1].substr(colon + 1), 16);
        const auto uid = ProcText::number<std::uint32_t>(fields[7]);
        const auto inode = ProcText::number<std::uint64_t>(fields[9]);
        if (!address || !port || !uid || !inode) continue;
        sockets.push_back(ListeningSocket{*address, *port, *uid, *inode});
    }
    return sockets;
}

void sortAndMerge(std::vector<ListeningPort>& ports) {
    std::unordered_set<std::string> seen;
    std::vector<ListeningPort> kept;
    kept.reserve(ports.size());
    for (auto& port : ports) {
        if (seen.insert(port.id()).second) kept.push_back(std::move(port));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ListeningPort& a, const ListeningPort& b) {
        if (a.port != b.port) return a.port < b.port;
        return a.pid < b.pid;
    });
    ports = std::move(kept);
}

std::vector<ListeningPort> listening(const std::string& root) {
    std::vector<ListeningSocket> sockets;
    for (const bool ipv6 : {false, true}) {
        if (const auto text = readSmallFile(root + (ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp"), 64 << 20)) {
            auto some = parseTable(*text, ipv6);
            sockets.insert(sockets.end(), some.begin(), some.end());
        }
    }
    std::unordered_set<std::uint64_t> wanted;
    for (const auto& socket : sockets) {
        if (socket.inode != 0) wanted.insert(socket.inode);
    }
    const auto byInode = owners(root, wanted);
    std::map<std::uint32_t, std::string> names;
    std::vector<ListeningPort> ports;
    ports.reserve(sockets.size());
    for (const auto& socket : sockets) {
        ListeningPort port;
        port.user = userName(socket.uid, names);
        port.address = socket.address;
        port.port = socket.port;
        port.process = "—";
        if (const auto owner = byInode.find(socket.inode); owner != byInode.end()) {
            port.pid = owner->second.pid;
            port.process = owner->second.process;
            port.startTime = owner->second.startTime;
        }
        ports.push_back(std::move(port));
    }
    sortAndMerge(ports);
    return ports;
}

}  // namespace Ports
}  // namespace korvane
