// What huge startup entries cost the Startup Items page. For each case it makes a home in
// a temporary folder, shows the page there offscreen, in a window already shown, and waits
// until it has loaded its items and their states, as a user opening the page would. Cases:
//   empty        a home without startup items
//   exec-2mib    an autostart entry whose Exec= line is 2 MiB of short words
//   exec-60mib   the same with 60 MiB
//   unit-2gib    a systemd user unit made 2 GiB long by a hole (a sparse file)
//   entry-20gib  an autostart entry made 20 GiB long the same way
//   unit-8mib    a systemd user unit made 8 MiB long by a hole
//   lines-16mib  a systemd user unit with 16 MiB of empty lines after its commands
//   template-2gib  a template unit made 2 GiB long by a hole, with an instance enabled
//   units-60kib  eight user units, each with 60 KiB of empty lines: the most systemctl is
//                let read for one question, and more
//   lines-64kib  eight user units of 64 KiB, each a lone "\" a line after its commands:
//                one line continued 32,000 times
//   runtime-2gib  a unit made 2 GiB long by a hole among the user's runtime units
//                ($XDG_RUNTIME_DIR/systemd/user)
//   also-2gib    a 100-byte user unit whose Also= names a unit made 2 GiB long by a hole
//                (in ~/.local/share/systemd/user); once loaded, the page switches it on
//   units-3000   3000 tiny user units ("[Install]" and "WantedBy=a"), each linked in
//                default.target.wants: systemctl searches the folders for links to each
//   units-3000-unlinked  the same without the links
//   items-553    a home as a busy desktop's: 300 user units (every other one enabled by
//                its link), 200 enabled instances of one template and 50 autostart
//                entries, each with a program that is there
// Every case has a runtime folder of its own ($XDG_RUNTIME_DIR), empty unless the case
// fills it. Each case runs in a process of its own, so that its peak memory is its own,
// and ends with the line
//   case=<name> load_s=<seconds> stall_ms=<longest wait of the window's thread> peak_mib=<peak resident memory>
//       unanswered=<the tools the page says did not answer in time, or "-">
// and, for a case that switches, after it
//       switch_s=<seconds> refused=<yes|no> changed=<yes|no: whether the unit's link was made>
// and, for a case of many items, after it
//       rows=<the rows the page shows once loaded>
// The load counts from the showing to the page's `loaded`, the switch from the flip to
// the page's `toggled`; the stall is the longest gap between the ticks of a 5 ms timer on
// the window's thread from the showing to half a second after the load, so that work the
// load leaves for later turns of the event loop counts too. The temporary folder is removed.
//
// Usage: korvane-startup-items-bench [--only CASE]... [FOLDER]
//   CASE    a case to run; all of them when none is named
//   FOLDER  where the temporary folder is made (default: the system's temporary folder)

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/startup_view.h"
#include "ui/run_until.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

const std::vector<std::string> cases = {"empty",       "exec-2mib",           "exec-60mib",   "unit-2gib",
                                        "entry-20gib", "unit-8mib",           "lines-16mib",  "template-2gib",
                                        "units-60kib", "lines-64kib",         "runtime-2gib", "also-2gib",
                                        "units-3000",  "units-3000-unlinked", "items-553"};

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An Exec= line of `bytes` bytes of one-letter words after a program that is there.
void writeLongExec(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "[Desktop Entry]\nType=Application\nName=Long\nExec=/usr/bin/true";
    const std::string chunk = [] {
        std::string words;
        for (int i = 0; i < 32 * 1024; ++i) words += " a";
        return words;
    }();
    for (std::size_t written = 0; written < bytes; written += chunk.size()) out << chunk;
    out << "\n";
}

