/*
 * Turns a date into calendar fields in local time or UTC, edits those fields, and lets mktime or
 * timegm normalise them back, so week and month arithmetic keeps wall-clock time. Every public
 * method goes through brokenDown and assembled, and each returns nullopt when either conversion
 * fails.
 */
#include "cleanup/calendar.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace korvane {

namespace {

std::optional<std::tm> brokenDown(const Calendar& calendar, Date date) {
    const double seconds = std::floor(date.unixSeconds());
    // Keeps whole seconds only. Non-finite or huge values are refused before the cast to time_t,
    // which could not hold them.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return std::nullopt;
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm fields{};
    const bool ok = calendar.zone == Calendar::Zone::utc ? ::gmtime_r(&moment, &fields) != nullptr
                                                         : ::localtime_r(&moment, &fields) != nullptr;
    if (!ok) return std::nullopt;
    return fields;
}

// Normalises out-of-range fields (day 0, month 13) the way the calendar counts.
std::optional<Date> assembled(const Calendar& calendar, std::tm fields) {
    // -1 lets mktime decide daylight saving for the new date itself, so a date moved across a
    // change keeps its wall-clock hour.
    fields.tm_isdst = -1;
    errno = 0;
    const std::time_t moment = calendar.zone == Calendar::Zone::utc ? ::timegm(&fields) : ::mktime(&fields);
    // -1 is also the valid moment one second before the epoch, so only errno set by the call marks
    // failure; that is why errno is cleared first.
    if (moment == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return Date::fromUnix(static_cast<double>(moment));
}

// The same wall-clock time (fraction of a second included) some days and months on.
std::optional<Date> moved(const Calendar& calendar, Date date, int days, int months) {
    auto fields = brokenDown(calendar, date);
    if (!fields) return std::nullopt;
    fields->tm_mday += days;
    fields->tm_mon += months;
    auto result = assembled(calendar, *fields);
    // Adds back the fraction floored away in brokenDown: 10.75 s moved one week in UTC comes out
    // at 604,810.75 s.
    if (result) *result = result->adding(date.unixSeconds() - std::floor(date.unixSeconds()));
    return result;
}

}  // namespace

Calendar Calendar::current() {
    Calendar calendar;
    locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return calendar;
    // glibc counts the first weekday from the locale's "week" base day, which is a
    // Sunday (19971130) in most locales and a Monday (19971201) in some.
    const auto base =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(::nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale)));
    const int baseWeekday = base == 19971201 ? 2 : 1;
    const int first = static_cast<unsigned char>(*::nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale));
    // The locale's first weekday counts from the base day: with a Monday base and first = 1, (2 -
    // 1 + 0) % 7 + 1 = 2, Monday. Out-of-range values keep the Sunday default.
    if (first >= 1 && first <= 7) calendar.firstWeekday = (baseWeekday - 1 + first - 1) % 7 + 1;
    ::freelocale(locale);
    return calendar;
}

std::optional<Date> Calendar::startOfWeek(Date date) const {
    auto fields = brokenDown(*this, date);
    if (!fields) return std::nullopt;
    const int weekday = fields->tm_wday + 1;
    // tm_wday counts Sunday as 0, hence the + 1. A Wednesday (4) with Monday first steps back 2
    // days, a Sunday (1) steps back 6; a day below 1 rolls into the previous month.
    fields->tm_mday -= (weekday - firstWeekday + 7) % 7;
    fields->tm_hour = fields->tm_min = fields->tm_sec = 0;
    return assembled(*this, *fields);
}

std::optional<Date> Calendar::startOfMonth(Date date) const {
    auto fields = brokenDown(*this, date);
    if (!fields) return std::nullopt;
    fields->tm_mday = 1;
    fields->tm_hour = fields->tm_min = fields->tm_sec = 0;
    return assembled(*this, *fields);
}

std::optional<Date> Calendar::addingWeeks(Date date, int weeks) const {
    return moved(*this, date, 7 * weeks, 0);
}

std::optional<Date> Calendar::addingMonths(Date date, int months) const {
    // mktime normalises an overflowing day: January 31 plus one month is February 31, which
    // becomes March 3 in a non-leap year.
    return moved(*this, date, 0, months);
}

}  // namespace korvane
