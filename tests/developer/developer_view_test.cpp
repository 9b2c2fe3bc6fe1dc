// The Developer page offscreen over a model whose scan and commands are the test's own:
// what each section shows for a given scan, and what a click asks of the model.

#include "developer/developer_view.h"

#include <QtTest/qtestspontaneevent.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "cleanup/byte_format.h"
#include "developer/developer_model.h"
#include "developer/docker_images_view.h"
#include "developer_test_support.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

// Fixed instant that the recorder's clock returns, so every age the page prints is measured from
// here; the default project below, touched 200 days before it, reads "changed 6 months ago".
const Date now = Date::fromUnix(1'700'000'000);
// Base of every fake path; the model is built with this home, and the worktree details expect
// paths below it shortened to "~/…".
const std::string home = "/home/alex";

// Records every command the page makes the model run; the scan answers `result`.
struct Recorder {
    // Guards both the call log and `result`, because the scan and the commands can run on the
    // model's pool thread while the test reads them.
    std::mutex lock;
    std::vector<std::string> calls;
    // Counts scan calls. It is atomic because the scan runs off the main thread while `runUntil`
    // polls it from the test.
    std::atomic<int> scans{0};
    // While true, a running scan busy-waits, which lets a test look at the page in its loading
    // state.
    std::atomic<bool> hold{false};
    // Scan answer handed back as a copy on every call. Tests set it before the model exists, or
    // through `show`.
    DeveloperScan::Result result;

    // Appends one command description under the lock; every command callback in `tools` goes
    // through here.
    void note(std::string call) {
        std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
    // Returns a copy taken under the lock, so callers can compare it without racing later
    // commands.
    std::vector<std::string> taken() {
        std::lock_guard guard(lock);
        return calls;
    }

    // The callbacks capture `this`, so the recorder must outlive the model. The fixture declares
    // it before the model, and members are destroyed in reverse order.
    DeveloperTools tools() {
        DeveloperTools tools;
        // Ignores the input, so age changes alter only how many scans run, not what they return.
        tools.scan = [this](const DeveloperScan::Input&) {
            ++scans;
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard guard(lock);
            return result;
        };
        // The comma operator records the call first and then returns a default-constructed
        // ShellResult; the commands below follow the same pattern.
        tools.deleteUnavailableSimulators = [this] { return note("simulators"), ShellResult{}; };
        // Logs by image id, which the Docker test compares against `images[1].id`.
        tools.removeImage = [this](const DockerImage& image) { return note("rmi " + image.id), ShellResult{}; };
        tools.pruneDanglingImages = [this] { return note("prune images"), ShellResult{}; };
        tools.pruneWorktrees = [this](const std::string& repo) { return note("prune " + repo), ShellResult{}; };
        tools.removeWorktree = [this](const std::string& repo, const std::string& path) {
            return note("remove " + path + " in " + repo), ShellResult{};
        };
        // Every date the model asks for is `now`, making "used 3 months ago" and similar texts
        // deterministic.
        tools.clock = [] { return now; };
        return tools;
    }
};

// One idle project at ~/code/<name> with a single node_modules build folder of `bytes`. Passing
// `std::nullopt` for `touched` yields "changed a long time ago".
IdleProject project(const std::string& name, std::int64_t bytes,
                    std::optional<Date> touched = now.adding(-200 * 86400.0)) {
    return {home + "/code/" + name, touched, {{home + "/code/" + name + "/node_modules", bytes, true}}};
}

// Falls back to "(none)" when no such TextLabel exists, so a missing label shows up as a readable
// mismatch instead of a null dereference.
QString textOf(QWidget* parent, const char* name) {
    auto* label = parent->findChild<TextLabel*>(QString::fromLatin1(name));
    return label ? label->fullText() : QStringLiteral("(none)");
}

// Keeps only children visible relative to `parent`, so counts and indexes match what the page
// actually shows rather than every widget it built.
template <class T = QWidget>
std::vector<T*> all(QWidget* parent, const char* name) {
    std::vector<T*> found;
    for (T* child : parent->findChildren<T*>(QString::fromLatin1(name))) {
        if (child->isVisibleTo(parent)) found.push_back(child);
    }
    return found;
}

// Each test builds its own model and view over the shared Recorder, so no state carries over
// between tests.
class DeveloperViewTest : public ::testing::Test {
protected:
    // The view goes first. Settling then lets pending pool work and its hand-back finish before
    // the model it refers to is destroyed.
    void TearDown() override {
        view.reset();
        test::settle();
        model.reset();
    }

    // The page over a model that has published `result` once.
    DeveloperView& show(DeveloperScan::Result result, bool loadFirst = true) {
        recorder.result = std::move(result);
        model = std::make_unique<DeveloperModel>(home, recorder.tools());
        if (loadFirst) {
            // Fails the test rather than hanging if `load` never calls its continuation within the
            // patience limit.
            EXPECT_TRUE(test::await([&](auto done) { model->load(done); }));
        }
        view = std::make_unique<DeveloperView>(*model);
        view->resize(900, 1400);
        view->show();
        // Only processes events instead of settling, because settling would wait for a scan that
        // the recorder may be holding.
        QCoreApplication::processEvents();  // a held scan must not be waited for here
        return *view;
    }

    // Looks a widget up by object name anywhere under the view. nullptr means no widget of that
    // name exists, not merely that it is hidden.
    QWidget* section(const char* name) { return view->findChild<QWidget*>(QString::fromLatin1(name)); }
    // A fatal assertion here returns only from this helper; the failure is recorded and the
    // calling test goes on with its next line.
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // Clicks at the centre so the press lands inside the button, and processes events so its
        // slots run before the next check.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        QCoreApplication::processEvents();
    }
    // Dialogs are looked up as children of the view by object name, so each confirmation is
    // expected to be parented to the page.
    QMessageBox* dialog(const char* name) { return view->findChild<QMessageBox*>(QString::fromLatin1(name)); }
    // Clicks one named button of a named confirmation, then settles so any command the answer
    // started has reached the recorder.
    void answer(const char* dialogName, const char* button) {
        QMessageBox* box = dialog(dialogName);
        ASSERT_NE(box, nullptr) << dialogName;
        click(box->findChild<QPushButton*>(QString::fromLatin1(button)));
        test::settle();
    }

    // Declared before `model`, so it is destroyed after the model whose callbacks point at it.
    Recorder recorder;
    std::unique_ptr<DeveloperModel> model;
    std::unique_ptr<DeveloperView> view;
};

// The page is shown without a first load, and the held scan keeps it loading long enough to
// inspect.
TEST_F(DeveloperViewTest, AFreshPageLoadsAndThenNamesWhatIsMissing) {
    recorder.hold = true;
    DeveloperView& page = show({}, false);
    // Coming on screen with nothing to show starts a scan; the pool runs it when it gets to it.
    ASSERT_TRUE(runUntil([&] { return recorder.scans > 0; }, test::patience));
    // Exactly one scan, even though the page was shown and processed events more than once.
    EXPECT_EQ(recorder.scans, 1);
    ASSERT_NE(section("loadingLine"), nullptr);
    // Refresh is disabled while a scan runs.
    EXPECT_FALSE(page.refreshAction()->isEnabled());
    EXPECT_EQ(section("missing"), nullptr);  // hidden while the scan runs
    EXPECT_EQ(section("noneFound"), nullptr);
    // Releases the busy-waiting scan so the model can publish the empty result.
    recorder.hold = false;
    // Waits for the model first, then settles so the page has applied what was handed back.
    ASSERT_TRUE(runUntil([&] { return !model->isLoading(); }, test::patience));
    test::settle();

    EXPECT_EQ(section("loadingLine"), nullptr);
    EXPECT_TRUE(page.refreshAction()->isEnabled());
    // With an empty result, only the idle section stays, saying "None found."; the other three
    // cards are absent.
    EXPECT_EQ(textOf(section("idleSection"), "noneFound"), QStringLiteral("None found."));
    EXPECT_EQ(section("worktreeSection"), nullptr);
    EXPECT_EQ(section("dockerSection"), nullptr);
    EXPECT_EQ(section("simulatorSection"), nullptr);
    EXPECT_EQ(textOf(section("missing"), "text"),
              QStringLiteral("Not on this computer: no extra git worktrees · Docker isn't running"));
    // No tick-all box and no footer when there are no rows to select.
    EXPECT_TRUE(all(section("idleSection"), "tickAll").empty());
    EXPECT_EQ(section("idleFooter"), nullptr);

    // Nothing found: coming back looks again; the refresh button always does.
    page.hide();
    page.show();
    test::settle();
    EXPECT_EQ(recorder.scans, 2);
    page.refreshAction()->trigger();
    test::settle();
    EXPECT_EQ(recorder.scans, 3);
}

// Restoring the window from minimised is no visit to the page: even with nothing found,
// it starts no scan. Visiting the page again does.
TEST_F(DeveloperViewTest, RestoringTheWindowStartsNoScan) {
    // Built by hand instead of through `show`, so the page can live inside a window that gets
    // minimised.
    recorder.result = {};
    model = std::make_unique<DeveloperModel>(home, recorder.tools());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new DeveloperView(*model, &window);
    layout->addWidget(page);
    window.resize(900, 900);
    window.show();
    // The first scan starts only once the page is really on screen, hence the wait for exposure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::patience));
    test::settle();
    ASSERT_TRUE(runUntil([&] { return !model->isLoading(); }, test::patience));
    test::settle();
    // The initial exposure produced exactly one scan.
    EXPECT_EQ(recorder.scans, 1);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("missing")), nullptr);

    // Two rounds, so a scan suppressed only the first time would still be caught.
    for (int round = 0; round < 2; ++round) {
        window.showMinimized();
        QCoreApplication::processEvents();
        test::settle();
        window.showNormal();
        QCoreApplication::processEvents();
        test::settle();
        // What the window system sends a restored window's widgets.
        QShowEvent restored;
        // Marks the event as coming from the window system, which is how the page tells a restore
        // apart from a real visit.
        QSpontaneKeyEvent::setSpontaneous(&restored);
        QCoreApplication::instance()->notify(page, &restored);  // sendEvent would clear the flag
        test::settle();
    }
    // No round of minimise and restore added a scan.
    EXPECT_EQ(recorder.scans, 1);

    // An explicit hide and show counts as a visit and, with nothing found, starts the second scan.
    page->hide();
    page->show();
    test::settle();
    EXPECT_EQ(recorder.scans, 2);
}

