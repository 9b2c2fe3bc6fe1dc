#pragma once

// The free space at one moment; kept about hourly so the forecast can fit a line to them.

#include <cstdint>

#include "platform/date.h"

namespace korvane {

struct FreeSample {
    Date date;
    std::int64_t free = 0;

    bool operator==(const FreeSample&) const = default;
};

}  // namespace korvane
