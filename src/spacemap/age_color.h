#pragma once

// The age map's colouring: an item's colour by how long ago its newest change was,
// grey when the index knows no date, then five fixed colours for below 30, 180, 365
// and 730 days and beyond. The age legend shows one sample of each bucket.

#include <array>
#include <optional>
#include <string_view>

#include "platform/date.h"

namespace korvane {

// sRGB components, 0 to 1, opaque.
struct AgeColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const AgeColor&) const = default;
};

// A date in the future counts as new.
AgeColor ageColor(const std::optional<Date>& newestChange, Date now);

struct AgeLegendRow {
    std::string_view label;
    int days;  // a sample age inside the bucket, not its limit
};

// "< 1 month", "< 6 months", "< 1 year", "< 2 years", "older", newest first.
const std::array<AgeLegendRow, 5>& ageLegendRows();
AgeColor ageLegendColor(const AgeLegendRow& row, Date now);

}  // namespace korvane
