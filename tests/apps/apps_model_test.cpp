/*
 * Tests AppsModel, which runs inventories, uninstalls, leftover sweeps and update checks
 * asynchronously and reports through Qt signals and two callbacks. ModelFixture gives it a fake
 * desktop with three entries: a user entry with a support folder, an unowned system entry and a
 * user Flatpak, and it captures what the model passes to setOnRecord and setOnOwnChanges. Tests
 * start work with load, uninstall, loadLeftovers, checkUpdates or applyUpdate and wait on
 * isLoading or the actionFinished signal. Only then do they read apps(), message(), the captured
 * reports and the fake tools' call log.
 */
#include "apps/apps_model.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include "apps/package_tools.h"
#include "cleanup/byte_format.h"
#include "fake_desktop.h"
#include "support/background.h"
#include "support/find_listing.h"
#include "support/patience.h"

namespace korvane::test {

namespace {

// One report from the setOnRecord callback: its label, the bytes, and whether the items went to
// the Trash.
struct Record {
    QString name;
    std::int64_t bytes;
    bool movedToTrash;
};

// The stand-in tools answer at once, yet on a machine loaded many times over even starting
// one can take seconds: the model's lists wait for them as long as any test waits.
struct PatientQueries {
    // Read when the object is built, before the constructor raises the limit, so the destructor
    // puts back whatever was set before.
    std::chrono::milliseconds saved = PackageTools::queryLimit();
    // patience is the same wait the tests use, so no query times out before a test gives up.
    PatientQueries() { PackageTools::setQueryLimit(std::chrono::milliseconds(patience)); }
    ~PatientQueries() { PackageTools::setQueryLimit(saved); }
    // Not copyable: a copy would restore the limit a second time when it is destroyed.
    PatientQueries(const PatientQueries&) = delete;
    PatientQueries& operator=(const PatientQueries&) = delete;
};

struct ModelFixture {
    // Declared first, so the longer limit holds before the model exists and is restored only after
    // the model and desktop are gone, members being destroyed in reverse order.
    PatientQueries queries;
    FakeDesktop desktop;
    std::vector<Record> records;
    std::vector<std::vector<TrashedItem>> changes;  // what each removal told the index
    std::unique_ptr<AppsModel> model;
    // Read through the lambda on each call, so a test can change it after the model is built.
    bool includeContainers = false;

    ModelFixture() {
        desktop.entry(desktop.userEntries(), "notes.desktop", "Name=Notes\nExec=notes\n");
        desktop.entry(desktop.systemEntries(), "tool.desktop", "Name=Tool\nExec=tool\n");  // unowned, outside the home
        desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop",
                      "Name=Editor\nExec=flatpak run org.example.Editor\nX-Flatpak=org.example.Editor\n");
        // The Editor as a user installation of 0 bytes, the size its removal message later
        // reports.
        desktop.answer("flatpak", "list", "org.example.Editor\tuser\t1.0\t0 bytes\n");
        desktop.tree.writeSize("home/.config/notes/n.txt", 3'000);
        // An empty proc root: no process shows up through cgroups, so only flatpak ps can report
        // an app as running.
        desktop.tree.mkdir("proc");
        AppsModel::Options options;
        options.home = desktop.home();
        options.includeContainers = [this] { return includeContainers; };
        options.procRoot = desktop.tree / "proc";
        model = std::make_unique<AppsModel>(options);
        model->setOnRecord([this](const QString& name, std::int64_t bytes, bool trash) {
            records.push_back({name, bytes, trash});
        });
        model->setOnOwnChanges([this](const std::vector<TrashedItem>& items) { changes.push_back(items); });
    }

