#pragma once

// The fixed colour tables of the interface. The index of a hue is what the name hash and
// the category badges pick, so the order never changes. The status colours come in a
// light and a dark value; which one is drawn depends on the appearance (colors.h).

#include <array>

#include "ui/rgb.h"

namespace korvane::Tones {

// The twelve hues: #3172D5 #5E5CE6 #9656CA #C54282 #C05241 #E39639 #E6C443 #39834A
// #248177 #247CA7 #8E6F56 #66768D.
const std::array<RGB, 12>& hues();
// The colour of plain files, #747479.
const RGB& file();
// Window, card and control levels: #FFFFFF #F2F2F2 #E3E3E3 and #1E1E1E #2A2A2A #3A3A3A.
const std::array<RGB, 3>& lightSurfaces();
const std::array<RGB, 3>& darkSurfaces();

enum class Status { success, warning, danger };
inline constexpr std::array<Status, 3> allStatuses{Status::success, Status::warning, Status::danger};

// success #166B37 / #4CD964, warning #A34A00 / #FFB340, danger #C41E1E / #FF8278.
RGB light(Status status);
RGB dark(Status status);

}  // namespace korvane::Tones
