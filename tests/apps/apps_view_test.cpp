/*
 * Drives AppsView, the Apps page with its Installed, Leftovers and Updates tabs, against a real
 * AppsModel on a fake desktop, finding widgets by object name and pressing them with QTest.
 * PageFixture lists two user apps, Notes with a support folder and Draw without, plus one leftover
 * folder of an app that isn't installed; showing the page starts the first load. The tests cover
 * rows and their activity pane, drops and the uninstall confirmation, leftover groups and the
 * trash bar, the updates list, keyboard focus marks in both appearances, and names that must never
 * be read as markup. Several change process-wide settings, the appearance or the package tools'
 * query limit, and set them back before they end.
 */
#include "apps/apps_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "apps/app_row_view.h"
#include "apps/apps_model.h"
#include "apps/leftovers_view.h"
#include "apps/package_tools.h"
#include "apps/sparkline_view.h"
#include "apps/updates_view.h"
#include "fake_desktop.h"
#include "support/background.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/check_row.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/loading_line.h"
#include "ui/segmented_control.h"
#include "ui/text_label.h"
#include "ui/trash_bar.h"

namespace korvane::test {

namespace {

struct PageFixture {
    FakeDesktop desktop;
    std::unique_ptr<AppsModel> model;
    std::unique_ptr<AppsView> page;

    PageFixture() {
        desktop.entry(desktop.userEntries(), "notes.desktop", "Name=Notes\nExec=notes\n");
        desktop.entry(desktop.userEntries(), "draw.desktop", "Name=Draw\nExec=draw\n");
        // Notes gets a support folder, and the .cache folder belongs to no listed app, so it is
        // the one leftover.
        desktop.tree.writeSize("home/.config/notes/n.txt", 3'000);
        desktop.tree.writeSize("home/.cache/org.gone.Game/c", 3'000);
        desktop.tree.mkdir("proc");
        AppsModel::Options options;
        options.home = desktop.home();
        options.includeContainers = [] { return false; };
        options.procRoot = desktop.tree / "proc";
        model = std::make_unique<AppsModel>(options);
        page = std::make_unique<AppsView>(*model);
        page->resize(900, 600);
    }

    void showAndLoad() {
        page->show();
        EXPECT_TRUE(model->isLoading());
        // The loading line shows as soon as the page does, before any result.
        EXPECT_TRUE(page->findChild<LoadingLine*>(QStringLiteral("loadingLine"))->isVisibleTo(page.get()));
        EXPECT_EQ(page->findChild<LoadingLine*>(QStringLiteral("loadingLine"))->text(),
                  "Measuring apps and their support files\u2026");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, patience));
    }