    void loadAndWait() {
        model->load();
        // An ASSERT failing inside this helper returns only from the helper; the calling test
        // carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, patience));
    }
    // Points into model->apps() and is valid only until that list changes, which is why tests copy
    // the app before acting on it.
    const InstalledApp* app(const std::string& name) const {
        for (const auto& a : model->apps())
            if (a.name == name) return &a;
        return nullptr;
    }
    void act(const std::function<void()>& action) {
        // Created before the action, so a signal emitted during action() itself still counts.
        QSignalSpy finished(model.get(), &AppsModel::actionFinished);
        action();
        ASSERT_TRUE(finished.wait(patience));
    }
};

}  // namespace

TEST(AppsModel, ASecondLoadWhileOneRunsDoesNothing) {
    ModelFixture fixture;
    QSignalSpy changed(fixture.model.get(), &AppsModel::appsChanged);
    fixture.model->load();
    EXPECT_TRUE(fixture.model->isLoading());
    fixture.model->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoading(); }, patience));
    // A list the second load started would have been made and applied by then.
    ASSERT_TRUE(test::settleBackground());
    // One appsChanged and one dpkg-query -S run show that the second load started nothing.
    EXPECT_EQ(changed.count(), 1);
    // dpkg-query -S runs once per inventory, so its count is the number of lists made.
    EXPECT_EQ(fixture.desktop.callsStartingWith("dpkg-query -S"), 1);
    // Notes, Tool and Editor, one per entry.
    EXPECT_EQ(fixture.model->apps().size(), 3u);
    EXPECT_FALSE(fixture.model->message());
}

TEST(AppsModel, UninstallingMovesTheAppAndReportsItOnce) {
    ModelFixture fixture;
    fixture.loadAndWait();
    // Copied, since the uninstall removes the app from the list the pointer points into.
    const InstalledApp notes = *fixture.app("Notes");
    ASSERT_EQ(notes.leftovers.size(), 1u);
    fixture.act([&] { fixture.model->uninstall(notes); });
    EXPECT_FALSE(fixture.app("Notes"));
    EXPECT_FALSE(exists(notes.bundle));
    // The message and the record both use totalBytes, formatted here by ByteFormat::longText.
    const QString size = QString::fromStdString(ByteFormat::longText(notes.totalBytes()));
    EXPECT_EQ(fixture.model->message(), "Notes moved to the Trash (" + size + ").");
    ASSERT_EQ(fixture.records.size(), 1u);
    EXPECT_EQ(fixture.records[0].name, "Uninstalled Notes");
    EXPECT_EQ(fixture.records[0].bytes, notes.totalBytes());
    EXPECT_TRUE(fixture.records[0].movedToTrash);
    // The index hears of the app and its support files, with their places in the Trash.
    ASSERT_EQ(fixture.changes.size(), 1u);
    std::vector<std::string> originals;
    for (const TrashedItem& item : fixture.changes[0]) {
        originals.push_back(item.original);
        EXPECT_TRUE(exists(item.trashed)) << item.trashed;
    }
    // The entry first, then its support folder.
    EXPECT_EQ(originals, (std::vector<std::string>{notes.bundle, notes.leftovers[0]}));
}

TEST(AppsModel, RunningAndRefusedAppsStay) {
    ModelFixture fixture;
    fixture.loadAndWait();
    // flatpak ps reports the Editor as running, so no uninstall is attempted.
    fixture.desktop.answer("flatpak", "ps", "org.example.Editor\n");
    fixture.act([&] { fixture.model->uninstall(*fixture.app("Editor")); });
    EXPECT_EQ(fixture.model->message(), "Quit Editor first, then uninstall it.");
    EXPECT_EQ(fixture.desktop.callsStartingWith("flatpak uninstall"), 0);

    const InstalledApp tool = *fixture.app("Tool");
    fixture.act([&] { fixture.model->uninstall(tool); });
    EXPECT_EQ(fixture.model->message(),
              QString::fromStdString("Refused, not an app in an Applications folder: " + tool.bundle));
    EXPECT_TRUE(fixture.app("Tool"));
    // Neither the running app nor the refused one records anything or tells the index of a change.
    EXPECT_TRUE(fixture.records.empty());
    EXPECT_TRUE(fixture.changes.empty());
}

