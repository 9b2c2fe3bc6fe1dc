/*
 * Computes the figures declared in trends.h from the store's lists: folder changes between two
 * snapshots, a fill forecast from recent free-space samples, and freed bytes by week, month and
 * source. Folder sizes are compared only after tidyFolders, so two spellings of one folder meet.
 * Freed totals skip records still marked trashed, while inTrash counts only those. Week and month
 * bounds come from the Calendar passed in, and a calendar step that fails yields an empty or zero
 * result.
 */
#include "cleanup/trends.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "cleanup/byte_sum.h"
#include "platform/path_normalize.h"

namespace korvane {

namespace {

// Seconds, the unit Date::since returns; dividing a span by it gives days.
constexpr double day = 86400;
constexpr double recentWindow = 30 * day;

// Negating the smallest int64 would overflow, so it maps to the largest; -5 gives 5.
std::int64_t magnitude(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
    return value < 0 ? -value : value;
}

// The samples of the 30 days before `now`, in stored order; later ones count as recent.
std::vector<const FreeSample*> recentSamples(const std::vector<FreeSample>& samples, Date now) {
    // Samples qualify by age alone and keep stored order; one dated after `now` has a negative age
    // and is kept too.
    std::vector<const FreeSample*> recent;
    for (const auto& sample : samples)
        if (now.since(sample.date) <= recentWindow) recent.push_back(&sample);
    return recent;
}

// Shared by freed and monthComparison; trashed records are skipped before `keep` is asked.
template <typename Keep>
std::int64_t freedWhere(const std::vector<CleanRecord>& records, Keep keep) {
    std::int64_t sum = 0;
    for (const auto& record : records)
        if (!record.trashed && keep(record)) sum = addBytes(sum, record.freed);
    return sum;
}

// operator[] starts a new kind at 0 before the first addition.
void addByKind(std::map<CleanSource, std::int64_t>& totals, const CleanRecord& record) {
    auto& entry = totals[record.kind()];
    entry = addBytes(entry, record.freed);
}

}  // namespace

// An absent side counts as 0, so a new 5 GB folder gives +5 GB and a vanished one gives -5 GB.
std::int64_t FolderChange::delta() const {
    return subtractBytes(after.value_or(0), before.value_or(0));
}

std::int64_t WeekTotal::total() const {
    std::int64_t sum = 0;
    for (const auto& [source, bytes] : bySource) sum = addBytes(sum, bytes);
    return sum;
}

namespace Trends {

// Walks from the second-newest snapshot backwards; with snapshots at days 0, 3 and 3.5 and a
// one-day minimum, day 3 is too close and day 0 is returned. When none is old enough, the oldest
// is returned.
std::optional<Snapshot> baseline(const std::vector<Snapshot>& snapshots, double minimumAge) {
    if (snapshots.size() < 2) return std::nullopt;
    const Date latest = snapshots.back().date;
    for (auto earlier = snapshots.rbegin() + 1; earlier != snapshots.rend(); ++earlier)
        if (latest.since(earlier->date) >= minimumAge) return *earlier;
    return snapshots.front();
}

std::map<std::string, std::int64_t> tidyFolders(const std::map<std::string, std::int64_t>& folders) {
    std::map<std::string, std::int64_t> tidied;
    for (const auto& [path, bytes] : folders) {
        std::string tidy = tidyPath(path);
        // A tidy key overwrites and an untidy one only fills an empty slot, so the tidy size wins
        // in either map order: "/home/ann//Videos" sorts before "/home/ann/Videos" and is
        // overwritten.
        if (tidy == path)
            tidied.insert_or_assign(std::move(tidy), bytes);
        else
            tidied.emplace(std::move(tidy), bytes);
    }
    return tidied;
}

std::vector<FolderChange> changes(const Snapshot& from, const Snapshot& to, std::int64_t minDelta, int limit) {
    const auto before = tidyFolders(from.folders);
    const auto after = tidyFolders(to.folders);
    // The set gives each tidy path once, sorted, covering folders present on only one side.
    std::set<std::string> paths;
    for (const auto& [path, bytes] : before) paths.insert(path);
    for (const auto& [path, bytes] : after) paths.insert(path);

    std::vector<FolderChange> result;
    for (const auto& path : paths) {
        FolderChange change{path, std::nullopt, std::nullopt};
        if (auto found = before.find(path); found != before.end()) change.before = found->second;
        if (auto found = after.find(path); found != after.end()) change.after = found->second;
        // A minDelta of 0 or less keeps every folder, including unchanged ones.
        if (magnitude(change.delta()) >= minDelta) result.push_back(std::move(change));
    }
    std::stable_sort(result.begin(), result.end(), [](const FolderChange& left, const FolderChange& right) {
        const auto leftSize = magnitude(left.delta());
        const auto rightSize = magnitude(right.delta());
        if (leftSize != rightSize) return leftSize > rightSize;
        return left.path < right.path;
    });
    // A negative limit is clamped to 0 and returns nothing.
    result.resize(std::min(result.size(), static_cast<std::size_t>(std::max(limit, 0))));
    return result;
}

std::optional<std::int64_t> forecastDays(const std::vector<FreeSample>& samples, Date now) {
    const auto recent = recentSamples(samples, now);
    if (recent.empty()) return std::nullopt;
    const FreeSample& first = *recent.front();
    const FreeSample& last = *recent.back();
    // Fewer than two days between the first and last recent sample gives no forecast.
    if (last.date.since(first.date) < 2 * day) return std::nullopt;

    // Least squares with x as seconds since the first recent sample and y as free bytes.
    const auto count = static_cast<double>(recent.size());
    double sumX = 0;
    double sumY = 0;
    for (const auto* sample : recent) {
        sumX += sample->date.since(first.date);
        sumY += static_cast<double>(sample->free);
    }
    const double meanX = sumX / count;
    const double meanY = sumY / count;
    double sxy = 0;
    double sxx = 0;
    for (const auto* sample : recent) {
        const double dx = sample->date.since(first.date) - meanX;
        sxy += dx * (static_cast<double>(sample->free) - meanY);
        sxx += dx * dx;
    }
    // sxx is 0 when every sample has the same date; the negated test also rejects NaN.
    if (!(sxx > 0)) return std::nullopt;
    const double slope = sxy / sxx;
    if (!(slope < 0)) return std::nullopt;
    // The slope is bytes per second; 100 GB free with 2 GB lost per day gives 50 days, counted
    // from the last sample, not from `now`.
    const double days = std::round(static_cast<double>(last.free) / (-slope * day));
    // Beyond 64 bits (or not a number at all) there is nothing meaningful to show.
    if (!std::isfinite(days) || std::fabs(days) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(days);
}

double sampleSpanDays(const std::vector<FreeSample>& samples, Date now) {
    const auto recent = recentSamples(samples, now);
    if (recent.empty()) return 0;
    return recent.back()->date.since(recent.front()->date) / day;
}

std::int64_t freed(const std::vector<CleanRecord>& records, Date since) {
    return freedWhere(records, [&](const CleanRecord& record) { return record.date >= since; });
}

std::int64_t inTrash(const std::vector<CleanRecord>& records) {
    std::int64_t sum = 0;
    for (const auto& record : records)
        if (record.trashed) sum = addBytes(sum, record.freed);
    return sum;
}

std::vector<WeekTotal> weeklyTotals(const std::vector<CleanRecord>& records, int weeks, Date now,
                                    const Calendar& calendar) {
    std::vector<WeekTotal> result;
    // Weeks are anchored to the start of the current week.
    const auto currentStart = calendar.startOfWeek(now);
    if (!currentStart || weeks <= 0) return result;
    for (int i = 0; i < weeks; ++i) {
        // For 8 weeks the offsets run from -7 to 0, so the oldest comes first and the current week
        // last.
        const auto start = calendar.addingWeeks(*currentStart, i + 1 - weeks);
        const auto end = start ? calendar.addingWeeks(*start, 1) : std::nullopt;
        // Any failed calendar step discards every week already built.
        if (!start || !end) return {};
        WeekTotal week{*start, {}};
        for (const auto& record : records)
            if (!record.trashed && record.date >= *start && record.date < *end) addByKind(week.bySource, record);
        result.push_back(std::move(week));
    }
    return result;
}

MonthComparison monthComparison(const std::vector<CleanRecord>& records, Date now, const Calendar& calendar) {
    const auto monthStart = calendar.startOfMonth(now);
    if (!monthStart) return {};
    const auto previousStart = calendar.addingMonths(*monthStart, -1);
    if (!previousStart) return {};
    // This month has no upper bound, so records dated after `now` count in it.
    return MonthComparison{freedWhere(records, [&](const CleanRecord& record) { return record.date >= *monthStart; }),
                           freedWhere(records, [&](const CleanRecord& record) {
                               return record.date >= *previousStart && record.date < *monthStart;
                           })};
}

std::map<CleanSource, std::int64_t> totalsBySource(const std::vector<CleanRecord>& records) {
    std::map<CleanSource, std::int64_t> totals;
    for (const auto& record : records)
        if (!record.trashed) addByKind(totals, record);
    return totals;
}

}  // namespace Trends

}  // namespace korvane
