/*
 * Reads the main model's user-default keys through Settings with a fixed default for each, and
 * converts dates to ISO 8601 text with milliseconds in UTC and back. gigabytesToBytes turns a
 * decimal gigabyte count into bytes and clamps the result at the 64-bit limits.
 */
#include "app/app_settings.h"

#include <QDateTime>

#include <limits>

namespace korvane::AppSettings {

std::int64_t thresholdGB(const Settings& settings) {
    const std::int64_t stored = settings.integerValue(QStringLiteral("thresholdGB"), 0);
    // A stored 0, a negative value or a missing key all give the default: -5 reads as 15.
    return stored < 1 ? defaultThresholdGB : stored;
}

bool autoCleanEnabled(const Settings& settings) {
    return settings.boolValue(QStringLiteral("autoCleanEnabled"), false);
}

bool showSystemStats(const Settings& settings) {
    return settings.boolValue(QStringLiteral("showSystemStats"), true);
}

bool menuBarCPU(const Settings& settings) {
    return settings.boolValue(QStringLiteral("menuBarCPU"), false);
}

bool menuBarMemory(const Settings& settings) {
    return settings.boolValue(QStringLiteral("menuBarMemory"), false);
}

bool menuBarNetwork(const Settings& settings) {
    return settings.boolValue(QStringLiteral("menuBarNetwork"), false);
}

QString appearance(const Settings& settings) {
    return settings.stringValue(QStringLiteral("appearance"), QStringLiteral("system"));
}

std::optional<Date> date(const Settings& settings, const QString& key) {
    const auto text = settings.stringValue(key);
    if (!text) return std::nullopt;
    // Whitespace around the stored text is trimmed before parsing; text that fails to parse gives
    // no date.
    const QDateTime moment = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!moment.isValid()) return std::nullopt;
    return Date::fromUnix(static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0);
}

void setDate(Settings& settings, const QString& key, std::optional<Date> date) {
    if (!date) {
        settings.remove(key);
        return;
    }
    // The cast cuts off fractions of a millisecond towards zero.
    const auto milliseconds = static_cast<qint64>(date->unixSeconds() * 1000.0);
    settings.setValue(key, QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toString(Qt::ISODateWithMs));
}

std::int64_t gigabytesToBytes(std::int64_t gigabytes) {
    constexpr std::int64_t perGigabyte = 1'000'000'000;
    // most is 9,223,372,036, so 9,223,372,037 GB already returns the largest int64, and
    // -9,223,372,037 GB returns the smallest.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / perGigabyte;
    if (gigabytes > most) return std::numeric_limits<std::int64_t>::max();
    if (gigabytes < -most) return std::numeric_limits<std::int64_t>::min();
    return gigabytes * perGigabyte;
}

}  // namespace korvane::AppSettings
