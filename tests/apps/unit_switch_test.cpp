#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/launch_control.h"
#include "apps/startup_items.h"
#include "fake_desktop.h"
#include "support/repeated_text.h"

namespace korvane::test {

namespace {

// Every file, folder and link under `root` (links not followed), with what tells them
// apart: a link's target, a folder's mode, a file's size and mode.
std::map<std::string, std::string> treeOf(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        std::ostringstream what;
        if (S_ISLNK(info.st_mode)) {
            what << "link to " << fs::read_symlink(it->path(), error).string();
        } else if (S_ISDIR(info.st_mode)) {
            what << "folder " << std::oct << (info.st_mode & 07777);
        } else {
            what << "file of " << info.st_size << " bytes " << std::oct << (info.st_mode & 07777);
        }
        entries[it->path().string().substr(root.size())] = what.str();
    }
    return entries;
}

const std::string user = "home/.config/systemd/user/";

// A unit of the user's with [Install] lines.
std::string installable(const std::string& install) {
    return "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n" + install;
}

// Writes `text`, then makes the file `length` bytes long with a hole.
void writeLong(TempTree& tree, const std::string& relative, const std::string& text, std::int64_t length) {
    const std::string path = tree.write(relative, text);
    ASSERT_EQ(::truncate(path.c_str(), length), 0) << path;
}

// What systemctl fills in for "%q" in [Install] on this machine (the pretty host name,
// else the short one), asked in a home of its own: the name of the alias it makes for
// "Alias=q-%q.service". Absent without systemctl, or where that makes no alias (a
// pretty host name that can't be part of a unit's name).
std::optional<std::string> hostAsSystemctlNamesIt() {
    FakeDesktop desktop;
    desktop.environment.set("XDG_RUNTIME_DIR", desktop.tree / "run");
    desktop.environment.set("SYSTEMD_OFFLINE", "1");
    if (!desktop.useRealTool("systemctl")) return std::nullopt;
    desktop.tree.mkdir("run");
    desktop.tree.write(user + "p.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nAlias=q-%q.service\n");
    StartupItems::askTool("systemctl", {"--user", "enable", "--", "p.service"}, std::chrono::seconds(60));
    for (const auto& entry : std::filesystem::directory_iterator(desktop.tree / user)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("q-") && name.ends_with(".service") && entry.is_symlink())
            return name.substr(2, name.size() - 2 - 8);
    }
    return std::nullopt;
}

// `text` with each "HOST" in it replaced by `host`.
std::string withHost(std::string text, const std::string& host) {
    for (std::size_t at = text.find("HOST"); at != std::string::npos; at = text.find("HOST", at + host.size()))
        text.replace(at, 4, host);
    return text;
}

StartupItem userItem(const std::string& home, const std::string& label) {
    const auto items = StartupItems::read({StartupItems::defaultFolders(home)[1]}, home).items;
    auto item = std::find_if(items.begin(), items.end(), [&](const StartupItem& i) { return i.label == label; });
    if (item == items.end()) throw std::runtime_error("no item " + label);
    return *item;
}

}  // namespace

