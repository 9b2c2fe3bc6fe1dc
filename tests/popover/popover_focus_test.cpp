// Where the keyboard focus is, in the popover's Clean tab over a real main model on a
// temporary home: every control Tab stops at, with a pick list and then a confirmation
// open, shows a mark that stands 3:1 from what it covers, light and dark, and a mouse click
// takes the mark away.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/app_model_fixture.h"
#include "open_folds.h"
#include "popover/category_row_view.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/sized_item_row.h"
#include "popover/stats_strip.h"
#include "popover/tab_bar.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "system/monitor_model.h"
#include "ui/appearance.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

class PopoverFocusTest : public AppModelFixture {
protected:
    void TearDown() override {
        view.reset();
        settleFocus();
        Appearance::apply(QStringLiteral("light"));
    }

    PopoverView& open() {
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        tree.writeSize("home/Downloads/setup.zip", 2'000'000);
        tree.writeSize("home/Downloads/tool.dmg", 1'000'000);
        tree.writeSize("home/.ollama/models/blobs/m", 3'000'000);
        tree.writeSize("home/.local/share/Trash/files/old.bin", 2'000'000);
        tree.writeSize("home/.local/share/Trash/info/old.bin.trashinfo", 60);
        now = Date::now().adding(40 * 86'400.0);  // both downloads are then over 30 days old
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });
        view = std::make_unique<PopoverView>(model);
        view->setFixedHeight(900);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
        settleFocus();
        test::openEveryFold(*view, [] { settleFocus(); });
        return *view;
    }

    QAbstractButton* cleanButton(const char* category) {
        CategoryRowView* row = view->cleanTab()->cleanList()->rowView(category);
        EXPECT_TRUE(row) << category;
        return row ? row->findChild<QPushButton*>(QStringLiteral("cleanButton")) : nullptr;
    }

    std::unique_ptr<PopoverView> view;
};

TEST_F(PopoverFocusTest, EveryControlOfTheCleanTabShowsWhereTheFocusIs) {
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        Appearance::apply(QString::fromLatin1(appearance));
        if (!view) open();
        settleFocus();
        ASSERT_TRUE(view->findChild<QWidget*>(QStringLiteral("trashCard")));
        const std::string where(appearance);

        // The downloads' pick list.
        QAbstractButton* choose = cleanButton("downloads");
        ASSERT_TRUE(choose);
        QTest::mouseClick(choose, Qt::LeftButton);
        settleFocus();
        ASSERT_EQ(view->state().confirming(), "downloads");
        ASSERT_FALSE(view->findChildren<QCheckBox*>(QStringLiteral("pickBox")).isEmpty());
        expectFocusMarks(view.get(), where + ", pick list");

        // A row's confirmation without picks, with two rows ticked for the selection bar.
        view->state().setConfirming(std::nullopt);
        settleFocus();
        for (const char* ticked : {"npm", "pip"}) {
            auto* box =
                view->cleanTab()->cleanList()->rowView(ticked)->findChild<QCheckBox*>(QStringLiteral("selectBox"));
            ASSERT_TRUE(box) << ticked;
            QTest::mouseClick(box, Qt::LeftButton);
            settleFocus();
        }
        QAbstractButton* clean = cleanButton("aimodels");
        ASSERT_TRUE(clean);
        QTest::mouseClick(clean, Qt::LeftButton);
        settleFocus();
        ASSERT_EQ(view->state().confirming(), "aimodels");
        ASSERT_TRUE(view->findChild<QWidget*>(QStringLiteral("cleanSelection")));
        expectFocusMarks(view.get(), where + ", confirmation");

        // The selection bar's confirmation.
        view->state().setConfirming(std::nullopt);
        view->state().setConfirmingBatch(true);
        settleFocus();
        ASSERT_TRUE(view->findChild<QWidget*>(QStringLiteral("batchToTrash")));
        expectFocusMarks(view.get(), where + ", the selection's confirmation");
        view->state().setConfirmingBatch(false);
        view->state().setSelection({});
        settleFocus();
    }
}

// The other tabs: the Space tab with a folder open (its "Back" and its rows), History and
// Settings.
TEST_F(PopoverFocusTest, EveryControlOfTheOtherTabsShowsWhereTheFocusIs) {
    tree.writeSize("home/Videos/Trips/clip.mov", 4'000'000);
    tree.writeSize("home/Videos/film.mp4", 3'000'000);
    open();
    QTest::mouseClick(view->tabBar()->button(PopoverTab::space), Qt::LeftButton);
    settleFocus();
    SizedItemRow* videos = nullptr;
    for (auto* row : view->findChildren<SizedItemRow*>()) {
        if (row->isVisible() && row->property("path").toString().toStdString() == tree / "home/Videos") videos = row;
    }
    ASSERT_TRUE(videos);
    QTest::mouseClick(videos, Qt::LeftButton, {}, QPoint(4, videos->height() / 2));
    QDeadlineTimer deadline(patience);
    while ((owned->isBrowsing() || owned->browseItems().empty()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    settleFocus();
    ASSERT_TRUE(view->findChild<QPushButton*>(QStringLiteral("browseBack")));
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        for (const PopoverTab tab : {PopoverTab::space, PopoverTab::history, PopoverTab::settings}) {
            QTest::mouseClick(view->tabBar()->button(tab), Qt::LeftButton);
            settleFocus();
            // The highlight glides to the tab clicked; the bar's ring is measured once it rests.
            for (auto* glide : view->tabBar()->findChildren<QVariantAnimation*>()) {
                ASSERT_TRUE(runUntil([&] { return glide->state() == QAbstractAnimation::Stopped; }));
            }
            expectFocusMarks(view.get(), std::string(appearance) + ", tab " + std::to_string(static_cast<int>(tab)));
        }
    }
}

// The line of figures under the header, over the machine's own figures: built anew at every
// sample, it keeps its ring.
TEST(PopoverStatsStrip, TheLineOfFiguresShowsWhereTheFocusIs) {
    MonitorModel monitor;
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(new StatsStrip(monitor));
        column->addStretch(1);
        window.resize(380, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        expectFocusMarks(&window, appearance);
    }
    Appearance::apply(QStringLiteral("light"));
}

}  // namespace
}  // namespace korvane::test
