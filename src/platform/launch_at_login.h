#pragma once

// Whether the app starts when the user logs in. On a Linux desktop that is an
// autostart entry (the XDG Autostart standard), so the settings of every desktop
// show and change the same switch. The models hold a LaunchAtLogin so that tests can
// hand them a recording one.

#include <string>

namespace korvane {

class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;
    // Each reads the state afresh.
    virtual bool isEnabled() const = 0;
    virtual bool needsApproval() const = 0;
    // Switches the login item on or off; throws std::runtime_error, with the reason in a
    // sentence, when that fails.
    virtual void set(bool enabled) = 0;
};

// The entry $XDG_CONFIG_HOME/autostart/korvane.desktop. It is on when the desktop would
// start it: the file reads as an entry and says neither Hidden=true nor
// X-GNOME-Autostart-enabled=false (how desktops' settings switch an entry off); no
// desktop asks the user to approve an autostart entry.
class AutostartLaunchAtLogin final : public LaunchAtLogin {
public:
    // `executable` is what the entry starts; by default this very program. Switching on
    // refuses a program without korvane-desktop beside it, and installs Korvane's icon.
    explicit AutostartLaunchAtLogin(const std::string& home, std::string executable = runningExecutable());

    bool isEnabled() const override;
    bool needsApproval() const override { return false; }
    void set(bool enabled) override;

    const std::string& entryPath() const { return entryPath_; }

    // The command-line program beside the running one (see platform/executables.h), which
    // starts the tray app when given no command.
    static std::string runningExecutable();
    // The program as one Exec= word of a desktop entry, quoted where it needs it.
    static std::string execWord(const std::string& program);

private:
    std::string home_;
    std::string entryPath_;
    std::string executable_;
};

}  // namespace korvane
