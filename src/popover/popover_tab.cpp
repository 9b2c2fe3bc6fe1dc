/*
 * Maps each popover tab to its display title and symbol name. `fromTitle` reverses the title
 * mapping by trying every tab in `allPopoverTabs`, so a stored title reads back as the same tab.
 */
#include "popover/popover_tab.h"

namespace korvane::PopoverTabs {

QString title(PopoverTab tab) {
    switch (tab) {
        case PopoverTab::clean:
            return QStringLiteral("Clean");
        case PopoverTab::space:
            return QStringLiteral("Space");
        case PopoverTab::history:
            return QStringLiteral("History");
        case PopoverTab::settings:
            return QStringLiteral("Settings");
    }
    // Only a value outside the enum reaches this line; it gives an empty string.
    return {};
}

QString symbol(PopoverTab tab) {
    switch (tab) {
        case PopoverTab::clean:
            return QStringLiteral("sparkles");
        case PopoverTab::space:
            return QStringLiteral("chart.pie");
        case PopoverTab::history:
            return QStringLiteral("clock.arrow.circlepath");
        case PopoverTab::settings:
            return QStringLiteral("gearshape");
    }
    return {};
}

std::optional<PopoverTab> fromTitle(const QString& title) {
    for (const PopoverTab tab : allPopoverTabs) {
        // The comparison is exact and case-sensitive, so "clean" or " Clean" gives nullopt.
        if (PopoverTabs::title(tab) == title) return tab;
    }
    return std::nullopt;
}

}  // namespace korvane::PopoverTabs
