#include "apps/startup_view.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fake_desktop.h"
#include "ui/group_heading.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane::test {

namespace {

using S = SecurityFinding::Severity;

QWidget* rowOf(StartupView& view, const QString& label) {
    for (auto* row : view.findChildren<QWidget*>(QStringLiteral("startupRow")))
        if (row->accessibleName() == label) return row;
    return nullptr;
}

}  // namespace

TEST(StartupView, HeadlineCountsWarningsOnly) {
    StartupView view("/home/u");
    EXPECT_EQ(view.findChild<TextLabel*>(QStringLiteral("headline"))->fullText(), "Nothing unusual");
    view.setItems(
        {{"/home/u/.config/autostart/a.desktop", "a", std::nullopt, true, "You", StartupKind::autostart},
         {"/etc/systemd/system/b.service", "b.service", "/tmp/b", false, "System", StartupKind::systemUnit}},
        {{"/home/u/.config/autostart/a.desktop", {{S::info, "No program listed (empty or leftover file; harmless)"}}},
         {"/etc/systemd/system/b.service",
          {{S::warning, "Runs from a temporary or shared folder"},
           {S::warning, "Program is missing (possibly left behind by an uninstalled app)"}}}});
    EXPECT_EQ(view.warningCount(), 2);
    EXPECT_EQ(view.findChild<TextLabel*>(QStringLiteral("headline"))->fullText(), "2 things worth a look");
    EXPECT_EQ(view.findChild<GroupHeading*>(QStringLiteral("yoursHeading"))->trailing(), "1");
    EXPECT_EQ(view.findChild<GroupHeading*>(QStringLiteral("othersHeading"))->title(), "All Users and System");
    QWidget* mine = rowOf(view, "a");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->findChild<TextLabel*>(QStringLiteral("program"))->fullText(), "No program listed");
    EXPECT_EQ(mine->findChild<QCheckBox*>(QStringLiteral("switch"))->toolTip(), "Turned on: starts automatically");
    QWidget* system = rowOf(view, "b.service");
    EXPECT_FALSE(system->findChild<QCheckBox*>(QStringLiteral("switch")));
    EXPECT_EQ(system->findChild<SymbolIcon*>(QStringLiteral("lock"))->toolTip(),
              "System: only changeable with an admin password");
    EXPECT_FALSE(system->findChild<TextLabel*>(QStringLiteral("atLogin")));
    view.setDisabled({"a"});
    EXPECT_EQ(rowOf(view, "a")->findChild<QCheckBox*>(QStringLiteral("switch"))->toolTip(), "Turned off: won't start");
    EXPECT_FALSE(rowOf(view, "a")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
}

TEST(StartupView, LoadsTheFoldersAndSwitchesTheUsersItem) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nExec=/usr/bin/zeal\n");
    desktop.answer("systemctl", "enable", "Failed to enable unit: Access denied\n", 1);
    desktop.tree.write("home/.config/systemd/user/sync.service", "[Service]\nExecStart=/usr/bin/true\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(10'000));
    ASSERT_TRUE(rowOf(view, "zeal"));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("toggleError"))->isVisibleTo(&view));

    QSignalSpy toggled(&view, &StartupView::toggled);
    rowOf(view, "zeal")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(10'000));
    EXPECT_TRUE(view.disabled().contains("zeal"));
    EXPECT_NE(readFile(desktop.home() + "/.config/autostart/zeal.desktop").find("Hidden=true"), std::string::npos);

    // A failed switch shows the label and the tool's trimmed output.
    view.toggle(view.items()[1], true);
    ASSERT_TRUE(toggled.wait(10'000));
    EXPECT_EQ(view.toggleError(), "sync.service: Failed to enable unit: Access denied");
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("toggleError"))->isVisibleTo(&view));
}

}  // namespace korvane::test
