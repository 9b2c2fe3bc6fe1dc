// The Maintenance page over the real task table and scripted runs: which tiles ask
// first and which need a password, one run at a time, and each outcome on its tile.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "system/maintenance_model.h"
#include "system/maintenance_page.h"
#include "system/maintenance_tile_view.h"
#include "ui/spinner.h"

namespace korvane {
namespace {

std::optional<std::string> installed(const std::string& name) {
    return "/usr/bin/" + name;
}

// Waits for every pooled run and then delivers the events they posted, three times over, so work
// or events produced while an earlier round is handled are also drained before the test checks the
// page.
void settle() {
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

class MaintenancePageTest : public ::testing::Test {
protected:
    // `lookup` decides which tools are installed; runs go through the engine's runner
    // with scripted programs.
    void open(const Maintenance::ProgramLookup& lookup = installed,
              Maintenance::Desktop desktop = Maintenance::Desktop::gnome) {
        // Tasks are rebuilt from the given lookup and desktop, so each test can choose which tiles
        // start out missing or unavailable.
        tasks = Maintenance::makeTasks("/home/ann", lookup, desktop);
        // The model's run function counts each start, then blocks while hold is true, so a test
        // can keep one run in progress and inspect the page meanwhile.
        model = std::make_unique<MaintenanceModel>(
            tasks,
            [this](const MaintenanceTask& task) {
                ++runs;
                {
                    std::unique_lock lock(mutex);
                    released.wait(lock, [this] { return !hold; });
                }
                // The scripted runners ignore program and arguments and return the fixture's
                // stored answer, so the outcome text comes from Maintenance::run reading only
                // status and output.
                const Maintenance::Runner user = [this](const std::string&, const std::vector<std::string>&) {
                    return userAnswer;
                };
                const Maintenance::Runner admin = [this](const std::string&, const std::vector<std::string>&) {
                    return adminAnswer;
                };
                return Maintenance::run(task, user, admin);
            },
            [] { return QStringLiteral("14:05"); });
        page = std::make_unique<MaintenancePage>(*model);
        // A fixed size keeps the column count predictable, and processing events lets the layout
        // settle before the first check.
        page->resize(860, 900);
        page->show();
        QCoreApplication::processEvents();
    }
    // The release must come before settle: a run still held would make waitForDone block for ever.
    // Resetting the page before settling leaves no page for late results to reach.
    void TearDown() override {
        release();
        page.reset();
        settle();
    }
    void release() {
        {
            // hold changes under the mutex, so a waiting run can't miss it between checking its
            // predicate and going to sleep.
            std::lock_guard lock(mutex);
            hold = false;
        }
        released.notify_all();
    }
    // Tiles are found by an object name equal to the task id. An unknown id gives null, which
    // run() would then dereference.
    MaintenanceTileView* tile(const char* id) const {
        return page->findChild<MaintenanceTileView*>(QString::fromLatin1(id));
    }
    QPushButton* run(const char* id) const { return tile(id)->findChild<QPushButton*>(QStringLiteral("run")); }

    std::vector<MaintenanceTask> tasks;
    std::unique_ptr<MaintenanceModel> model;
    std::unique_ptr<MaintenancePage> page;
    std::atomic<int> runs{0};
    ShellResult userAnswer{0, ""};
    ShellResult adminAnswer{0, ""};
    std::mutex mutex;
    std::condition_variable released;
    // Starts false, so runs finish at once unless a test sets it before open().
    bool hold = false;
};

TEST_F(MaintenancePageTest, TilesInTableOrderWithTheirMarks) {
    open();
    struct Expected {
        const char* id;
        const char* button;
        bool password;
        const char* symbol;
    };
    const std::vector<Expected> expected = {
        {"dns", "Run", true, "network"},
        {"spotlight", "Run…", true, "magnifyingglass"},
        {"memory", "Run", true, "memorychip"},
        {"launchservices", "Run", false, "arrow.up.forward.app"},
        {"fonts", "Run", false, "textformat"},
        {"quicklook", "Run", false, "eye"},
        {"finder", "Run…", false, "dock.rectangle"},
    };
    // Tiles must follow the task table's order: tiles()[i] is checked against expected[i].
    ASSERT_EQ(page->tiles().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& one = expected[i];
        MaintenanceTileView* shown = page->tiles()[i];
        EXPECT_EQ(shown->task().id, one.id);
        EXPECT_EQ(run(one.id)->text(), QString::fromUtf8(one.button)) << one.id;
        // Only whether a password marker exists is checked, not what it shows.
        EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("password")) != nullptr, one.password) << one.id;
        EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("badge"))->property("symbol").toString(),
                  QString::fromLatin1(one.symbol))
            << one.id;
        EXPECT_EQ(shown->resultText(), QString()) << one.id;
    }
    // A task name outside the table falls back to a generic symbol.
    EXPECT_EQ(MaintenanceTileView::symbolFor(QStringLiteral("Something else")),
              QStringLiteral("wrench.and.screwdriver"));
    EXPECT_EQ(page->columns(), 2);  // 820 points hold two columns of at least 300
}