// A switch systemctl would carry out only in part before it ran out of time (enabling or
// disabling reads the unit, each unit its Also= names and each alias among them) says at
// once which file is too large and changes nothing. The real systemctl stands by when it
// is installed: asked, it would make the unit's own link, then read for minutes.
TEST(LaunchControl, ASwitchThatWouldReachAUnitTooLargeToReadChangesNothing) {
    const std::int64_t huge = std::int64_t{2} << 30;
    const auto host = hostAsSystemctlNamesIt();
    struct Case {
        std::string name;
        std::function<void(TempTree&)> make;
        std::string tooLarge;  // under the tree; "" for the unit's own file
    };
    std::vector<Case> cases = {
        {"Also= names a 2 GiB unit",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=big.service\n"));
             writeLong(tree, user + "big.service", installable(""), huge);
         },
         user + "big.service"},
        {"Also= names a unit of continued lines",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=other.service lines.service\n"));
             tree.write(user + "other.service", installable(""));
             tree.write(user + "lines.service", installable("X=\\\n" + repeated("\\\n", 60 << 10)));
         },
         user + "lines.service"},
        {"Also= names an instance of a 2 GiB template",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=big@x.service\n"));
             writeLong(tree, user + "big@.service", installable(""), huge);
         },
         user + "big@.service"},
        {"Also= names an alias of a 2 GiB unit",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=alias.service\n"));
             writeLong(tree, "opt/big.service", installable(""), huge);
             tree.symlink(tree / "opt/big.service", user + "alias.service");
         },
         user + "alias.service"},
        {"an alias whose unit's name leads to a 2 GiB file where systemd looks first",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=alias.service\n"));
             tree.write("opt/real.service", installable(""));
             tree.symlink(tree / "opt/real.service", user + "alias.service");
             writeLong(tree, "run/systemd/user/real.service", installable(""), huge);
         },
         "run/systemd/user/real.service"},
        {"an Also= unit's own Also=",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable("Also=middle.service\n"));
             tree.write(user + "middle.service", installable("Also=small.service big.service\n"));
             writeLong(tree, user + "big.service", installable(""), huge);
         },
         user + "big.service"},
        {"Also= in a drop-in",
         [&](TempTree& tree) {
             tree.write(user + "small.service", installable(""));
             tree.write(user + "small.service.d/also.conf", "[Install]\nAlso=big.service\n");
             writeLong(tree, user + "big.service", installable(""), huge);
         },
         user + "big.service"},
        {"Also= names units too many to read together",
         [&](TempTree& tree) {
             std::string also = "Also=";
             for (int i = 0; i < 8; ++i) {
                 const std::string name = "u" + std::to_string(i) + ".service";
                 also += name + " ";
                 tree.write(user + name, installable(repeated("\n", 40 << 10)));
             }
             tree.write(user + "small.service", installable(also + "\n"));
         },
         ""},
    };
    // Named through a specifier: the unit systemctl fills the name in to.
    if (host) {
        cases.push_back({"Also= names a 600 KB unit through the host's pretty name",
                         [&](TempTree& tree) {
                             tree.write(user + "small.service", installable("Also=other.service %q-big.service\n"));
                             tree.write(user + "other.service", installable(""));
                             tree.write(user + *host + "-big.service",
                                        installable("X=\\\n" + repeated("\\\n", 600 << 10)));
                         },
                         user + *host + "-big.service"});
    }
    for (const auto& c : cases) {
        for (const bool on : {true, false}) {
            FakeDesktop desktop;
            auto& tree = desktop.tree;
            desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
            // Never the user's own service manager: files change here or nowhere.
            desktop.environment.set("SYSTEMD_OFFLINE", "1");
            desktop.useRealTool("systemctl");
            tree.mkdir("run/systemd/user");
            c.make(tree);
            if (!on) {
                tree.mkdir(user + "default.target.wants");
                tree.symlink("../small.service", user + "default.target.wants/small.service");
            }
            const StartupItem item = userItem(desktop.home(), "small.service");
            const auto before = treeOf(tree.path());
            const auto callsBefore = desktop.calls().size();
            const auto answer = LaunchControl::setEnabled(item, on, desktop.home(), tree / "etc/xdg/autostart",
                                                          std::chrono::seconds(5));
            const std::string file = c.tooLarge.empty() ? item.url : tree / c.tooLarge;
            EXPECT_EQ(answer, file + " is too large to change safely, so it can't be switched here.")
                << c.name << (on ? ", on" : ", off");
            EXPECT_EQ(desktop.calls().size(), callsBefore) << c.name << (on ? ", on" : ", off");
            EXPECT_EQ(treeOf(tree.path()), before) << c.name << (on ? ", on" : ", off");
        }
    }
}

