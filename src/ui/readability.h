#pragma once

// The WCAG 2 contrast minimums the interface keeps: text against its background, and
// graphics (symbols, chart marks) against theirs.

namespace korvane::Readability {

inline constexpr double text = 4.5;
inline constexpr double graphic = 3.0;

}  // namespace korvane::Readability
