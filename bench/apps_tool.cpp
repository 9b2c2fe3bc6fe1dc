// Times the apps engines on a made-up desktop and on this machine:
//
//   korvane-apps [--repeat N] [--work FOLDER]
//
// 1. The inventory of 300 desktop entries with their sizes: 120 of Debian packages,
//    80 Flatpaks, 50 AppImages and 50 local entries, each with support folders, and
//    dpkg-query and flatpak on PATH as small scripts that print recorded answers (so
//    the figure is Korvane's own work plus one start of each tool).
// 2. One activity sample over a made-up /proc of 400 processes (300 of them in app
//    scopes), in CPU time; and one over this machine's /proc.
//
// Prints the median of N runs (default 10) of each, in milliseconds.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/app_activity.h"
#include "apps/app_inventory.h"
#include "apps/desktop_apps.h"
#include "platform/xdg.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

double cpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(int repeat, bool cpu, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = cpuMilliseconds();
        step();
        times.push_back(
            cpu ? cpuMilliseconds() - cpuStart
                : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void writeSize(const fs::path& path, std::size_t bytes) {
    write(path, std::string(bytes, 'x'));
}

void makeDesktop(const fs::path& root) {
    const fs::path home = root / "home";
    std::string owners, statuses, flatpaks;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        if (i < 120) {
            const fs::path entry = root / "usr/share/applications" / ("app" + n + ".desktop");
            write(entry,
                  "[Desktop Entry]\nType=Application\nName=App " + n + "\nExec=app" + n + " %U\nIcon=app" + n + "\n");
            owners += "pkg" + n + ": " + entry.string() + "\n";
            statuses += "pkg" + n + "\t" + std::to_string(1000 + i) + "\t1." + n + "\toptional\n";
            writeSize(home / ".config" / ("app" + n) / "settings", 2000);
            writeSize(home / ".cache" / ("app" + n) / "cache", 20000);
        } else if (i < 200) {
            const std::string id = "org.example.App" + n;
            write(home / ".local/share/flatpak/exports/share/applications" / (id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Flat " + n + "\nExec=/usr/bin/flatpak run " + id +
                      "\nX-Flatpak=" + id + "\n");
            flatpaks += id + "\tuser\t" + n + ".0\t" + std::to_string(i) + ".5\xc2\xa0MB\n";
            writeSize(home / ".var/app" / id / "config/x", 4000);
            writeSize(home / ".local/share" / id / "data", 8000);
        } else if (i < 250) {
            const fs::path image = home / "Apps" / ("Tool" + n + ".AppImage");
            writeSize(image, 100000);
            write(home / ".local/share/applications" / ("tool" + n + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Tool " + n + "\nExec=" + image.string() + "\n");
        } else {
            write(home / ".local/share/applications" / ("local" + n + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Local " + n + "\nExec=sh -c true\n");
            writeSize(home / ".local/state" / ("local" + n) / "log", 1000);
        }
    }
    write(root / "answers/dpkg", owners + statuses);
    write(root / "answers/flatpak", flatpaks);
    for (const char* tool : {"dpkg-query", "flatpak"}) {
        write(root / "bin" / tool, std::string("#!/bin/sh\ncat \"$BENCH_ANSWERS/") +
                                       (std::strcmp(tool, "flatpak") == 0 ? "flatpak" : "dpkg") + "\"\n");
        fs::permissions(root / "bin" / tool, fs::perms::owner_all);
    }
}

void makeProc(const fs::path& proc) {
    write(proc / "uptime", "100000.00 1.00\n");
    const std::string stat =
        " S 1 1 1 0 -1 0 0 0 0 0 500 500 0 0 20 0 1 0 1000 0 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    std::string tcp = "  sl  local_address rem_address   st\n";
    for (int pid = 1000; pid < 1400; ++pid) {
        const fs::path folder = proc / std::to_string(pid);
        const int app = (pid - 1000) % 150;
        const bool inApp = pid < 1300;
        write(folder / "cgroup", inApp ? "0::/user.slice/user@1000.service/app.slice/app-gnome-app" +
                                             std::to_string(app) + "-" + std::to_string(pid) + ".scope\n"
                                       : "0::/user.slice/session-2.scope\n");
        write(folder / "stat", std::to_string(pid) + " (proc)" + stat);
        write(folder / "io", "rchar: 1\nwchar: 1\nread_bytes: 4096\nwrite_bytes: 8192\n");
        fs::create_directories(folder / "fd");
        for (int fd = 0; fd < 20; ++fd) {
            const int inode = pid * 100 + fd;
            fs::create_symlink(fd % 5 == 0 ? "socket:[" + std::to_string(inode) + "]" : "/usr/lib/x.so",
                               folder / "fd" / std::to_string(fd));
            if (fd % 5 == 0) {
                char line[200];
                std::snprintf(line, sizeof line,
                              "   0: 0F02000A:C350 %08X:01BB 01 00000000:00000000 00:00000000 00000000  1000 0 %d 1\n",
                              0x0733640A + pid % 7, inode);
                tcp += line;
            }
        }
    }
    write(proc / "net/tcp", tcp);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 10;
    fs::path work = fs::temp_directory_path() / ("korvane-apps-bench-" + std::to_string(::getpid()));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--work") == 0) work = fs::path(argv[i + 1]) / "korvane-apps-bench";
    }
    fs::remove_all(work);
    makeDesktop(work);
    makeProc(work / "proc");
    const std::string home = (work / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    ::setenv("XDG_DATA_DIRS", (work / "usr/share").c_str(), 1);
    ::setenv("BENCH_ANSWERS", (work / "answers").c_str(), 1);
    const std::string path = (work / "bin").string() + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);

    std::size_t count = 0;
    const double inventory = median(
        repeat, false, [&] { count = AppInventory::apps(AppInventory::defaultFolders(home), home, true).size(); });
    std::printf("inventory of 300 entries with sizes: %.1f ms wall (%zu apps)\n", inventory, count);

    const auto entries = DesktopApps::entries(DesktopApps::applicationFolders(home), home);
    std::size_t apps = 0;
    const double sample =
        median(repeat, true, [&] { apps = AppActivity::sample(entries, (work / "proc").string()).usage.size(); });
    std::printf("activity sample, 400 made-up processes: %.2f ms CPU (%zu apps)\n", sample, apps);
    const double withEntries = median(1, true, [&] {
        auto listed = DesktopApps::entries(DesktopApps::applicationFolders(home), home);
        apps = AppActivity::sample(listed, (work / "proc").string()).usage.size();
    });
    std::printf("  the first sample, reading the 300 entries too: %.2f ms CPU\n", withEntries);
    AppActivity::sample();
    const double real = median(repeat, true, [&] { AppActivity::sample(); });
    std::printf("AppActivity::sample() over this machine's /proc (%zu entries): %.2f ms CPU\n", entries.size(), real);
    fs::remove_all(work);
    return 0;
}
