#pragma once

// A date relative to the current moment, in words: "2 hours ago", "in 3 days",
// "1 week ago". The largest unit the distance reaches is used, with a whole count
// (36 hours ago is "1 day ago"), the way desktop file managers word it.

#include <string>

#include "platform/date.h"

namespace korvane::RelativeDate {

// Against the clock at the moment of the call.
std::string string(Date date);
// Against a given moment.
std::string string(Date date, Date now);

}  // namespace korvane::RelativeDate
