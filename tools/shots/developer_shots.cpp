// Pictures of the Developer page: each card in its states, the page while it scans, with
// nothing found, and every confirmation. The model's scan answers made-up findings in the
// fixture home; no tool runs.

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QToolBar>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "developer/developer_model.h"
#include "developer/developer_view.h"
#include "fixture_home.h"
#include "fixture_pages.h"
#include "shot_registry.h"

namespace {

using korvane::shots::FixtureHome;
using korvane::shots::ShotRegistrar;
using namespace korvane;

// Decimal units, so 2 * GB + 310 * MB is 2,310,000,000 bytes.
constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;
// A fixed clock, so every age shown in a picture is the same on every run.
const Date now = Date::fromUnix(1'709'294'400);  // 1 March 2024, noon

// A fixture-home path as a std::string, the form the scan's findings use.
std::string at(const QString& relative) {
    return FixtureHome::shared().file(relative).toStdString();
}

// Days become seconds at 86,400 a day, so daysAgo(210) is 18,144,000 seconds before `now`;
// fractions of a day are allowed.
Date daysAgo(double days) {
    return now.adding(-days * 86400);
}

// Each build folder is recorded with its size and a true flag, under a path formed from the
// project path plus "/" and the folder name.
IdleProject project(const QString& relative, double days, std::vector<std::pair<QString, std::int64_t>> folders) {
    // Real folders, so each row gets the folder icon the desktop gives it.
    QDir().mkpath(FixtureHome::shared().file(relative));
    // The project is last touched `days` before the fixed clock.
    IdleProject idle{at(relative), daysAgo(days), {}};
    for (const auto& [name, bytes] : folders) idle.buildFolders.push_back({at(relative + "/" + name), bytes, true});
    return idle;
}

DeveloperScan::Result idleOnly() {
    DeveloperScan::Result result;
    result.idleProjects = {
        project(QStringLiteral("Projects/webshop"), 210,
                {{QStringLiteral("node_modules"), 912 * MB}, {QStringLiteral(".next"), 148 * MB}}),
        project(QStringLiteral("Projects/ray-tracer"), 400, {{QStringLiteral("target"), 2 * GB + 310 * MB}}),
        project(QStringLiteral("Projects/old-blog"), 760, {{QStringLiteral("node_modules"), 486 * MB}}),
        project(QStringLiteral("Projects/clients/acme-dashboard/frontend"), 120,
                {{QStringLiteral("node_modules"), 1 * GB + 40 * MB}, {QStringLiteral(".turbo"), 12 * MB}}),
    };
    // Index 2 is old-blog in the listed order, so this must come before the sort; its cleared date
    // leaves one row without an age.
    result.idleProjects[2].lastTouched = std::nullopt;
    // Largest bytes() first; a stable sort keeps the listed order wherever two projects tie.
    std::stable_sort(result.idleProjects.begin(), result.idleProjects.end(),
                     [](const IdleProject& a, const IdleProject& b) { return a.bytes() > b.bytes(); });
    return result;
}

// One path string shared by the repository entry, the removal action and both confirmations, which
// need the exact same string to match.
const std::string repo = at(QStringLiteral("Projects/webshop"));
// Worktrees live in a sibling folder, Projects/webshop-worktrees, rather than inside the
// repository.
std::string worktreePath(const char* name) {
    return at(QStringLiteral("Projects/webshop-worktrees/") + QString::fromLatin1(name));
}

// Two repositories: each list starts with the repository itself (third field true); hotfix-1.3 has
// no branch, and ray-tracer-simd is the only entry with the last flag true.
DeveloperScan::Result withWorktrees(DeveloperScan::Result result) {
    const std::string engine = at(QStringLiteral("Projects/ray-tracer"));
    result.repositories = {
        {repo,
         {{repo, "main", true, false},
          {worktreePath("checkout-redesign"), "feature/checkout-redesign", false, false},
          {worktreePath("hotfix-1.3"), std::nullopt, false, false},
          {worktreePath("payment-spike"), "spike/payments", false, false},
          {worktreePath("search"), "feature/search", false, false},
          {worktreePath("translations"), "l10n", false, false}}},
        {engine,
         {{engine, "main", true, false}, {at(QStringLiteral("Projects/ray-tracer-simd")), "simd", false, true}}},
    };
    // Sizes are keyed by the same worktree path strings; ray-tracer-simd is given 0, and the
    // repositories themselves have no entry.
    result.worktreeSizes = {{worktreePath("checkout-redesign"), 1 * GB + 120 * MB},
                            {worktreePath("hotfix-1.3"), 640 * MB},
                            {worktreePath("payment-spike"), 890 * MB},
                            {worktreePath("search"), 720 * MB},
                            {worktreePath("translations"), 310 * MB},
                            {at(QStringLiteral("Projects/ray-tracer-simd")), 0}};
    // Activity is given for five worktrees; ray-tracer-simd has none, so it shows with no
    // last-used age.
    result.worktreeActivity = {{worktreePath("checkout-redesign"), daysAgo(74)},
                               {worktreePath("hotfix-1.3"), daysAgo(140)},
                               {worktreePath("payment-spike"), daysAgo(95)},
                               {worktreePath("search"), daysAgo(3)},
                               {worktreePath("translations"), daysAgo(120)}};
    // Two worktrees have changes, and only translations is also unanswered.
    result.worktreesWithChanges = {worktreePath("payment-spike"), worktreePath("translations")};
    result.worktreesUnanswered = {worktreePath("translations")};
    return result;
}

std::vector<DockerImage> images() {
    return {
        {"5d1b3c2a9e0f", "postgres", "16", 432 * MB, "3 weeks ago"},
        {"a1b2c3d4e5f6", "node", "20-alpine", 181 * MB, "5 weeks ago"},
        {"0badc0ffee001234", "<none>", "<none>", 734 * MB, "2 months ago"},
        {"9f8e7d6c5b4a", "ghcr.io/acme/dashboard-api-with-a-rather-long-name", "2024.02.14-build.318", 1 * GB + 90 * MB,
         "2 weeks ago"},
    };
}

// Four devices with the third field alternating true and false; D4 has an empty last field, and
// the others point to paths outside the fixture home.
std::vector<SimulatorDevice> simulators() {
    return {
        {"A1", "iPhone 15 Pro", "iOS 17.2", true, "/s/A1/data"},
        {"B2", "iPhone 8", "iOS 12.4", false, "/s/B2/data"},
        {"C3", "iPad Air (5th generation)", "iOS 17.2", true, "/s/C3/data"},
        {"D4", "Apple Watch Series 5", "watchOS 6.2", false, ""},
    };
}

// All findings together; simulatorSizes covers A1, B2 and C3 only, so D4 shows no size.
DeveloperScan::Result everything() {
    DeveloperScan::Result result = withWorktrees(idleOnly());
    result.dockerImages = images();
    result.simulators = simulators();
    result.simulatorSizes = {{"A1", 3 * GB + 200 * MB}, {"B2", 4 * GB + 700 * MB}, {"C3", 1 * GB + 100 * MB}};
    return result;
}

// Released when the loading picture's page goes, so its scan then ends.
std::atomic<bool> scanHeld{false};

// A scene is the findings plus three optional extras, so page({}) and page({result}) are enough
// for the plain pictures.
struct Scene {
    Scene(DeveloperScan::Result findings = {}, bool scanning = false,
          std::function<void(DeveloperView&)> preparing = {}, std::function<void(DeveloperModel&)> acting = {})
        : result(std::move(findings)), loading(scanning), prepare(std::move(preparing)), act(std::move(acting)) {}

    // What the made-up scan returns, every time it is asked.
    DeveloperScan::Result result;
    // When true, a second scan is started and left blocked so the page shows as scanning.
    bool loading;
    // Runs on the finished view to tick rows or open a confirmation.
    std::function<void(DeveloperView&)> prepare;
    // An action done before the picture, for its message (the tools only pretend).
    std::function<void(DeveloperModel&)> act;
};

// Waits for pool work and then delivers the events it posted, twice, so anything those events
// start in the pool is also finished and delivered.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Tools that find `result` and only pretend to act.
DeveloperTools madeUpTools(DeveloperScan::Result result) {
    DeveloperTools tools;
    tools.clock = [] { return now; };
    // The scan returns its own copy of `result`; while scanHeld is true it polls every 5 ms, so a
    // scan started then stays in progress until the flag drops.
    tools.scan = [result = std::move(result)](const DeveloperScan::Input&) {
        while (scanHeld) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return result;
    };
    // Every action answers exit code 0 with no output, so each looks successful and nothing on the
    // machine is touched.
    const auto done = [] { return ShellResult{0, {}}; };
    tools.deleteUnavailableSimulators = done;
    tools.removeImage = [](const DockerImage&) { return ShellResult{0, {}}; };
    tools.pruneDanglingImages = done;
    tools.pruneWorktrees = [](const std::string&) { return ShellResult{0, {}}; };
    tools.removeWorktree = [](const std::string&, const std::string&) { return ShellResult{0, {}}; };
    return tools;
}

// The page in a window with the toolbar the Explorer gives it, over a model that has
// published the scene's findings.
QWidget* page(Scene scene) {
    auto* window = new QWidget;
    // The model is parented to the window and deleted with it; its tools find only the scene's
    // findings.
    auto* model = new DeveloperModel(FixtureHome::shared().path().toStdString(), madeUpTools(scene.result), window);
    // The first load is settled before any action or view, so the findings are already published
    // when the page is built.
    model->load();
    settle();
    // The action runs on published findings, and the second settle lets its result and message
    // arrive.
    if (scene.act) {
        scene.act(*model);
        settle();
    }
    // scanHeld is set only after settling: a blocked scan would make waitForDone in settle() wait
    // forever. This second load then keeps the page scanning over the earlier findings.
    if (scene.loading) {
        scanHeld = true;
        model->load();
        // Dropping the flag when the window goes lets the blocked scan return, so later settle()
        // calls do not hang on it.
        QObject::connect(window, &QObject::destroyed, [] { scanHeld = false; });
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QToolBar;
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* view = new DeveloperView(*model);
    // The view supplies its refresh action, which sits in the toolbar above the page.
    toolbar->addAction(view->refreshAction());
    layout->addWidget(toolbar);
    // Stretch 1 gives the view all the height below the toolbar.
    layout->addWidget(view, 1);
    // Runs after the view exists, since selections and confirmations are view state.
    if (scene.prepare) scene.prepare(*view);
    return window;
}

const QSize pageSize(820, 1000);
// The everything picture is taller so all its cards fit.
const QSize tallSize(820, 1900);

// The idle projects are shown while a second, held scan is under way.
const ShotRegistrar loading{"developer", "page", "loading", pageSize, [] { return page({idleOnly(), true}); }};
// A default Scene: the scan finds nothing at all.
const ShotRegistrar empty{"developer", "page", "nothingFound", pageSize, [] { return page({}); }};
const ShotRegistrar full{"developer", "page", "everything", tallSize, [] { return page({everything()}); }};
const ShotRegistrar idle{"developer", "idleProjects", "ticked", pageSize, [] {
                             return page({idleOnly(), false, [](DeveloperView& view) {
                                              // Ticks are given by the same path strings
                                              // idleOnly() uses, so the two rows match.
                                              view.setSelectedProjects({at(QStringLiteral("Projects/webshop")),
                                                                        at(QStringLiteral("Projects/ray-tracer"))});
                                          }});
                         }};
const ShotRegistrar added{
    "developer", "page", "message", pageSize, [] {
        // The removal goes through the model with pretend tools; page() settles after it so its
        // message shows.
        return page({withWorktrees(idleOnly()), false, {}, [](DeveloperModel& model) {
                         model.removeWorktree({worktreePath("search"), "feature/search", false, false}, repo);
                     }});
    }};
const ShotRegistrar worktrees{"developer", "worktrees", "ticked", pageSize, [] {
                                  // With an empty base, only the repositories and worktrees are
                                  // filled.
                                  return page({withWorktrees({}), false, [](DeveloperView& view) {
                                                   view.setSelectedWorktrees({worktreePath("hotfix-1.3")});
                                               }});
                              }};
const ShotRegistrar bulk{
    "developer", "worktrees", "confirmBulk", pageSize, [] {
        return page({withWorktrees({}), false, [](DeveloperView& view) {
                         // Each target pairs a worktree path with its repository path.
                         view.setConfirmBulkWorktrees(std::vector<WorktreeTarget>{
                             {worktreePath("hotfix-1.3"), repo}, {worktreePath("checkout-redesign"), repo}});
                     }});
    }};
const ShotRegistrar single{"developer", "worktrees", "confirmOne", pageSize, [] {
                               return page({withWorktrees({}), false, [](DeveloperView& view) {
                                                // The record matches the search entry in
                                                // withWorktrees(), with the repository beside it.
                                                view.setConfirmWorktree(DeveloperView::WorktreeAndRepository{
                                                    {worktreePath("search"), "feature/search", false, false}, repo});
                                            }});
                           }};
const ShotRegistrar docker{"developer", "docker", "images", pageSize, [] {
                               DeveloperScan::Result result;
                               result.dockerImages = images();
                               return page({result});
                           }};
const ShotRegistrar dockerEmpty{"developer", "docker", "emptyList", pageSize, [] {
                                    DeveloperScan::Result result;
                                    // Both lists are set to empty explicitly, unlike the
                                    // nothingFound scene, which leaves a default Result.
                                    result.dockerImages = std::vector<DockerImage>{};
                                    result.simulators = std::vector<SimulatorDevice>{};
                                    return page({result});
                                }};
const ShotRegistrar confirmImage{
    "developer", "docker", "confirmImage", pageSize, [] {
        DeveloperScan::Result result;
        result.dockerImages = images();
        // The confirmation is for the first image, postgres.
        return page({result, false, [](DeveloperView& view) { view.setConfirmImage(images()[0]); }});
    }};
const ShotRegistrar confirmPrune{
    "developer", "docker", "confirmPrune", pageSize, [] {
        DeveloperScan::Result result;
        result.dockerImages = images();
        return page({result, false, [](DeveloperView& view) { view.setConfirmPrune(true); }});
    }};
const ShotRegistrar sims{"developer", "simulators", "list", pageSize, [] {
                             DeveloperScan::Result result;
                             result.simulators = simulators();
                             // Reuses the sizes from everything(), which builds the whole result,
                             // including making the project folders.
                             result.simulatorSizes = everything().simulatorSizes;
                             return page({result});
                         }};
const ShotRegistrar confirmSims{
    "developer", "simulators", "confirmDelete", pageSize, [] {
        DeveloperScan::Result result;
        result.simulators = simulators();
        result.simulatorSizes = everything().simulatorSizes;
        return page({result, false, [](DeveloperView& view) { view.setConfirmSimulators(true); }});
    }};

}  // namespace

namespace korvane::shots {

// The developer page for other pictures: the model is made unparented, loaded and settled, then
// parented to the view so both go together.
QWidget* developerPage() {
    auto* model = new DeveloperModel(FixtureHome::shared().path().toStdString(), madeUpTools(everything()));
    model->load();
    settle();
    auto* view = new DeveloperView(*model);
    model->setParent(view);
    return view;
}

}  // namespace korvane::shots
