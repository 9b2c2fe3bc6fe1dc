#pragma once

// The folders What Changed compares with its baseline, each with the moment its size was
// read. Measurements end in any order (a clean's own re-measure of its folders, a whole
// measurement of the Explorer's index, the next rescan), and one that ends last may have
// read the disk first: each folder keeps the reading whose data is newest.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

class FolderReadings {
public:
    // When a size was read: the file-system event id current at that moment, the clock an
    // index's own event id runs on.
    using Moment = std::uint64_t;
    // Folder → its size, or none when it is gone.
    using Sizes = std::map<std::string, std::optional<std::int64_t>>;

    FolderReadings() = default;
    // The folders of a snapshot, all read at `readAt`; any other folder was not there then.
    FolderReadings(const std::map<std::string, std::int64_t>& folders, Moment readAt);

    // Takes each folder of a measurement whose data was read at `readAt`, where the folder's
    // own reading is not newer. A `whole` measurement covered every folder: one it lacks was
    // gone at `readAt`.
    void take(const Sizes& sizes, Moment readAt, bool whole);

    // A newer snapshot read at `readAt` takes the place of all readings, apart from the
    // folders read later still.
    void rebase(const std::map<std::string, std::int64_t>& folders, Moment readAt);

    // The folders there as last read, with their sizes; paths written in one spelling.
    std::map<std::string, std::int64_t> folders() const;

private:
    struct Reading {
        std::optional<std::int64_t> bytes;  // none: gone
        Moment readAt = 0;
    };

    void takeOne(const std::string& folder, std::optional<std::int64_t> bytes, Moment readAt);

    Moment baseReadAt_ = 0;  // of every folder without a reading of its own
    std::map<std::string, Reading> readings_;
};

}  // namespace korvane
