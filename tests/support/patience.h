#pragma once

// How long a test waits for a state it expects before it takes the state for never
// coming: far longer than a machine loaded several times over, under the sanitizers,
// takes to get there. A wait ends as soon as its state holds, so the bound costs nothing
// where the state comes; it only turns a state that never comes into a failure, before
// the test runner's own limit ends the test without saying where it stood.

namespace korvane::test {

inline constexpr int patience = 120'000;  // milliseconds

// For work that starts the real package tools (npm, pip) one after another from the pool,
// below the main thread's priority: on a loaded machine each takes tens of seconds only to
// start.
inline constexpr int toolPatience = 240'000;  // milliseconds

}  // namespace korvane::test