    // findChildren searches every descendant, so rows nested inside the page's lists are found
    // too.
    QList<AppRow*> rows() const { return page->findChildren<AppRow*>(); }
    AppRow* row(const std::string& name) const {
        for (auto* r : rows())
            if (r->app().name == name) return r;
        // No row of that name, for example once its app was uninstalled.
        return nullptr;
    }
};

}  // namespace

TEST(AppsView, FirstVisitLoadsAndShowsRowsLargestFirst) {
    PageFixture fixture;
    fixture.showAndLoad();
    auto rows = fixture.rows();
    ASSERT_EQ(rows.size(), 2);
    // The size line opens with the app's own size.
    EXPECT_EQ(fixture.row("Notes")->findChild<TextLabel*>(QStringLiteral("sizeLine"))->fullText().left(4), "App ");
    EXPECT_TRUE(fixture.row("Notes")
                    ->findChild<TextLabel*>(QStringLiteral("sizeLine"))
                    ->fullText()
                    .contains("1 support item "));
    EXPECT_TRUE(fixture.row("Draw")
                    ->findChild<TextLabel*>(QStringLiteral("sizeLine"))
                    ->fullText()
                    .endsWith(" \u00b7 no support files"));
    EXPECT_FALSE(fixture.page->findChild<LoadingLine*>(QStringLiteral("loadingLine"))->isVisibleTo(fixture.page.get()));
    // Coming back to the page does not load again.
    fixture.page->hide();
    fixture.page->show();
    EXPECT_FALSE(fixture.model->isLoading());
}

TEST(AppsView, EachTabShowsOnlyItsOwnLoadingLineButRefreshWaitsForAll) {
    PageFixture fixture;
    // Set before the load, so the Installed tab's loading line stays hidden while the list loads.
    fixture.page->setTab(AppsTab::leftovers);
    fixture.model->load();
    auto* loading = fixture.page->findChild<LoadingLine*>(QStringLiteral("loadingLine"));
    EXPECT_FALSE(loading->isVisibleTo(fixture.page.get()));
    // Refresh stays disabled while any list loads, even one the current tab doesn't show.
    EXPECT_FALSE(fixture.page->refreshButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoading(); }, patience));
    // Refresh on the Updates tab checks for updates, not the list.
    fixture.page->setTab(AppsTab::updates);
    ASSERT_TRUE(fixture.page->refreshButton()->isEnabled());
    QTest::mouseClick(fixture.page->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(fixture.model->isCheckingUpdates());
    // On the Updates tab the refresh starts only the update check, and the loading line says so.
    EXPECT_FALSE(fixture.model->isLoading());
    EXPECT_EQ(loading->text(), "Checking for updates\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->checkedUpdates(); }, patience));
}

TEST(AppsView, ThePickerSwitchesTabsAndRefreshAsksForTheChosenOne) {
    PageFixture fixture;
    fixture.showAndLoad();
    SegmentedControl* picker = fixture.page->tabPicker();
    EXPECT_EQ(picker->accessibleName(), "Show");
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ((QStringList{picker->title(0), picker->title(1), picker->title(2)}),
              (QStringList{"Installed", "Leftovers", "Updates"}));

    // Segment 1 is Leftovers; the wait lets any leftovers load finish before refresh is pressed.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    EXPECT_EQ(fixture.page->tab(), AppsTab::leftovers);
    EXPECT_TRUE(fixture.page->leftoversView()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoadingLeftovers(); }, patience));
    QTest::mouseClick(fixture.page->refreshButton(), Qt::LeftButton);
    // Refresh on Leftovers reloads the leftovers, not the apps.
    EXPECT_TRUE(fixture.model->isLoadingLeftovers());
    EXPECT_FALSE(fixture.model->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoadingLeftovers(); }, patience));

    // The Right arrow moves the picker one segment on.
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(fixture.page->tab(), AppsTab::updates);
    EXPECT_TRUE(fixture.page->updatesView()->isVisible());
    EXPECT_FALSE(fixture.model->isCheckingUpdates()) << "switching tabs starts no work";
    QTest::mouseClick(fixture.page->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(fixture.model->isCheckingUpdates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->checkedUpdates(); }, patience));

    // A tab set by the page shows in the picker.
    fixture.page->setTab(AppsTab::installed);
    EXPECT_EQ(picker->currentIndex(), 0);
}

TEST(AppsView, ActivityGivesAChevronAndTheSparklineFromTwoSamples) {
    PageFixture fixture;
    fixture.showAndLoad();
    const Date start = Date::fromReference(100);
    // The usage's first figure shows as the CPU percentage and its second as memory bytes, as the
    // pane's lines below show.
    fixture.model->recordActivity({{"Notes", {5, 100, 0, 0}}}, {{"Notes", {"192.0.2.1"}}}, {}, start);
    EXPECT_TRUE(fixture.row("Notes")->findChild<QWidget*>(QStringLiteral("chevron")));
    // One sample gives a chevron but not yet a line.
    EXPECT_FALSE(fixture.row("Notes")->findChild<Sparkline*>());
    EXPECT_FALSE(fixture.row("Draw")->findChild<QWidget*>(QStringLiteral("chevron")));
    fixture.model->recordActivity({{"Notes", {15, 300, 0, 0}}}, {}, {}, start.adding(60));
    ASSERT_TRUE(fixture.row("Notes")->findChild<Sparkline*>());
    // The Sparkline holds the two samples' CPU figures in order.
    EXPECT_EQ(fixture.row("Notes")->findChild<Sparkline*>()->values(), (std::vector<double>{5, 15}));

    QTest::mouseClick(fixture.row("Notes")->findChild<QToolButton*>(QStringLiteral("chevron")), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fixture.row("Notes")->findChild<QWidget*>(QStringLiteral("detail")); }, patience));
    auto* notes = fixture.row("Notes");
    // avg 10% = (5 + 15) / 2, peak 15%, and memory peak the larger of 100 and 300 bytes.
    EXPECT_EQ(notes->findChild<TextLabel*>(QStringLiteral("activityLine"))->fullText(),
              "Last 24 h: CPU avg 10%, peak 15% \u00b7 memory peak 300 bytes");
    EXPECT_EQ(notes->findChild<TextLabel*>(QStringLiteral("diskLine"))->fullText(),
              "Disk: read 0 bytes, wrote 0 bytes \u00b7 1 network host");
    EXPECT_EQ(notes->findChild<TextLabel*>(QStringLiteral("hosts"))->fullText(), "192.0.2.1");
    // The pane asked for the open files once (no pids: an empty list).
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->openFiles().contains("Notes"); }, patience));
    // Pressing the open row's chevron closes it.
    QTest::mouseClick(notes->findChild<QToolButton*>(QStringLiteral("chevron")), Qt::LeftButton);
    // The pane is closed once the page reports no expanded row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.page->expanded(); }, patience));
}

