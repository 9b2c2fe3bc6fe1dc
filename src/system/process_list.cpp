/*
 * Samples the numbered entries under root/proc into a snapshot sorted by id, and turns two
 * snapshots into the busiest-processes rows. read opens each process folder relative to the open
 * proc folder, reads its stat file into one reused buffer, and hands the text to parseStatLine.
 * parseStatLine pulls out the name, the tick total, the start time and the resident pages. Because
 * read sorts the samples by id, busiest can pair the current list with the previous one in a
 * single forward walk. busiest judges each share over the interval between the two uptimes or over
 * the process's life, converts pages to bytes, and keeps the top rows with a partial sort.
 */
#include "system/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/file_descriptor.h"
#include "platform/small_file.h"
#include "system/proc_text.h"

namespace korvane {
namespace ProcessList {
namespace {

// Reads a small file relative to an open folder into a reused buffer: the monitor reads
// hundreds of these per sample, so no path is built and nothing is allocated per file.
bool readAt(int folder, const char* name, std::string& buffer) {
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) return false;
    // Each call starts at 1024 bytes. Shrinking with resize keeps the string's capacity, so after
    // the first few files this usually allocates nothing.
    buffer.resize(1024);
    std::size_t used = 0;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data() + used, buffer.size() - used);
        if (count < 0) return false;
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
        // A full buffer doubles before the next read, so the loop stops only on a read of 0 bytes
        // (end of file) or on an error. A 1500-byte file is read as 1024 bytes, then grows to 2048
        // and takes 476 more.
        if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    }
    // Trims the buffer to the bytes actually read, so the parser never sees bytes left over from
    // an earlier, longer file.
    buffer.resize(used);
    return true;
}

double uptimeSeconds(const std::string& root) {
    const auto line = readFirstLine(root + "/proc/uptime");
    // An unreadable uptime gives 0. busiest then sees a negative interval and a life of 0 or less,
    // so every share it computes is 0.
    if (!line) return 0;
    // strtod stops at the space, so only the first number (the seconds since boot) is taken.
    return std::strtod(line->c_str(), nullptr);
}

// Pages in bytes; a count no kernel writes (below 0, or beyond any byte count) stays in range.
std::int64_t residentBytes(std::int64_t pages, long pageSize) {
    // For example, 3 pages of 4096 bytes give 12288. A zero or negative count, or a zero or
    // negative page size, gives 0, and a product beyond int64 is held at the largest value.
    if (pages <= 0 || pageSize <= 0) return 0;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(pages, static_cast<std::int64_t>(pageSize), &bytes))
        return std::numeric_limits<std::int64_t>::max();
    return bytes;
}

}  // namespace

bool parseStatLine(std::string_view line, ProcessStatLine& fields) {
    // The name sits between the first "(" and the last ")", since the name may itself hold ")".
    // The line "7 (a) b) S ..." gives the name "a) b".
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    fields.name = std::string(line.substr(open + 1, close - open - 1));
    // After the name: state (field 3) ... utime 14, stime 15, starttime 22, rss 24.
    const auto rest = ProcText::words(line.substr(close + 1));
    // rest[0] is field 3 (the state), so field n is rest[n-3]. That puts utime 14 at rest[11],
    // stime 15 at rest[12], starttime 22 at rest[19] and rss 24 at rest[21]. Reaching rss needs at
    // least 22 words.
    if (rest.size() < 22) return false;
    const auto user = ProcText::number<std::uint64_t>(rest[11]);
    const auto kernel = ProcText::number<std::uint64_t>(rest[12]);
    const auto start = ProcText::number<std::uint64_t>(rest[19]);
    const auto resident = ProcText::number<std::int64_t>(rest[21]);
    if (!user || !kernel || !start || !resident) return false;
    // Adding user and kernel time gives the process's whole processor time in ticks.
    fields.ticks = *user + *kernel;
    fields.startTime = *start;
    fields.residentPages = *resident;
    return true;
}

