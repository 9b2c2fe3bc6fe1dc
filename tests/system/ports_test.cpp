// Listening sockets from recorded socket tables matched to their owners, and once from
// the real kernel against ss(8).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_tree.h"
#include "system/ports.h"

namespace korvane {
namespace {

using test::TempTree;

// Lines as the kernel prints them (x86: each address word in little-endian order).
constexpr const char* tcpTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5001 1 0\n"
    "   1: 0100007F:1538 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5002 1 0\n"
    "   2: 0100007F:0016 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 5003 1 0\n"
    "   3: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5004 1 0\n";
constexpr const char* tcp6Table =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1000        0 5005 1 0\n"
    "   1: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     0        0 5006 1 0\n";

std::string statLine(int pid, const std::string& name, unsigned long long start) {
    return std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 1 0 " +
           std::to_string(start) + " 1000000 250 18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
}

TEST(PortsTest, ParsesListeningSocketsOnly) {
    const auto sockets = Ports::parseTable(tcpTable, false);
    ASSERT_EQ(sockets.size(), 3u);
    EXPECT_EQ(sockets[0], (ListeningSocket{"*", 8080, 1000, 5001}));
    EXPECT_EQ(sockets[1], (ListeningSocket{"127.0.0.1", 5432, 0, 5002}));
    EXPECT_EQ(sockets[2], (ListeningSocket{"*", 22, 0, 5004}));
    const auto six = Ports::parseTable(tcp6Table, true);
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[0].address, "[::1]");
    EXPECT_EQ(six[1].address, "*");
    EXPECT_TRUE(Ports::parseTable("garbage line\n   0: XYZ:1F90 0 0A\n", false).empty());
}

TEST(PortsTest, MatchesSocketsToOwnersInRecordedTree) {
    TempTree root;
    root.write("proc/net/tcp", tcpTable);
    root.write("proc/net/tcp6", tcp6Table);
    // Process 812 holds the IPv4 and IPv6 sockets on 8080, the IPv6 one twice.
    root.write("proc/812/stat", statLine(812, "web d", 4242));
    root.symlink("socket:[5001]", "proc/812/fd/3");
    root.symlink("socket:[5005]", "proc/812/fd/4");
    root.symlink("socket:[5005]", "proc/812/fd/5");
    root.symlink("/dev/null", "proc/812/fd/0");
    root.write("proc/900/stat", statLine(900, "postgres", 77));
    root.symlink("socket:[5002]", "proc/900/fd/7");
    // Port 22's owner can't be looked into: listed without an owner.
    const auto ports = Ports::listening(root.path());
    // Port 22's IPv4 and IPv6 sockets both read "*" with no owner: one row.
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].port, 22);
    EXPECT_EQ(ports[0].pid, 0);
    EXPECT_EQ(ports[0].process, "—");
    EXPECT_EQ(ports[0].user, "root");
    EXPECT_EQ(ports[0].id(), "0:*:22");
    EXPECT_EQ(ports[1].port, 5432);
    EXPECT_EQ(ports[1].process, "postgres");
    EXPECT_EQ(ports[1].pid, 900);
    EXPECT_EQ(ports[1].address, "127.0.0.1");
    EXPECT_EQ(ports[1].startTime, 77u);
    EXPECT_EQ(ports[2].id(), "812:*:8080");
    EXPECT_EQ(ports[2].process, "web d");
    EXPECT_EQ(ports[2].startTime, 4242u);
    EXPECT_EQ(ports[3].id(), "812:[::1]:8080");
}

TEST(PortsTest, SortsByPortThenPidAndMergesRepeats) {
    std::vector<ListeningPort> ports = {{30, "b", "u", "*", 8080, 0},
                                        {20, "a", "u", "*", 22, 0},
                                        {10, "c", "u", "*", 8080, 0},
                                        {10, "c", "u", "[::]", 8080, 0},
                                        {10, "c", "u", "*", 8080, 0}};
    Ports::sortAndMerge(ports);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].id(), "20:*:22");
    EXPECT_EQ(ports[1].id(), "10:*:8080");
    EXPECT_EQ(ports[2].id(), "10:[::]:8080");
    EXPECT_EQ(ports[3].id(), "30:*:8080");
}

