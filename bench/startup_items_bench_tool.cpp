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
//   items-3003   the same grown to 3,003 items: 1,500 units, 1,000 instances, 503 entries
// and, on that home once it has loaded, what may happen to it next:
//   items-3003-again            the page hidden and shown again, nothing changed (its
//                               window closed and opened again): it shows its rows and reloads
//   items-3003-most-removed     shown again after nine in ten of the units and entries went
//   items-3003-half-removed     shown again after every other unit and entry went
//   items-3003-program-changed  shown again after every unit and entry was given another
//                               program: every row is made over
//   items-3003-back             the Explorer going to another page (the page goes away) and
//                               coming back to this one (a new page, loaded afresh)
// In each of these the keyboard is on a switch halfway down the list, scrolled into sight,
// as the user left it: its row goes in items-3003-most-removed and is made over in
// items-3003-program-changed.
// Every case has a runtime folder of its own ($XDG_RUNTIME_DIR), empty unless the case
// fills it. Each case runs in a process of its own, so that its peak memory is its own,
// and ends with the line
//   case=<name> load_s=<seconds> stall_ms=<longest wait of the window's thread> peak_mib=<peak resident memory>
//       unanswered=<the tools the page says did not answer in time, or "-">
// and, for a case that switches, after it
//       switch_s=<seconds> refused=<yes|no> changed=<yes|no: whether the unit's link was made>
// and, for a case of many items, after it
//       rows=<the rows the page shows once loaded>
// and, for a case that does something once the page has loaded, after it
//       again_s=<seconds from the deed to the page's next `loaded`>
//       again_stall_ms=<longest wait of the window's thread from the deed to half a second after>
//       again_rows=<the rows the page then shows>
// The load counts from the showing to the page's `loaded`, the switch from the flip to
// the page's `toggled`; the stall is the longest gap between the ticks of a 5 ms timer on
// the window's thread from the showing to half a second after the load, so that work the
// load leaves for later turns of the event loop counts too. The temporary folder is removed.
//
// Usage: korvane-startup-items-bench [--only CASE]... [FOLDER]
//   CASE    a case to run; all of them when none is named
//   FOLDER  where the temporary folder is made (default: the system's temporary folder)

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollArea>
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

const std::vector<std::string> cases = {"empty",
                                        "exec-2mib",
                                        "exec-60mib",
                                        "unit-2gib",
                                        "entry-20gib",
                                        "unit-8mib",
                                        "lines-16mib",
                                        "template-2gib",
                                        "units-60kib",
                                        "lines-64kib",
                                        "runtime-2gib",
                                        "also-2gib",
                                        "units-3000",
                                        "units-3000-unlinked",
                                        "items-553",
                                        "items-3003",
                                        "items-3003-again",
                                        "items-3003-most-removed",
                                        "items-3003-half-removed",
                                        "items-3003-program-changed",
                                        "items-3003-back"};

// What a case does once the page has loaded, if anything.
enum class Deed { none, again, mostRemoved, halfRemoved, programChanged, back };

Deed deedOf(const std::string& name) {
    if (name == "items-3003-again") return Deed::again;
    if (name == "items-3003-most-removed") return Deed::mostRemoved;
    if (name == "items-3003-half-removed") return Deed::halfRemoved;
    if (name == "items-3003-program-changed") return Deed::programChanged;
    if (name == "items-3003-back") return Deed::back;
    return Deed::none;
}

bool isManyItems(const std::string& name) {
    return name == "items-553" || name.starts_with("items-3003");
}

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

// How many of each kind of item a busy home holds.
struct Counts {
    int units = 0;      // user units, every other one enabled by its link
    int instances = 0;  // enabled instances of one template
    int entries = 0;    // autostart entries
};
constexpr Counts manyItems{1500, 1000, 503};

std::string numbered(const char* stem, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%04d", stem, i);
    return text;
}

fs::path unitFolder(const fs::path& home) {
    return home / ".config/systemd/user";
}

fs::path entryOf(const fs::path& home, int i) {
    return home / ".config/autostart" / (numbered("entry", i) + ".desktop");
}

// Each item with a program that is there.
void writeBusyHome(const fs::path& home, Counts counts, const std::string& program) {
    const fs::path units = unitFolder(home);
    fs::create_directories(units / "default.target.wants");
    const std::string install = "[Install]\nWantedBy=default.target\n";
    for (int i = 0; i < counts.units; ++i) {
        const std::string unit = numbered("unit", i) + ".service";
        write(units / unit,
              "[Unit]\nDescription=Unit " + std::to_string(i) + "\n[Service]\nExecStart=" + program + "\n" + install);
        const fs::path link = units / "default.target.wants" / unit;
        if (i % 2 == 0 && !fs::is_symlink(link)) fs::create_symlink("../" + unit, link);
    }
    write(units / "worker@.service", "[Service]\nExecStart=" + program + " %i\n" + install);
    for (int i = 0; i < counts.instances; ++i) {
        const fs::path link = units / "default.target.wants" / (numbered("worker@", i) + ".service");
        if (!fs::is_symlink(link)) fs::create_symlink("../worker@.service", link);
    }
    for (int i = 0; i < counts.entries; ++i)
        write(entryOf(home, i),
              "[Desktop Entry]\nType=Application\nName=Entry " + std::to_string(i) + "\nExec=" + program + "\n");
}

