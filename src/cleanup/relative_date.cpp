#include "cleanup/relative_date.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace korvane::RelativeDate {

std::string string(Date date) {
    return string(date, Date::now());
}

std::string string(Date date, Date now) {
    struct Unit {
        const char* name;
        double seconds;
    };
    // Months and years by their average length; eleven months at most before a year.
    static constexpr std::array<Unit, 7> units = {{{"year", 365 * 86400.0},
                                                   {"month", 30 * 86400.0},
                                                   {"week", 7 * 86400.0},
                                                   {"day", 86400.0},
                                                   {"hour", 3600.0},
                                                   {"minute", 60.0},
                                                   {"second", 1.0}}};
    const double distance = date.since(now);
    const double magnitude = std::fabs(distance);
    const Unit* chosen = &units.back();
    for (const auto& unit : units) {
        if (magnitude >= unit.seconds) {
            chosen = &unit;
            break;
        }
    }
    auto count = static_cast<std::int64_t>(std::floor(std::fmin(magnitude, 9e18) / chosen->seconds));
    if (chosen == &units[1] && count > 11) count = 11;
    std::string phrase = std::to_string(count) + " " + chosen->name + (count == 1 ? "" : "s");
    // The very moment reads "in 0 seconds", as the desktop's own formatter words it.
    return distance < 0 && count > 0 ? phrase + " ago" : "in " + phrase;
}

}  // namespace korvane::RelativeDate