// The local address of each listening TCP socket in `ss -ltnH`, split into the host as
// ss writes it and the port.
std::vector<std::pair<std::string, int>> listenersOfSs() {
    const auto result = test::run({"ss", "-ltnH"});
    EXPECT_EQ(result.status, 0);
    std::vector<std::pair<std::string, int>> listeners;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string state, receive, send, local;
        words >> state >> receive >> send >> local;
        const auto colon = local.rfind(':');
        if (colon != std::string::npos)
            listeners.emplace_back(local.substr(0, colon), std::stoi(local.substr(colon + 1)));
    }
    return listeners;
}

// A socket of our own, then the real tables against ss's list of listening ports.
TEST(PortsTest, RealPortsMatchSs) {
    if (!test::hasProgram("ss")) GTEST_SKIP() << "ss is not installed";
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int ours = ntohs(address.sin_port);

    // Other tests open and close listeners meanwhile: only a port ss lists both before and
    // after our reading was surely open while we read.
    const auto portsOfSs = [] {
        std::set<int> listed;
        for (const auto& [host, port] : listenersOfSs()) listed.insert(port);
        return listed;
    };
    const auto before = portsOfSs();
    const auto ports = Ports::listening();
    const auto after = portsOfSs();
    ::close(listener);
    std::set<int> expected;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                          std::inserter(expected, expected.begin()));
    std::set<int> found;
    bool sawOurs = false;
    for (const auto& port : ports) {
        found.insert(port.port);
        if (port.port == ours) {
            sawOurs = true;
            EXPECT_EQ(port.pid, ::getpid());
            EXPECT_EQ(port.address, "127.0.0.1");
        }
    }
    EXPECT_TRUE(sawOurs);
    EXPECT_TRUE(expected.count(ours));
    for (const int port : expected) EXPECT_TRUE(found.count(port)) << port;
}

// Addresses as ss prints them, and what the list shows of a socket: an IPv6 one of our
// own, and any other user's, whose process can't be looked into.
TEST(PortsTest, RealAddressesAndOwnersMatchSs) {
    if (!test::hasProgram("ss")) GTEST_SKIP() << "ss is not installed";
    const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (listener < 0) GTEST_SKIP() << "no IPv6 here";
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int ours = ntohs(address.sin6_port);

    // ss writes the any-address as 0.0.0.0, [::] or * (both families), and a socket bound
    // to one interface with "%name".
    const auto socketsOfSs = [] {
        std::set<std::string> listed;
        for (auto [host, port] : listenersOfSs()) {
            if (const auto scope = host.find('%'); scope != std::string::npos) {
                host = host.substr(0, scope) + (host.front() == '[' ? "]" : "");
            }
            if (host == "0.0.0.0" || host == "[::]") host = "*";
            listed.insert(host + ":" + std::to_string(port));
        }
        return listed;
    };
    // Other tests open and close sockets meanwhile, for as long as a busy machine keeps
    // them: only a socket ss lists both before and after our reading was surely open while
    // we read.
    const auto before = socketsOfSs();
    const auto ports = Ports::listening();
    const auto after = socketsOfSs();
    ::close(listener);
    std::set<std::string> expected;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                          std::inserter(expected, expected.begin()));
    EXPECT_TRUE(expected.count("[::1]:" + std::to_string(ours)));
    std::set<std::string> found;
    bool sawOurs = false;
    for (const auto& port : ports) {
        found.insert(port.address + ":" + std::to_string(port.port));
        if (port.port == ours && port.address == "[::1]") {
            sawOurs = true;
            EXPECT_EQ(port.pid, ::getpid());
            EXPECT_NE(port.process, "—");
            EXPECT_GT(port.startTime, 0u);
        }
        if (port.pid == 0) {
            EXPECT_EQ(port.process, "—");
            EXPECT_EQ(port.startTime, 0u);
        }
    }
    EXPECT_TRUE(sawOurs);
    for (const auto& socket : expected) EXPECT_TRUE(found.count(socket)) << socket;
}

}  // namespace
}  // namespace korvane