void makeCase(const std::string& name, const fs::path& home) {
    const fs::path config = home / ".config";
    fs::create_directories(config);
    if (name == "exec-2mib") writeLongExec(config / "autostart/long.desktop", std::size_t{2} << 20);
    if (name == "exec-60mib") writeLongExec(config / "autostart/long.desktop", std::size_t{60} << 20);
    const fs::path units = config / "systemd/user";
    if (name == "unit-2gib" || name == "unit-8mib") {
        const fs::path unit = units / "big.service";
        write(unit, "[Service]\nExecStart=/usr/bin/true\n");
        fs::resize_file(unit, name == "unit-2gib" ? std::uintmax_t{2} << 30 : std::uintmax_t{8} << 20);
    }
    if (name == "lines-16mib")
        write(units / "big.service", "[Service]\nExecStart=/usr/bin/true\n" + std::string(std::size_t{16} << 20, '\n'));
    if (name == "units-60kib") {
        for (int i = 0; i < 8; ++i)
            write(units / ("u" + std::to_string(i) + ".service"),
                  "[Service]\nExecStart=/usr/bin/true\n" + std::string(std::size_t{60} << 10, '\n'));
    }
    if (name == "template-2gib") {
        // What "systemctl --user enable big@x" leaves.
        const fs::path unit = units / "big@.service";
        write(unit, "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
        fs::resize_file(unit, std::uintmax_t{2} << 30);
        fs::create_directories(units / "default.target.wants");
        fs::create_symlink("../big@.service", units / "default.target.wants/big@x.service");
    }
    if (name == "lines-64kib") {
        for (int i = 0; i < 8; ++i) {
            std::string text = "[Service]\nExecStart=/usr/bin/true\nEnvironment=\\\n";
            while (text.size() + 2 <= (std::size_t{64} << 10)) text += "\\\n";
            write(units / ("u" + std::to_string(i) + ".service"), text);
        }
    }
    if (name == "runtime-2gib") {
        const fs::path unit = home.parent_path() / "run/systemd/user/big.service";
        write(unit, "[Service]\nExecStart=/usr/bin/true\n");
        fs::resize_file(unit, std::uintmax_t{2} << 30);
    }
    if (name == "also-2gib") {
        write(units / "small.service",
              "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\nAlso=huge.service\n");
        const fs::path huge = home / ".local/share/systemd/user/huge.service";
        write(huge, "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
        fs::resize_file(huge, std::uintmax_t{2} << 30);
    }
    if (name == "units-3000" || name == "units-3000-unlinked") {
        fs::create_directories(units / "default.target.wants");
        for (int i = 0; i < 3000; ++i) {
            const std::string unit = "u" + std::to_string(i) + ".service";
            write(units / unit, "[Install]\nWantedBy=a\n");
            if (name == "units-3000") fs::create_symlink("../" + unit, units / "default.target.wants" / unit);
        }
    }
    if (name == "items-553") {
        fs::create_directories(units / "default.target.wants");
        const std::string install = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
        for (int i = 0; i < 300; ++i) {
            const std::string unit = "unit" + std::to_string(i) + ".service";
            write(units / unit, "[Unit]\nDescription=Unit " + std::to_string(i) + "\n" + install);
            if (i % 2 == 0) fs::create_symlink("../" + unit, units / "default.target.wants" / unit);
        }
        write(units / "worker@.service", "[Service]\nExecStart=/usr/bin/true %i\n[Install]\nWantedBy=default.target\n");
        for (int i = 0; i < 200; ++i)
            fs::create_symlink("../worker@.service",
                               units / "default.target.wants" / ("worker@" + std::to_string(i) + ".service"));
        for (int i = 0; i < 50; ++i)
            write(config / "autostart" / ("entry" + std::to_string(i) + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Entry " + std::to_string(i) + "\nExec=/usr/bin/true\n");
    }
    if (name == "entry-20gib") {
        const fs::path entry = config / "autostart/big.desktop";
        write(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n");
        fs::resize_file(entry, std::uintmax_t{20} << 30);
    }
}

double peakMib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return -1;
}

int runCase(int argc, char** argv, const std::string& name, const fs::path& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path home = folder / "home";
    const fs::path runtime = folder / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    makeCase(name, home);
    // The page reads the home's own settings folder, not the caller's.
    qputenv("HOME", home.string().c_str());
    qputenv("XDG_RUNTIME_DIR", runtime.string().c_str());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QApplication application(argc, argv);
    // The page opens in a window already on screen, as a page of the Explorer does: what
    // a window's first showing costs (fonts, the style) is no part of the page's load.
    QWidget window;
    auto* host = new QVBoxLayout(&window);
    host->setContentsMargins(0, 0, 0, 0);
    window.resize(900, 700);
    window.show();
    QElapsedTimer settling;
    settling.start();
    runUntil([&settling] { return settling.elapsed() >= 300; }, 600'000);
    auto* page = new StartupView(home.string());
    StartupView& view = *page;
    bool loaded = false;
    QObject::connect(&view, &StartupView::loaded, [&loaded] { loaded = true; });
    QElapsedTimer sinceTick;
    qint64 stall = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.start(5);
    sinceTick.start();
    QElapsedTimer clock;
    clock.start();
    host->addWidget(page);
    page->show();
    const bool finished = runUntil([&loaded] { return loaded; }, 600'000);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // What the load left for the next turns of the event loop holds the window too.
    QElapsedTimer after;
    after.start();
    runUntil([&after] { return after.elapsed() >= 500; }, 600'000);
    stall = std::max(stall, sinceTick.elapsed());
    if (!finished) {
        std::fprintf(stderr, "case %s did not load within 10 minutes\n", name.c_str());
        return 1;
    }
    std::string unanswered;
    for (const auto& tool : view.unanswered()) unanswered += (unanswered.empty() ? "" : ",") + tool;
    std::printf("case=%s load_s=%.3f stall_ms=%lld peak_mib=%.1f unanswered=%s", name.c_str(), seconds,
                static_cast<long long>(stall), peakMib(), unanswered.empty() ? "-" : unanswered.c_str());
    if (name == "items-553")
        std::printf(" rows=%lld",
                    static_cast<long long>(view.findChildren<QWidget*>(QStringLiteral("startupRow")).size()));
    if (name == "also-2gib") {
        const auto& items = view.items();
        const auto small = std::find_if(items.begin(), items.end(),
                                        [](const StartupItem& item) { return item.label == "small.service"; });
        if (small == items.end()) {
            std::fprintf(stderr, "\ncase %s lists no small.service\n", name.c_str());
            return 1;
        }
        bool toggled = false;
        QObject::connect(&view, &StartupView::toggled, [&toggled] { toggled = true; });
        QElapsedTimer switchClock;
        switchClock.start();
        view.toggle(static_cast<std::size_t>(small - items.begin()), true);
        if (!runUntil([&toggled] { return toggled; }, 600'000)) {
            std::fprintf(stderr, "\ncase %s did not switch within 10 minutes\n", name.c_str());
            return 1;
        }
        const double switchSeconds = static_cast<double>(switchClock.nsecsElapsed()) / 1e9;
        const bool refused =
            view.toggleError() && view.toggleError()->endsWith(
                                      QStringLiteral(" is too large to change safely, so it can't be switched here."));
        std::error_code ignored;
        const bool changed =
            fs::exists(fs::symlink_status(home / ".config/systemd/user/default.target.wants/small.service", ignored));
        std::printf(" switch_s=%.3f refused=%s changed=%s", switchSeconds, refused ? "yes" : "no",
                    changed ? "yes" : "no");
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() >= 3 && words[0] == "--case") return runCase(argc, argv, words[1], words[2]);
    std::vector<std::string> chosen;
    while (words.size() >= 2 && words[0] == "--only") {
        if (std::find(cases.begin(), cases.end(), words[1]) == cases.end()) {
            std::fprintf(stderr, "no case named %s\n", words[1].c_str());
            return 2;
        }
        chosen.push_back(words[1]);
        words.erase(words.begin(), words.begin() + 2);
    }
    if (chosen.empty()) chosen = cases;
    const fs::path base = words.empty() ? fs::temp_directory_path() : fs::path(words[0]);
    std::string pattern = (base / "korvane-startup-bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    int failures = 0;
    for (const auto& name : chosen) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            const std::string folderText = folder.string();
            ::execl(self.c_str(), self.c_str(), "--case", name.c_str(), folderText.c_str(), nullptr);
            std::perror("exec");
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failures == 0 ? 0 : 1;
}