// "systemctl enable" and "disable" change one link after another: one that fails, or runs
// out of time, part way leaves the links and folders of the user's unit folder as they
// were before it ran, and says what went wrong.
TEST(LaunchControl, ASwitchThatFailsPartWayLeavesTheLinksAsTheyWere) {
    const std::string enabling = installable("Also=c.service\n");
    const std::string blocked = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=blocked.target\n";
    struct Case {
        std::string name;
        bool realSystemctl;
        bool on;
        std::function<void(FakeDesktop&)> make;
        std::optional<std::string> answer;  // absent: whatever systemctl printed, not nothing
    };
    const std::vector<Case> cases = {
        {"enabling fails once the first link is made", true, true,
         [&](FakeDesktop& desktop) {
             // Enabling c.service needs a folder where a file is.
             desktop.tree.write(user + "blocked.target.wants", "not a folder");
         },
         std::nullopt},
        {"enabling fails once the first link is made through the user's linked wants folder", true, true,
         [&](FakeDesktop& desktop) {
             auto& tree = desktop.tree;
             tree.mkdir("home/dotfiles/wants");
             tree.symlink(tree / "home/dotfiles/wants", user + "default.target.wants");
             tree.write(user + "blocked.target.wants", "not a folder");
         },
         std::nullopt},
        {"disabling fails once the first link is gone", true, false,
         [&](FakeDesktop& desktop) {
             auto& tree = desktop.tree;
             tree.mkdir(user + "default.target.wants");
             tree.symlink(tree / (user + "a.service"), user + "default.target.wants/a.service");
             tree.mkdir(user + "blocked.target.wants");
             tree.symlink(tree / (user + "c.service"), user + "blocked.target.wants/c.service");
             tree.chmod(user + "blocked.target.wants", 0555);
         },
         std::nullopt},
        {"enabling runs out of time part way", false, true,
         [&](FakeDesktop& desktop) {
             desktop.script("systemctl", "enable",
                            "u=\"$HOME/.config/systemd/user\"\n"
                            "mkdir -p \"$u/default.target.wants\" && ln -s ../a.service \"$u/default.target.wants/\"\n"
                            "ln -s a.service \"$u/alias.service\"\n"
                            "ln -sfn ../a.service \"$u/timers.target.wants/other.service\"\n"
                            "exec sleep 600\n");
         },
         "systemctl did not answer in time."},
        {"disabling runs out of time part way", false, false,
         [&](FakeDesktop& desktop) {
             auto& tree = desktop.tree;
             tree.mkdir(user + "default.target.wants");
             tree.symlink("../a.service", user + "default.target.wants/a.service");
             tree.symlink("a.service", user + "alias.service");
             desktop.script("systemctl", "disable",
                            "u=\"$HOME/.config/systemd/user\"\n"
                            "rm \"$u/default.target.wants/a.service\" \"$u/alias.service\"\n"
                            "rmdir \"$u/default.target.wants\"\n"
                            "exec sleep 600\n");
         },
         "systemctl did not answer in time."},
        {"enabling fails with a link made", false, true,
         [&](FakeDesktop& desktop) {
             desktop.script("systemctl", "enable",
                            "mkdir -p \"$HOME/.config/systemd/user/default.target.wants\"\n"
                            "ln -s ../a.service \"$HOME/.config/systemd/user/default.target.wants/\"\n"
                            "echo 'Failed to enable unit: Read-only file system'\nexit 1\n");
         },
         "Failed to enable unit: Read-only file system\n"},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        if (c.realSystemctl && !desktop.useRealTool("systemctl")) continue;
        // Root writes into a folder whatever its mode says.
        if (c.realSystemctl && !c.on && ::geteuid() == 0) continue;
        tree.write(user + "a.service", enabling);
        tree.write(user + "c.service", blocked);
        // Links of other units, which stay as they are.
        tree.write(user + "other.service", installable(""));
        tree.mkdir(user + "timers.target.wants");
        tree.symlink("../other.service", user + "timers.target.wants/other.service");
        tree.symlink("other.service", user + "other-alias.service");
        c.make(desktop);
        const StartupItem item = userItem(desktop.home(), "a.service");
        const auto before = treeOf(tree / "home");
        // A short limit only where systemctl is meant to run it out; one that answers is given
        // a limit it keeps on any machine.
        const bool runsOut = c.answer == "systemctl did not answer in time.";
        const auto answer = LaunchControl::setEnabled(item, c.on, desktop.home(), tree / "etc/xdg/autostart",
                                                      std::chrono::seconds(runsOut ? 2 : 60));
        ASSERT_TRUE(answer) << c.name;
        if (c.answer) {
            EXPECT_EQ(answer, c.answer) << c.name;
        } else {
            EXPECT_NE(answer->find("Failed to"), std::string::npos) << c.name << ": " << *answer;
        }
        EXPECT_EQ(desktop.callsStartingWith(std::string("systemctl --user ") + (c.on ? "enable" : "disable")), 1)
            << c.name;
        EXPECT_EQ(treeOf(tree / "home"), before) << c.name;
        if (c.realSystemctl && !c.on) tree.chmod(user + "blocked.target.wants", 0755);
    }
}