TEST(AppsModel, PackageRemovalsSayRemovedAndAreNotInTheTrash) {
    ModelFixture fixture;
    fixture.loadAndWait();
    const InstalledApp editor = *fixture.app("Editor");
    fixture.desktop.script("flatpak", "uninstall", "rm -f '" + editor.bundle + "'\n");
    fixture.act([&] { fixture.model->uninstall(editor); });
    // 0 bytes is the size the flatpak list answer gave.
    EXPECT_EQ(fixture.model->message(), "Editor removed (0 bytes).");
    EXPECT_FALSE(fixture.app("Editor"));
    EXPECT_TRUE(fixture.records.empty());  // nothing freed that the size knew of
    // Removed for good: no place in the Trash, yet its folder changed.
    const std::vector<std::vector<TrashedItem>> expected = {{TrashedItem{editor.bundle, ""}}};
    EXPECT_EQ(fixture.changes, expected);
}

TEST(AppsModel, AListMadeBeforeAnUninstallFinishedIsMadeAgain) {
    ModelFixture fixture;
    fixture.loadAndWait();
    const InstalledApp notes = *fixture.app("Notes");
    // The next inventory reads the entries, then waits in dpkg-query until the uninstall
    // has ended, however long either takes.
    fixture.desktop.tree.write("fake/dpkg-query.sh",
                               "[ -f \"$FAKE_DIR/slow\" ] && { rm \"$FAKE_DIR/slow\"; "
                               "while [ ! -f \"$FAKE_DIR/release\" ]; do sleep 0.05; done; }\n");
    fixture.desktop.tree.write("fake/slow", "");
    fixture.model->load();
    // The slow run has begun once it took its marker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test::exists(fixture.desktop.tree / "fake/slow"); }, patience));
    // The uninstall ends while that inventory is blocked, so the list it is making is stale.
    fixture.act([&] { fixture.model->uninstall(notes); });
    fixture.desktop.tree.write("fake/release", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoading(); }, patience));
    EXPECT_FALSE(fixture.app("Notes"));
    EXPECT_EQ(fixture.desktop.callsStartingWith("dpkg-query -S"), 3);  // first load, stale run, fresh run
}

TEST(AppsModel, LeftoversMoveOnlyTheListedSelection) {
    ModelFixture fixture;
    // Two folders named for ids that no listed app has, so both show as leftovers.
    fixture.desktop.tree.writeSize("home/.cache/org.gone.Game/c", 3'000);
    fixture.desktop.tree.writeSize("home/.config/com.gone.Player/c", 3'000);
    fixture.model->loadLeftovers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoadingLeftovers(); }, patience));
    ASSERT_EQ(fixture.model->leftovers().size(), 2u);

    // With nothing selected, no work starts and no message is set.
    fixture.model->trashSelectedLeftovers();  // nothing selected: nothing happens
    EXPECT_FALSE(fixture.model->message());

    const std::string game = fixture.desktop.home() + "/.cache/org.gone.Game";
    // "/not/listed" isn't among the leftovers and is ignored, so exactly one item moves.
    fixture.model->setLeftoverSelection({game, "/not/listed"});
    fixture.act([&] { fixture.model->trashSelectedLeftovers(); });
    ASSERT_EQ(fixture.records.size(), 1u);
    EXPECT_EQ(fixture.model->message(), "Moved 1 leftover (" +
                                            QString::fromStdString(ByteFormat::longText(fixture.records[0].bytes)) +
                                            ") to the Trash.");
    EXPECT_FALSE(exists(game));
    ASSERT_EQ(fixture.model->leftovers().size(), 1u);
    EXPECT_EQ(fixture.model->leftovers()[0].bundleID, "com.gone.Player");
    // The selection is cleared once its items have moved.
    EXPECT_TRUE(fixture.model->leftoverSelection().empty());
    EXPECT_EQ(fixture.records[0].name, "Leftovers of deleted apps");
    // At least 3,000, since the folder is measured by the space it takes.
    EXPECT_GE(fixture.records[0].bytes, 3'000);
    ASSERT_EQ(fixture.changes.size(), 1u);
    ASSERT_EQ(fixture.changes[0].size(), 1u);
    EXPECT_EQ(fixture.changes[0][0].original, game);
    EXPECT_TRUE(exists(fixture.changes[0][0].trashed)) << fixture.changes[0][0].trashed;
}

