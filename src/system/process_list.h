#pragma once

// The busiest processes. The kernel keeps each process's processor time as a running
// total, so a share needs two samples: the monitor keeps the previous sample and hands
// it in with the next. The first sample of a process is judged over its whole life,
// which is what "ps" prints.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One row of the busiest-processes list.
struct ProcessStat {
    std::int32_t id = 0;
    std::string name;             // the kernel's command name (at most 15 bytes)
    double cpu = 0;               // percent of one processor
    std::int64_t memory = 0;      // resident bytes
    std::uint64_t startTime = 0;  // ticks after boot: with the id, which process this was

    bool operator==(const ProcessStat&) const = default;
};

// What one reading of /proc knows of one process.
struct ProcessSample {
    std::int32_t id = 0;
    std::string name;
    std::uint64_t ticks = 0;      // processor time in user and kernel mode so far
    std::uint64_t startTime = 0;  // ticks after boot
    std::int64_t residentPages = 0;
};

struct ProcessSnapshot {
    std::vector<ProcessSample> processes;  // by id, ascending
    double uptime = 0;                     // seconds since boot when it was read
};

// The parsed fields of one /proc/PID/stat line.
struct ProcessStatLine {
    std::string name;
    std::uint64_t ticks = 0;
    std::uint64_t startTime = 0;
    std::int64_t residentPages = 0;
};

namespace ProcessList {

// Every process under root/proc; an unreadable process is left out.
ProcessSnapshot read(const std::string& root = "");

// Parses one stat line; false when it is not one. The name may hold spaces and ")".
bool parseStatLine(std::string_view line, ProcessStatLine& fields);

// The `limit` busiest processes of `current`, highest share first (ties by id). A
// process also in `previous` (same id and start time) is judged over the time between
// the two samples, any other over its life so far.
std::vector<ProcessStat> busiest(const ProcessSnapshot& previous, const ProcessSnapshot& current, std::size_t limit,
                                 long ticksPerSecond, long pageSize);
// The same with the system's tick rate and page size.
std::vector<ProcessStat> busiest(const ProcessSnapshot& previous, const ProcessSnapshot& current, std::size_t limit);

}  // namespace ProcessList

}  // namespace korvane
