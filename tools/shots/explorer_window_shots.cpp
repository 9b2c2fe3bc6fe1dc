// Pictures of the Explorer window: the scan in progress, every one of its pages filled
// from the fixture home, the empty states and a confirmation. On a screen layout of the
// caller's (see main.cpp) the window is drawn at the size it opens with on that screen,
// and each picture is checked for bars and content out of reach (see reach_check.h).

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

#include "app/settings.h"
#include "apps/apps_model.h"
#include "apps/startup_view.h"
#include "explorer/explorer_model.h"
#include "explorer_window/cleanup_list_view.h"
#include "explorer_window/explorer_view.h"
#include "fixture_explorer.h"
#include "fixture_home.h"
#include "fixture_pages.h"
#include "hosted_page.h"
#include "shot_registry.h"
#include "spacemap/space_map_page.h"
#include "ui/appearance.h"
#include "ui/trash_bar.h"

namespace {

using namespace korvane;
using korvane::shots::FixtureExplorer;
using korvane::shots::FixtureHome;
using korvane::shots::hosting;
using ShotRegistrar = korvane::shots::WindowShotRegistrar;

// The size the window is drawn at; on a screen layout the opening size is used instead.
const QSize windowSize(1180, 740);

// Paths are read as UTF-8, so names with non-ASCII characters survive.
std::string fixturePath(const char* relative) {
    return FixtureHome::shared().file(QString::fromUtf8(relative)).toStdString();
}

// The section is set before the view is made, so the window opens on that page.
ExplorerView* window(ExplorerModel& model, ExplorerSection section) {
    model.setSection(section);
    return new ExplorerView(model, FixtureExplorer::settings());
}

// Four items staged from four different pages, totalling 11.202 GB (5.78 + 0.912 + 4.2 + 0.31).
void stageSome(ExplorerModel& model) {
    model.stage(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"), 5'780'000'000, QStringLiteral("Old files"));
    model.stage(fixturePath("Projects/webshop/node_modules"), 912'000'000, QStringLiteral("Space map"));
    model.stage(fixturePath("Downloads/Family reunion.mp4"), 4'200'000'000, QStringLiteral("Duplicates"));
    model.stage(fixturePath("Music/Live at the Harbour.flac"), 310'000'000, QStringLiteral("Find"));
}

const ShotRegistrar overviewFilled{"explorer_window", "overview", "filled", windowSize,
                                   [] { return window(FixtureExplorer::model(), ExplorerSection::overview); }};

// The lower half of the same page: what changed, and the access row.
const ShotRegistrar overviewLower{
    "explorer_window", "overview", "lower", windowSize, [] {
        auto* view = window(FixtureExplorer::model(), ExplorerSection::overview);
        // Posted with the view as context, it runs after layout, when the scroll maximum is known,
        // and is dropped if the view is deleted first.
        QTimer::singleShot(0, view, [view] {
            if (auto* scroll = view->page()->findChild<QScrollArea*>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
        });
        return view;
    }};

// Another drive whose name, folders and files carry "&": the scope button and the rows
// show them as written, and What Changed stays on the page.
const ShotRegistrar overviewDrive{
    "explorer_window", "overview", "driveWithAmpersands", windowSize,
    [] { return window(FixtureExplorer::modelOnDrive(QStringLiteral("Photos & Video")), ExplorerSection::overview); }};

const ShotRegistrar scanning{"explorer_window", "scanProgress", "scanning", windowSize, [] {
                                 // A tree big enough to be caught mid-scan.
                                 ExplorerModel& model = FixtureExplorer::modelWithoutIndex(QStringLiteral("/usr"));
                                 auto* view = window(model, ExplorerSection::overview);
                                 // The index is started after the view exists, so progress shows;
                                 // the wait stops once more than 2000 files are counted.
                                 model.buildIndex();
                                 FixtureExplorer::waitFor([&] { return model.indexedFiles() > 2000; });
                                 return view;
                             }};

const ShotRegistrar findStart{"explorer_window", "find", "start", windowSize,
                              [] { return window(FixtureExplorer::model(), ExplorerSection::search); }};

const ShotRegistrar findResults{"explorer_window", "find", "results", windowSize, [] {
                                    ExplorerModel& model = FixtureExplorer::model();
                                    // Only files of at least 100,000,000 bytes are found.
                                    model.setFindMinSize(100'000'000);
                                    bool done = false;
                                    // The callback sets a local flag that waitFor polls, so the
                                    // results are in before the window is made.
                                    model.search([&] { done = true; });
                                    FixtureExplorer::waitFor([&] { return done; });
                                    return window(model, ExplorerSection::search);
                                }};

const ShotRegistrar findNoResults{"explorer_window", "find", "noResults", windowSize, [] {
                                      ExplorerModel& model = FixtureExplorer::model();
                                      // A query that matches nothing in the fixture home.
                                      model.setQuery(QStringLiteral("holiday budget"));
                                      bool done = false;
                                      model.search([&] { done = true; });
                                      FixtureExplorer::waitFor([&] { return done; });
                                      return window(model, ExplorerSection::search);
                                  }};

const ShotRegistrar oldFilesFilled{"explorer_window", "oldFiles", "ticked", windowSize, [] {
                                       ExplorerModel& model = FixtureExplorer::model();
                                       // Two old files are ticked before the page opens.
                                       model.toggleOldFile(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"));
                                       model.toggleOldFile(fixturePath("Downloads/zoom_amd64.deb"));
                                       return window(model, ExplorerSection::oldFiles);
                                   }};

const ShotRegistrar oldFilesEmpty{"explorer_window", "oldFiles", "empty", windowSize, [] {
                                      // A home whose files are all in use: an empty folder of the fixture.
                                      ExplorerModel& model = FixtureExplorer::modelWithoutIndex(
                                          FixtureHome::shared().file(QStringLiteral("Projects/webshop/dist")));
                                      bool done = false;
                                      // Indexing an empty folder finishes with nothing to list.
                                      model.buildIndex([&] { done = true; });
                                      FixtureExplorer::waitFor([&] { return done; });
                                      return window(model, ExplorerSection::oldFiles);
                                  }};

const ShotRegistrar duplicatesStart{"explorer_window", "duplicates", "start", windowSize,
                                    [] { return window(FixtureExplorer::model(), ExplorerSection::duplicates); }};

const ShotRegistrar duplicatesResults{"explorer_window", "duplicates", "results", windowSize, [] {
                                          ExplorerModel& model = FixtureExplorer::model();
                                          // Only files of at least 100,000 bytes are compared.
                                          model.setDuplicateMinSize(100'000);
                                          bool done = false;
                                          model.findDuplicates([&] { done = true; });
                                          FixtureExplorer::waitFor([&] { return done; });
                                          return window(model, ExplorerSection::duplicates);
                                      }};

const ShotRegistrar duplicatesConfirm{"explorer_window", "duplicates", "confirmation", windowSize, [] {
                                          ExplorerModel& model = FixtureExplorer::model();
                                          model.setDuplicateMinSize(100'000);
                                          bool done = false;
                                          model.findDuplicates([&] { done = true; });
                                          FixtureExplorer::waitFor([&] { return done; });
                                          auto* view = window(model, ExplorerSection::duplicates);
                                          // The bar is found by its object name after the event
                                          // loop runs; if no such bar exists, nothing happens.
                                          QTimer::singleShot(0, view, [view] {
                                              if (auto* bar = view->findChild<TrashBar*>(QStringLiteral("trashBar"))) {
                                                  bar->setConfirming(true);
                                              }
                                          });
                                          return view;
                                      }};

const ShotRegistrar cleanupEmpty{"explorer_window", "cleanupList", "empty", windowSize,
                                 [] { return window(FixtureExplorer::model(), ExplorerSection::cleanup); }};

const ShotRegistrar cleanupFilled{"explorer_window", "cleanupList", "filled", windowSize, [] {
                                      ExplorerModel& model = FixtureExplorer::model();
                                      stageSome(model);
                                      return window(model, ExplorerSection::cleanup);
                                  }};

const ShotRegistrar cleanupConfirm{"explorer_window", "cleanupList", "confirmation", windowSize, [] {
                                       ExplorerModel& model = FixtureExplorer::model();
                                       stageSome(model);
                                       auto* view = window(model, ExplorerSection::cleanup);
                                       QTimer::singleShot(0, view, [view] {
                                           // The cast gives null if the window's page is not a
                                           // cleanup list, and then no confirmation opens.
                                           if (auto* page = qobject_cast<CleanupListView*>(view->page())) {
                                               page->confirmTrash();
                                           }
                                       });
                                       return view;
                                   }};

const ShotRegistrar cleanupToast{
    "explorer_window", "cleanupList", "toast", windowSize, [] {
        ExplorerModel& model = FixtureExplorer::model();
        stageSome(model);
        // Shown as a plain notice over the filled list.
        model.setMessage(QStringLiteral("Family reunion.mp4 is already on the cleanup list."));
        return window(model, ExplorerSection::cleanup);
    }};

// A failure whose words hold none of the problem words: the warning triangle all the same.
const ShotRegistrar failureToast{
    "explorer_window", "cleanupList", "failureToast", windowSize, [] {
        ExplorerModel& model = FixtureExplorer::model();
        stageSome(model);
        // The true argument marks the message as a failure.
        model.setMessage(QStringLiteral("Something new is already at Family reunion.mp4; left it in the Trash"), true);
        return window(model, ExplorerSection::cleanup);
    }};

// The window made in the other appearance and switched while open, as a user switching
// the desktop's scheme sees it: sidebar, toolbar and links must follow.
const ShotRegistrar overviewSwitched{"explorer_window", "overview", "switchedLive", windowSize, [] {
                                         // The window is built in the opposite scheme, shown and
                                         // grabbed so it paints in it, then switched back while
                                         // open; the restore also leaves the shared appearance as
                                         // it was for later pictures.
                                         const bool dark = Appearance::shared().isDark();
                                         Appearance::apply(dark ? QStringLiteral("light") : QStringLiteral("dark"));
                                         auto* view = window(FixtureExplorer::model(), ExplorerSection::overview);
                                         view->show();
                                         QCoreApplication::processEvents();
                                         view->grab();
                                         Appearance::apply(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                                         QCoreApplication::processEvents();
                                         return view;
                                     }};

// The Compress page in the window with nothing queued: the drop zone beside the options.
const ShotRegistrar compressEmpty{"explorer_window", "compress", "empty", windowSize,
                                  [] { return window(FixtureExplorer::model(), ExplorerSection::compress); }};

// The Compress page in the window, two pictures queued: its action bar at the foot.
const ShotRegistrar compressQueued{"explorer_window", "compress", "queued", windowSize, [] {
                                       ExplorerModel& model = FixtureExplorer::model();
                                       // Two pictures are sent from the explorer, so the page
                                       // opens with them queued.
                                       model.sendToCompress({fixturePath("Pictures/Holiday 2023/IMG_2041.jpg"),
                                                             fixturePath("Pictures/Holiday 2023/IMG_2042.png")});
                                       return window(model, ExplorerSection::compress);
                                   }};

// A toast on a page with an action bar stands above the bar.
const ShotRegistrar findToast{"explorer_window", "find", "toast", windowSize, [] {
                                  ExplorerModel& model = FixtureExplorer::model();
                                  model.setFindMinSize(100'000'000);
                                  bool done = false;
                                  model.search([&] { done = true; });
                                  FixtureExplorer::waitFor([&] { return done; });
                                  // The message is set after the results are in, so the toast
                                  // stands over the results and their bar.
                                  model.setMessage(QStringLiteral("Moved 1 item (5.78 GB) to the Trash."));
                                  return window(model, ExplorerSection::search);
                              }};

// ---- The pages that read the machine -------------------------------------------------

// Shows the window as the tool will draw it, and lets what its page works out in the
// background arrive, until `ready` holds.
ExplorerView* settled(ExplorerView* view, const std::function<bool()>& ready = {}) {
    // Shown and laid out without appearing on the screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    // Three rounds of waiting for the pool and delivering events, for background work that leads
    // to more of it.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // When a condition is given, it is waited for with a limit of 20,000 passed to waitFor.
    if (ready) FixtureExplorer::waitFor(ready, 20'000);
    return view;
}

const ShotRegistrar spaceMap{"explorer_window", "spaceMap", "treemap", windowSize, [] {
                                 auto* view = window(FixtureExplorer::model(), ExplorerSection::map);
                                 // Ready once the space map page exists and has items to draw.
                                 return settled(view, [view] {
                                     auto* page = view->findChild<SpaceMapPage*>();
                                     return page && !page->items().empty();
                                 });
                             }};

const ShotRegistrar apps{"explorer_window", "apps", "installed", windowSize, [] {
                             ExplorerModel& model = FixtureExplorer::model();
                             // Listed before the page shows, so it does not ask the package tools.
                             model.apps().setState(shots::listedApps());
                             // Activity is recorded on the same apps model the page will read.
                             shots::recordAppActivity(model.apps());
                             return window(model, ExplorerSection::apps);
                         }};

const ShotRegistrar startupItems{"explorer_window", "startupItems", "list", windowSize, [] {
                                     auto* view = window(FixtureExplorer::model(), ExplorerSection::startup);
                                     // Filled only if the window holds a startup page.
                                     if (auto* page = view->findChild<StartupView*>()) shots::fillStartupItems(*page);
                                     return view;
                                 }};

const ShotRegistrar systemData{
    "explorer_window", "systemData", "loaded", windowSize, [] {
        // The window's system page is hosted with the shared system data page, then settled.
        return settled(hosting(window(FixtureExplorer::model(), ExplorerSection::system), shots::systemDataPage()));
    }};

const ShotRegistrar activity{
    "explorer_window", "activity", "running", windowSize, [] {
        // The monitor section hosts the shared activity page and is settled before drawing.
        return settled(hosting(window(FixtureExplorer::model(), ExplorerSection::monitor), shots::activityPage(90)));
    }};

// The foot of the same page: the disks with their drives' health, the processes and ports.
const ShotRegistrar activityLower{
    "explorer_window", "activity", "lower", windowSize, [] {
        auto* view =
            settled(hosting(window(FixtureExplorer::model(), ExplorerSection::monitor), shots::activityPage(90)));
        // The page shown stands in for the window's own, which stays hidden.
        QTimer::singleShot(0, view, [view] {
            // Only visible scroll areas named "scroll" are moved, which skips the hidden page of
            // the window.
            for (auto* scroll : view->findChildren<QScrollArea*>(QStringLiteral("scroll"))) {
                if (scroll->isVisible()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
        });
        return view;
    }};

const ShotRegistrar maintenance{
    "explorer_window", "maintenance", "default", windowSize, [] {
        // The maintenance section hosts the shared maintenance page, settled like the others.
        return settled(
            hosting(window(FixtureExplorer::model(), ExplorerSection::maintenance), shots::maintenancePage()));
    }};

const ShotRegistrar developer{
    "explorer_window", "developer", "everything", windowSize, [] {
        // Hosts developerPage(), built over the everything findings.
        return settled(hosting(window(FixtureExplorer::model(), ExplorerSection::developer), shots::developerPage()));
    }};

}  // namespace
