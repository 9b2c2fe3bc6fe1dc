#pragma once

// The calendar that weekly and monthly history totals are cut by: the Gregorian calendar
// in the process's local time zone (or UTC), with the week starting on the day the
// user's locale starts it. Arithmetic keeps wall-clock time, so "one week later" is the
// same local time seven days on, across daylight-saving changes.

#include <optional>

#include "platform/date.h"

namespace korvane {

struct Calendar {
    enum class Zone { local, utc };

    Zone zone = Zone::local;
    int firstWeekday = 1;  // 1 = Sunday, 2 = Monday, … 7 = Saturday

    // Local time, first weekday from the LC_TIME locale of the environment.
    static Calendar current();

    // Each is absent when the moment cannot be expressed in this calendar.
    std::optional<Date> startOfWeek(Date date) const;
    std::optional<Date> startOfMonth(Date date) const;
    std::optional<Date> addingWeeks(Date date, int weeks) const;
    std::optional<Date> addingMonths(Date date, int months) const;
};

}  // namespace korvane
