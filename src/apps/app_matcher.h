#pragma once

// Tells which app a process belongs to. Desktops start each app in a systemd scope or
// service named after its desktop id ("app-gnome-org.gnome.Calculator-4711.scope",
// "app-flatpak-org.gimp.GIMP-2201.scope"); a process without such a unit belongs to the
// app whose Exec= program it runs. Wrapper programs shared by several entries (env,
// flatpak, snap) never tie a process to an app.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "apps/desktop_apps.h"

namespace korvane {

class AppMatcher {
public:
    // Only visible entries count; each app is known by its name.
    explicit AppMatcher(const std::vector<DesktopApp>& apps);

    // The app of a process from its /proc/PID/cgroup text and its executable's path
    // (empty when unreadable); absent for a process of no known app.
    std::optional<std::string> appOf(std::string_view cgroupText, const std::string& executable) const;

    // The "app-…" unit in the process's cgroup path, as systemd escaped it.
    static std::optional<std::string> appUnit(std::string_view cgroupText);
    // The ids a unit name may carry: every run of its "-"-separated words after the
    // "app-" prefix, longest first, without the unit's suffix and "@" instance, each with
    // systemd's \xNN escapes undone.
    static std::vector<std::string> unitIds(const std::string& unit);

    bool empty() const { return byId_.empty() && byProgram_.empty(); }

private:
    std::unordered_map<std::string, std::string> byId_;       // desktop id or Flatpak id → app name
    std::unordered_map<std::string, std::string> byProgram_;  // resolved program → app name
};

}  // namespace korvane
