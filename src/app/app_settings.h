#pragma once

// The main model's user defaults with their own reading rules on top of the generic
// Settings readers: each key has its default for a missing value or one of the wrong
// kind, and "thresholdGB" below 1 reads as 15. Dates are stored as ISO 8601 UTC text.

#include <QString>

#include <cstdint>
#include <optional>

#include "app/settings.h"
#include "platform/date.h"

namespace korvane::AppSettings {

inline constexpr std::int64_t defaultThresholdGB = 15;

std::int64_t thresholdGB(const Settings& settings);
bool autoCleanEnabled(const Settings& settings);
bool showSystemStats(const Settings& settings);
bool menuBarCPU(const Settings& settings);
bool menuBarMemory(const Settings& settings);
bool menuBarNetwork(const Settings& settings);
// The stored text as it is ("Dark" stays "Dark" and means the system's appearance).
QString appearance(const Settings& settings);

// Absent when missing or not a date.
std::optional<Date> date(const Settings& settings, const QString& key);
// Stores the date, or removes the key when absent.
void setDate(Settings& settings, const QString& key, std::optional<Date> date);

// Gigabytes as bytes, clamped to what 64 bits hold instead of overflowing.
std::int64_t gigabytesToBytes(std::int64_t gigabytes);

}  // namespace korvane::AppSettings