// Forty projects against a limit of 25 visible rows.
TEST_F(DeveloperViewTest, IdleProjectsShowTheFirst25TickAndGoToTheCleanupList) {
    DeveloperScan::Result result;
    std::int64_t total = 0;
    for (int i = 0; i < 40; ++i) {
        // Sizes fall by 1 MB per project, so p0 is the largest. The total is 40·1e9 − 1e6·(0+…+39)
        // = 39,220,000,000 bytes, covering all 40, not just the 25 shown.
        const std::int64_t bytes = 1'000'000'000 - i * 1'000'000;
        total += bytes;
        result.idleProjects.push_back(project("p" + std::to_string(i), bytes));
    }
    // p1 has no touch date, giving the "a long time ago" detail checked below.
    result.idleProjects[1].lastTouched = std::nullopt;
    // p2 gains a 5-byte .next folder. It appears in p2's detail and adds 5 bytes to the
    // three-project selection sum.
    result.idleProjects[2].buildFolders.push_back({home + "/code/p2/.next", 5, true});
    // An empty but present image list, so the missing line no longer says Docker isn't running
    // (see the end of this test).
    result.dockerImages = std::vector<DockerImage>{};
    DeveloperView& page = show(result);
    QWidget* idle = section("idleSection");

    EXPECT_EQ(all(idle, "projectRow").size(), 25u);
    EXPECT_EQ(textOf(idle, "idleTotal"), QString::fromStdString(ByteFormat::longText(total)));
    const auto rows = all(idle, "projectRow");
    EXPECT_EQ(textOf(rows[0], "name"), QStringLiteral("p0"));
    EXPECT_EQ(textOf(rows[0], "detail"), QStringLiteral("changed 6 months ago · node_modules"));
    EXPECT_EQ(textOf(rows[1], "detail"), QStringLiteral("changed a long time ago · node_modules"));
    EXPECT_EQ(textOf(rows[2], "detail"), QStringLiteral("changed 6 months ago · node_modules, .next"));
    EXPECT_EQ(textOf(idle, "summary"), QStringLiteral("None selected"));
    // The add button stays disabled until at least one project is ticked.
    EXPECT_FALSE(section("addToCleanupList")->isEnabled());

    // Three ticked: the box shows "some" and offers to tick all. (Box 0 is the tick-all box.)
    for (int i = 0; i < 3; ++i) click(all<QCheckBox>(section("idleSection"), "checkBox")[i + 1]);
    EXPECT_EQ(page.selectedProjects().size(), 3u);
    // The tick-all box sits inside a container named "tickAll", so the checkbox is found as that
    // container's child.
    auto* tickAll = section("idleSection")->findChild<QWidget*>(QStringLiteral("tickAll"))->findChild<QCheckBox*>();
    ASSERT_NE(tickAll, nullptr);
    EXPECT_EQ(tickAll->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(tickAll->toolTip(), QStringLiteral("Tick all"));
    EXPECT_EQ(textOf(section("idleSection"), "summary"),
              QStringLiteral("3 selected · ") + QString::fromStdString(ByteFormat::longText(
                                                    std::int64_t{1'000'000'000} + 999'000'000 + 998'000'000 + 5)));
    // From the partial state, one click ticks all 25 shown projects, not all 40 found.
    click(tickAll);
    EXPECT_EQ(page.selectedProjects().size(), 25u);
    tickAll = section("idleSection")->findChild<QWidget*>(QStringLiteral("tickAll"))->findChild<QCheckBox*>();
    EXPECT_EQ(tickAll->checkState(), Qt::Checked);
    EXPECT_EQ(tickAll->toolTip(), QStringLiteral("Untick all"));
    // A second click on the fully ticked box clears every tick.
    click(tickAll);
    EXPECT_TRUE(page.selectedProjects().empty());

    // Adding asks the model and clears the ticks; with no explorer nothing is added.
    click(all<QCheckBox>(section("idleSection"), "checkBox")[0]);
    click(qobject_cast<QPushButton*>(section("addToCleanupList")));
    EXPECT_TRUE(page.selectedProjects().empty());
    // The model built here has no explorer to receive projects, so the page reports that nothing
    // was added.
    EXPECT_EQ(textOf(section("message"), "text"), QStringLiteral("Nothing could be added to the Cleanup List."));

    // A new age clears the ticks and scans again; the old results stay meanwhile.
    click(all<QCheckBox>(section("idleSection"), "checkBox")[0]);
    const int scans = recorder.scans;
    auto* age = qobject_cast<QComboBox*>(section("idleAge"));
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->currentText(), QStringLiteral("90+ days"));
    // Index 3 of the age picker corresponds to 365 days, which the model reports right after.
    age->setCurrentIndex(3);
    // setCurrentIndex does not emit `activated`, the signal a user's pick sends, so it is emitted
    // by hand.
    emit age->activated(3);
    EXPECT_EQ(model->idleDays(), 365);
    EXPECT_TRUE(page.selectedProjects().empty());
    test::settle();
    // The page cleared its ticks at once; the rescan itself runs later on the pool and is counted
    // only after settling.
    EXPECT_EQ(recorder.scans, scans + 1);

    // Coming back to a page that found projects starts no scan.
    page.hide();
    page.show();
    test::settle();
    EXPECT_EQ(recorder.scans, scans + 1);
    EXPECT_EQ(textOf(section("missing"), "text"), QStringLiteral("Not on this computer: no extra git worktrees"));
}

// Where the keyboard focus is, on every control of a page with every section filled: the
// tick boxes of the projects, the age picker, "Add to Cleanup List", the worktrees', the
// images' and the simulators' buttons; light and dark.
TEST_F(DeveloperViewTest, EveryControlShowsWhereTheKeyboardFocusIs) {
    // Fills every section so that every kind of control exists for the focus check.
    DeveloperScan::Result result;
    for (int i = 0; i < 3; ++i) result.idleProjects.push_back(project("p" + std::to_string(i), 1'000'000 * (3 - i)));
    const std::string repo = home + "/code/app";
    result.repositories = {{repo, {{repo, "main", true, false}, {home + "/code/app-a", "a", false, false}}}};
    result.worktreeSizes = {{home + "/code/app-a", 2'000'000}};
    result.worktreeActivity = {{home + "/code/app-a", now.adding(-100 * 86400.0)}};
    result.dockerImages = std::vector<DockerImage>{{"id0123456789abcdef", "repo", "latest", 100'000'000, "2 weeks ago"},
                                                   {"id9876543210fedcba", "<none>", "<none>", 5'000, "a year ago"}};
    result.simulators = std::vector<SimulatorDevice>{{"u2", "iPhone 8", "iOS 12.0", false, "/s/u2/data"}};
    result.simulatorSizes = {{"u2", 4'000'000'000}};
    DeveloperView& page = show(result);
    // A ticked project, so "Add to Cleanup List" takes the focus too.
    click(all<QCheckBox>(section("idleSection"), "checkBox")[1]);
    // Focus marks are drawn only in an active window, so activation is awaited before checking.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, test::patience));
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        test::settle();
        test::expectFocusMarks(&page, appearance);
    }
    // Returns to the light appearance so later tests start from it.
    Appearance::apply(QStringLiteral("light"));
}

// a and b are old and clean, dirty is old with changes, fresh was used a minute ago, and lib-old
// is a worktree git lists whose folder is gone.
TEST_F(DeveloperViewTest, WorktreesMarkOldChangedAndMissingOnesAndRemoveThemAfterAsking) {
    const std::string repo = home + "/code/app";
    const std::string other = home + "/code/lib";
    const auto at = [](const std::string& name) { return home + "/code/app-worktrees/" + name; };
    DeveloperScan::Result result;
    result.repositories = {
        {repo,
         {{repo, "main", true, false},
          {at("a"), "feature/a", false, false},
          {at("b"), std::nullopt, false, false},
          {at("dirty"), "dirty", false, false},
          {at("fresh"), "fresh", false, false}}},
        {other, {{other, "main", true, false}, {home + "/code/lib-old", "gone", false, true}}},
    };
    result.worktreeSizes = {{at("a"), 2'000'000'000}, {at("b"), 500'000'000}, {at("dirty"), 7}, {at("fresh"), 1}};
    const Date old = now.adding(-100 * 86400.0);
    // Only fresh falls inside the age limit, at 60 seconds before `now`.
    result.worktreeActivity = {{at("a"), old}, {at("b"), old}, {at("dirty"), old}, {at("fresh"), now.adding(-60)}};
    result.worktreesWithChanges = {at("dirty")};
    DeveloperView& page = show(result);
    QWidget* card = section("worktreeSection");
    ASSERT_NE(card, nullptr);

    const auto rows = all(card, "worktreeRow");
    // Main checkouts are not listed, leaving a, b, dirty, fresh and lib-old.
    ASSERT_EQ(rows.size(), 5u);                              // no main checkout
    // Only a and b get boxes. dirty has changes and fresh is recent, so neither can be ticked.
    EXPECT_EQ(all<QCheckBox>(card, "checkBox").size(), 3u);  // the tick-all box and two rows
    // b has no branch, hence "detached"; 100 days before `now` reads as 3 months.
    EXPECT_EQ(textOf(rows[1], "detail"), QStringLiteral("detached · used 3 months ago · ~/code/app-worktrees"));
    EXPECT_EQ(textOf(rows[2], "hasChanges"), QStringLiteral("old, has uncommitted changes"));
    // A row without a box keeps its texts in line with the rows that have one.
    const auto detailX = [card](QWidget* row) {
        return row->findChild<QWidget*>(QStringLiteral("detail"))->mapTo(card, QPoint()).x();
    };
    // Although dirty has no box, its detail starts at the same x as b's.
    EXPECT_EQ(detailX(rows[2]), detailX(rows[1]));
    EXPECT_NE(rows[2]->findChild<QPushButton*>(QStringLiteral("removeWorktree")), nullptr);
    EXPECT_EQ(textOf(rows[4], "folderMissing"), QStringLiteral("folder missing"));
    // Only the parent folder is shown because lib-old has no activity entry.
    EXPECT_EQ(textOf(rows[4], "detail"), QStringLiteral("gone · ~/code"));  // no activity: no "used"
    // A missing folder offers no remove button; the single clearMissing button belongs to lib
    // instead.
    EXPECT_EQ(rows[4]->findChild<QPushButton*>(QStringLiteral("removeWorktree")), nullptr);
    EXPECT_EQ(all(card, "clearMissing").size(), 1u);
    EXPECT_EQ(textOf(card, "summary"),
              QStringLiteral("2 old worktrees · ") + QString::fromStdString(ByteFormat::longText(2'500'000'000)));

    click(all<QPushButton>(card, "clearMissing")[0]);
    test::settle();
    // Clearing missing entries prunes only the repository that has one, lib, and not app.
    EXPECT_EQ(recorder.taken(), std::vector<std::string>{"prune " + other});

    // One ticked: the footer counts it and the bulk confirmation names it.
    click(all<QCheckBox>(section("worktreeSection"), "checkBox")[2]);
    EXPECT_EQ(page.selectedWorktrees(), std::set<std::string>{at("b")});
    EXPECT_EQ(textOf(section("worktreeSection"), "summary"), QStringLiteral("1 selected · 500 MB"));
    click(qobject_cast<QPushButton*>(section("removeSelected")));
    QMessageBox* bulk = dialog("confirmBulkWorktrees");
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->text(), QStringLiteral("Remove 1 old worktrees?"));
    EXPECT_EQ(bulk->findChild<QPushButton*>(QStringLiteral("confirm"))->text(), QStringLiteral("Remove 1 Worktrees"));
    EXPECT_EQ(bulk->informativeText(),
              QStringLiteral("Deletes the folders (500 MB). They don't go to the Trash. Git keeps each branch and its "
                             "commits, and refuses any worktree with uncommitted changes."));
    answer("confirmBulkWorktrees", "confirm");
    // Answering closes the dialog and clears the ticks, and the removal is run in b's own
    // repository.
    EXPECT_FALSE(page.confirmBulkWorktrees());
    EXPECT_TRUE(page.selectedWorktrees().empty());
    EXPECT_EQ(recorder.taken().back(), "remove " + at("b") + " in " + repo);

    // Tick all, then untick all.
    auto* tickAll = section("worktreeSection")->findChild<QWidget*>(QStringLiteral("tickAll"))->findChild<QCheckBox*>();
    EXPECT_EQ(tickAll->toolTip(), QStringLiteral("Tick all old worktrees"));
    // The recorder deletes nothing and its scan still lists b, so ticking all again selects a and
    // b.
    click(tickAll);
    EXPECT_EQ(page.selectedWorktrees(), (std::set<std::string>{at("a"), at("b")}));

    // One removal by itself: cancelled first, then confirmed; the ticks stay.
    click(all<QPushButton>(section("worktreeSection"), "removeWorktree")[3]);
    QMessageBox* single = dialog("confirmWorktree");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->text(), QStringLiteral("Remove this worktree?"));
    EXPECT_EQ(single->informativeText(),
              QStringLiteral("~/code/app-worktrees/fresh. The folder is deleted, not moved to the Trash. Git keeps the "
                             "branch and its commits, and refuses if there are uncommitted changes."));
    // Cancelling must leave the log exactly as long as it was.
    const std::size_t before = recorder.taken().size();
    answer("confirmWorktree", "cancel");
    EXPECT_FALSE(page.confirmWorktree());
    EXPECT_EQ(recorder.taken().size(), before);
    click(all<QPushButton>(section("worktreeSection"), "removeWorktree")[3]);
    answer("confirmWorktree", "confirm");
    EXPECT_EQ(recorder.taken().back(), "remove " + at("fresh") + " in " + repo);
    // A single removal keeps the bulk ticks: a and b stay selected.
    EXPECT_EQ(page.selectedWorktrees().size(), 2u);

    // A new age clears the ticks and scans again.
    const int scans = recorder.scans;
    auto* age = qobject_cast<QComboBox*>(section("worktreeAge"));
    // Index 2 of the worktree age picker corresponds to 180 days.
    age->setCurrentIndex(2);
    emit age->activated(2);
    EXPECT_EQ(model->worktreeDays(), 180);
    EXPECT_TRUE(page.selectedWorktrees().empty());
    test::settle();
    EXPECT_EQ(recorder.scans, scans + 1);
}

// A folder may be named with markup: the question before a removal for good shows the
// path as written, never restyled or hidden. Old worktrees git said nothing about say so.
TEST_F(DeveloperViewTest, TheRemovalQuestionShowsAMarkupNameAsWritten) {
    const std::string repo = home + "/code/app";
    // A folder name made of HTML markup, including a span that would hide the rest if rendered as
    // rich text.
    const std::string marked = home + "/code/<b>x</b><span style=\"display:none\">";
    const std::string silent = home + "/code/silent";
    DeveloperScan::Result result;
    result.repositories = {
        {repo, {{repo, "main", true, false}, {marked, "m", false, false}, {silent, "s", false, false}}}};
    const Date old = now.adding(-100 * 86400.0);
    result.worktreeSizes = {{marked, 1'000}, {silent, 1'000}};
    result.worktreeActivity = {{marked, old}, {silent, old}};
    result.worktreesWithChanges = {silent};
    // silent is both flagged with changes and listed as unanswered; the row text says git didn't
    // answer.
    result.worktreesUnanswered = {silent};
    show(result);
    const auto rows = all(section("worktreeSection"), "worktreeRow");
    ASSERT_EQ(rows.size(), 2u);
    // Row order is not relied on here; each row is identified by its name.
    QWidget* silentRow = textOf(rows[0], "name") == QStringLiteral("silent") ? rows[0] : rows[1];
    QWidget* markedRow = silentRow == rows[0] ? rows[1] : rows[0];
    EXPECT_EQ(textOf(silentRow, "hasChanges"), QStringLiteral("old, git didn't answer about its changes"));

    click(markedRow->findChild<QPushButton*>(QStringLiteral("removeWorktree")));
    QMessageBox* question = dialog("confirmWorktree");
    ASSERT_NE(question, nullptr);
    const QString path = QStringLiteral("~/code/<b>x</b><span style=\"display:none\">");
    // The informative text begins with the home-shortened path exactly as written, followed by ".
    // ".
    EXPECT_TRUE(question->informativeText().startsWith(path + QStringLiteral(". ")));
    // Every label of the dialog reads its text as plain text, as shown.
    for (auto* label : question->findChildren<QLabel*>()) {
        // Empty labels and icon labels carry no text and are skipped.
        if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    bool shown = false;
    // At least one label actually starts with the literal path, so it is not just present in the
    // dialog's data.
    for (auto* label : question->findChildren<QLabel*>()) shown = shown || label->text().startsWith(path);
    EXPECT_TRUE(shown);
    answer("confirmWorktree", "cancel");
}

TEST_F(DeveloperViewTest, DockerShowsTwentyImagesAndRemovesAfterAsking) {
    DeveloperScan::Result result;
    std::vector<DockerImage> images;
    std::int64_t total = 0;
    // Twenty-five images, five more than the 20 rows the card shows; sizes fall by one byte each.
    for (int i = 0; i < 25; ++i) {
        images.push_back({"id" + std::to_string(i) + "0123456789abcdef", "repo" + std::to_string(i), "latest",
                          100'000'000 - i, "2 weeks ago"});
        total += images.back().bytes;
    }
    // Image 20 becomes untagged. Its id is "id20" followed by "0123456789abcdef", and the expected
    // first line holds its first 12 characters.
    images[20].repository = images[20].tag = "<none>";
    result.dockerImages = images;
    DeveloperView& page = show(result);
    QWidget* card = section("dockerSection");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(all(card, "imageRow").size(), 20u);
    EXPECT_EQ(textOf(card, "summary"),
              QStringLiteral("25 images · ") + QString::fromStdString(ByteFormat::longText(total)));
    EXPECT_EQ(textOf(all(card, "imageRow")[0], "detail"), QStringLiteral("latest · 2 weeks ago"));
    // The untagged image is outside the 20 rows, yet its prune button is still offered.
    ASSERT_EQ(all(card, "removeUntagged").size(), 1u);  // only the 21st is untagged
    EXPECT_EQ(DockerImagesView::firstLine(images[20]), QStringLiteral("Untagged image id2001234567"));

    click(all<QPushButton>(card, "removeImage")[1]);
    // Clicking sets the page's pending image confirmation; answering clears it.
    ASSERT_TRUE(page.confirmImage());
    QMessageBox* box = dialog("confirmImage");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Remove this Docker image?"));
    // repo1 is 99,999,999 bytes, which the page writes as 100 MB.
    EXPECT_EQ(box->informativeText(), QStringLiteral("repo1:latest · 100 MB. You can pull or build it again later."));
    answer("confirmImage", "confirm");
    EXPECT_FALSE(page.confirmImage());
    EXPECT_EQ(recorder.taken(), std::vector<std::string>{"rmi " + images[1].id});

    click(all<QPushButton>(section("dockerSection"), "removeUntagged")[0]);
    // Pruning asks its own question before anything runs.
    EXPECT_EQ(dialog("confirmPrune")->text(), QStringLiteral("Remove all untagged Docker images?"));
    answer("confirmPrune", "confirm");
    EXPECT_FALSE(page.confirmPrune());
    EXPECT_EQ(recorder.taken().back(), "prune images");
}

TEST_F(DeveloperViewTest, SimulatorsLargestFirstAndDeleteTheUnavailableAfterAsking) {
    DeveloperScan::Result result;
    // u2 is the only device whose runtime is unavailable; u3 has no data path and no size entry.
    result.simulators = std::vector<SimulatorDevice>{
        {"u1", "iPhone 15", "iOS 17.2", true, "/s/u1/data"},
        {"u2", "iPhone 8", "iOS 12.0", false, "/s/u2/data"},
        {"u3", "iPad", "iOS 17.2", true, ""},
    };
    result.simulatorSizes = {{"u1", 3'000'000'000}, {"u2", 4'000'000'000}};
    DeveloperView& page = show(result);
    QWidget* card = section("simulatorSection");
    ASSERT_NE(card, nullptr);
    // 3,000,000,000 + 4,000,000,000 bytes gives "7 GB in total"; u3 adds nothing.
    EXPECT_EQ(textOf(card, "summary"), QStringLiteral("3 simulators · 7 GB in total"));
    const auto rows = all(card, "simulatorRow");
    ASSERT_EQ(rows.size(), 3u);
    // Rows are sorted by size, so the 4 GB iPhone 8 comes first, marked as missing its runtime.
    EXPECT_EQ(textOf(rows[0], "name"), QStringLiteral("iPhone 8"));
    EXPECT_EQ(textOf(rows[0], "runtimeMissing"), QStringLiteral("runtime missing"));
    // A device without a size entry shows "0 bytes".
    EXPECT_EQ(textOf(rows[2], "size"), QStringLiteral("0 bytes"));
    const auto remove = all<QPushButton>(card, "deleteSimulators");
    ASSERT_EQ(remove.size(), 1u);
    // One delete button, counting only the devices with a missing runtime.
    EXPECT_EQ(remove[0]->text(), QStringLiteral("Delete 1 simulators with a missing runtime…"));
    click(remove[0]);
    EXPECT_EQ(dialog("confirmSimulators")->text(), QStringLiteral("Delete 1 simulators?"));
    answer("confirmSimulators", "confirm");
    EXPECT_FALSE(page.confirmSimulators());
    // Only the single bulk deletion reached the model; no per-device command was run.
    EXPECT_EQ(recorder.taken(), std::vector<std::string>{"simulators"});
    // An empty but existing list still shows the card.
    EXPECT_EQ(textOf(section("missing"), "text"),
              QStringLiteral("Not on this computer: no extra git worktrees · Docker isn't running"));
}

}  // namespace
}  // namespace korvane
