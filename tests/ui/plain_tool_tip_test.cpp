// Tool tips that carry a name or path from outside show it as written: Qt reads a tool tip
// as markup whenever it looks like markup, so a folder named "<b>x</b>" must not turn bold
// and an "<img>" must not become a picture.

#include "ui/plain_tool_tip.h"

#include <QCoreApplication>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "explorer_window/file_list_model.h"
#include "explorer_window/find_results_model.h"
#include "popover/sized_item_row.h"
#include "spacemap/path_bar_view.h"
#include "spacemap/space_list_model.h"
#include "ui/run_until.h"
#include "support/background.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "system/activity_page.h"
#include "system/monitor_model.h"
#include "ui/symbol_button.h"

namespace korvane {
namespace {

using test::ScopedEnvironment;
using test::TempTree;

// What the user sees: the tool tip as QToolTip renders it.
std::string shown(const QString& toolTip) {
    // Renders the tip the way QToolTip decides: only a text that Qt::mightBeRichText takes for
    // markup is read as HTML, and toPlainText then gives what is left on screen. So "<b>x</b>"
    // would show as "x", while "a < b" is not taken for markup and shows unchanged.
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip)) {
        document.setHtml(toolTip);
    } else {
        document.setPlainText(toolTip);
    }
    return document.toPlainText().toStdString();
}

// Each text would change if read as HTML: tags vanish, "&amp;" turns into "&", runs of spaces and
// tabs collapse, and an unclosed comment swallows the rest. After plainToolTip, rendering must
// give back every character, line breaks included.
TEST(PlainToolTip, EveryTextShowsAsWritten) {
    const std::vector<std::string> texts = {
        "<b>x</b>",
        "~/Pictures/<img src=\"/dev/zero\">",
        "Quit <i>tool</i>…",
        "two  spaces and\ta tab <u>",
        "first line <b>\nsecond line",
        "a blank line <p>\n\nbetween",
        "&amp; stays &amp;",
        "<!-- never closed",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(shown(plainToolTip(QString::fromStdString(text))), text) << text;
    }
}

TEST(PlainToolTip, PlainTextsKeepTheirLook) {
    // Texts Qt shows as plain anyway are handed on untouched, line breaks included.
    for (const QString& text : {QStringLiteral("~/Videos/Trip 2024.mov"), QStringLiteral("Used: 4 GB\nFree: 2 GB"),
                                QStringLiteral("a < b"), QString()}) {
        // Compared with the input itself, not its rendered form, so a plain tip is passed on
        // exactly as given rather than rewritten into markup that only renders the same.
        EXPECT_EQ(plainToolTip(text), text) << text.toStdString();
    }
}

// Markup for bold text and an image, used below both as a folder name and as a process name, so
// each view's tool tip carries it.
const std::string hostile = "<b>x</b><img src=\"/dev/zero\">";

