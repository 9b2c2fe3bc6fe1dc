#include "cleanup/insights.h"

#include <algorithm>

#include "cleanup/byte_format.h"
#include "cleanup/byte_sum.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "cleanup/trends.h"
#include "platform/xdg.h"

namespace korvane::Insights {

namespace {

// How long before the newest snapshot its base was taken, as the free-space line names
// it: "a week ago" for the usual base of six days or more, else the real distance ("31
// minutes ago", "3 weeks ago") so a short or patchy history never passes for a week.
std::string baseAge(Date base, Date latest) {
    const double age = latest.since(base);
    if (age >= 6 * 86400.0 && age < 8 * 86400.0) return "a week ago";
    return RelativeDate::string(base, latest);
}

}  // namespace

std::vector<Insight> weekly(const std::vector<Snapshot>& snapshots, Date now, std::int64_t minimum) {
    return weekly(snapshots, now, minimum, currentHome());
}

std::vector<Insight> weekly(const std::vector<Snapshot>& snapshots, Date /*now*/, std::int64_t minimum,
                            const std::string& home) {
    // Six days back is close enough to a week for snapshots taken after irregular rescans.
    const auto base = Trends::baseline(snapshots, 6 * 86400.0);
    if (!base || !(base->date < snapshots.back().date)) return {};
    const Snapshot& latest = snapshots.back();

    const auto baseFolders = Trends::tidyFolders(base->folders);
    std::vector<Insight> lines;
    for (const auto& [path, size] : Trends::tidyFolders(latest.folders)) {
        const std::string shown = PathDisplay::tilde(path, home);
        if (auto before = baseFolders.find(path); before != baseFolders.end()) {
            const std::int64_t growth = subtractBytes(size, before->second);
            if (growth >= minimum)
                lines.push_back({shown + " grew " + ByteFormat::longText(growth) + " this week", path, growth});
        } else if (size >= minimum) {
            lines.push_back({"A new " + ByteFormat::longText(size) + " folder appeared: " + shown, path, size});
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Insight& left, const Insight& right) { return left.bytes > right.bytes; });

    const std::int64_t lost = subtractBytes(base->free, latest.free);
    const std::int64_t lostMagnitude = lost < 0 ? subtractBytes(0, lost) : lost;
    if (lostMagnitude >= minimum) {
        const std::string since = " free space than " + baseAge(base->date, latest.date);
        if (lost >= 1)
            lines.push_back({ByteFormat::shortText(lost) + " less" + since, std::nullopt, lost});
        else
            lines.push_back({ByteFormat::shortText(lostMagnitude) + " more" + since, std::nullopt, lostMagnitude});
    }
    return lines;
}

}  // namespace korvane::Insights
