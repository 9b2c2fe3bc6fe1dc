/*
 * Builds the text of Korvane's three desktop files for one executable path and writes them under
 * the XDG data folder of `home`. `install` first checks that the path fits on an Exec line, then
 * installs the icon. It then passes each file to `writeWhenStale`, which compares it with what is
 * on disk and replaces it atomically only when it differs. The outcome keeps only the first error,
 * and the link scheme is registered only when the application entry itself was rewritten.
 */
#include "platform/desktop_entries.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/app_icon.h"
#include "platform/data_folder.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "platform/xdg.h"

namespace korvane::DesktopEntries {

namespace {

// A shell word: single quotes, a single quote inside written as '\''.
std::string shellWord(const std::string& text) {
    // Each single quote closes the word, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool isExecutable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// Writes the file when its content differs or it is not executable; true when written.
bool writeWhenStale(const std::string& path, const std::string& text, std::optional<std::string>& error) {
    // A file that already matches byte for byte and is executable is left alone, so a start where
    // nothing changed writes nothing.
    if (readSmallFile(path) == text && isExecutable(path)) return false;
    std::error_code ignored;
    // A failure to create the folder is ignored here; it surfaces as the write failure that
    // follows.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (const auto failure = writeFileAtomically(path, text)) {
        // Only the first failure is kept, and the caller still goes on to the remaining files.
        if (!error) error = *failure;
        return false;
    }
    ::chmod(path.c_str(), 0755);
    return true;
}

}  // namespace

Files files(const std::string& home) {
    const std::string data = xdgDataHome(home);
    return Files{data + "/applications/korvane.desktop", data + "/kio/servicemenus/korvane-analyze.desktop",
                 data + "/nautilus/scripts/Analyze in Korvane"};
}

std::optional<std::string> execArgument(const std::string& argument) {
    if (argument.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    static const std::string reserved = " \t\"'\\><~|&;$*?#()`";
    // An empty argument is quoted so that it stays one word; /opt/my app/korvane becomes "/opt/my
    // app/korvane".
    const bool needsQuotes = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string quoted;
    for (const char c : argument) {
        // Doubled whether quoted or not, since a bare % would start a field code.
        if (c == '%') {
            quoted += "%%";
        } else if (needsQuotes && (c == '"' || c == '`' || c == '$')) {
            quoted += std::string("\\") + c;
        } else if (c == '\\') {
            // Escaped once for the quoting and once more for the key file's string rule.
            quoted += needsQuotes ? "\\\\\\\\" : "\\\\";
        } else {
            quoted += c;
        }
    }
    return needsQuotes ? "\"" + quoted + "\"" : quoted;
}

std::string applicationEntryText(const std::string& executable) {
    // The bare "korvane" fallback is never reached through install, which rejects such paths
    // first.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Korvane\n"
           "Comment=Keep your disk tidy\n"
           "Exec=" +
           execArgument(executable).value_or("korvane") +
           " %u\n"
           "Icon=" +
           AppIcon::name +
           "\n"
           "Terminal=false\n"
           "Categories=Utility;System;\n"
           "MimeType=x-scheme-handler/korvane;\n"
           "StartupNotify=false\n";
}

std::string dolphinActionText(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "MimeType=inode/directory;\n"
           "Actions=analyzeInKorvane;\n"
           "X-KDE-Priority=TopLevel\n"
           "\n"
           "[Desktop Action analyzeInKorvane]\n"
           "Name=Analyze in Korvane\n"
           "Icon=" +
           std::string(AppIcon::name) +
           "\n"
           "Exec=" +
           execArgument(executable).value_or("korvane") + " --analyze %f\n";
}

std::string nautilusScriptText(const std::string& executable) {
    // The script quietly does nothing without a selection and passes on only the first selected
    // folder.
    return "#!/bin/sh\n"
           "# Analyze in Korvane: opens the first selected folder in Korvane's Explorer.\n"
           "[ -n \"$1\" ] || exit 0\n"
           "exec " +
           shellWord(executable) + " --analyze \"$1\"\n";
}

Outcome install(const std::string& home, const std::string& executable) {
    Outcome outcome;
    if (!execArgument(executable)) {
        outcome.error = "The executable's path holds a line break; no desktop entry was written.";
        return outcome;
    }
    const Files paths = files(home);
    bool entryWritten = false;
    // Looked at on every start, not only when an entry is stale: an entry already written
    // still needs the icon it names.
    if (auto iconFailure = AppIcon::install(home)) {
        // Without the icon, the application entry and the Dolphin action are skipped, but the
        // Nautilus script, which names no icon, is still written.
        outcome.error = std::move(iconFailure);
    } else {
        entryWritten = writeWhenStale(paths.applicationEntry, applicationEntryText(executable), outcome.error);
        outcome.written += entryWritten ? 1 : 0;
        outcome.written += writeWhenStale(paths.dolphinAction, dolphinActionText(executable), outcome.error) ? 1 : 0;
    }
    outcome.written += writeWhenStale(paths.nautilusScript, nautilusScriptText(executable), outcome.error) ? 1 : 0;
    if (entryWritten) {
        // Skipped when xdg-mime is not found; the process's result is not looked at.
        if (const auto xdgMime = findProgram("xdg-mime")) {
            runProcess({*xdgMime, "default", "korvane.desktop", "x-scheme-handler/korvane"});
        }
    }
    return outcome;
}

}  // namespace korvane::DesktopEntries