// Takes away the units, instances and entries `goes` picks by their number.
template <typename Goes>
void removeItems(const fs::path& home, Counts counts, Goes goes) {
    const fs::path units = unitFolder(home);
    for (int i = 0; i < counts.units; ++i) {
        if (!goes(i, counts.units)) continue;
        const std::string unit = numbered("unit", i) + ".service";
        fs::remove(units / unit);
        fs::remove(units / "default.target.wants" / unit);
    }
    for (int i = 0; i < counts.instances; ++i) {
        if (goes(i, counts.instances))
            fs::remove(units / "default.target.wants" / (numbered("worker@", i) + ".service"));
    }
    for (int i = 0; i < counts.entries; ++i) {
        if (goes(i, counts.entries)) fs::remove(entryOf(home, i));
    }
}

// What happens to the home between the page's first load and its next showing.
void changeHome(Deed deed, const fs::path& home) {
    switch (deed) {
        case Deed::mostRemoved:
            // All but the first tenth of each kind: long runs of rows go at once.
            removeItems(home, manyItems, [](int i, int count) { return i >= count / 10; });
            break;
        case Deed::halfRemoved:
            removeItems(home, manyItems, [](int i, int) { return i % 2 == 1; });
            break;
        case Deed::programChanged:
            writeBusyHome(home, manyItems, "/bin/true");
            break;
        case Deed::none:
        case Deed::again:
        case Deed::back:
            break;
    }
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
    if (name == "items-553") writeBusyHome(home, {300, 200, 50}, "/usr/bin/true");
    if (name.starts_with("items-3003")) writeBusyHome(home, manyItems, "/usr/bin/true");
    if (name == "entry-20gib") {
        const fs::path entry = config / "autostart/big.desktop";
        write(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n");
        fs::resize_file(entry, std::uintmax_t{20} << 30);
    }
}

void focusMiddleSwitch(StartupView& view) {
    std::vector<QWidget*> rows;
    for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("startupRow"))) {
        if (row->findChild<QCheckBox*>(QStringLiteral("switch"))) rows.push_back(row);
    }
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end(), [&view](QWidget* a, QWidget* b) {
        return a->mapTo(&view, QPoint(0, 0)).y() < b->mapTo(&view, QPoint(0, 0)).y();
    });
    QWidget* row = rows[rows.size() / 2];
    if (auto* area = view.findChild<QScrollArea*>()) area->ensureWidgetVisible(row);
    row->findChild<QCheckBox*>(QStringLiteral("switch"))->setFocus(Qt::TabFocusReason);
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
    const auto rowsOf = [](const StartupView& shown) {
        return static_cast<long long>(shown.findChildren<QWidget*>(QStringLiteral("startupRow")).size());
    };
    if (isManyItems(name)) std::printf(" rows=%lld", rowsOf(view));
    if (const Deed deed = deedOf(name); deed != Deed::none) {
        StartupView* shown = page;
        // The user had gone down the list to the middle, the keyboard on a switch there:
        // the page keeps it there through what follows, or finds it a place when its row goes.
        focusMiddleSwitch(view);
        QElapsedTimer settled;
        settled.start();
        runUntil([&settled] { return settled.elapsed() >= 300; }, 600'000);
        loaded = false;
        stall = 0;
        sinceTick.restart();
        if (deed == Deed::back) {
            // As the Explorer leaves a page for another: out of its holder, then gone.
            host->removeWidget(page);
            delete page;
            shown = new StartupView(home.string());
            QObject::connect(shown, &StartupView::loaded, [&loaded] { loaded = true; });
        } else {
            page->hide();
            // The files change while the page is hidden; that is no work of the page's.
            QElapsedTimer hidden;
            hidden.start();
            runUntil([&hidden] { return hidden.elapsed() >= 300; }, 600'000);
            stall = std::max(stall, sinceTick.elapsed());
            ticks.stop();
            changeHome(deed, home);
            ticks.start(5);
            sinceTick.restart();
        }
        QElapsedTimer againClock;
        againClock.start();
        if (deed == Deed::back) host->addWidget(shown);
        shown->show();
        if (!runUntil([&loaded] { return loaded; }, 600'000)) {
            std::fprintf(stderr, "\ncase %s did not load again within 10 minutes\n", name.c_str());
            return 1;
        }
        const double againSeconds = static_cast<double>(againClock.nsecsElapsed()) / 1e9;
        after.restart();
        runUntil([&after] { return after.elapsed() >= 500; }, 600'000);
        stall = std::max(stall, sinceTick.elapsed());
        std::printf(" again_s=%.3f again_stall_ms=%lld again_rows=%lld", againSeconds, static_cast<long long>(stall),
                    rowsOf(*shown));
    }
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
