/*
 * Maps each Explorer section to its title and icon through one constexpr table indexed by the
 * enum's value, so the table's rows must stay in the enum's declaration order. allCases, title,
 * icon and fromTitle all read that table. groups lists the sidebar arrangement separately, so a
 * section appears in the sidebar only if it is also placed in a group there.
 */
#include "explorer/explorer_section.h"

namespace korvane::ExplorerSections {

namespace {

struct Entry {
    ExplorerSection section;
    std::string_view title;
    std::string_view icon;
};

// Row i must describe the section whose enum value is i, because entry() indexes by the cast value
// without searching.
constexpr std::array<Entry, 13> entries = {{
    {ExplorerSection::overview, "Overview", "chart.pie"},
    {ExplorerSection::cleanup, "Cleanup List", "trash.circle"},
    {ExplorerSection::map, "Space Map", "square.grid.3x3.square"},
    {ExplorerSection::oldFiles, "Old Files", "clock.arrow.circlepath"},
    {ExplorerSection::duplicates, "Duplicates", "doc.on.doc"},
    {ExplorerSection::search, "Find", "magnifyingglass"},
    {ExplorerSection::apps, "Apps", "app.badge"},
    {ExplorerSection::startup, "Startup Items", "power"},
    {ExplorerSection::monitor, "Activity", "waveform.path.ecg"},
    {ExplorerSection::compress, "Compress", "arrow.down.right.and.arrow.up.left"},
    {ExplorerSection::system, "System Data", "internaldrive"},
    {ExplorerSection::developer, "Developer", "hammer"},
    {ExplorerSection::maintenance, "Maintenance", "wrench.and.screwdriver"},
}};

// Looks up by position, so row order alone decides which title and icon a section gets.
const Entry& entry(ExplorerSection section) {
    return entries[static_cast<std::size_t>(section)];
}

}  // namespace

const std::array<ExplorerSection, 13>& allCases() {
    // Built once, on the first call, from the table's section column, so its order matches the
    // table's.
    static const std::array<ExplorerSection, 13> cases = [] {
        std::array<ExplorerSection, 13> all{};
        for (std::size_t i = 0; i < entries.size(); ++i) all[i] = entries[i].section;
        return all;
    }();
    return cases;
}

std::string_view title(ExplorerSection section) {
    return entry(section).title;
}

std::string_view icon(ExplorerSection section) {
    return entry(section).icon;
}

// Linear scan with exact, case-sensitive comparison: "Find" gives search, while "find" gives
// nullopt.
std::optional<ExplorerSection> fromTitle(std::string_view text) {
    for (const auto& e : entries) {
        if (e.title == text) return e.section;
    }
    return std::nullopt;
}

const std::vector<Group>& groups() {
    using S = ExplorerSection;
    static const std::vector<Group> list = {
        {"Storage", {S::overview, S::map, S::search}},
        {"Clean Up", {S::cleanup, S::oldFiles, S::duplicates, S::developer, S::compress}},
        {"Apps", {S::apps, S::startup}},
        {"This Computer", {S::system, S::monitor, S::maintenance}},
    };
    return list;
}

}  // namespace korvane::ExplorerSections
