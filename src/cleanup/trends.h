#pragma once

// What the history says about the disk: which folders grew or shrank between two
// snapshots, in how many days the disk fills at its recent rate, and how much was freed
// this week, this month, by source and in all. Pure functions over the lists the store
// returns (in their stored order); bytes still in the Trash count as freed only once the
// Trash is emptied.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/calendar.h"
#include "cleanup/clean_record.h"
#include "cleanup/free_sample.h"
#include "cleanup/snapshot.h"
#include "platform/date.h"

namespace korvane {

// One folder's change between two snapshots; a side is absent when the folder was not in it.
struct FolderChange {
    std::string path;
    std::optional<std::int64_t> before;
    std::optional<std::int64_t> after;

    const std::string& id() const { return path; }
    // Positive when the folder grew.
    std::int64_t delta() const;

    bool operator==(const FolderChange&) const = default;
};

// The bytes freed in one calendar week, by the records' kind.
struct WeekTotal {
    Date start;
    std::map<CleanSource, std::int64_t> bySource;

    Date id() const { return start; }
    std::int64_t total() const;

    bool operator==(const WeekTotal&) const = default;
};

struct MonthComparison {
    std::int64_t thisMonth = 0;
    std::int64_t lastMonth = 0;

    bool operator==(const MonthComparison&) const = default;
};

namespace Trends {

// The snapshot changes are measured against: the newest one at least `minimumAge`
// seconds (a day) older than the last, else the first; absent with fewer than two snapshots.
std::optional<Snapshot> baseline(const std::vector<Snapshot>& snapshots, double minimumAge = 86400);

// A snapshot's folders by their tidy spelling (no "//", "." or trailing "/"): earlier
// versions stored some folders as "/home/ann//Videos" or "/home/ann/", and a folder must
// meet itself across snapshots. Where two spellings name one folder, the tidy one counts.
std::map<std::string, std::int64_t> tidyFolders(const std::map<std::string, std::int64_t>& folders);

// Folders whose size changed by at least `minDelta` either way, largest change first
// (equal changes by path), at most `limit`; folders are compared by their tidy spelling.
std::vector<FolderChange> changes(const Snapshot& from, const Snapshot& to, std::int64_t minDelta, int limit = 10);

// Days from the last sample until the disk is full, from a least-squares line through
// the samples of the 30 days before `now`; absent when they span less than two days or
// the free space is not falling.
std::optional<std::int64_t> forecastDays(const std::vector<FreeSample>& samples, Date now = Date::now());

// Days between the first and the last sample of the 30 days before `now`; 0 with none.
double sampleSpanDays(const std::vector<FreeSample>& samples, Date now = Date::now());

// Bytes freed at or after `since` by records no longer in the Trash.
std::int64_t freed(const std::vector<CleanRecord>& records, Date since);
// Bytes of records whose items still sit in the Trash.
std::int64_t inTrash(const std::vector<CleanRecord>& records);

// The last `weeks` calendar weeks, oldest first, the current partial week last.
std::vector<WeekTotal> weeklyTotals(const std::vector<CleanRecord>& records, int weeks = 8, Date now = Date::now(),
                                    const Calendar& calendar = Calendar::current());

// Freed this calendar month (records dated later count too) and in the month before.
MonthComparison monthComparison(const std::vector<CleanRecord>& records, Date now = Date::now(),
                                const Calendar& calendar = Calendar::current());

// Freed bytes per kind over the records not in the Trash.
std::map<CleanSource, std::int64_t> totalsBySource(const std::vector<CleanRecord>& records);

}  // namespace Trends

}  // namespace korvane
