#pragma once

// What the user said they use the computer for. It decides which groups of the clean
// list come first, and is kept in the "usageProfiles" setting as the raw values joined
// by "," in the fixed profile order.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane {

// Declared in the fixed profile order; sets of profiles iterate in it.
enum class UsageProfile { everyday, creative, developer, gaming };

inline constexpr std::array<UsageProfile, 4> allUsageProfiles = {UsageProfile::everyday, UsageProfile::creative,
                                                                 UsageProfile::developer, UsageProfile::gaming};

std::string_view rawValue(UsageProfile profile);   // "Everyday", "Creative work", "Coding", "Gaming"
std::string_view shortName(UsageProfile profile);  // "Everyday", "Creative", "Coding", "Gaming"
std::string_view symbol(UsageProfile profile);     // icon name
std::string_view detail(UsageProfile profile);     // one line on what the profile covers
// Exactly one of the four raw values, else absent.
std::optional<UsageProfile> usageProfileFromRawValue(std::string_view text);

namespace UsageProfiles {
std::string encode(const std::set<UsageProfile>& profiles);
// Unknown pieces are ignored (no trimming, no case folding); never fails.
std::set<UsageProfile> decode(std::string_view text);
}  // namespace UsageProfiles

}  // namespace korvane
