/*
 * Keeps each folder's size together with the event id at which it was read, so measurements that
 * end out of order settle on the newest data. The constructor sets a baseline, `take` and `rebase`
 * pass each folder through `takeOne`, which refuses a reading older than the one held, and
 * `folders` reports only the folders whose last reading has a size.
 */
#include "app/folder_readings.h"

#include <utility>

#include "cleanup/trends.h"
#include "platform/path_normalize.h"

namespace korvane {

FolderReadings::FolderReadings(const std::map<std::string, std::int64_t>& folders, Moment readAt)
    : baseReadAt_(readAt) {
    // A folder stored under an older spelling too counts once, as written today.
    for (const auto& [path, bytes] : Trends::tidyFolders(folders)) readings_.emplace(path, Reading{bytes, readAt});
}

void FolderReadings::takeOne(const std::string& folder, std::optional<std::int64_t> bytes, Moment readAt) {
    // A folder not seen before starts as absent at the baseline moment, so a reading older than
    // the baseline leaves it absent and `folders` skips it.
    const auto [found, added] = readings_.try_emplace(folder, Reading{std::nullopt, baseReadAt_});
    // Only a strictly newer held reading wins; on equal moments the incoming one replaces it.
    if (found->second.readAt > readAt) return;
    found->second = Reading{bytes, readAt};
}

void FolderReadings::take(const Sizes& sizes, Moment readAt, bool whole) {
    std::map<std::string, std::optional<std::int64_t>> measured;
    for (const auto& [path, bytes] : sizes) measured.insert_or_assign(tidyPath(path), bytes);
    if (whole) {
        // `emplace` leaves measured folders alone, so only the folders a whole measurement lacks
        // are marked gone.
        for (const auto& [folder, reading] : readings_) measured.emplace(folder, std::nullopt);
    }
    for (const auto& [folder, bytes] : measured) takeOne(folder, bytes, readAt);
}

void FolderReadings::rebase(const std::map<std::string, std::int64_t>& folders, Moment readAt) {
    FolderReadings next(folders, readAt);
    for (const auto& [folder, reading] : readings_) {
        // With a rebase at 100, a folder read at 120 keeps its reading, while one read at 90 takes
        // the snapshot's size or drops out.
        if (reading.readAt > readAt) next.readings_.insert_or_assign(folder, reading);
    }
    *this = std::move(next);
}

std::map<std::string, std::int64_t> FolderReadings::folders() const {
    std::map<std::string, std::int64_t> present;
    for (const auto& [folder, reading] : readings_) {
        if (reading.bytes) present.emplace(folder, *reading.bytes);
    }
    return present;
}

}  // namespace korvane
