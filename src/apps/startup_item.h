#pragma once

// One thing that starts by itself: an XDG autostart entry (started by the desktop at
// login), a systemd user unit (started by the user's service manager) or a system
// service.

#include <optional>
#include <string>

namespace korvane {

enum class StartupKind { autostart, userUnit, systemUnit };

struct StartupItem {
    std::string url;                     // the file the item was read from; its identity
    std::string label;                   // the entry's id (file name without ".desktop") or the unit's name
    std::optional<std::string> program;  // Exec='s or ExecStart='s program as written
    bool runsAtLoad = false;             // an autostart entry, or an enabled unit
    std::string scope;                   // "You", "All users" or "System"
    StartupKind kind = StartupKind::autostart;

    bool operator==(const StartupItem&) const = default;
};

}  // namespace korvane