// Enabling makes a link for each Alias= of the unit and of each unit its Also= names
// beside the wants links, a template's alias given the instance switched on; one that
// fails part way takes away the aliases it made too, so that systemctl lists the same
// units as before. The aliases are read as systemd reads them: repeated keys add, an
// empty one clears, lines go on after a "\", quotes go, specifiers are filled in, and
// the drop-ins of the instance and of its template (the first of a name) add theirs.
TEST(LaunchControl, AFailedSwitchTakesAwayTheAliasesItMade) {
    const std::string wanted = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
    struct Case {
        std::string name;
        std::function<void(TempTree&)> make;
        std::string unit;                  // what is switched on
        std::vector<std::string> aliases;  // the links systemctl makes for it, or how their names start
    };
    const std::vector<Case> cases = {
        {"a template's alias, its Also= unit's target folder blocked",
         [&](TempTree& tree) { tree.write(user + "foo@.service", wanted + "Alias=bar@.service\nAlso=c.service\n"); },
         "foo@x.service",
         {"bar@x.service"}},
        {"an alias name another unit's link holds already",
         [&](TempTree& tree) {
             tree.write(user + "foo@.service", wanted + "Alias=bar@.service q@.service\nAlso=c.service\n");
             tree.symlink(tree / (user + "other@.service"), user + "bar@x.service");
         },
         "foo@x.service",
         {"q@x.service"}},
        {"aliases written every way systemd reads them",
         [&](TempTree& tree) {
             tree.write(user + "foo@.service",
                        "[Unit]\nDescription=Alias=not@.service\n" + wanted +
                            "Alias=gone@.service\nAlias=\n"
                            "Alias=bar@.service \"q@%i.service\"  \\\n  b\\\n# Alias=comment@.service\n az@.service\n"
                            " Alias = %p-two@%i.service 'sp aced@.service'\n"
                            "Also=c.service d@%i.service\n[X-Other]\nAlias=other@.service\n");
             tree.write(user + "d@.service", wanted + "Alias=e@.service\n");
             tree.write(user + "foo@x.service.d/more.conf", "[Install]\nAlias=drop@.service\n");
             tree.write(user + "foo@.service.d/more.conf", "[Install]\nAlias=hidden@.service\n");
             tree.write(user + "foo@.service.d/other.conf", "[Install]\nAlias=tmpl@.service\n");
         },
         "foo@x.service",
         {"bar@x.service", "q@x.service", "az@x.service", "foo-two@x.service", "drop@x.service", "tmpl@x.service",
          "e@x.service"}},
        {"specifiers systemd fills in [Install], and some it refuses there",
         [&](TempTree& tree) {
             tree.write(user + "foo-bar@.service",
                        wanted +
                            "Alias=o-%o-%w@.service a-%a@.service g-%g-%G@.service u-%u-%U@.service "
                            "h-%H-%l@.service v-%v@.service W-%W-%B-%A-%M@.service j-%j-%p@.service "
                            "t-%t@.service P-%P@.service\nAlso=c.service\n");
         },
         "foo-bar@x.service",
         {"o-", "a-", "g-", "u-", "h-", "v-", "W-", "j-bar-foo-bar@x.service"}},
        {"a plain unit's aliases and its Also= instance's",
         [&](TempTree& tree) {
             tree.write(user + "a.service", wanted + "Alias=a-one.service a-two.service\nAlso=d@y.service c.service\n");
             tree.write(user + "d@.service", wanted + "Alias=e@.service %j-%i.service\n");
         },
         "a.service",
         {"a-one.service", "a-two.service", "e@y.service"}},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        if (!desktop.useRealTool("systemctl")) GTEST_SKIP() << "systemctl isn't installed";
        tree.mkdir("run");
        // Enabling c.service needs a folder where a file is: the switch fails there.
        tree.write(user + "c.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=blocked.target\n");
        tree.write(user + "blocked.target.wants", "not a folder");
        // Another unit's alias and wants link, which stay.
        tree.write(user + "other@.service", wanted + "Alias=bar@.service\n");
        tree.symlink(tree / (user + "other@.service"), user + "bar@z.service");
        tree.mkdir(user + "default.target.wants");
        tree.symlink(tree / (user + "other@.service"), user + "default.target.wants/other@z.service");
        c.make(tree);
        const std::string templateFile = StartupItems::templateOf(c.unit).value_or(c.unit);
        const StartupItem item(tree / (user + templateFile), c.unit, "/usr/bin/true", false, "You",
                               StartupKind::userUnit);
        const auto listed = [] {
            const auto answer = StartupItems::askTool("systemctl", {"--user", "list-unit-files", "--no-legend"},
                                                      std::chrono::seconds(60));
            return answer && answer->status == 0 && !answer->timedOut ? answer->output : std::string("no answer");
        };
        const auto before = treeOf(tree / "home");
        const std::string listedBefore = listed();
        const auto answer =
            LaunchControl::setEnabled(item, true, desktop.home(), tree / "etc/xdg/autostart", std::chrono::seconds(60));
        ASSERT_TRUE(answer) << c.name;
        EXPECT_NE(answer->find("blocked.target.wants/c.service"), std::string::npos) << c.name << ": " << *answer;
        // systemctl made them before it failed.
        for (const auto& alias : c.aliases) {
            EXPECT_NE(answer->find("Created symlink " + desktop.home() + "/.config/systemd/user/" + alias),
                      std::string::npos)
                << c.name << ", " << alias << ": " << *answer;
        }
        EXPECT_EQ(treeOf(tree / "home"), before) << c.name;
        EXPECT_EQ(listed(), listedBefore) << c.name;
    }
}

