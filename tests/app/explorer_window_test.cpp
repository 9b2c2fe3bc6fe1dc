// The Explorer window's host: when the window counts as on screen for live updates, and
// its frame kept while it is open, not only when it closes, the window marked as one whose
// frame is kept.

#include "app/explorer_window.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "support/patience.h"
#include "ui/kept_frame.h"
#include "ui/run_until.h"

namespace korvane {
namespace {

void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }, test::patience));
}

TEST(ExplorerWindow, AShownWindowIsOnScreenUntilItIsMinimisedOrHidden) {
    QMainWindow explorer;
    explorer.resize(400, 300);
    EXPECT_FALSE(ExplorerWindow::countsAsOnScreen(explorer)) << "not shown yet";
    activate(explorer);
    EXPECT_TRUE(ExplorerWindow::countsAsOnScreen(explorer));

    // Another window is the active one: the Explorer beside it is still read, so it
    // keeps following changes.
    QMainWindow other;
    other.resize(400, 300);
    activate(other);
    ASSERT_FALSE(explorer.isActiveWindow());
    EXPECT_TRUE(ExplorerWindow::countsAsOnScreen(explorer));

    explorer.showMinimized();
    ASSERT_TRUE(runUntil([&] { return explorer.isMinimized(); }, test::patience));
    EXPECT_FALSE(ExplorerWindow::countsAsOnScreen(explorer));
    explorer.showNormal();
    ASSERT_TRUE(runUntil([&] { return !explorer.isMinimized() && explorer.isVisible(); }, test::patience));
    EXPECT_TRUE(ExplorerWindow::countsAsOnScreen(explorer));
    explorer.hide();
    EXPECT_FALSE(ExplorerWindow::countsAsOnScreen(explorer));
}

TEST(ExplorerWindow, TheFrameIsSavedAMomentAfterItChangesWhileTheWindowStaysOpen) {
    QTemporaryDir folder;
    Settings settings(folder.filePath(QStringLiteral("Korvane.conf")));
    const QString name = QStringLiteral("KorvaneExplorer");
    int activations = 0;
    QMainWindow explorer;
    explorer.resize(500, 350);
    EXPECT_FALSE(KeptFrame::isKept(explorer));
    ExplorerWindow::keepFrameSaved(explorer, settings, name, [&] { ++activations; });
    // A quit takes in what the window manager last did to it before it saves its frame.
    EXPECT_TRUE(KeptFrame::isKept(explorer));
    activate(explorer);
    EXPECT_GE(activations, 1);

    explorer.setGeometry(40, 60, 720, 480);
    // Nothing is written while the user is still dragging; then the frame is kept.
    ASSERT_TRUE(runUntil([&] { return !settings.frame(name).isEmpty(); }, test::patience));
    ASSERT_TRUE(runUntil(
        [&] {
            QMainWindow restored;
            restored.restoreGeometry(settings.frame(name));
            return restored.geometry().size() == QSize(720, 480);
        },
        test::patience));

    // Read back from the file by another settings object, as the next launch would.
    explorer.resize(800, 500);
    ASSERT_TRUE(runUntil(
        [&] {
            Settings reread(folder.filePath(QStringLiteral("Korvane.conf")));
            QMainWindow restored;
            restored.restoreGeometry(reread.frame(name));
            return restored.geometry().size() == QSize(800, 500);
        },
        test::patience));
    EXPECT_TRUE(explorer.isVisible()) << "saved while the window is open, not on close";
}

}  // namespace
}  // namespace korvane
