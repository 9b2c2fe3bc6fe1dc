#include "index/downloads_scanner.h"

#include <dirent.h>

#include <array>
#include <memory>

#include "platform/item_dates.h"
#include "platform/utf8_text.h"
#include "platform/xdg.h"

namespace korvane::DownloadsScanner {

bool isInstallerName(std::string_view name) {
    static constexpr std::array<std::string_view, 6> installerExtensions = {"dmg", "pkg", "zip", "xip", "iso", "app"};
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
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return result;
    const Date cutoff = now.adding(static_cast<double>(olderThanDays) * -86400.0);
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !isInstallerName(name)) continue;
        const auto dates = readItemDates(::dirfd(directory.get()), entry->d_name);
        if (!dates) continue;
        const std::optional<Date> added = dates->born ? dates->born : dates->modified;
        if (added && *added < cutoff) result.push_back(OldDownload{prefix + std::string(name), *added});
    }
    return result;
}

std::string downloadsFolder(const std::string& home) {
    return xdgUserDir(home, "DOWNLOAD").value_or(home + "/Downloads");
}

}  // namespace korvane::DownloadsScanner