// A failed switch takes away every link systemctl made, whatever it is named: names it
// fills in from "%q" (the pretty host name, else the short one), in Also= and in a plain
// unit's or a template's Alias=, and names that start with "-" or hold "..", of units
// Also= names and of a template's aliases; a failed switch off puts back every such link
// it removed. The whole home and what systemctl lists are as before.
TEST(LaunchControl, AFailedSwitchTakesAwayTheLinksOfEveryNameSystemctlGives) {
    const auto host = hostAsSystemctlNamesIt();
    if (!host) GTEST_SKIP() << "systemctl isn't installed, or makes no unit name of the host's name";
    const std::string wanted = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
    struct Case {
        std::string name;
        std::map<std::string, std::string> units;  // in the unit folder, "HOST" for the host's name
        std::string unit;                          // what is switched
        std::vector<std::string> changed;          // links systemctl makes (removes) before it fails
        bool on = true;
        std::vector<std::string> enabled = {};  // units with a link in default.target.wants before
    };
    const std::vector<Case> cases = {
        {"%q in Also=",
         {{"a.service", wanted + "Also=%q-h.service c.service\n"},
          {"HOST-h.service", wanted + "Alias=h-alias.service\n"}},
         "a.service",
         {"default.target.wants/HOST-h.service", "h-alias.service"}},
        {"%q in a plain unit's Alias=",
         {{"a.service", wanted + "Alias=t-%q.service\nAlso=c.service\n"}},
         "a.service",
         {"t-HOST.service"}},
        {"%q in a template's Alias=",
         {{"foo@.service", wanted + "Alias=t-%q@.service\nAlso=c.service\n"}},
         "foo@x.service",
         {"t-HOST@x.service"}},
        {"Also= names -x.service",
         {{"a.service", wanted + "Also=-x.service c.service\n"}, {"-x.service", wanted}},
         "a.service",
         {"default.target.wants/-x.service"}},
        {"Also= names x..y.service",
         {{"a.service", wanted + "Also=x..y.service c.service\n"}, {"x..y.service", wanted}},
         "a.service",
         {"default.target.wants/x..y.service"}},
        {"a template's alias -bar@.service",
         {{"foo@.service", wanted + "Alias=-bar@.service\nAlso=c.service\n"}},
         "foo@x.service",
         {"-bar@x.service"}},
        {"a template's alias b..r@.service",
         {{"foo@.service", wanted + "Alias=b..r@.service\nAlso=c.service\n"}},
         "foo@x.service",
         {"b..r@x.service"}},
        {"switched off, Also= names -x.service, x..y.service and %q-h.service",
         {{"a.service", wanted + "Also=-x.service x..y.service %q-h.service c.service\n"},
          {"-x.service", wanted},
          {"x..y.service", wanted},
          {"HOST-h.service", wanted}},
         "a.service",
         {"default.target.wants/-x.service", "default.target.wants/x..y.service",
          "default.target.wants/HOST-h.service"},
         false,
         {"a.service", "-x.service", "x..y.service", "HOST-h.service"}},
    };
    for (const auto& c : cases) {
        // Root writes into a folder whatever its mode says.
        if (!c.on && ::geteuid() == 0) continue;
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        ASSERT_TRUE(desktop.useRealTool("systemctl"));
        tree.mkdir("run");
        // Enabling c.service needs a folder where a file is, and disabling it a link in a
        // folder that can't be written: the switch fails there.
        tree.write(user + "c.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=blocked.target\n");
        if (c.on) {
            tree.write(user + "blocked.target.wants", "not a folder");
        } else {
            tree.mkdir(user + "blocked.target.wants");
            tree.symlink(tree / (user + "c.service"), user + "blocked.target.wants/c.service");
            tree.chmod(user + "blocked.target.wants", 0555);
        }
        // Another unit's wants link, which stays.
        tree.write(user + "other.service", wanted);
        tree.mkdir(user + "default.target.wants");
        tree.symlink(tree / (user + "other.service"), user + "default.target.wants/other.service");
        for (const auto& [file, text] : c.units) tree.write(user + withHost(file, *host), text);
        for (const auto& unit : c.enabled) {
            const std::string name = withHost(unit, *host);
            tree.symlink(tree / (user + name), user + "default.target.wants/" + name);
        }
        const std::string file = StartupItems::templateOf(c.unit).value_or(c.unit);
        const StartupItem item(tree / (user + file), c.unit, "/usr/bin/true", false, "You", StartupKind::userUnit);
        const auto listed = [] {
            const auto answer = StartupItems::askTool("systemctl", {"--user", "list-unit-files", "--no-legend"},
                                                      std::chrono::seconds(60));
            return answer && answer->status == 0 && !answer->timedOut ? answer->output : std::string("no answer");
        };
        const auto before = treeOf(tree / "home");
        const std::string listedBefore = listed();
        const auto answer =
            LaunchControl::setEnabled(item, c.on, desktop.home(), tree / "etc/xdg/autostart", std::chrono::seconds(60));
        ASSERT_TRUE(answer) << c.name;
        EXPECT_NE(answer->find("blocked.target.wants/c.service"), std::string::npos) << c.name << ": " << *answer;
        for (const auto& link : c.changed) {
            const std::string path = desktop.home() + "/.config/systemd/user/" + withHost(link, *host);
            EXPECT_NE(answer->find(c.on ? "Created symlink " + path : "Removed \"" + path + "\""), std::string::npos)
                << c.name << ", " << link << ": " << *answer;
        }
        EXPECT_EQ(treeOf(tree / "home"), before) << c.name;
        EXPECT_EQ(listed(), listedBefore) << c.name;
        if (!c.on) tree.chmod(user + "blocked.target.wants", 0755);
    }
}