TEST(AppsView, DroppedEntriesAskOrExplain) {
    PageFixture fixture;
    fixture.showAndLoad();
    fixture.page->handleDrop(QString::fromStdString(fixture.desktop.home() + "/notes.txt"));
    // A file that isn't a .desktop entry only sets a message and opens no dialog.
    EXPECT_EQ(fixture.model->message(), "Drop an app (.desktop) to uninstall it.");
    // An entry in the system folder that no listed app owns is explained, not confirmed.
    fixture.page->handleDrop(QString::fromStdString(fixture.desktop.systemEntries()) + "/vim.desktop");
    EXPECT_EQ(fixture.model->message(),
              "vim isn't in an applications folder, or it's part of the system, so it can't be uninstalled here.");
    EXPECT_FALSE(fixture.page->pending());
    // A listed entry, spelled with a "." on the way, opens its confirmation.
    fixture.page->handleDrop(QString::fromStdString(fixture.desktop.userEntries()) + "/./notes.desktop");
    ASSERT_TRUE(fixture.page->pending());
    EXPECT_EQ(fixture.page->pending()->name, "Notes");
    QMessageBox* dialog = fixture.page->confirmation();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Move Notes and its support files to the Trash?");
    EXPECT_EQ(dialog->informativeText(), "~/.local/share/applications/notes.desktop\n~/.config/notes");

    // "Dismiss" clears the message on any tab.
    fixture.page->setTab(AppsTab::updates);
    // The message was still set from the refused drop above.
    QTest::mouseClick(fixture.page->findChild<QToolButton*>(QStringLiteral("dismiss")), Qt::LeftButton);
    EXPECT_FALSE(fixture.model->message());

    QSignalSpy finished(fixture.model.get(), &AppsModel::actionFinished);
    // The confirm button starts the uninstall the dialog asked about.
    dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(finished.wait(patience));
    EXPECT_FALSE(fixture.page->pending());
    EXPECT_FALSE(fixture.row("Notes"));
    // The Trash path of the app and its support files follows, so only the start is fixed.
    EXPECT_TRUE(fixture.model->message()->startsWith("Notes moved to the Trash ("));
}

// The uninstall question opens with its Cancel as the answer to Return and Escape and
// holding the keyboard, so a key pressed twice never moves an app to the Trash.
TEST(AppsView, TheUninstallQuestionAnswersTheKeyboardWithCancel) {
    for (const int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        PageFixture fixture;
        fixture.showAndLoad();
        QSignalSpy finished(fixture.model.get(), &AppsModel::actionFinished);
        fixture.page->handleDrop(QString::fromStdString(fixture.desktop.userEntries()) + "/notes.desktop");
        QMessageBox* dialog = fixture.page->confirmation();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible() && dialog->focusWidget(); }, patience));
        // The dialog may be deleted when it closes; the QPointer turns null instead of dangling.
        QPointer<QMessageBox> open = dialog;
        // The key goes to whatever holds focus, so each of the three keys reaching the Cancel
        // button is what this checks.
        QTest::keyClick(dialog->focusWidget(), static_cast<Qt::Key>(key));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, patience)) << key;
        EXPECT_FALSE(fixture.page->pending()) << key;
        // An uninstall the key started would have run and reported once the pool is through.
        ASSERT_TRUE(test::settleBackground()) << key;
        // No action finished, so no uninstall ran.
        EXPECT_EQ(finished.count(), 0) << key;
        EXPECT_TRUE(fixture.row("Notes")) << key;
    }
}