ProcessSnapshot read(const std::string& root) {
    ProcessSnapshot snapshot;
    snapshot.uptime = uptimeSeconds(root);
    const std::string procPath = root + "/proc";
    DIR* proc = ::opendir(procPath.c_str());
    if (proc == nullptr) return snapshot;
    std::string buffer;
    ProcessStatLine fields;
    while (const dirent* entry = ::readdir(proc)) {
        const auto id = ProcText::number<std::int32_t>(entry->d_name);
        // Only entries that parse as an id above 0 are taken as processes; every other entry is
        // skipped.
        if (!id || *id <= 0) continue;
        // The folder is opened relative to the proc descriptor. A process that exits after readdir
        // listed it fails here, or when its stat is read, and is then left out.
        const FileDescriptor folder(::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.isOpen() || !readAt(folder.get(), "stat", buffer)) continue;
        // fields is reused for every process. The name is moved out below, and each successful
        // parse assigns it again.
        if (!parseStatLine(buffer, fields)) continue;
        snapshot.processes.push_back(
            ProcessSample{*id, std::move(fields.name), fields.ticks, fields.startTime, fields.residentPages});
    }
    ::closedir(proc);
    // busiest's pairing walk depends on this ascending order by id, in both snapshots.
    std::sort(snapshot.processes.begin(), snapshot.processes.end(),
              [](const ProcessSample& a, const ProcessSample& b) { return a.id < b.id; });
    return snapshot;
}

std::vector<ProcessStat> busiest(const ProcessSnapshot& previous, const ProcessSnapshot& current, std::size_t limit,
                                 long ticksPerSecond, long pageSize) {
    std::vector<ProcessStat> rows;
    // A limit of 0, or a tick rate of 0 or below (for example sysconf failing with -1), returns no
    // rows.
    if (limit == 0 || ticksPerSecond <= 0) return rows;
    rows.reserve(current.processes.size());
    const double hertz = static_cast<double>(ticksPerSecond);
    const double interval = current.uptime - previous.uptime;
    // With an empty previous snapshot, or an uptime that did not advance, every process falls back
    // to its share over its whole life.
    const bool havePrevious = !previous.processes.empty() && interval > 0;
    auto before = previous.processes.begin();
    for (const auto& process : current.processes) {
        // Both lists are sorted by id, so one forward walk pairs them.
        while (before != previous.processes.end() && before->id < process.id) ++before;
        double share = 0;
        // A sample pairs only when its id and start time both match and the tick count has not
        // fallen. An id reused by a process started later is judged over its life instead.
        if (havePrevious && before != previous.processes.end() && before->id == process.id &&
            before->startTime == process.startTime && process.ticks >= before->ticks) {
            // For example, 50 more ticks at 100 Hz over a 2-second interval give 50 / 100 / 2 ×
            // 100 = 25 percent of one processor.
            share = static_cast<double>(process.ticks - before->ticks) / hertz / interval * 100;
        } else {
            // The start time is in ticks after boot. With an uptime of 1000 s, a start of 50000
            // ticks at 100 Hz means the process began at 500 s, so its life is 500 s, and 25000
            // ticks give 250 s / 500 s = 50 percent.
            const double life = current.uptime - static_cast<double>(process.startTime) / hertz;
            if (life > 0) share = static_cast<double>(process.ticks) / hertz / life * 100;
        }
        rows.push_back(ProcessStat{process.id, process.name, share, residentBytes(process.residentPages, pageSize),
                                   process.startTime});
    }
    const std::size_t keep = std::min(limit, rows.size());
    // Only the first keep rows end up sorted; the rest are cut off by the resize below.
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep), rows.end(),
                      [](const ProcessStat& a, const ProcessStat& b) {
                          // Higher share first; equal shares order by lower id, so the rows come
                          // out in the same order on every call.
                          if (a.cpu != b.cpu) return a.cpu > b.cpu;
                          return a.id < b.id;
                      });
    rows.resize(keep);
    return rows;
}

std::vector<ProcessStat> busiest(const ProcessSnapshot& previous, const ProcessSnapshot& current, std::size_t limit) {
    // sysconf returns -1 on failure. The overload above then returns no rows for the tick rate,
    // and residentBytes turns a bad page size into 0 bytes.
    return busiest(previous, current, limit, ::sysconf(_SC_CLK_TCK), ::sysconf(_SC_PAGESIZE));
}

}  // namespace ProcessList
}  // namespace korvane
