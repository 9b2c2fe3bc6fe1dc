#pragma once

// Korvane's own icon, which every entry Korvane writes names: the applications entry, the
// file managers' action and the autostart entry. Desktops look an entry's icon up in
// the icon theme, so it is installed where the user's themes look first: the hicolor
// theme (every theme's fallback) under $XDG_DATA_HOME/icons.

#include <optional>
#include <string>
#include <string_view>

namespace korvane::AppIcon {

// The name entries give as Icon=.
inline constexpr const char* name = "korvane";

// The icon as a scalable picture.
std::string_view svg();

// $XDG_DATA_HOME/icons/hicolor/scalable/apps/korvane.svg
std::string installedPath(const std::string& home);

// Writes the icon whole when it is missing or differs; the reason in a sentence when it
// cannot.
std::optional<std::string> install(const std::string& home);

}  // namespace korvane::AppIcon