// A switch that fails after systemctl made or removed a link puts back exactly what it
// changed: through the folders the user keeps elsewhere behind links (the links stay),
// leaving what something else made meanwhile and no folder of its own making, and it
// says in words what went wrong even where systemctl printed nothing.
TEST(LaunchControl, AFailedSwitchPutsBackExactlyWhatItChanged) {
    const std::string units = "$HOME/.config/systemd/user";
    const std::string makeLink = "mkdir -p \"" + units + "/default.target.wants\"\nln -s \"" + units +
                                 "/a.service\" \"" + units + "/default.target.wants/a.service\"\n";
    const std::string fail = "echo 'Failed to enable unit: Input/output error'\nexit 1\n";
    struct Case {
        std::string name;
        bool on;
        std::function<void(TempTree&)> make;  // before the unit is written
        std::string script;                   // what the stand-in systemctl does
        std::string answer;
        std::map<std::string, std::string> meanwhile = {};  // what others added, under the home
        bool unitElsewhere = false;                         // the unit lies in the data folder
        std::string install = "";                           // more [Install] lines of the unit
    };
    const std::vector<Case> cases = {
        {"the wants folder is the user's link to another folder", true,
         [](TempTree& tree) {
             tree.mkdir("home/dotfiles/wants");
             tree.symlink(tree / "home/dotfiles/wants", user + "default.target.wants");
         },
         makeLink + fail, "Failed to enable unit: Input/output error\n"},
        {"the unit folder itself is the user's link", true,
         [](TempTree& tree) {
             tree.mkdir("home/dotfiles/user");
             tree.mkdir("home/.config/systemd");
             tree.symlink(tree / "home/dotfiles/user", "home/.config/systemd/user");
         },
         makeLink + fail, "Failed to enable unit: Input/output error\n"},
        {"a link of the unit's in the user's linked wants folder is removed", false,
         [](TempTree& tree) {
             tree.mkdir("home/dotfiles/wants");
             tree.symlink(tree / (user + "a.service"), "home/dotfiles/wants/a.service");
             tree.symlink("../dotfiles/wants", "home/.config/wants");
             tree.symlink("../../wants", user + "default.target.wants");
         },
         "rm \"" + units + "/default.target.wants/a.service\"\n" + fail, "Failed to enable unit: Input/output error\n"},
        // The same link text, switched meanwhile to another profile's folder, which holds
        // the user's own link of the unit: that folder is not the one noted.
        {"the user's linked wants folder leads to another folder since it was noted",
         true,
         [](TempTree& tree) {
             tree.mkdir("home/profile/wants");
             tree.mkdir("home/other/wants");
             tree.symlink(tree / (user + "a.service"), "home/other/wants/a.service");
             tree.symlink("profile", "home/dotfiles");
             tree.symlink(tree / "home/dotfiles/wants", user + "default.target.wants");
         },
         "ln -sfn other \"$HOME/dotfiles\"\n" + fail,
         "Failed to enable unit: Input/output error\n",
         {{"/dotfiles", "link to other"}}},
        {"a link of another unit made meanwhile stays",
         true,
         [](TempTree&) {},
         makeLink + "mkdir -m 755 \"" + units + "/paths.target.wants\"\nln -s \"" + units + "/b.service\" \"" + units +
             "/paths.target.wants/\"\nln -s \"" + units + "/b.service\" \"" + units + "/timers.target.wants/\"\n" +
             fail,
         "Failed to enable unit: Input/output error\n",
         {{"/.config/systemd/user/paths.target.wants", "folder 755"},
          {"/.config/systemd/user/paths.target.wants/b.service", "link to HOME/.config/systemd/user/b.service"},
          {"/.config/systemd/user/timers.target.wants/b.service", "link to HOME/.config/systemd/user/b.service"}}},
        {"a failure that prints nothing", true, [](TempTree&) {}, makeLink + "exit 3\n",
         "systemctl exited with status 3."},
        {"a first switch in a home without ~/.config",
         true,
         [](TempTree&) {},
         makeLink + fail,
         "Failed to enable unit: Input/output error\n",
         {},
         true},
        // Only a unit's name names a link of the switch's: the links of these names,
        // leading elsewhere, stay. Those of the aliases "-dash.service" and "x..y.service",
        // which systemctl makes, go.
        {"Alias= words that are no unit's own name",
         true,
         [](TempTree&) {},
         makeLink + "ln -s a.service \"" + units + "/good.service\"\n" +
             "for n in -dash.service x..y.service dir.service home.service; do ln -s ../other.service \"" + units +
             "/$n\"; done\nln -s .. \"" + units + "/dots.service\"\n" + fail,
         "Failed to enable unit: Input/output error\n",
         {{"/.config/systemd/user/dir.service", "link to ../other.service"},
          {"/.config/systemd/user/home.service", "link to ../other.service"},
          {"/.config/systemd/user/dots.service", "link to .."}},
         false,
         "Alias=good.service .. ../dots.service -dash.service x..y.service sub/dir.service %h.service "
         "/home.service\n"},
        {"a first switch in a home without ~/.config/systemd",
         true,
         [](TempTree& tree) { tree.write("home/.config/app.conf", "mine"); },
         makeLink + fail,
         "Failed to enable unit: Input/output error\n",
         {},
         true},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        c.make(tree);
        const std::string folder = c.unitElsewhere ? "home/.local/share/systemd/user/" : user;
        tree.write(folder + "a.service", installable(c.install));
        if (!c.unitElsewhere) {
            tree.write(user + "b.service", installable(""));
            tree.mkdir(user + "timers.target.wants");
            tree.symlink("../other.service", user + "timers.target.wants/other.service");
        }
        if (!c.on) desktop.script("systemctl", "disable", c.script);
        if (c.on) desktop.script("systemctl", "enable", c.script);
        const StartupItem item(tree / (folder + "a.service"), "a.service", "/usr/bin/true", false, "You",
                               StartupKind::userUnit);
        auto expected = treeOf(tree / "home");
        for (const auto& [path, what] : c.meanwhile) {
            std::string entry = what;
            if (entry.starts_with("link to HOME")) entry = "link to " + desktop.home() + entry.substr(12);
            expected[path] = entry;
        }
        const auto answer =
            LaunchControl::setEnabled(item, c.on, desktop.home(), tree / "etc/xdg/autostart", std::chrono::seconds(10));
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(desktop.callsStartingWith(std::string("systemctl --user ") + (c.on ? "enable" : "disable")), 1)
            << c.name;
        EXPECT_EQ(treeOf(tree / "home"), expected) << c.name;
    }
}

