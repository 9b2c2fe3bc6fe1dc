/*
 * Answers every question about a space mode from one row of a table indexed by the enum's value,
 * so a mode's title, icon and toolbar switches all come from the same place. fromTitle scans the
 * same rows, and fromSetting reads a stored title back into a mode, falling back to the treemap.
 */
#include "spacemap/space_mode.h"

namespace korvane::SpaceModes {

namespace {

struct ModeFacts {
    SpaceMode mode;
    std::string_view title;
    std::string_view icon;
    bool colorByType;
    bool filter;
};

// The rows must stay in the enum's declared order, because factsOf indexes by the numeric value;
// moving one row would give, say, the bubbles the sunburst's title.
constexpr std::array<ModeFacts, 7> facts{{
    {SpaceMode::treemap, "Treemap", "square.grid.2x2", true, true},
    {SpaceMode::sunburst, "Sunburst", "circle.circle", false, false},
    {SpaceMode::bubbles, "Bubbles", "circle.grid.cross", true, true},
    {SpaceMode::mindMap, "Mind Map", "point.3.connected.trianglepath.dotted", false, false},
    {SpaceMode::flame, "Flame", "chart.bar.doc.horizontal", false, false},
    {SpaceMode::age, "Age Map", "calendar", false, true},
    {SpaceMode::list, "List", "list.bullet", false, true},
}};

const ModeFacts& factsOf(SpaceMode mode) {
    return facts[static_cast<std::size_t>(mode)];
}

}  // namespace

const std::array<SpaceMode, 7>& allCases() {
    static const std::array<SpaceMode, 7> cases{SpaceMode::treemap, SpaceMode::sunburst, SpaceMode::bubbles,
                                                SpaceMode::mindMap, SpaceMode::flame,    SpaceMode::age,
                                                SpaceMode::list};
    return cases;
}

std::string_view title(SpaceMode mode) {
    return factsOf(mode).title;
}

std::string_view icon(SpaceMode mode) {
    return factsOf(mode).icon;
}

bool supportsColorByType(SpaceMode mode) {
    return factsOf(mode).colorByType;
}

bool supportsFilter(SpaceMode mode) {
    return factsOf(mode).filter;
}

// This is a separate list from the filter column; the three modes it names are exactly the rows
// whose filter flag is false.
bool clearsFilter(SpaceMode mode) {
    return mode == SpaceMode::sunburst || mode == SpaceMode::mindMap || mode == SpaceMode::flame;
}

std::optional<SpaceMode> fromTitle(std::string_view text) {
    for (const auto& f : facts) {
        if (f.title == text) return f.mode;
    }
    return std::nullopt;
}

// The text is compared exactly, so a stored "list" (lower case) finds no title and reads as the
// treemap, just as an absent setting does.
SpaceMode fromSetting(const std::optional<std::string_view>& stored) {
    return stored ? fromTitle(*stored).value_or(SpaceMode::treemap) : SpaceMode::treemap;
}

}  // namespace korvane::SpaceModes
