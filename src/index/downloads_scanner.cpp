/*
 * Finds installers and archives that have sat in a user's Downloads folders past a cutoff.
 * isInstallerName filters each listed entry by name first, so item dates are read only for names
 * with a listed extension. oldInstallers compares each kept item's date added against a cutoff
 * counted back from `now`. oldInstallersOfHome runs that over each folder from downloadsFolders
 * and appends the results folder by folder.
 */
#include "index/downloads_scanner.h"

#include <array>

#include "platform/directory_entries.h"
#include "platform/home_layout.h"
#include "platform/item_dates.h"
#include "platform/path_normalize.h"
#include "platform/utf8_text.h"

namespace korvane::DownloadsScanner {

bool isInstallerName(std::string_view name) {
    // Also the packages and installers of Linux desktops ("AppImage" compares lowercased).
    static constexpr std::array<std::string_view, 13> installerExtensions = {
        "dmg", "pkg", "zip", "xip", "iso", "app", "deb", "rpm", "appimage", "flatpak", "flatpakref", "snap", "run"};
    // rfind takes the last period, so "tool.tar.zip" gives "zip"; a trailing period gives an empty
    // extension, which matches nothing.
    const std::size_t period = name.rfind('.');
    // A leading period starts a hidden name, not an extension.
    if (period == std::string_view::npos || period == 0) return false;
    const std::string extension = lowercased(name.substr(period + 1));
    for (const auto candidate : installerExtensions) {
        if (extension == candidate) return true;
    }
    return false;
}

std::vector<OldDownload> oldInstallers(const std::string& folder, int olderThanDays, Date now) {
    std::vector<OldDownload> result;
    const auto entries = listDirectory(folder);
    if (!entries) return result;
    // With the default 30 days the cutoff is now minus 2,592,000 seconds; a negative count puts
    // the cutoff after `now`.
    const Date cutoff = now.adding(static_cast<double>(olderThanDays) * -86400.0);
    for (const auto& entry : *entries) {
        if (!isInstallerName(entry.name)) continue;
        std::string path = absolutePath(folder, entry.name);
        const auto dates = readItemDates(path);
        if (!dates) continue;
        // With no birth time the modification time stands in; with neither the item is dropped by
        // the test below.
        const std::optional<Date> added = dates->born ? dates->born : dates->modified;
        // The comparison is strict, so an item dated exactly at the cutoff is not reported.
        if (added && *added < cutoff) result.push_back(OldDownload{std::move(path), *added});
    }
    return result;
}

std::vector<std::string> downloadsFolders(const std::string& home) {
    return HomeLayout::places(home, "Downloads");
}

std::vector<OldDownload> oldInstallersOfHome(const std::string& home, int olderThanDays, Date now) {
    std::vector<OldDownload> found;
    for (const auto& folder : downloadsFolders(home)) {
        for (auto& download : oldInstallers(folder, olderThanDays, now)) found.push_back(std::move(download));
    }
    return found;
}

}  // namespace korvane::DownloadsScanner
