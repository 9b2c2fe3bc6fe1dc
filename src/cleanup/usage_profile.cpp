/*
 * Maps each UsageProfile to its texts and clean group through one table indexed by the enum value.
 * It also turns a set of profiles into the comma-joined setting text and back.
 */
#include "cleanup/usage_profile.h"

#include "cleanup/clean_groups.h"

namespace korvane {

namespace {

struct ProfileText {
    std::string_view rawValue;
    std::string_view shortName;
    std::string_view symbol;
    std::string_view detail;
    CleanGroups::Group group;
};

// Icons are named by their system symbol names; the popover maps them to its own icons.
const ProfileText& texts(UsageProfile profile) {
    // The rows must follow the enum's declaration order, because a profile picks its row by its
    // numeric value.
    static constexpr std::array<ProfileText, 4> table = {{
        {"Everyday", "Everyday", "house.fill", "Browsing, mail, meetings, documents", CleanGroups::Group::apps},
        {"Creative work", "Creative", "paintbrush.pointed.fill", "Photos, video, design, music",
         CleanGroups::Group::creative},
        {"Coding", "Coding", "chevron.left.forwardslash.chevron.right", "Code, packages, simulators, Docker",
         CleanGroups::Group::developer},
        {"Gaming", "Gaming", "gamecontroller.fill", "Steam, Epic and other games", CleanGroups::Group::games},
    }};
    return table[static_cast<std::size_t>(profile)];
}

}  // namespace

std::string_view rawValue(UsageProfile profile) {
    return texts(profile).rawValue;
}
std::string_view shortName(UsageProfile profile) {
    return texts(profile).shortName;
}
std::string_view symbol(UsageProfile profile) {
    return texts(profile).symbol;
}
std::string_view detail(UsageProfile profile) {
    return texts(profile).detail;
}
CleanGroups::Group group(UsageProfile profile) {
    return texts(profile).group;
}

std::optional<UsageProfile> usageProfileFromRawValue(std::string_view text) {
    // Exact, case-sensitive match against the four raw values.
    for (UsageProfile profile : allUsageProfiles)
        if (rawValue(profile) == text) return profile;
    return std::nullopt;
}

namespace UsageProfiles {

// A std::set iterates in enum order, so {gaming, everyday} encodes as "Everyday,Gaming".
std::string encode(const std::set<UsageProfile>& profiles) {
    std::string text;
    for (UsageProfile profile : profiles) {
        if (!text.empty()) text += ",";
        text += rawValue(profile);
    }
    return text;
}

std::set<UsageProfile> decode(std::string_view text) {
    std::set<UsageProfile> profiles;
    std::size_t start = 0;
    // The `<=` test lets an empty text or a trailing comma produce an empty piece, which matches
    // no profile; "Coding,,X" decodes to {developer}.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (auto profile = usageProfileFromRawValue(piece)) profiles.insert(*profile);
        // The last piece has no comma after it, so the loop stops here.
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return profiles;
}

}  // namespace UsageProfiles

}  // namespace korvane
