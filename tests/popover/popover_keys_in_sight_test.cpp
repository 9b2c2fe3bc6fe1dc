// The popover over a real main model on a temporary home, too short for its tabs: a key
// on a control scrolled out of sight changes nothing and brings the control whole into
// sight, ringed; the next key acts. The Clean tab's tick box under Space and Select with
// any modifiers; the Settings tab's picker, list box and number field under the keys that
// change a value, with the settings file left as it was by the first key. On the Space
// tab, the menu key and Shift+F10 on a row's button show the row before they open its
// menu.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "open_folds.h"
#include "popover/category_row_view.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/settings_view.h"
#include "popover/space_tab.h"
#include "support/focus_marks.h"
#include "support/in_sight.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "support/x_keys.h"
#include "ui/appearance.h"
#include "ui/kit_style.h"
#include "ui/run_until.h"
#include "ui/segmented_control.h"

namespace korvane::test {
namespace {

// The scrolling area of the tab the control is on.
QScrollArea* scrollerOf(QWidget* control) {
    for (QWidget* at = control->parentWidget(); at; at = at->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(at)) return area;
    }
    return nullptr;
}

// Scrolls the control's tab to whichever end takes the control out of sight.
void scrollAway(QWidget* control) {
    QScrollArea* area = scrollerOf(control);
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tab needs more room than the popover has";
    bar->setValue(bar->maximum());
    settleFocus();
    if (wholeInSight(control)) bar->setValue(0);
    settleFocus();
    ASSERT_FALSE(wholeInSight(control)) << "scrolled out of sight";
}

class PopoverKeysInSightTest : public AppModelFixture {
protected:
    void SetUp() override { Appearance::apply(QStringLiteral("light")); }

    void TearDown() override {
        view.reset();
        settleFocus();
    }

    PopoverView& open() {
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });
        view = std::make_unique<PopoverView>(model);
        view->setFixedHeight(360);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
        settleFocus();
        return *view;
    }

    std::string settingsFile() const { return readFile(tree / "settings.conf"); }

    std::unique_ptr<PopoverView> view;
};

TEST_F(PopoverKeysInSightTest, TheTickBoxOfACleanRowTurnsOnlyInSight) {
    open();
    openEveryFold(*view, [] { settleFocus(); });
    // The list makes its rows anew as they change: the box is looked up when used.
    const auto tickBox = [this] {
        CategoryRowView* row = view->cleanTab()->cleanList()->rowView("npm");
        return row ? row->findChild<QCheckBox*>(QStringLiteral("selectBox")) : nullptr;
    };
    for (const Key& key : pressingKeys()) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(tickBox());
        scrollerOf(tickBox())->verticalScrollBar()->setValue(0);
        settleFocus();
        tickBox()->setFocus(Qt::TabFocusReason);
        settleFocus();
        scrollAway(tickBox());
        const std::set<std::string> before = view->state().selection();
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        settleFocus();
        EXPECT_EQ(view->state().selection(), before) << "the first key ticks nothing";
        ASSERT_TRUE(tickBox());
        EXPECT_TRUE(wholeInSight(tickBox())) << "and shows the box";
        EXPECT_EQ(QApplication::focusWidget(), tickBox());
        EXPECT_TRUE(KitStyle::showsFocusRing(tickBox()));
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        settleFocus();
        EXPECT_NE(view->state().selection(), before) << "the next key turns it";
    }
}

