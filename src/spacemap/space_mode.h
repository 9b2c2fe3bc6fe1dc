#pragma once

// The space map's seven ways of drawing a folder. The title is also what the
// "spaceMode" setting stores; a stored text that is not exactly one of the titles
// reads as the treemap.

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

enum class SpaceMode { treemap, sunburst, bubbles, mindMap, flame, age, list };

namespace SpaceModes {

inline constexpr std::string_view settingKey = "spaceMode";

const std::array<SpaceMode, 7>& allCases();
std::string_view title(SpaceMode mode);
// The symbol name the toolbar maps to an icon.
std::string_view icon(SpaceMode mode);
bool supportsColorByType(SpaceMode mode);
bool supportsFilter(SpaceMode mode);
// Switching to these modes empties the folder filter.
bool clearsFilter(SpaceMode mode);
// Exactly one of the seven titles (same letters, case and spaces), else none.
std::optional<SpaceMode> fromTitle(std::string_view title);
// The stored setting: absent or unknown text is the treemap.
SpaceMode fromSetting(const std::optional<std::string_view>& stored);

}  // namespace SpaceModes

}  // namespace korvane