TEST_F(MaintenancePageTest, OneRunAtATimeThenItsResult) {
    // Set before open(), so the first click's run stays blocked in the runner.
    hold = true;
    open();
    // The click starts the run off the window's thread and returns at once, yet the model already
    // reports it as running.
    QTest::mouseClick(run("fonts"), Qt::LeftButton);
    EXPECT_EQ(model->running(), "fonts");
    for (MaintenanceTileView* shown : page->tiles()) {
        const bool here = shown->task().id == "fonts";
        EXPECT_EQ(shown->findChild<Spinner*>(QStringLiteral("spinner"))->isVisibleTo(shown), here);
        if (!here) {
            EXPECT_FALSE(run(shown->task().id.c_str())->isEnabled()) << shown->task().id;
        }
    }
    // Releasing and settling lets the one run finish and its result reach the tile, re-enabling
    // the other buttons.
    release();
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(model->running());
    EXPECT_EQ(tile("fonts")->resultText(), QStringLiteral("Done 14:05"));
    EXPECT_EQ(tile("fonts")->resultSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(run("dns")->isEnabled());
    EXPECT_FALSE(tile("fonts")->findChild<Spinner*>(QStringLiteral("spinner"))->isVisibleTo(tile("fonts")));
}

TEST_F(MaintenancePageTest, ADismissedPasswordPromptReadsCancelled) {
    // dns needs admin, so this answer is the one used. Status 126 with the dismissed-request text
    // is what Maintenance::run reports as Cancelled.
    adminAnswer = ShellResult{126, "Error executing command as another user: Request dismissed"};
    open();
    QTest::mouseClick(run("dns"), Qt::LeftButton);
    settle();
    EXPECT_EQ(tile("dns")->resultText(), QStringLiteral("Not done: Cancelled"));
    EXPECT_EQ(tile("dns")->resultSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
}

TEST_F(MaintenancePageTest, AFailureShowsTheProgramsWords) {
    // The leading spaces and trailing newline of the output are trimmed in the shown text.
    userAnswer = ShellResult{1, "  fc-cache: cannot write\n"};
    open();
    QTest::mouseClick(run("fonts"), Qt::LeftButton);
    settle();
    EXPECT_EQ(tile("fonts")->resultText(), QStringLiteral("Not done: fc-cache: cannot write"));
}

TEST_F(MaintenancePageTest, TasksThatAskFirstRunOnlyWhenConfirmed) {
    open();
    // spotlight asks first, so the click opens a dialog instead of running. Cancelling leaves runs
    // at 0 and clears confirmation().
    QTest::mouseClick(run("spotlight"), Qt::LeftButton);
    QMessageBox* dialog = page->confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Rebuild search index?"));
    EXPECT_EQ(dialog->informativeText().toStdString(), *tasks[1].confirmation);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    settle();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(page->confirmation(), nullptr);

    // On GNOME finder also asks first. Confirming its button runs it exactly once.
    QTest::mouseClick(run("finder"), Qt::LeftButton);
    QPushButton* confirm = page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Restart file manager and panel"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tile("finder")->resultText(), QStringLiteral("Done 14:05"));
}

TEST_F(MaintenancePageTest, AMissingToolIsShownAndCantBeRun) {
    // Only fc-cache is missing. The fonts tile says so before any run and its button stays
    // disabled, while other tiles can still run.
    open([](const std::string& name) -> std::optional<std::string> {
        if (name == "fc-cache") return std::nullopt;
        return "/usr/bin/" + name;
    });
    EXPECT_EQ(tile("fonts")->resultText(), QStringLiteral("Needs fc-cache, which isn't installed."));
    EXPECT_EQ(tile("fonts")->resultSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_FALSE(run("fonts")->isEnabled());
    EXPECT_TRUE(run("dns")->isEnabled());
}

// On a desktop Korvane has no restart for, the tile says so and names no other
// desktop's tool, though every tool is installed.
TEST_F(MaintenancePageTest, NoRestartOnADesktopWithoutOne) {
    // Every tool is installed, yet an unknown desktop leaves finder without a restart.
    open(installed, Maintenance::Desktop::unknown);
    EXPECT_EQ(tile("finder")->resultText(), QStringLiteral("Isn't available on this desktop."));
    EXPECT_FALSE(run("finder")->isEnabled());
    EXPECT_TRUE(run("fonts")->isEnabled());
}

TEST_F(MaintenancePageTest, ColumnsFollowTheWidth) {
    open();
    // Each resize needs an event pass to reach the page: 500 wide gives one column, 1100 wide
    // gives three.
    page->resize(500, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->columns(), 1);
    page->resize(1100, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->columns(), 3);
}

}  // namespace
}  // namespace korvane
