#pragma once

// One thing that starts by itself: an XDG autostart entry (started by the desktop at
// login), a systemd user unit (started by the user's service manager) or a system
// service.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

enum class StartupKind { autostart, userUnit, systemUnit };

struct StartupItem {
    StartupItem() = default;
    StartupItem(std::string url_, std::string label_, std::optional<std::string> program_, bool runsAtLoad_,
                std::string scope_, StartupKind kind_ = StartupKind::autostart, std::string name_ = {})
        : url(std::move(url_)),
          label(std::move(label_)),
          program(std::move(program_)),
          runsAtLoad(runsAtLoad_),
          scope(std::move(scope_)),
          kind(kind_),
          name(std::move(name_)) {}

    std::string url;                     // the file the item was read from; its identity
    std::string label;                   // the entry's id (file name without ".desktop") or the unit's name
    std::optional<std::string> program;  // Exec='s or ExecStart='s program as written
    bool runsAtLoad = false;             // an autostart entry this desktop starts, or an enabled unit
    std::string scope;                   // "You", "All users" or "System"
    StartupKind kind = StartupKind::autostart;
    std::string name;                    // what the user knows it as (an entry's Name=); the label when empty
    // A unit without install rules ("static" to systemd): it starts when another unit
    // needs it, and enabling or disabling it changes nothing.
    bool startedByOthers = false;
    // An autostart entry the desktop starts unless the user switched it off: shown in the
    // current desktop and with its TryExec= program there.
    bool startsWhenOn = false;
    // False for a file too large to read whole: what it starts may differ from what was
    // read of it.
    bool readWhole = true;
    // The words after the program (field codes left out, quotes and escapes undone), so
    // that a program started through a wrapper ("env", "sh -c") can be looked at too. A
    // line of millions of words keeps only its first `argumentsLimit`, which is all a
    // wrapper needs; `argumentsCut` tells that more followed.
    std::vector<std::string> arguments;
    bool argumentsCut = false;
    static constexpr std::size_t argumentsLimit = 4096;

    const std::string& shownName() const { return name.empty() ? label : name; }

    bool operator==(const StartupItem&) const = default;
};

}  // namespace korvane
