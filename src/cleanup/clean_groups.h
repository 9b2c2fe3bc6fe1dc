#pragma once

// The clean list in five groups rather than one long list: the groups matching the
// user's usage profiles first, the others by how much they hold, "Your files" always
// last, and within each group the rows too small to matter folded away at the foot.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/usage_profile.h"

namespace korvane {

namespace CleanGroups {

// Declared in the fixed group order.
enum class Group { apps, creative, games, developer, yourFiles };

inline constexpr std::array<Group, 5> allGroups = {Group::apps, Group::creative, Group::games, Group::developer,
                                                   Group::yourFiles};

// The caption: "Apps & browsers", "Creative apps", "Games", "Developer caches", "Your files".
std::string_view rawValue(Group group);
std::optional<Group> groupFromRawValue(std::string_view caption);
// The group of a catalog id; ids the table does not name are developer caches.
Group of(std::string_view categoryID);

struct Row {
    std::string id;
    std::optional<std::int64_t> bytes;  // absent while not measured yet
    // The size the row is folded and ordered by when that is not its measured size (a
    // row showing a result stays in view); the group's total counts `bytes` only.
    std::optional<std::int64_t> arrangeAs = std::nullopt;

    std::optional<std::int64_t> arrangedBytes() const { return arrangeAs ? arrangeAs : bytes; }
};

struct Arranged {
    Group group = Group::developer;
    std::vector<std::string> shown;  // ids shown as rows
    std::vector<std::string> small;  // ids folded as small
    std::int64_t total = 0;          // the group's measured bytes (never a row's `arrangeAs`)

    bool operator==(const Arranged&) const = default;
};

// All five groups: the profiles' groups in profile order, the rest by total (ties in
// group order), yourFiles last.
std::vector<Group> order(const std::set<UsageProfile>& profiles, const std::map<Group, std::int64_t>& totals);

// Groups that have rows, in `order`'s order, each sorted by size with unmeasured rows
// after measured ones and rows below `smallBelow` folded.
std::vector<Arranged> arrange(const std::vector<Row>& rows, std::int64_t smallBelow = 50'000'000,
                              const std::set<UsageProfile>& profiles = {});

}  // namespace CleanGroups

// The group a profile puts first.
CleanGroups::Group group(UsageProfile profile);

}  // namespace korvane