TEST_F(PopoverKeysInSightTest, ASettingChangesOnlyInSight) {
    open();
    view->setTab(PopoverTab::settings);
    settleFocus();
    SettingsView* settingsView = view->settingsView();
    struct Case {
        const char* control;
        Key key;
        std::function<QString()> value;
    };
    const auto appearance = [this] { return owned->appearance(); };
    const auto interval = [this] {
        return QString::number(settings->doubleValue(QString::fromLatin1(SettingsView::intervalKey), 60));
    };
    const auto threshold = [this] { return QString::number(owned->thresholdGB()); };
    const std::vector<Case> cases = {
        {"appearance", {"Down", Qt::Key_Down}, appearance},
        {"appearance", {"Right", Qt::Key_Right}, appearance},
        {"appearance", {"End", Qt::Key_End}, appearance},
        {"appearance", {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier}, appearance},
        {"backgroundInterval", {"Down", Qt::Key_Down}, interval},
        {"backgroundInterval", {"PageDown", Qt::Key_PageDown}, interval},
        {"backgroundInterval", {"End", Qt::Key_End}, interval},
        {"backgroundInterval", {"a letter", Qt::Key_O}, interval},
        {"threshold", {"Up", Qt::Key_Up}, threshold},
        {"threshold", {"PageUp", Qt::Key_PageUp}, threshold},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.control) + ", " + one.key.name);
        owned->setAppearance(QStringLiteral("system"));
        settings->setValue(QString::fromLatin1(SettingsView::intervalKey), 60.0);
        owned->setThresholdGB(15);
        settleFocus();
        auto* control = settingsView->findChild<QWidget*>(QString::fromLatin1(one.control));
        ASSERT_TRUE(control);
        scrollerOf(control)->ensureWidgetVisible(control);
        settleFocus();
        control->setFocus(Qt::TabFocusReason);
        settleFocus();
        scrollAway(control);
        const QString before = one.value();
        const std::string file = settingsFile();
        QTest::keyClick(control, one.key.key, one.key.modifiers);
        settleFocus();
        EXPECT_EQ(one.value(), before) << "the first key changes nothing";
        EXPECT_EQ(settingsFile(), file) << "and writes nothing";
        EXPECT_TRUE(wholeInSight(control)) << "it shows the control";
        EXPECT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(KitStyle::showsFocusRing(control));
        QTest::keyClick(control, one.key.key, one.key.modifiers);
        settleFocus();
        EXPECT_NE(one.value(), before) << "the next key changes the setting";
    }
}

// The Space tab's rows have the file commands for a menu: the menu key and Shift+F10 on a
// row's button, the row scrolled out of sight, show the row and open no menu, held down
// or not; the next press opens the row's menu.
TEST_F(PopoverKeysInSightTest, TheMenuOfASpaceRowOpensOnlyInSight) {
    for (int at = 0; at < 12; ++at) {
        tree.writeSize("home/folder-" + std::to_string(10 + at) + "/data.bin", 1'000'000 * (at + 1));
    }
    open();
    view->setTab(PopoverTab::space);
    settleFocus();
    // The ten biggest folders, made anew as the tab refreshes: the last one's button is
    // looked up when used.
    const auto lastButton = [this]() -> QWidget* {
        const QList<QWidget*> rows = view->spaceTab()->findChildren<QWidget*>(QStringLiteral("sizedItem"));
        return rows.size() < 10 ? nullptr : rows.back()->findChild<QWidget*>(QStringLiteral("reveal"));
    };
    ASSERT_TRUE(runUntil([&] { return lastButton() != nullptr; }));
    for (const Key& key : {Key{"Menu", Qt::Key_Menu}, Key{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}}) {
        for (const int repeats : {0, 3}) {
            SCOPED_TRACE(std::string(key.name) + ", " + std::to_string(repeats) + " repeats as X sends them");
            lastButton()->setFocus(Qt::TabFocusReason);
            settleFocus();
            scrollAway(lastButton());
            holdDown(key, repeats, Repeats::asXSendsThem);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the first press opens no menu";
            EXPECT_TRUE(wholeInSight(lastButton()->parentWidget())) << "and shows the row";
            EXPECT_EQ(QApplication::focusWidget(), lastButton());
            pressOnce(key);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "the next press opens the row's menu";
            EXPECT_FALSE(menu->actions().isEmpty());
            closeOpenPopups();
            settleFocus();
        }
    }
}

}  // namespace
}  // namespace korvane::test
