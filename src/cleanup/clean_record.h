#pragma once

// One entry of the clean history: what was freed, when, by which kind of action, and
// (while it sits in the Trash) where the removed items went. The date is the record's
// handle: undoing a clean removes the record with exactly that date, so the store never
// lets two records share one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"

namespace korvane {

// Stored as its text ("Cleanups", "App removals", "Compression", "Auto-clean", "Scans").
enum class CleanSource { cleanup, uninstall, compression, autoClean, scan };

// Every source, in declaration order.
inline constexpr std::array<CleanSource, 5> allCleanSources = {
    CleanSource::cleanup, CleanSource::uninstall, CleanSource::compression, CleanSource::autoClean, CleanSource::scan};
// The sources that free space (all but scans), in the order the history lists them.
inline constexpr std::array<CleanSource, 4> freeingCleanSources = {CleanSource::cleanup, CleanSource::uninstall,
                                                                   CleanSource::compression, CleanSource::autoClean};

std::string_view rawValue(CleanSource source);
// Exactly one of the five stored texts (case-sensitive), else absent.
std::optional<CleanSource> cleanSourceFromRawValue(std::string_view text);

struct CleanRecord {
    Date date;
    std::string name;
    std::int64_t freed = 0;             // 0 for scan records
    bool trashed = false;               // the removed items still sit in the Trash
    std::optional<CleanSource> source;  // absent in records written before sources existed
    // The items' paths inside the Trash; absent when nothing was moved or once it was emptied.
    std::optional<std::vector<std::string>> trashedPaths;

    Date id() const { return date; }
    // A record without a source counts as a cleanup everywhere.
    CleanSource kind() const { return source.value_or(CleanSource::cleanup); }

    bool operator==(const CleanRecord&) const = default;
};

}  // namespace korvane