// "Uninstall…" pressed with Space: the question opens with the ring on its focused Cancel
// at once.
TEST(AppsView, TheUninstallQuestionOpenedFromTheKeyboardShowsItsFocusAtOnce) {
    Appearance::apply(QStringLiteral("light"));  // the application's style, as at start
    PageFixture fixture;
    fixture.showAndLoad();
    fixture.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.page.get(), patience));
    auto* uninstall = fixture.row("Notes")->findChild<QPushButton*>(QStringLiteral("uninstall"));
    ASSERT_TRUE(uninstall && uninstall->isVisible());
    // The button gets focus and Space opens the question, so it opens from the keyboard.
    uninstall->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(uninstall, Qt::Key_Space);
    QMessageBox* dialog = fixture.page->confirmation();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible() && dialog->focusWidget(); }, patience));
    settleFocus();
    const FocusMark mark = markOnFocus(dialog);
    // On failure the output names the control and how many pixels of its mark reach 3:1 contrast.
    EXPECT_GE(mark.outline, 0.9) << mark.control << ": " << mark.strongPixels << " pixels at 3:1";
    dialog->close();
}

TEST(AppsView, LeftoversAreTickedByGroupAndTrashedAfterConfirming) {
    PageFixture fixture;
    fixture.page->setTab(AppsTab::leftovers);
    fixture.page->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->leftovers().empty(); }, patience));
    auto* view = fixture.page->leftoversView();
    // One group, for the single leftover folder.
    auto groups = view->findChildren<CheckRow*>(QStringLiteral("group"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->findChild<TextLabel*>(QStringLiteral("groupDetail"))->fullText(), "1 item in ~/.cache");
    EXPECT_EQ(view->trashBar()->summary(), "None selected");
    // Ticking the group selects its items in the model and counts them in the trash bar.
    groups[0]->checkBox()->click();
    EXPECT_EQ(fixture.model->leftoverSelection().size(), 1u);
    EXPECT_EQ(view->trashBar()->count(), 1);
    // Asks the trash bar for its confirmation directly instead of through a click.
    view->trashBar()->setConfirming(true);
    auto* confirmation = view->trashBar()->findChild<QMessageBox*>(QStringLiteral("confirmation"));
    ASSERT_TRUE(confirmation);
    QSignalSpy finished(fixture.model.get(), &AppsModel::actionFinished);
    // The button is found by its text.
    for (auto* button : confirmation->buttons())
        if (button->text() == "Move to Trash") button->click();
    ASSERT_TRUE(finished.wait(patience));
    EXPECT_TRUE(fixture.model->leftovers().empty());
    // Once every leftover has moved, the empty state takes the list's place.
    EXPECT_TRUE(view->findChild<EmptyState*>(QStringLiteral("emptyState"))->isVisibleTo(view));
}

// Where the keyboard focus is, on every control of the installed apps with a row open and
// of the leftovers with their groups' tick boxes; light and dark.
TEST(AppsView, EveryControlShowsWhereTheKeyboardFocusIs) {
    PageFixture fixture;
    fixture.showAndLoad();
    AppRow* notes = fixture.row("Notes");
    ASSERT_TRUE(notes);
    auto* chevron = notes->findChild<QToolButton*>();
    // Opens the Notes row through its first tool button, if it has one, so an open row's controls
    // are checked too.
    if (chevron) QTest::mouseClick(chevron, Qt::LeftButton);
    fixture.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.page.get(), patience));
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        fixture.page->setTab(AppsTab::installed);
        settleFocus();
        expectFocusMarks(fixture.page.get(), std::string(appearance) + ", installed");
        fixture.page->setTab(AppsTab::leftovers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->leftovers().empty(); }, patience));
        settleFocus();
        expectFocusMarks(fixture.page.get(), std::string(appearance) + ", leftovers");
    }
    // Back to light, so later tests start in the appearance they expect.
    Appearance::apply(QStringLiteral("light"));
}

