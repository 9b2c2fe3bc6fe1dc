/*
 * Turns app sizes, activity summaries, leftovers and uninstall choices into the fixed sentences
 * the apps pages show, together with the sparkline's point list. Counts go through counted() so
 * singular and plural forms come from one place, sizes go through ByteFormat, and paths are
 * shortened with a tilde for the home folder. Every function depends only on its arguments.
 */
#include "apps/apps_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "cleanup/path_display.h"
#include "platform/path_parts.h"

namespace korvane::AppsText {

namespace {

std::string plural(std::size_t count, const std::string& word) {
    return counted(static_cast<std::int64_t>(count), word);
}

// These three origins are removed by their package manager. Any other origin (AppImage, local)
// goes to the Trash, which picks the title and button wording.
bool removedByPackageManager(const InstalledApp& app) {
    return app.origin == AppOrigin::flatpak || app.origin == AppOrigin::debian || app.origin == AppOrigin::snap;
}

}  // namespace

std::string sizeLine(const InstalledApp& app) {
    std::string line = "App " + ByteFormat::longText(app.bundleBytes) + " \u00b7 ";
    if (app.leftovers.empty()) return line + "no support files";
    return line + plural(app.leftovers.size(), "support item") + " " + ByteFormat::longText(app.leftoverBytes);
}

std::string activityLine(const AppActivity::Summary& summary) {
    // snprintf cuts the text to fit 160 bytes; %.0f rounds each CPU figure to a whole percent.
    char text[160];
    std::snprintf(text, sizeof text, "Last 24 h: CPU avg %.0f%%, peak %.0f%% \u00b7 memory peak %s",
                  summary.averageCPU(), summary.peakCPU(), ByteFormat::memory(summary.peakMemory()).c_str());
    return text;
}

std::string diskLine(const AppActivity::Summary& summary) {
    return "Disk: read " + ByteFormat::longText(summary.diskRead) + ", wrote " +
           ByteFormat::longText(summary.diskWritten) + " \u00b7 " + plural(summary.hosts.size(), "network host");
}

std::string hostsText(const std::vector<std::string>& hosts) {
    if (hosts.empty()) return "None seen";
    std::string text;
    // At most 12 hosts are joined; with 15 hosts the text ends with the twelfth and then "…".
    for (std::size_t i = 0; i < std::min<std::size_t>(hosts.size(), 12); ++i) text += (i ? ", " : "") + hosts[i];
    if (hosts.size() > 12) text += "\u2026";
    return text;
}

std::string leftoverGroupDetail(const std::vector<Leftover>& items, const std::string& home) {
    std::vector<std::string> folders;
    for (const auto& item : items) {
        // Each item counts in the total, but each parent folder is named once, in the order first
        // seen: two items in ~/.cache and one in ~/.config give "3 items in ~/.cache, ~/.config".
        std::string folder = PathDisplay::tilde(deletingLastPathComponent(item.url), home);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    std::string text = plural(items.size(), "item") + " in ";
    for (std::size_t i = 0; i < folders.size(); ++i) text += (i ? ", " : "") + folders[i];
    return text;
}

std::string startupHeadline(int warnings) {
    if (warnings == 0) return "Nothing unusual";
    return plural(static_cast<std::size_t>(warnings), "thing") + " worth a look";
}

std::string updatesHeader(std::size_t count) {
    return plural(count, "update") + " available.";
}

std::string uninstallTitle(const InstalledApp& app) {
    if (removedByPackageManager(app)) return "Remove " + app.name + " and move its support files to the Trash?";
    return "Move " + app.name + " and its support files to the Trash?";
}

std::string uninstallMessage(const InstalledApp& app, const std::string& home) {
    // For an AppImage the package path is listed first and the bundle on the next line. Other
    // origins list only the bundle; support files follow, one per line.
    std::string text = PathDisplay::tilde(app.origin == AppOrigin::appImage ? app.package : app.bundle, home);
    if (app.origin == AppOrigin::appImage) text += "\n" + PathDisplay::tilde(app.bundle, home);
    for (const auto& file : app.leftovers) text += "\n" + PathDisplay::tilde(file, home);
    return text;
}

std::string uninstallButton(const InstalledApp& app) {
    return removedByPackageManager(app) ? "Remove" : "Move to Trash";
}

std::string dropRefusal(const std::string& path) {
    std::string name = lastPathComponent(path);
    // Eight is the length of ".desktop". A name that is only that suffix has no app name left and
    // gets the general hint. "foo.desktop" becomes "foo isn't in an applications folder…".
    if (!name.ends_with(".desktop") || name.size() == 8) return "Drop an app (.desktop) to uninstall it.";
    return name.substr(0, name.size() - 8) +
           " isn't in an applications folder, or it's part of the system, so it can't be uninstalled here.";
}

std::vector<std::pair<double, double>> sparklinePoints(const std::vector<double>& values, double w, double h) {
    std::vector<std::pair<double, double>> points;
    if (values.size() < 2) return points;
    const double peak = *std::max_element(values.begin(), values.end());
    // !(peak > 0) also turns away a NaN peak, which would make every y undefined.
    if (!(peak > 0)) return points;
    const double last = static_cast<double>(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        points.emplace_back(w * static_cast<double>(i) / last, h - h * values[i] / peak);
    return points;
}

}  // namespace korvane::AppsText
