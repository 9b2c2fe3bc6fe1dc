#pragma once

// A made-up desktop for the apps tests: a temporary home with its XDG folders, system
// data folders (entries of Debian packages, Flatpak's and snapd's export folders) and
// fake package tools on PATH (flatpak, dpkg-query, snap, apt, apt-get, systemctl,
// pkexec) that log their arguments and print recorded output.
//
// A tool prints "<tool>-<verb>.out" (the verb is its first argument that is no option),
// else "<tool>.out"; then runs "<tool>-<verb>.sh" (else "<tool>.sh") when present; and exits with the
// number in "<tool>-<verb>.status" (0 without one). pkexec logs itself and runs the rest.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cleanup/trash.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {

class FakeDesktop {
public:
    FakeDesktop() {
        tree.mkdir("home");
        tree.mkdir("fake");
        for (const char* tool : {"flatpak", "dpkg-query", "snap", "apt", "apt-get", "systemctl"}) {
            tree.write(std::string("bin/") + tool,
                       "#!/bin/sh\n"
                       "name=$(basename \"$0\")\n"
                       "line=\"$name\"; for a in \"$@\"; do line=\"$line $a\"; done\n"
                       "printf '%s\\n' \"$line\" >> \"$FAKE_DIR/log\"\n"
                       "verb=''; for a in \"$@\"; do case \"$a\" in -*) ;; *) verb=\"$a\"; break ;; esac; done\n"
                       "key=\"$name-$verb\"\n"
                       "if [ -f \"$FAKE_DIR/$key.out\" ]; then cat \"$FAKE_DIR/$key.out\"; "
                       "elif [ -f \"$FAKE_DIR/$name.out\" ]; then cat \"$FAKE_DIR/$name.out\"; fi\n"
                       "if [ -f \"$FAKE_DIR/$key.sh\" ]; then . \"$FAKE_DIR/$key.sh\"; "
                       "elif [ -f \"$FAKE_DIR/$name.sh\" ]; then . \"$FAKE_DIR/$name.sh\"; fi\n"
                       "if [ -f \"$FAKE_DIR/$key.status\" ]; then exit \"$(cat \"$FAKE_DIR/$key.status\")\"; fi\n"
                       "exit 0\n");
            tree.chmod(std::string("bin/") + tool, 0755);
        }
        tree.write("bin/pkexec",
                   "#!/bin/sh\n"
                   "line=pkexec; for a in \"$@\"; do line=\"$line $a\"; done\n"
                   "printf '%s\\n' \"$line\" >> \"$FAKE_DIR/log\"\n"
                   "if [ -f \"$FAKE_DIR/pkexec.status\" ]; then exit \"$(cat \"$FAKE_DIR/pkexec.status\")\"; fi\n"
                   "exec \"$@\"\n");
        tree.chmod("bin/pkexec", 0755);
        environment.useHome(home());
        environment.set("XDG_DATA_DIRS", systemData() + ":" + tree / "var/lib/flatpak/exports/share" + ":" +
                                             tree / "var/lib/snapd/desktop");
        environment.set("PATH", tree / "bin" + ":" + originalPath());
        environment.set("FAKE_DIR", tree / "fake");
    }

    std::string home() const { return tree / "home"; }
    std::string systemData() const { return tree / "usr/share"; }
    std::string userEntries() const { return tree / "home/.local/share/applications"; }
    std::string systemEntries() const { return tree / "usr/share/applications"; }
    std::string userFlatpakEntries() const { return tree / "home/.local/share/flatpak/exports/share/applications"; }
    std::string systemFlatpakEntries() const { return tree / "var/lib/flatpak/exports/share/applications"; }
    std::string snapEntries() const { return tree / "var/lib/snapd/desktop/applications"; }

    // Writes a desktop entry with the given lines after "[Desktop Entry]".
    std::string entry(const std::string& folder, const std::string& file, const std::string& lines) {
        std::string path = folder + "/" + file;
        tree.write(path.substr(tree.path().size() + 1), "[Desktop Entry]\nType=Application\n" + lines);
        return path;
    }

    // What a tool prints for a verb ("" for every verb), and its status.
    void answer(const std::string& tool, const std::string& verb, const std::string& output, int status = 0) {
        const std::string key = verb.empty() ? tool : tool + "-" + verb;
        tree.write("fake/" + key + ".out", output);
        if (status != 0) tree.write("fake/" + key + ".status", std::to_string(status));
    }
    // Shell lines a tool runs for a verb (after printing).
    void script(const std::string& tool, const std::string& verb, const std::string& lines) {
        tree.write("fake/" + tool + "-" + verb + ".sh", lines);
    }
    void pkexecStatus(int status) { tree.write("fake/pkexec.status", std::to_string(status)); }

    // Every call the fake tools saw, one line each ("dpkg-query -S /a /b").
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream log(tree / "fake/log");
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }
    int callsStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const auto& line : calls()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // The real tool, as found on the PATH the test started with, stands in for the fake
    // one: its calls are still logged. False when it is not installed.
    bool useRealTool(const std::string& tool) {
        std::string found;
        const std::string path = originalPath();
        for (std::size_t start = 0; start <= path.size() && found.empty();) {
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string folder = path.substr(start, end - start);
            const std::string candidate = folder + "/" + tool;
            // Not the stand-ins of this desktop, which come first on its PATH.
            if (end > start && folder != tree / "bin" && ::access(candidate.c_str(), X_OK) == 0) found = candidate;
            start = end + 1;
        }
        if (found.empty()) return false;
        const std::string logged =
            "#!/bin/sh\n"
            "line=\"$(basename \"$0\")\"; for a in \"$@\"; do line=\"$line $a\"; done\n"
            "printf '%s\\n' \"$line\" >> \"$FAKE_DIR/log\"\n";
        tree.write("bin/" + tool, logged + "exec " + shellQuote(found) + " \"$@\"\n");
        tree.chmod("bin/" + tool, 0755);
        return true;
    }

    // The tool never answers, whatever it is asked (it sleeps after printing).
    void hang(const std::string& tool) { tree.write("fake/" + tool + ".sh", "sleep 600\n"); }

    // A Trash outside the home, so that `find` listings of the home show only what left it.
    TrashOperation outsideTrash() {
        tree.mkdir("trash");
        return [root = tree / "trash", count = std::make_shared<int>(0)](const std::string& path) {
            const std::string target = root + "/" + std::to_string(++*count);
            if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("can't move " + path);
            return std::optional<std::string>(target);
        };
    }

    TempTree tree;
    ScopedEnvironment environment;

private:
    static std::string originalPath() {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }
};

}  // namespace korvane::test
