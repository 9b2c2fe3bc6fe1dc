#include "platform/launch_at_login.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/app_icon.h"
#include "platform/data_folder.h"
#include "platform/desktop_entry.h"
#include "platform/executables.h"
#include "platform/path_parts.h"
#include "platform/xdg.h"

namespace korvane {

namespace {

// A program the entry can start: a folder or a device is no program, even with its
// execute bits set. Links count as what they point at.
bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

AutostartLaunchAtLogin::AutostartLaunchAtLogin(const std::string& home, std::string executable)
    : home_(home), entryPath_(xdgConfigHome(home) + "/autostart/korvane.desktop"), executable_(std::move(executable)) {}

bool AutostartLaunchAtLogin::isEnabled() const {
    // Read as the desktop reads it: an entry GLib refuses starts nothing, Hidden=true
    // (its last value counting) hides it, and GNOME skips one whose
    // X-GNOME-Autostart-enabled is there but not true.
    auto entry = readDesktopEntry(entryPath_);
    if (!entry) return false;
    return !entry->isTrue("Hidden") &&
           (!entry->values.contains("X-GNOME-Autostart-enabled") || entry->isTrue("X-GNOME-Autostart-enabled"));
}

void AutostartLaunchAtLogin::set(bool enabled) {
    if (!enabled) {
        if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) {
            throw std::runtime_error("Couldn't remove " + entryPath_ + ": " + std::strerror(errno) + ".");
        }
        return;
    }
    // An entry without a program would start nothing at login, yet read as switched on.
    if (executable_.empty()) throw std::runtime_error("Korvane can't tell where its own program is (/proc is not mounted).");
    if (!isProgram(executable_)) {
        throw std::runtime_error("There is no program at " + executable_ + " to start at login.");
    }
    // The command-line program starts the tray app beside it; without that one the entry
    // would only print a complaint at every login.
    const std::string desktop = deletingLastPathComponent(executable_) + "/korvane-desktop";
    if (!isProgram(desktop)) {
        throw std::runtime_error("There is no korvane-desktop beside " + executable_ +
                                 ", so nothing would start at login.");
    }
    // The icon the entry names, so that the desktop's list of startup programs shows it.
    if (auto failure = AppIcon::install(home_)) throw std::runtime_error(*failure);
    const std::string folder = deletingLastPathComponent(entryPath_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("Couldn't create " + folder + ": " + error.message() + ".");
    // Written whole and renamed into place: a desktop reading the folder never sees half an entry.
    auto failure = writeFileAtomically(entryPath_,
                                       "[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Korvane\n"
                                       "Exec=" +
                                           execWord(executable_) +
                                           "\n"
                                           "Icon=" +
                                           AppIcon::name +
                                           "\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n");
    if (failure) throw std::runtime_error(*failure);
}

std::string AutostartLaunchAtLogin::runningExecutable() {
    return Executables::commandLine();
}

std::string AutostartLaunchAtLogin::execWord(const std::string& program) {
    // Quoting of the Exec key first, then the escapes of every string value, as the
    // freedesktop.org desktop-entry rules order them; "%" would start a field code.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool needsQuotes = program.find_first_of(reserved) != std::string::npos;
    std::string quoted;
    for (char c : program) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
    }
    if (needsQuotes) quoted = "\"" + quoted + "\"";
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace korvane
