#include "platform/date.h"

#include <time.h>

namespace korvane {

Date Date::now() {
    struct timespec moment;
    ::clock_gettime(CLOCK_REALTIME, &moment);
    return fromTimespec(moment.tv_sec, moment.tv_nsec);
}

Date Date::fromTimespec(std::int64_t seconds, std::int64_t nanoseconds) {
    // Subtract the offset in whole seconds first so that the fraction keeps its precision.
    const double whole = static_cast<double>(seconds - static_cast<std::int64_t>(unixOffset));
    return Date{whole + static_cast<double>(nanoseconds) / 1e9};
}

}  // namespace korvane