// The links of the unit folder are noted within bounds of entries, depth and bytes (of
// paths and link targets, each target up to 4 KiB). A folder past one before the switch is
// not switched, as nothing could be put back; one the switch takes past one is left as it
// is, and the answer says that what systemctl changed there was not put back.
TEST(LaunchControl, LinksPastWhatANoteHoldsAreNeverActedOn) {
    const std::string far = "/" + repeated(std::string(255, 'x') + "/", 15 * 256);
    const std::size_t links = LaunchControl::linkTreeBytes / far.size() + 1;
    ASSERT_LT(links, LaunchControl::linkTreeLimit);
    const std::string deep = "deep/" + repeated("d/", 2 * (LaunchControl::linkTreeDepth + 8));
    const std::string units = "$HOME/.config/systemd/user";
    const std::string makeLink =
        "mkdir -p \"" + units + "/default.target.wants\"\nln -s ../a.service \"" + units + "/default.target.wants/\"\n";
    const std::string fail = "echo 'Failed to enable unit: Input/output error'\nexit 1\n";
    struct Case {
        std::string name;
        std::function<void(TempTree&)> make;
        std::string script;  // what the stand-in systemctl does; "" when it is never asked
    };
    const std::vector<Case> cases = {
        {"long link targets before the switch",
         [&](TempTree& tree) {
             for (std::size_t i = 0; i < links; ++i) {
                 const std::string name = "l" + std::to_string(i) + ".service";
                 tree.symlink(far + name, user + "default.target.wants/" + name);
             }
         },
         ""},
        {"deep folders before the switch", [&](TempTree& tree) { tree.mkdir(user + deep); }, ""},
        {"long link targets made by the switch", [](TempTree&) {},
         makeLink + "i=0; while [ $i -lt " + std::to_string(links) + " ]; do echo \"" + far +
             "l$i.service\"; i=$((i+1)); done | xargs ln -s -t \"" + units + "/default.target.wants\"\n" + fail},
        {"deep folders made by the switch", [](TempTree&) {},
         makeLink + "mkdir -p \"" + units + "/" + deep + "\"\n" + fail},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        tree.write(user + "a.service", installable(""));
        c.make(tree);
        if (!c.script.empty()) desktop.script("systemctl", "enable", c.script);
        const StartupItem item(tree / (user + "a.service"), "a.service", "/usr/bin/true", false, "You",
                               StartupKind::userUnit);
        const std::string folder = StartupItems::userUnitConfigFolder(desktop.home());
        const auto before = treeOf(tree / "home");
        const auto answer =
            LaunchControl::setEnabled(item, true, desktop.home(), tree / "etc/xdg/autostart", std::chrono::seconds(60));
        if (c.script.empty()) {
            EXPECT_EQ(answer, folder + " is too large to change safely, so it can't be switched here.") << c.name;
            EXPECT_EQ(desktop.callsStartingWith("systemctl --user enable"), 0) << c.name;
            EXPECT_EQ(treeOf(tree / "home"), before) << c.name;
            continue;
        }
        EXPECT_EQ(answer, "Failed to enable unit: Input/output error\nCouldn't put back what systemctl changed in " +
                              folder + ": it's too large to go through safely.")
            << c.name;
        // Nothing was gone through, so nothing was taken away.
        EXPECT_TRUE(test::exists(tree / (user + "default.target.wants/a.service"))) << c.name;
    }
}