// The hostile folder sits in a temporary home with a 4,000-byte clip.mov inside it. Home, the data
// folder and the settings file all point into the tree, so no view reads the real user's files.
TEST(PlainToolTip, NamesFromOutsideShowAsWrittenInEveryToolTip) {
    TempTree tree;
    const std::string home = tree.mkdir("home");
    const std::string folder = home + "/" + hostile;
    tree.writeSize("home/" + hostile + "/clip.mov", 4'000);
    ScopedEnvironment environment;
    environment.useHome(home);
    environment.set("KORVANE_DATA_DIR", tree / "data");
    Settings settings(QString::fromStdString(tree / "Korvane.conf"));
    settings.setValue(QStringLiteral("backgroundUpdateInterval"), 0);

    struct Case {
        const char* where;
        std::function<QString()> toolTip;
        std::string expected;
    };
    // Each case builds one view on its own and returns its tool tip, with the text expected once
    // rendered: the full path for most, the path under "~/" for the popover row, and "Quit …"
    // wrapped around the name for the stop button.
    const std::vector<Case> cases = {
        {"a row of the Explorer's file lists",
         [&] {
             FileListModel model;
             FileListRow row;
             row.title = QString::fromStdString(hostile);
             row.path = QString::fromStdString(folder);
             row.url = folder;
             model.setRows({row});
             return model.data(model.index(0), Qt::ToolTipRole).toString();
         },
         folder},
        {"a file row of the popover",
         [&] {
             // The row is given home as its last argument, which is why its expected tip starts
             // with "~/" instead of the full path.
             SizedItemRow row(FolderSize{folder + "/clip.mov", 4'000, false}, true, 4'000, nullptr, home);
             return row.toolTip();
         },
         "~/" + hostile + "/clip.mov"},
        {"a row of the space map's list",
         [&] {
             SpaceListModel model;
             model.setItems({FolderSize{folder, 4'000, true}}, 4'000);
             return model.data(model.index(0), Qt::ToolTipRole).toString();
         },
         folder},
        {"a row of Find's results",
         [&] {
             FindResultsModel model(home);
             model.setResults({FolderSize{folder + "/clip.mov", 4'000, false}});
             return model.data(model.index(0, 0), Qt::ToolTipRole).toString();
         },
         folder + "/clip.mov"},
        {"the path bar's crumb",
         [&] {
             ExplorerModel::Environment env;
             env.home = home;
             env.dataFolder = tree / "data";
             env.settings = &settings;
             env.windowOnScreen = [] { return false; };
             env.chooseArchiveFolder = [](const QString&) { return std::optional<std::string>(); };
             ExplorerModel model(env);
             bool loaded = false;
             model.buildIndexIfNeeded([&loaded] { loaded = true; });
             // The map needs a built index and a current path before openInMap can move to the
             // folder; if runUntil gives up, the empty tip fails the comparison below instead of
             // letting the test hang.
             if (!runUntil([&] { return loaded && model.index() && !model.mapPath().empty(); })) return QString();
             model.openInMap(folder);
             PathBarView bar(model);
             const QList<QWidget*> crumbs = bar.crumbs();
             // The last crumb stands for the folder just opened, whose name is the hostile one.
             const QString tip = crumbs.isEmpty() ? QString() : crumbs.back()->toolTip();
             EXPECT_TRUE(test::settleBackground());
             return tip;
         },
         folder},
        {"a process's stop button",
         [&] {
             MonitorModel::Sources sources;
             sources.cpuTicks = [] { return std::optional<CPUTicks>(CPUTicks{100, 100, 100, 100}); };
             sources.memory = [] { return std::optional<MemoryStats>(); };
             sources.network = [] { return NetworkBytes{0, 0}; };
             sources.battery = [] { return std::optional<BatteryStats>(); };
             // The one listed process has id 42 and the hostile name, so its stop button's tip
             // should read "Quit " + name + "…".
             sources.processes = [] { return std::vector<ProcessStat>{{42, hostile, 12.5, 3 << 20, 777}}; };
             sources.ports = [] { return std::vector<ListeningPort>(); };
             sources.volumes = [] { return std::vector<VolumeInfo>(); };
             sources.drives = [] { return std::vector<DriveInfo>(); };
             sources.stop = [](const ProcessIdentity&) { return std::optional<std::string>(); };
             sources.seconds = [] { return 10.0; };
             sources.tickMilliseconds = 3'600'000;
             MonitorModel model(std::move(sources));
             ActivityPage page(model);
             page.resize(860, 1000);
             page.show();
             EXPECT_TRUE(test::settleBackground());
             // Found by object name; a missing button gives an empty tip, which fails the
             // comparison instead of crashing.
             auto* stop = page.findChild<SymbolButton*>(QStringLiteral("stopButton"));
             const QString tip = stop ? stop->toolTip() : QString();
             page.hide();
             EXPECT_TRUE(test::settleBackground());
             return tip;
         },
         "Quit " + hostile + "…"},
    };
    for (const Case& item : cases) {
        // Each case runs only here, one after another; a failure names the view and prints the raw
        // tip next to it.
        const QString toolTip = item.toolTip();
        EXPECT_EQ(shown(toolTip), item.expected) << item.where << ": " << toolTip.toStdString();
    }
}

}  // namespace
}  // namespace korvane
