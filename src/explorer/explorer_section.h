#pragma once

// The pages of the Explorer window. A section's title is also its identity: it is what
// the sidebar shows and what a stored or linked page name is read back from.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

enum class ExplorerSection {
    overview,
    cleanup,
    map,
    oldFiles,
    duplicates,
    search,
    apps,
    startup,
    monitor,
    compress,
    system,
    developer,
    maintenance,
};

namespace ExplorerSections {

// The 13 sections in declaration order.
const std::array<ExplorerSection, 13>& allCases();
// The page title ("Overview", "Cleanup List", "Find", ...), also the section's id.
std::string_view title(ExplorerSection section);
// The icon name of the page, in the desktop's symbol vocabulary (mapped to theme icons
// by the interface kit).
std::string_view icon(ExplorerSection section);
// The section whose title is exactly `title` (case-sensitive, whole text); none otherwise.
std::optional<ExplorerSection> fromTitle(std::string_view title);

struct Group {
    std::string_view title;
    std::vector<ExplorerSection> sections;
};
// The sidebar's four groups, in sidebar order; together they hold every section once.
const std::vector<Group>& groups();

}  // namespace ExplorerSections

}  // namespace korvane