TEST(AppsModel, CheckingUpdatesLoadsTheAppsFirst) {
    ModelFixture fixture;
    // Version 2.0 on the remote against the 1.0 from flatpak list makes one update.
    fixture.desktop.answer("flatpak", "remote-ls", "org.example.Editor\t2.0\n");
    // No load has run yet, so checkUpdates loads the apps itself first.
    fixture.model->checkUpdates();
    EXPECT_TRUE(fixture.model->isCheckingUpdates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->checkedUpdates(); }, patience));
    EXPECT_FALSE(fixture.model->isCheckingUpdates());
    EXPECT_EQ(fixture.model->apps().size(), 3u);
    ASSERT_EQ(fixture.model->updates().size(), 1u);
    EXPECT_EQ(fixture.model->updates()[0].name, "Editor");

    fixture.act([&] { fixture.model->applyUpdate(fixture.model->updates()[0]); });
    EXPECT_EQ(fixture.model->message(), "Editor was updated.");
    EXPECT_TRUE(fixture.model->updates().empty());
}

TEST(AppsModel, ActivityIsRecordedAndOpenFilesLoadedByName) {
    ModelFixture fixture;
    // Per-name usage, hosts and pids, in that order.
    fixture.model->recordActivity({{"Editor", AppActivity::Usage{5, 100, 0, 0}}}, {{"Editor", {"192.0.2.1"}}},
                                  {{"Editor", {42}}});
    ASSERT_TRUE(fixture.model->activity().summary("Editor"));
    EXPECT_EQ(fixture.model->pids().at("Editor"), std::vector<std::int32_t>{42});
    QSignalSpy loaded(fixture.model.get(), &AppsModel::openFilesChanged);
    // A name with no pids still gets an entry, an empty one, and the signal.
    fixture.model->loadOpenFiles("Unknown");
    ASSERT_TRUE(loaded.wait(patience));
    ASSERT_TRUE(fixture.model->openFiles().contains("Unknown"));
    EXPECT_TRUE(fixture.model->openFiles().at("Unknown").empty());
}

TEST(AppsModel, AnAppWhoseRunningStateNoToolAnswersIsLeftAlone) {
    ModelFixture fixture;
    fixture.loadAndWait();
    // A short limit, so the hanging flatpak ps runs out quickly; the message names the tool and
    // this limit.
    PackageTools::setQueryLimit(std::chrono::milliseconds(300));
    fixture.desktop.hang("flatpak");
    const FindListing before = findListing(fixture.desktop.home());
    fixture.act([&] { fixture.model->uninstall(*fixture.app("Editor")); });
    // Set to Shell::probeLimit here; the fixture's PatientQueries restores its own saved limit
    // when the test ends.
    PackageTools::setQueryLimit(Shell::probeLimit);
    EXPECT_EQ(fixture.model->message(),
              "Couldn't tell whether Editor is running, so it was left alone: flatpak ps didn't answer within 300 "
              "milliseconds.");
    EXPECT_EQ(fixture.desktop.callsStartingWith("flatpak uninstall"), 0);
    // Nothing in the home changed, the support folder included.
    EXPECT_EQ(findListing(fixture.desktop.home()), before);
    EXPECT_TRUE(fixture.app("Editor"));
}

}  // namespace korvane::test
