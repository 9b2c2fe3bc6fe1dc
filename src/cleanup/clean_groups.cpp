/*
 * Places catalog ids in the five clean groups and lays rows out for display. `of` maps an id
 * through a fixed table, and `order` ranks groups from the usage profiles and per-group totals.
 * `arrange` combines them: it buckets rows by group, totals each group, takes the group order,
 * then sorts each group's rows and splits them into shown and small. A group's caption is also its
 * raw text.
 */
#include "cleanup/clean_groups.h"

#include <algorithm>

#include "cleanup/byte_sum.h"
#include "cleanup/enum_text.h"

namespace korvane::CleanGroups {

namespace {

// rawValue and groupFromRawValue both read this table, so each caption must stay unique to map
// back to one group.
constexpr EnumTexts<Group, 5> captions = {{{Group::apps, "Apps & browsers"},
                                           {Group::creative, "Creative apps"},
                                           {Group::games, "Games"},
                                           {Group::developer, "Developer caches"},
                                           {Group::yourFiles, "Your files"}}};

}  // namespace

std::string_view rawValue(Group group) {
    return textOf(captions, group);
}

std::optional<Group> groupFromRawValue(std::string_view caption) {
    return valueOf(captions, caption);
}

Group of(std::string_view categoryID) {
    static constexpr EnumTexts<Group, 20> named = {{
        {Group::apps, "browsers"},      {Group::apps, "appcaches"},      {Group::apps, "appupdates"},
        {Group::apps, "iosupdates"},    {Group::apps, "mail"},           {Group::apps, "meetings"},
        {Group::apps, "office"},        {Group::apps, "userlogs"},       {Group::creative, "adobe"},
        {Group::creative, "lightroom"}, {Group::creative, "design"},     {Group::creative, "finalcut"},
        {Group::creative, "resolve"},   {Group::creative, "audio"},      {Group::games, "steam"},
        {Group::games, "epic"},         {Group::yourFiles, "projects"},  {Group::yourFiles, "downloads"},
        {Group::yourFiles, "aimodels"}, {Group::yourFiles, "worktrees"},
    }};
    // Every other row of the catalog is a package-manager, build-tool or simulator cache.
    return valueOf(named, categoryID).value_or(Group::developer);
}

// Preferred groups follow the std::set order of UsageProfile values, not the order the profiles
// were chosen in.
std::vector<Group> order(const std::set<UsageProfile>& profiles, const std::map<Group, std::int64_t>& totals) {
    std::vector<Group> preferred;
    for (UsageProfile profile : profiles) preferred.push_back(group(profile));

    // yourFiles is left out here because it is appended after every other group, whatever its
    // total.
    std::vector<Group> remaining;
    for (Group candidate : allGroups)
        if (candidate != Group::yourFiles &&
            std::find(preferred.begin(), preferred.end(), candidate) == preferred.end())
            remaining.push_back(candidate);
    // A group with no rows has no entry in totals and ranks as 0.
    const auto totalOf = [&](Group candidate) {
        const auto found = totals.find(candidate);
        return found == totals.end() ? std::int64_t{0} : found->second;
    };
    // stable_sort keeps allGroups order among equal totals: with games and developer at 3 GB and
    // apps and creative at 0, the result is games, developer, apps, creative.
    std::stable_sort(remaining.begin(), remaining.end(),
                     [&](Group left, Group right) { return totalOf(left) > totalOf(right); });

    preferred.insert(preferred.end(), remaining.begin(), remaining.end());
    preferred.push_back(Group::yourFiles);
    return preferred;
}

std::vector<Arranged> arrange(const std::vector<Row>& rows, std::int64_t smallBelow,
                              const std::set<UsageProfile>& profiles) {
    // Rows enter their group in input order, so equal sizes keep that order after the stable sort
    // below.
    std::map<Group, std::vector<const Row*>> membersOf;
    std::map<Group, std::int64_t> totals;
    for (const auto& row : rows) {
        const Group group = of(row.id);
        membersOf[group].push_back(&row);
        auto& total = totals[group];
        // The ranking total uses arrangedBytes, so a row's arrangeAs affects where its group
        // lands, while Arranged::total below counts bytes only.
        total = addBytes(total, row.arrangedBytes().value_or(0));
    }

    std::vector<Arranged> result;
    for (Group group : order(profiles, totals)) {
        const auto found = membersOf.find(group);
        // order always lists all five groups; groups without rows are skipped here.
        if (found == membersOf.end()) continue;
        auto& members = found->second;
        // Unmeasured rows sort as -1, after every measured row including ones of 0 bytes.
        std::stable_sort(members.begin(), members.end(), [](const Row* left, const Row* right) {
            return left->arrangedBytes().value_or(-1) > right->arrangedBytes().value_or(-1);
        });
        Arranged arranged{group, {}, {}, 0};
        for (const Row* row : members) {
            // Only a known size under smallBelow folds: with the default 50'000'000, a 12 MB row
            // goes to small, while a 50 MB row and an unmeasured row stay shown.
            if (const auto size = row->arrangedBytes(); size && *size < smallBelow)
                arranged.small.push_back(row->id);
            else
                arranged.shown.push_back(row->id);
            // A folded row still adds its measured bytes; an unmeasured one adds 0.
            arranged.total = addBytes(arranged.total, row->bytes.value_or(0));
        }
        result.push_back(std::move(arranged));
    }
    return result;
}

}  // namespace korvane::CleanGroups