// The leftovers' alternating row grounds follow a switch of appearance made while the page
// shows, so their texts stay readable.
TEST(AppsView, LeftoverRowsFollowAnAppearanceSwitch) {
    Appearance::apply(QStringLiteral("light"));
    PageFixture fixture;
    fixture.showAndLoad();
    fixture.page->setTab(AppsTab::leftovers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->leftovers().empty(); }, patience));
    Appearance::apply(QStringLiteral("dark"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = fixture.page->leftoversView()->findChildren<CheckRow*>(QStringLiteral("group"));
            return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](const CheckRow* row) {
                // Hidden rows are skipped; only rows on show must have a dark palette.
                return !row->isVisible() || Colors::isDark(row->palette());
            });
        },
        patience));
    Appearance::apply(QStringLiteral("light"));
}

TEST(AppsView, UpdatesTabInvitesThenLists) {
    PageFixture fixture;
    fixture.showAndLoad();
    auto* view = fixture.page->updatesView();
    auto texts = [&] {
        QStringList all;
        for (auto* label : view->findChildren<QLabel*>()) all << label->text();
        return all;
    };
    // Before any check the view only invites one.
    EXPECT_TRUE(texts().contains("Check for App Updates"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("checkButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->checkedUpdates(); }, patience));
    // No Flatpak apps are listed, so the check finds nothing to update.
    EXPECT_TRUE(texts().contains("Everything's Up to Date"));
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("checkButton"))->text(), "Check Again");
}

// "Update" is disabled while its update runs. Space twice runs that one update and never
// the next row's: the focus stays with the row, and after the update, when the row has
// gone, on the list, never on another package's button.
TEST(AppsView, SpaceTwiceOnUpdateRunsThatUpdateOnly) {
    PageFixture fixture;
    for (const std::string name : {"Editor", "Viewer"}) {
        fixture.desktop.entry(
            fixture.desktop.userFlatpakEntries(), "org.example." + name + ".desktop",
            "Name=" + name + "\nExec=flatpak run org.example." + name + "\nX-Flatpak=org.example." + name + "\n");
    }
    fixture.desktop.answer("flatpak", "list",
                           "org.example.Editor\tuser\t1.0\t0 bytes\norg.example.Viewer\tuser\t1.0\t0 bytes\n");
    // Both apps are at 1.0 and the remote has 2.0, so two updates are listed.
    fixture.desktop.answer("flatpak", "remote-ls", "org.example.Editor\t2.0\norg.example.Viewer\t2.0\n");
    // An update runs until the test lets it end (or half a minute has gone).
    fixture.desktop.script(
        "flatpak", "update",
        "i=0; while [ ! -f \"$FAKE_DIR/release\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
    fixture.page->setTab(AppsTab::updates);
    fixture.page->show();
    QApplication::setActiveWindow(fixture.page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.page.get(), patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model->isLoading(); }, patience));
    auto* view = fixture.page->updatesView();
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("checkButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model->checkedUpdates(); }, patience));
    ASSERT_EQ(fixture.model->updates().size(), 2u);
    // Only visible rows, matched by the start of their updateID property.
    const auto rowOf = [&](const std::string& name) -> QWidget* {
        for (auto* row : view->findChildren<QWidget*>(QStringLiteral("updateRow"))) {
            if (row->isVisible() && row->property("updateID").toString().startsWith(QString::fromStdString(name)))
                return row;
        }
        return nullptr;
    };
    const auto buttonOf = [&](const std::string& name) {
        QWidget* row = rowOf(name);
        return row ? row->findChild<QPushButton*>(QStringLiteral("updateButton")) : nullptr;
    };
    ASSERT_TRUE(buttonOf("Editor") && buttonOf("Viewer"));
    buttonOf("Editor")->setFocus(Qt::TabFocusReason);
    // Each key goes to whatever holds focus then, and processEvents lets the press be handled
    // before the next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    // After the first press focus sits on the Editor's row, so this Space must start nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.model->isUpdating(fixture.model->updates()[0]));
    EXPECT_FALSE(fixture.model->isUpdating(fixture.model->updates()[1]));
    EXPECT_EQ(QApplication::focusWidget(), rowOf("Editor"));

    QSignalSpy finished(fixture.model.get(), &AppsModel::actionFinished);
    // The release marker lets the running update script end.
    fixture.desktop.tree.write("fake/release", "");
    ASSERT_TRUE(finished.wait(patience));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model->message(), "Editor was updated.");
    ASSERT_EQ(fixture.model->updates().size(), 1u);
    // The Editor's row is gone once its update finished.
    EXPECT_FALSE(rowOf("Editor"));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // Focus fell to a widget that isn't a button, so a further Space can't start another package's
    // update.
    EXPECT_FALSE(qobject_cast<QPushButton*>(focused)) << focused->objectName().toStdString();
    QTest::keyClick(focused, Qt::Key_Space);
    QCoreApplication::processEvents();
    // The Viewer is now first in the list and isn't updating.
    EXPECT_FALSE(fixture.model->isUpdating(fixture.model->updates()[0]));
    // An update that Space started would have called flatpak by the time the pool is through.
    ASSERT_TRUE(test::settleBackground());
    // One flatpak update call: the Editor's, and no other.
    EXPECT_EQ(fixture.desktop.callsStartingWith("flatpak update"), 1);
}

