#pragma once

// The popover's four tabs in the order of its tab bar. A tab's title is also its stored
// text: only these four titles name a tab.

#include <QString>

#include <array>
#include <optional>

namespace korvane {

enum class PopoverTab { clean, space, history, settings };

inline constexpr std::array<PopoverTab, 4> allPopoverTabs = {PopoverTab::clean, PopoverTab::space, PopoverTab::history,
                                                             PopoverTab::settings};

namespace PopoverTabs {
QString title(PopoverTab tab);   // "Clean", "Space", "History", "Settings"
QString symbol(PopoverTab tab);  // "sparkles", "chart.pie", "clock.arrow.circlepath", "gearshape"
std::optional<PopoverTab> fromTitle(const QString& title);
}  // namespace PopoverTabs

}  // namespace korvane
