#pragma once

// Which processes listen on TCP ports. The kernel's socket tables (/proc/net/tcp and
// tcp6) give every listening socket with its owner's user id and inode; the sockets are
// matched to processes through the descriptors under /proc/PID/fd. Only processes the
// user may look into (their own) can be matched: the others' sockets are still listed,
// with process id 0 and "—" for the process.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct ListeningPort {
    std::int32_t pid = 0;  // 0 when the owning process could not be found
    std::string process;   // the command name, "—" when unknown
    std::string user;      // the owner's login name, else the numeric user id
    std::string address;   // the local address: "*" for every address, "[::1]" for IPv6
    int port = 0;
    std::uint64_t startTime = 0;  // the owner's start time (ticks after boot), 0 when unknown

    // The process id, the address and the port joined with ":" ("812:*:5000").
    std::string id() const;

    bool operator==(const ListeningPort&) const = default;
};

// One listening socket as the kernel's table has it.
struct ListeningSocket {
    std::string address;
    int port = 0;
    std::uint32_t uid = 0;
    std::uint64_t inode = 0;

    bool operator==(const ListeningSocket&) const = default;
};

namespace Ports {

// The listening TCP sockets under root/proc, matched to their processes, without
// repeats, by port, then process id.
std::vector<ListeningPort> listening(const std::string& root = "");

// The sockets in the listening state of one table (/proc/net/tcp when `ipv6` is false,
// tcp6 when true), in table order. Lines that can't be read are skipped.
std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6);

// Sorted by port, then process id; a repeated id (a socket listed under two
// descriptors) kept once. Stable, so IPv4 and IPv6 of one process keep their order.
void sortAndMerge(std::vector<ListeningPort>& ports);

}  // namespace Ports

}  // namespace korvane