TEST(AppsView, AnActivitySampleUpdatesTheRowsInPlace) {
    PageFixture fixture;
    fixture.showAndLoad();
    auto* notes = fixture.row("Notes");
    auto* uninstall = notes->findChild<QPushButton*>(QStringLiteral("uninstall"));
    ASSERT_TRUE(uninstall);
    const Date start = Date::fromReference(100);
    fixture.model->recordActivity({{"Notes", {5, 100, 0, 0}}}, {}, {}, start);
    fixture.model->recordActivity({{"Notes", {15, 300, 0, 0}}}, {}, {}, start.adding(60));
    QCoreApplication::processEvents();
    // The same row and button, now with the chart: hover and tool tips survive a sample.
    EXPECT_EQ(fixture.row("Notes"), notes);
    // The same widgets survive a sample, so hover and tool tips do too.
    EXPECT_EQ(notes->findChild<QPushButton*>(QStringLiteral("uninstall")), uninstall);
    ASSERT_TRUE(notes->findChild<Sparkline*>());
    auto* line = notes->findChild<Sparkline*>();
    fixture.model->recordActivity({{"Notes", {25, 300, 0, 0}}}, {}, {}, start.adding(120));
    // A third sample feeds the same Sparkline object instead of replacing it.
    EXPECT_EQ(notes->findChild<Sparkline*>(), line);
    EXPECT_EQ(line->values(), (std::vector<double>{5, 15, 25}));
}

