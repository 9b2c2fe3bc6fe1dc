#pragma once

// The reclaimable sizes that only a tool can tell: what Docker would prune (from its
// disk-usage report) and what a Homebrew cleanup would delete (from its dry run).
// Sizes printed by tools are read in decimal units (1 kB = 1,000 bytes).

#include <cstdint>
#include <optional>
#include <string_view>

#include "cleanup/shell.h"

namespace korvane {

namespace DockerInfo {
// Reclaimable bytes of images, containers and build cache (volumes never count);
// absent when docker fails or gives no answer in time. `run` defaults to Shell::run
// with the probe limit.
std::optional<std::int64_t> reclaimable(const ShellRun& run = {});
// "1.5GB (30%)" → 1,500,000,000: the first word, a decimal number and a unit
// (TB, GB, MB, kB, KB or B); absent when it does not read.
std::optional<std::int64_t> parseSize(std::string_view text);
}  // namespace DockerInfo

namespace HomebrewInfo {
// Bytes a "brew cleanup -s" would free; absent when brew is missing or its dry run fails.
std::optional<std::int64_t> reclaimable(const ShellRun& run = {});
// The amount a dry run's summary names ("approximately 1.2GB"), 0 when it names none.
std::int64_t parseDryRun(std::string_view output);
}  // namespace HomebrewInfo

}  // namespace korvane
