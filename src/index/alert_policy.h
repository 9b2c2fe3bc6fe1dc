#pragma once

// When a low-space notification may be sent again. warning and critical count alike,
// so a level that worsens within the hour does not notify twice.

#include <optional>

#include "index/disk_status.h"
#include "platform/date.h"

namespace korvane::AlertPolicy {

// The shortest time between two notifications, in seconds; the app model also keeps
// free-space samples at least this far apart.
inline constexpr double interval = 3600;

inline bool shouldNotify(DiskLevel level, std::optional<Date> lastSent, Date now) {
    if (level == DiskLevel::ok) return false;
    if (!lastSent) return true;
    return now.since(*lastSent) >= interval;
}

}  // namespace korvane::AlertPolicy
