#pragma once

// The sentences the apps pages show, made from plain values so they read the same in
// every view and a test can check them without a display.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/app_activity.h"
#include "apps/installed_app.h"
#include "apps/leftover.h"

namespace korvane::AppsText {

// "App 1.2 GB · 3 support items 45 MB" or "App 1.2 GB · no support files".
std::string sizeLine(const InstalledApp& app);
// "Last 24 h: CPU avg 3%, peak 41% · memory peak 512 MB"
std::string activityLine(const AppActivity::Summary& summary);
// "Disk: read 1 MB, wrote 0 bytes · 2 network hosts"
std::string diskLine(const AppActivity::Summary& summary);
// The first 12 hosts joined with ", ", "…" right after when there are more; "None seen".
std::string hostsText(const std::vector<std::string>& hosts);
// "3 items in ~/.cache, ~/.config" (each folder once, in item order).
std::string leftoverGroupDetail(const std::vector<Leftover>& items, const std::string& home);
// "Nothing unusual" or "1 thing worth a look" / "3 things worth a look".
std::string startupHeadline(int warnings);
// "1 update available." / "0 updates available."
std::string updatesHeader(std::size_t count);
// The uninstall confirmation: its title and, one path a line, the app's files.
std::string uninstallTitle(const InstalledApp& app);
std::string uninstallMessage(const InstalledApp& app, const std::string& home);
std::string uninstallButton(const InstalledApp& app);
// What the page says about a dropped file that is no listed app.
std::string dropRefusal(const std::string& path);

// Points of the sparkline in a w × h box (y down): nothing below two values or without a
// positive peak; the peak touches the top, 0 the bottom, points spread evenly.
std::vector<std::pair<double, double>> sparklinePoints(const std::vector<double>& values, double w, double h);

}  // namespace korvane::AppsText