// Putting the links back reaches each entry a folder at a time without following a link
// and removes it only while it is a link: a folder swapped for a link to another folder
// after the links were noted leads nowhere, and a file of the same name there stays. The
// user's own link to a folder is followed only to the very folder it led to when noted:
// pointed elsewhere since, it leads nowhere either, even to a link of the same target.
TEST(LaunchControl, PuttingTheLinksBackRemovesOnlyLinksUnderTheFolder) {
    struct Case {
        std::string name;
        std::string swapped;  // the folder swapped for a link, under the unit folder
        std::string path;     // the link made since, under the unit folder
        bool usersLink;       // the swapped folder was the user's link to a folder when noted
    };
    const std::vector<Case> cases = {
        {"a wants folder", "default.target.wants", "default.target.wants/a.service", false},
        {"a folder above it", "deep", "deep/default.target.wants/a.service", false},
        {"the user's linked wants folder", "default.target.wants", "default.target.wants/a.service", true},
        {"the user's linked folder above it", "deep", "deep/default.target.wants/a.service", true},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const std::string folder = tree / "units";
        tree.write("units/a.service", installable(""));
        if (c.usersLink) {
            tree.mkdir("dotfiles/" + c.swapped);
            tree.symlink(tree / ("dotfiles/" + c.swapped), "units/" + c.swapped);
        } else {
            tree.mkdir("units/" + c.swapped);
        }
        const auto before = LaunchControl::noteLinks(folder);
        ASSERT_TRUE(before) << c.name;
        tree.mkdir("units/" + c.path.substr(0, c.path.rfind('/')));
        tree.symlink(tree / "units/a.service", "units/" + c.path);
        const auto after = LaunchControl::noteLinks(folder, &*before);
        ASSERT_TRUE(after) << c.name;
        ASSERT_TRUE(after->links.contains(c.path)) << c.name;
        // Elsewhere, a regular file where the link was; behind the user's link, one
        // leading where the link made since does.
        if (c.usersLink) {
            tree.mkdir("elsewhere/" + c.path.substr(0, c.path.rfind('/')));
            tree.symlink(tree / "units/a.service", "elsewhere/" + c.path);
            ASSERT_EQ(::unlink((tree / ("units/" + c.swapped)).c_str()), 0) << c.name;
        } else {
            tree.write("elsewhere/" + c.path, "mine");
            ASSERT_EQ(::rename((tree / ("units/" + c.swapped)).c_str(), (tree / "moved").c_str()), 0) << c.name;
        }
        tree.symlink(tree / ("elsewhere/" + c.swapped), "units/" + c.swapped);
        const auto elsewhere = treeOf(tree / "elsewhere");
        ASSERT_TRUE(elsewhere.contains("/" + c.path)) << c.name;
        LaunchControl::restoreLinks(folder, *before, *after, {"a.service"});
        EXPECT_EQ(treeOf(tree / "elsewhere"), elsewhere) << c.name;
    }
}

// A name that leaves its folder never makes a link the switch's, whatever the names of
// the switch hold: links made since whose targets end in "..", "." or "/" stay, as does
// every link when the names are only such.
TEST(LaunchControl, NamesThatLeaveTheirFolderNeverAct) {
    const std::vector<std::set<std::string>> cases = {{".."}, {"."}, {""}, {"a/b"}, {"..", ".", "", "a/b", "sub/"}};
    for (const auto& names : cases) {
        TempTree tree;
        const std::string folder = tree / "units";
        tree.write("units/a.service", installable(""));
        tree.mkdir("units/sub");
        const auto before = LaunchControl::noteLinks(folder);
        ASSERT_TRUE(before);
        tree.symlink("..", "units/up.service");
        tree.symlink(".", "units/here.service");
        tree.symlink("sub/", "units/slash.service");
        tree.symlink("a/b", "units/ab.service");
        const auto after = LaunchControl::noteLinks(folder, &*before);
        ASSERT_TRUE(after);
        const auto made = treeOf(folder);
        LaunchControl::restoreLinks(folder, *before, *after, names);
        EXPECT_EQ(treeOf(folder), made) << names.size() << " names, the first \"" << *names.begin() << "\"";
    }
}

}  // namespace korvane::test