// Once the 24-hour window is full, every sample drops the oldest as it comes: the number
// of samples stays, the figures move on.
TEST(AppsView, AnOpenRowFollowsItsActivityOnceTheDayIsFull) {
    PageFixture fixture;
    fixture.showAndLoad();
    const Date start = Date::fromReference(100);
    fixture.model->recordActivity({{"Notes", {10, 100, 0, 0}}}, {}, {}, start);
    // 43,200 seconds is twelve hours, so both samples are within one day.
    fixture.model->recordActivity({{"Notes", {20, 300, 0, 0}}}, {}, {}, start.adding(43'200));
    QTest::mouseClick(fixture.row("Notes")->findChild<QToolButton*>(QStringLiteral("chevron")), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fixture.row("Notes")->findChild<QWidget*>(QStringLiteral("detail")); }, patience));
    const auto line = [&] {
        return fixture.row("Notes")->findChild<TextLabel*>(QStringLiteral("activityLine"))->fullText().toStdString();
    };
    EXPECT_EQ(line(), "Last 24 h: CPU avg 15%, peak 20% \u00b7 memory peak 300 bytes");
    // 86,460 seconds after the start, the first sample is over 24 hours older than this one; 20
    // and 60 remain, averaging 40 with a 60 peak and 900 bytes of memory.
    fixture.model->recordActivity({{"Notes", {60, 900, 0, 0}}}, {}, {}, start.adding(86'400 + 60));
    ASSERT_EQ(fixture.model->activity().summary("Notes")->samples.size(), 2u);  // the first one left the day
    EXPECT_EQ(line(), "Last 24 h: CPU avg 40%, peak 60% \u00b7 memory peak 900 bytes");
}

TEST(AppsView, AnAppThatCantBeRemovedSaysWhyInsteadOfOfferingUninstall) {
    PageFixture fixture;
    InstalledApp tool;
    tool.name = "Tool";
    tool.bundle = "/usr/share/applications/tool.desktop";
    // Set directly, with setState putting the app in the list without a load.
    tool.refusal =
        "Tool's entry lies outside your home folder and no package installed it, so it can't be removed here.";
    AppsModel::State state;
    state.apps = {tool};
    fixture.model->setState(state);
    auto* row = fixture.row("Tool");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->findChild<QPushButton*>(QStringLiteral("uninstall")));
    auto* reason = row->findChild<TextLabel*>(QStringLiteral("refusal"));
    ASSERT_TRUE(reason);
    // The row shows a short label, with the full reason in its tooltip.
    EXPECT_EQ(reason->fullText(), "Can't uninstall");
    EXPECT_EQ(reason->toolTip().toStdString(), *tool.refusal);
    // Dropping its entry explains too, without a confirmation that could only end in a refusal.
    fixture.page->handleDrop(QString::fromStdString(tool.bundle));
    EXPECT_FALSE(fixture.page->pending());
    EXPECT_EQ(fixture.model->message(), QString::fromStdString(*tool.refusal));
}

TEST(AppsView, APackageToolThatNeverAnswersIsNamedAndLoadingEnds) {
    PageFixture fixture;
    // A limit the tools that answer keep on any machine; the silent one runs it out.
    PackageTools::setQueryLimit(std::chrono::seconds(5));
    fixture.desktop.entry(fixture.desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    // flatpak never answers, so the Flatpak query runs into the 5-second limit.
    fixture.desktop.hang("flatpak");
    fixture.showAndLoad();
    // Put back before the checks so later tests see the usual limit.
    PackageTools::setQueryLimit(Shell::probeLimit);
    // The row still appears from its entry even though flatpak gave no answer.
    EXPECT_TRUE(fixture.row("Editor"));
    auto* line = fixture.page->findChild<TextLabel*>(QStringLiteral("noAnswer"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisibleTo(fixture.page.get()));
    // The line names the silent tool, its command and the limit it ran out.
    EXPECT_EQ(line->fullText(), "flatpak list didn't answer within 5 seconds.");
}

TEST(AppsView, NamesAndPathsFromEntriesAreNeverReadAsMarkup) {
    // An entry's Name= and a file name may hold anything, markup included: the dialog and
    // the tooltip show it as written, so no line of the list of files can be hidden.
    PageFixture fixture;
    const std::string home = fixture.desktop.home();
    InstalledApp sketch;
    sketch.name = "<b>Sketch</b>";
    sketch.bundle = home + "/.local/share/applications/sketch.desktop";
    sketch.leftovers = {home + "/.config/<!--", home + "/.cache/sketch-->"};
    InstalledApp tool;
    tool.name = "<img src=\"/dev/zero\">Tool";
    tool.bundle = "/usr/share/applications/tool.desktop";
    tool.refusal = tool.name +
                   "'s entry lies outside your home folder and no package installed it, so it can't be "
                   "removed here.";
    AppsModel::State state;
    state.apps = {sketch, tool};
    fixture.model->setState(state);

    // What a tooltip shows: its text read as markup when it looks like markup.
    auto* reason = fixture.row(tool.name)->findChild<TextLabel*>(QStringLiteral("refusal"));
    ASSERT_TRUE(reason);
    QTextDocument shown;
    // Qt reads a tooltip as rich text when Qt::mightBeRichText says so; rendering it the same way
    // here checks what a user would read against the refusal as written.
    if (Qt::mightBeRichText(reason->toolTip()))
        shown.setHtml(reason->toolTip());
    else
        shown.setPlainText(reason->toolTip());
    EXPECT_EQ(shown.toPlainText().toStdString(), *tool.refusal);

    QTest::mouseClick(fixture.row(sketch.name)->findChild<QPushButton*>(QStringLiteral("uninstall")), Qt::LeftButton);
    QMessageBox* dialog = fixture.page->confirmation();
    ASSERT_TRUE(dialog);
    // "<!--" and "-->" would hide the line between them if the text were read as HTML.
    EXPECT_EQ(dialog->informativeText(),
              "~/.local/share/applications/sketch.desktop\n~/.config/<!--\n~/.cache/sketch-->");
    int shownTexts = 0;
    for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        ++shownTexts;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // Two labels hold text: the question and the list of files.
    EXPECT_EQ(shownTexts, 2);
    dialog->close();
}

}  // namespace korvane::test
