// Pictures of the apps pages: the installed apps (loading, listed with a message and an
// expanded row, the uninstall confirmation), the leftovers (ticked, none found), the
// updates (before a check, found) and the startup items.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "apps/apps_model.h"
#include "apps/apps_view.h"
#include "apps/startup_view.h"
#include "fixture_home.h"
#include "fixture_pages.h"
#include "shot_registry.h"

namespace {

using namespace korvane;
using korvane::shots::FixtureHome;
using korvane::shots::ShotRegistrar;

// Every picture of the apps pages is taken at this size, 900 pixels wide by 620 high.
constexpr QSize pageSize{900, 620};

// Every path in the fixture data is built on the fixture home, so the pictures show files under
// that home and not under the home of whoever runs the tool.
std::string home() {
    return FixtureHome::shared().path().toStdString();
}

// Builds one installed app for the pictures. The id serves as both bundle id and package name. The
// bundle is a desktop file under the fixture home's flatpak exports for a flatpak app, and under
// /usr/share/applications otherwise. Each support entry is a path relative to the home plus a
// size: the path becomes a leftover and the sizes are summed, so GIMP's 4,200,000 and 310,000,000
// give 314,200,000 leftover bytes.
InstalledApp app(std::string name, AppOrigin origin, std::string id, std::int64_t bytes,
                 std::vector<std::pair<std::string, std::int64_t>> support, std::string icon) {
    InstalledApp a;
    a.name = std::move(name);
    a.origin = origin;
    a.bundleID = id;
    a.package = id;
    a.icon = std::move(icon);
    a.bundle = origin == AppOrigin::flatpak
                   ? home() + "/.local/share/flatpak/exports/share/applications/" + id + ".desktop"
                   : "/usr/share/applications/" + id + ".desktop";
    a.bundleBytes = bytes;
    // The support vector is taken by value, so binding by reference here only touches this
    // function's own copy.
    for (auto& [relative, size] : support) {
        a.leftovers.push_back(home() + "/" + relative);
        a.leftoverBytes += size;
    }
    return a;
}

// Five apps from both origins, some with leftovers and some without; Vim comes last, which
// appsWithASystemOne depends on.
std::vector<InstalledApp> apps() {
    return {app("GIMP", AppOrigin::debian, "gimp", 98'304'000,
                {{".config/GIMP", 4'200'000}, {".cache/gimp", 310'000'000}}, "gimp"),
            app("Kdenlive", AppOrigin::flatpak, "org.kde.kdenlive", 355'000'000,
                {{".local/share/kdenlive", 12'400'000}}, "kdenlive"),
            app("Inkscape", AppOrigin::debian, "inkscape", 162'000'000, {{".config/inkscape", 1'100'000}}, "inkscape"),
            app("Text Editor", AppOrigin::flatpak, "org.gnome.TextEditor", 6'900'000, {}, "accessories-text-editor"),
            app("Vim", AppOrigin::debian, "vim", 3'737'600, {}, "vim")};
}

// Vim's entry belongs to a package of the system itself: listed, not offered for removal.
std::vector<InstalledApp> appsWithASystemOne() {
    // list.back() is Vim only because apps() lists it last; reordering apps() would refuse a
    // different app.
    auto list = apps();
    // A package name that differs from the id, together with a refusal text, is what marks the
    // entry as belonging to the system.
    list.back().package = "vim-common";
    list.back().refusal = "Vim comes with the system (package vim-common), so it isn't removed here.";
    return list;
}

// A model outliving nothing but its page: parented to it.
AppsModel* modelFor(QWidget* owner, AppsModel::State state) {
    // The model is given the fixture home, and its containers callback always answers false.
    AppsModel::Options options;
    options.home = home();
    options.includeContainers = [] { return false; };
    // With the page as its QObject parent, Qt deletes the model when the page is deleted.
    auto* model = new AppsModel(options, owner);
    // The state is set only after construction, so every picture starts from exactly the state its
    // registrar built.
    model->setState(std::move(state));
    return model;
}

// The page over a model that owns it and is destroyed with it.
class AppsPicture : public QWidget {
public:
    // The model is made first because the view is built over a reference to it. The view has no
    // parent until addWidget gives it one, and its tab is chosen before it is ever shown.
    explicit AppsPicture(AppsModel::State state, AppsTab tab = AppsTab::installed) {
        model_ = modelFor(this, std::move(state));
        auto* layout = new QVBoxLayout(this);
        // Zero margins let the view fill the whole picture.
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new AppsView(*model_);
        page_->setTab(tab);
        layout->addWidget(page_);
    }
    AppsModel& model() { return *model_; }
    AppsView& page() { return *page_; }

private:
    AppsModel* model_;
    AppsView* page_;
};

// Records fourteen samples of activity, one hour apart, the last dated now: sample i is 13 − i
// hours back, so i = 0 is thirteen hours ago. GIMP's CPU follows the table forwards while
// Kdenlive's follows it backwards and doubled; at i = 3, for example, GIMP has 41 and Kdenlive
// cpu[10] × 2 = 60. GIMP's second figure grows by 9,000,000 each step from 480,000,000. Only GIMP
// is given addresses.
void recordActivity(AppsModel& model) {
    const Date now = Date::now();
    const double cpu[] = {2, 3, 14, 41, 22, 8, 5, 4, 3, 12, 30, 18, 6, 3};
    // The count of 14 must match the table, because cpu[13 − i] stays in range only for i from 0
    // to 13.
    for (int i = 0; i < 14; ++i) {
        model.recordActivity(
            {{"GIMP", {cpu[i], 480'000'000 + i * 9'000'000, 120'000'000 + i * 4'000'000, i * 2'000'000}},
             {"Kdenlive", {cpu[13 - i] * 2, 900'000'000, 0, 0}}},
            {{"GIMP", {"151.101.2.132", "2a04:4e42::644"}}}, {}, now.adding(-3600.0 * (13 - i)));
    }
}

// The state most pictures start from: the apps with Vim refused, three files open in GIMP, and a
// message. Pictures that should show no message reset it afterwards.
AppsModel::State listed() {
    AppsModel::State state;
    state.apps = appsWithASystemOne();
    state.openFiles["GIMP"] = {home() + "/Pictures/Holiday 2023/IMG_2041.jpg", home() + "/.config/GIMP/2.10/sessionrc",
                               "/usr/share/gimp/2.0/fonts/fonts.conf"};
    state.message = QStringLiteral("Moved 3 leftovers (148 MB) to the Trash.");
    return state;
}

std::vector<Leftover> leftovers() {
    return {{home() + "/.var/app/com.spotify.Client", "com.spotify.Client", 412'000'000},
            {home() + "/.cache/com.spotify.Client", "com.spotify.Client", 96'000'000},
            {home() + "/.config/io.atom.Atom", "io.atom.Atom", 3'400'000},
            {home() + "/.local/share/io.atom.Atom", "io.atom.Atom", 51'000'000},
            {home() + "/.local/state/net.old.Reader", "net.old.Reader", 24'000}};
}

// Each registrar names a picture by page, tab and state, gives its size, and gives a function that
// builds a new widget for it.
const ShotRegistrar installedLoading{"apps", "installed", "loading", pageSize, [] {
                                         AppsModel::State state;
                                         state.isLoading = true;
                                         return new AppsPicture(state);
                                     }};

const ShotRegistrar installedList{"apps", "installed", "list", pageSize, [] {
                                      auto* picture = new AppsPicture(listed());
                                      // Activity goes through the model after the picture exists,
                                      // since recordActivity takes the model and not the state.
                                      recordActivity(picture->model());
                                      return picture;
                                  }};

const ShotRegistrar installedSilentTool{"apps", "installed", "noanswer", pageSize, [] {
                                            AppsModel::State state = listed();
                                            state.message.reset();
                                            // The message is cleared first so that only the note
                                            // about the command that didn't answer is shown.
                                            state.noAnswer = {"snap list didn't answer within 10 seconds."};
                                            return new AppsPicture(state);
                                        }};

const ShotRegistrar installedExpanded{
    "apps", "installed", "expanded", pageSize, [] {
        auto* picture = new AppsPicture(listed());
        recordActivity(picture->model());
        // The message is cleared on the model here, because the state came from listed(), which
        // carries one.
        picture->model().setMessage(std::nullopt);
        // Only the first chevron found is clicked, because of the break, so exactly one row is
        // expanded.
        for (auto* chevron : picture->findChildren<QToolButton*>(QStringLiteral("chevron"))) {
            chevron->click();
            break;
        }
        // Delivers the events that were posted by the click, so the expanded row is already in
        // place when the picture is returned.
        QCoreApplication::sendPostedEvents();
        return picture;
    }};

const ShotRegistrar installedConfirm{"apps", "installed", "confirm", pageSize, [] {
                                         auto* picture = new AppsPicture(listed());
                                         picture->model().setMessage(std::nullopt);
                                         // Asks to uninstall the first app in the model, GIMP in
                                         // listed().
                                         picture->page().askToUninstall(picture->model().apps()[0]);
                                         return picture;
                                     }};

const ShotRegistrar leftoversList{
    "apps", "leftovers", "list", pageSize, [] {
        AppsModel::State state = listed();
        state.message.reset();
        state.leftovers = leftovers();
        // Two of the five leftovers are ticked, both of them belonging to io.atom.Atom.
        state.leftoverSelection = {home() + "/.config/io.atom.Atom", home() + "/.local/share/io.atom.Atom"};
        return new AppsPicture(state, AppsTab::leftovers);
    }};

const ShotRegistrar leftoversSearching{"apps", "leftovers", "searching", pageSize, [] {
                                           AppsModel::State state = listed();
                                           state.message.reset();
                                           // The flag alone puts the tab in its searching state;
                                           // no search is started for this picture.
                                           state.isLoadingLeftovers = true;
                                           return new AppsPicture(state, AppsTab::leftovers);
                                       }};

const ShotRegistrar leftoversNone{"apps", "leftovers", "none", pageSize, [] {
                                      // Showing the tab with no leftovers searches the fixture home; the picture is
                                      // what the tab shows once that search has found nothing.
                                      AppsModel::State state = listed();
                                      state.message.reset();
                                      auto* picture = new AppsPicture(state, AppsTab::leftovers);
                                      // Showing the picture with this attribute runs the tab's
                                      // show-time search without putting a window on the screen.
                                      picture->setAttribute(Qt::WA_DontShowOnScreen);
                                      picture->show();
                                      QElapsedTimer waited;
                                      waited.start();
                                      // The loop returns as soon as loading ends, and in any case
                                      // after 20,000 milliseconds, so a search that never finishes
                                      // cannot hang the tool.
                                      while (picture->model().isLoadingLeftovers() && waited.elapsed() < 20'000)
                                          QCoreApplication::processEvents();
                                      // A fresh state, with the listed apps and no message or
                                      // leftovers, replaces whatever the search left behind.
                                      picture->model().setState([&] {
                                          AppsModel::State done = listed();
                                          done.message.reset();
                                          return done;
                                      }());
                                      return picture;
                                  }};

const ShotRegistrar updatesInvite{"apps", "updates", "invite", pageSize, [] {
                                      AppsModel::State state = listed();
                                      state.message.reset();
                                      // The updates have not been checked, so the tab shows its
                                      // invitation to check.
                                      return new AppsPicture(state, AppsTab::updates);
                                  }};

const ShotRegistrar updatesUpToDate{"apps", "updates", "upToDate", pageSize, [] {
                                        AppsModel::State state = listed();
                                        state.message.reset();
                                        // Checked but with no updates listed, which gives the
                                        // up-to-date picture.
                                        state.checkedUpdates = true;
                                        return new AppsPicture(state, AppsTab::updates);
                                    }};

const ShotRegistrar updatesList{"apps", "updates", "list", pageSize, [] {
                                    AppsModel::State state = listed();
                                    state.message.reset();
                                    state.checkedUpdates = true;
                                    // Three updates, one each from APT, Flatpak and Snap.
                                    state.updates = {{"GIMP", "2.10.34-1", "2.10.34-1+deb12u1", "APT", "gimp"},
                                                     {"Kdenlive", "24.02.1", "24.05.0", "Flatpak", "org.kde.kdenlive"},
                                                     {"Spotify", "1.2.31", "1.2.37", "Snap", "spotify"}};
                                    return new AppsPicture(state, AppsTab::updates);
                                }};

void startupItems(StartupView& view) {
    // Loading on show is turned off before the items are set, so the view keeps the fixture items
    // set here.
    view.setLoadsOnShow(false);
    using S = SecurityFinding::Severity;
    const std::string autostart = home() + "/.config/autostart/";
    // Seven items across autostart files, user units and system units, including a wildcard unit
    // that is off and a unit with no program. Findings are keyed by item path, and only three of
    // the items have any.
    view.setItems({{autostart + "nextcloud.desktop", "nextcloud", "/usr/bin/nextcloud", true, "You",
                    StartupKind::autostart, "Nextcloud Desktop"},
                   {autostart + "org.gnome.Updater.desktop", "org.gnome.Updater", home() + "/.hidden/updater", true,
                    "You", StartupKind::autostart},
                   {home() + "/.config/systemd/user/syncthing.service", "syncthing.service", "/usr/bin/syncthing", true,
                    "You", StartupKind::userUnit},
                   {home() + "/.config/systemd/user/*.service", "*.service", home() + "/bin/agent", false, "You",
                    StartupKind::userUnit},
                   {"/etc/xdg/autostart/print-applet.desktop", "print-applet", "/usr/bin/system-config-printer-applet",
                    true, "All users", StartupKind::autostart},
                   {"/etc/systemd/system/backup.service", "backup.service", "/tmp/backup.sh", true, "System",
                    StartupKind::systemUnit},
                   {"/etc/systemd/system/old-agent.service", "old-agent.service", std::nullopt, false, "System",
                    StartupKind::systemUnit}},
                  {{autostart + "org.gnome.Updater.desktop",
                    {{S::warning, "Named like a system item but isn't a system file"},
                     {S::warning, "Runs from a hidden folder"},
                     {S::warning, "Program isn't from a package"}}},
                   {"/etc/systemd/system/backup.service",
                    {{S::warning, "Runs from a temporary or shared folder"},
                     {S::info, "Script, not from a package (normal for scripts)"}}},
                   {"/etc/systemd/system/old-agent.service",
                    {{S::info, "No program listed (empty or leftover file; harmless)"}}}});
    // Syncthing's unit is marked disabled by its name.
    view.setDisabled({"syncthing.service"});
}

StartupView* startupPicture() {
    // The view is created without a parent, so whoever calls startupPicture owns it.
    auto* view = new StartupView(home());
    startupItems(*view);
    return view;
}

const ShotRegistrar startupList{"apps", "startup", "list", pageSize, [] { return startupPicture(); }};

const ShotRegistrar startupNoAnswer{"apps", "startup", "noAnswer", pageSize, [] {
                                        auto* view = startupPicture();
                                        // Marks systemctl as a command that didn't answer, on top
                                        // of the full list of items.
                                        view->setUnanswered({"systemctl"});
                                        return view;
                                    }};

// An entry too large to read whole: what was read of it is shown, and flagged for a look.
const ShotRegistrar startupTooLarge{
    "apps", "startup", "tooLarge", pageSize, [] {
        auto* view = new StartupView(home());
        view->setLoadsOnShow(false);
        using S = SecurityFinding::Severity;
        const std::string autostart = home() + "/.config/autostart/";
        StartupItem huge{autostart + "session-helper.desktop",
                         "session-helper",
                         "/usr/bin/true",
                         true,
                         "You",
                         StartupKind::autostart};
        // The entry is flagged as not read whole, and a matching warning is keyed by its url.
        huge.readWhole = false;
        view->setItems({{autostart + "nextcloud.desktop", "nextcloud", "/usr/bin/nextcloud", true, "You",
                         StartupKind::autostart, "Nextcloud Desktop"},
                        huge},
                       {{huge.url, {{S::warning, "File too large to read whole (it may start more than is shown)"}}}});
        return view;
    }};

const ShotRegistrar startupClean{"apps", "startup", "nothingUnusual", pageSize, [] {
                                     auto* view = new StartupView(home());
                                     view->setLoadsOnShow(false);
                                     // A single item with no findings at all, which gives the
                                     // nothing-unusual picture.
                                     view->setItems({{home() + "/.config/autostart/nextcloud.desktop", "nextcloud",
                                                      "/usr/bin/nextcloud", true, "You", StartupKind::autostart}},
                                                    {});
                                     return view;
                                 }};

}  // namespace

namespace korvane::shots {

// Other shots reuse the same fixture data through these three wrappers.
AppsModel::State listedApps() {
    return listed();
}

void recordAppActivity(AppsModel& model) {
    recordActivity(model);
}

void fillStartupItems(StartupView& view) {
    startupItems(view);
}

}  // namespace korvane::shots
