#include "apps/startup_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "apps/link_tree.h"
#include "apps/startup_items.h"
#include "fake_desktop.h"
#include "support/background.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "support/repeated_text.h"
#include "ui/group_heading.h"
#include "ui/keyboard_focus.h"
#include "ui/run_until.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"
#include "ui/view_place.h"

namespace korvane::test {

namespace {

using S = SecurityFinding::Severity;

QWidget* rowOf(StartupView& view, const QString& label) {
    for (auto* row : view.findChildren<QWidget*>(QStringLiteral("startupRow")))
        if (row->accessibleName() == label) return row;
    return nullptr;
}

// A user unit, agent.service, that systemctl lists as disabled until it is enabled.
void writeDisabledAgent(FakeDesktop& desktop) {
    desktop.tree.write("home/.config/systemd/user/agent.service",
                       "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
    desktop.answer("systemctl", "list-unit-files", "agent.service disabled enabled\n");
    desktop.script("systemctl", "enable",
                   "printf 'agent.service enabled enabled\\n' > \"$FAKE_DIR/systemctl-list-unit-files.out\"\n");
}

// Whether the widget is shown whole: nothing of it cut off by a scrolling area or its window.
bool wholeInSight(const QWidget* widget) {
    QRect shown = widget->rect();
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        shown &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
        if (at->isWindow()) break;
    }
    return shown == widget->rect();
}

// The rows in the order the list shows them, top to bottom, once what changed is laid out.
std::vector<QWidget*> topToBottom(StartupView& view, std::vector<QWidget*> rows) {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::stable_sort(rows.begin(), rows.end(), [&view](QWidget* a, QWidget* b) {
        return a->mapTo(&view, QPoint(0, 0)).y() < b->mapTo(&view, QPoint(0, 0)).y();
    });
    return rows;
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
    view.setDisabled({"a.desktop"});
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
    ASSERT_TRUE(loaded.wait(patience));
    ASSERT_TRUE(rowOf(view, "zeal"));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("toggleError"))->isVisibleTo(&view));

    QSignalSpy toggled(&view, &StartupView::toggled);
    rowOf(view, "zeal")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_TRUE(view.disabled().contains("zeal.desktop"));
    EXPECT_NE(readFile(desktop.home() + "/.config/autostart/zeal.desktop").find("Hidden=true"), std::string::npos);

    // A failed switch shows the label and the tool's trimmed output.
    view.toggle(1, true);
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_EQ(view.toggleError(), "sync.service: Failed to enable unit: Access denied");
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("toggleError"))->isVisibleTo(&view));
}

TEST(StartupView, ASwitchFlipsOnlyOnceItsChangeIsConfirmed) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nName=Zeal Docs\nExec=/usr/bin/zeal\n");
    desktop.tree.write("home/bin/agent", "#!/bin/sh\n");
    desktop.tree.write("home/.config/systemd/user/agent.service", "[Service]\nExecStart=%h/bin/agent\n");
    desktop.answer("systemctl", "disable", "Failed to disable unit: Access denied\n", 1);
    desktop.script("systemctl", "stop", "sleep 1\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    // The entry's file id, not its Name=, and a home-relative program that is there.
    EXPECT_EQ(rowOf(view, "zeal")->findChild<TextLabel*>(QStringLiteral("label"))->fullText(), "zeal");
    QWidget* agent = rowOf(view, "agent.service");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->findChild<TextLabel*>(QStringLiteral("program"))->fullText(), "~/bin/agent");
    for (auto* finding : agent->findChildren<TextLabel*>(QStringLiteral("finding")))
        EXPECT_FALSE(finding->fullText().startsWith("Program is missing")) << finding->fullText().toStdString();

    QSignalSpy toggled(&view, &StartupView::toggled);
    auto* toggle = agent->findChild<QCheckBox*>(QStringLiteral("switch"));
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();
    // Until systemctl has answered and the state is read back, the switch stays as it was.
    // It keeps the keyboard's focus meanwhile, and a second flip before the answer is ignored.
    auto* waiting = rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch"));
    EXPECT_TRUE(waiting->isChecked());
    EXPECT_TRUE(waiting->isEnabled());
    waiting->click();
    EXPECT_TRUE(rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    ASSERT_TRUE(toggled.wait(patience));
    // A change the second flip asked for would have been made and read back by then.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(toggled.count(), 1);
    auto* after = rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch"));
    EXPECT_TRUE(after->isChecked());  // the change failed, so it is still on
    EXPECT_TRUE(after->isEnabled());
    EXPECT_EQ(view.toggleError(), "agent.service: Failed to disable unit: Access denied");

    rowOf(view, "zeal")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    EXPECT_TRUE(rowOf(view, "zeal")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(rowOf(view, "zeal")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_FALSE(view.toggleError());
}

// The keyboard stays on the switch it flipped: the page is built anew at each step, and
// the second Space, once the first is confirmed, flips the same item back.
TEST(StartupView, SpaceTwiceOnASwitchFlipsTheSameItemOffAndOn) {
    FakeDesktop desktop;
    for (const char* name : {"alpha", "zeal", "omega"}) {
        desktop.tree.write(std::string("home/.config/autostart/") + name + ".desktop",
                           std::string("[Desktop Entry]\nExec=/usr/bin/") + name + "\n");
    }
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, patience));
    ASSERT_TRUE(loaded.wait(patience));
    const auto switchOf = [&](const char* label) {
        QWidget* row = rowOf(view, QString::fromLatin1(label));
        return row ? row->findChild<QCheckBox*>(QStringLiteral("switch")) : nullptr;
    };
    const std::string file = desktop.home() + "/.config/autostart/zeal.desktop";
    ASSERT_TRUE(switchOf("zeal"));
    switchOf("zeal")->setFocus(Qt::TabFocusReason);
    QSignalSpy toggled(&view, &StartupView::toggled);
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "first Space" : "second Space");
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, switchOf("zeal"));
        QTest::keyClick(focused, Qt::Key_Space);
        // While the change is read back, and after, the focus is on the same item's switch.
        EXPECT_EQ(QApplication::focusWidget(), switchOf("zeal"));
        ASSERT_TRUE(toggled.wait(patience));
        EXPECT_EQ(QApplication::focusWidget(), switchOf("zeal"));
        EXPECT_EQ(switchOf("zeal")->isChecked(), !hidden);
        EXPECT_EQ(readFile(file).find("Hidden=true") != std::string::npos, hidden);
        EXPECT_TRUE(switchOf("alpha")->isChecked());
        EXPECT_TRUE(switchOf("omega")->isChecked());
    }
    // Tab goes on from there to the next row's switch, Shift+Tab to the one before, as the
    // page shows them.
    std::vector<QWidget*> shown;
    for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("startupRow"))) {
        if (row->findChild<QCheckBox*>(QStringLiteral("switch"))) shown.push_back(row);
    }
    ASSERT_EQ(shown.size(), 3u);
    std::sort(shown.begin(), shown.end(), [&](QWidget* a, QWidget* b) {
        return a->mapTo(&view, QPoint(0, 0)).y() < b->mapTo(&view, QPoint(0, 0)).y();
    });
    const auto at = std::find(shown.begin(), shown.end(), rowOf(view, QStringLiteral("zeal"))) - shown.begin();
    if (at + 1 < 3) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), shown[at + 1]->findChild<QCheckBox*>(QStringLiteral("switch")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), switchOf("zeal"));
    }
    if (at > 0) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), shown[at - 1]->findChild<QCheckBox*>(QStringLiteral("switch")));
    }
}

TEST(StartupView, ALinkedUnitSwitchedOffStaysOff) {
    FakeDesktop desktop;
    // "systemctl --user link" then "enable"; disabling removes both links (systemd 252),
    // after which systemctl lists the unit no more.
    const std::string user = desktop.home() + "/.config/systemd/user/";
    desktop.tree.write("opt/lk.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
    desktop.tree.symlink(desktop.tree / "opt/lk.service", "home/.config/systemd/user/lk.service");
    desktop.tree.symlink(desktop.tree / "opt/lk.service", "home/.config/systemd/user/default.target.wants/lk.service");
    desktop.answer("systemctl", "list-unit-files", "lk.service enabled enabled\n");
    desktop.script("systemctl", "disable",
                   "rm -f '" + user + "lk.service' '" + user +
                       "default.target.wants/lk.service'\n"
                       ": > \"$FAKE_DIR/systemctl-list-unit-files.out\"\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    QWidget* row = rowOf(view, "lk.service");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_TRUE(row->findChild<TextLabel*>(QStringLiteral("atLogin")));
    QSignalSpy toggled(&view, &StartupView::toggled);
    row->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(view.toggleError());
    row = rowOf(view, "lk.service");
    EXPECT_FALSE(row->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_FALSE(row->findChild<TextLabel*>(QStringLiteral("atLogin")));  // switched off, it won't start
}

TEST(StartupView, AtLoginOnlyForEntriesThisDesktopStarts) {
    FakeDesktop desktop;
    desktop.environment.set("XDG_CURRENT_DESKTOP", "GNOME");
    desktop.tree.write("home/.config/autostart/kde-only.desktop",
                       "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\nOnlyShowIn=KDE;\n");
    desktop.tree.write("home/.config/autostart/hidden.desktop",
                       "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\nHidden=true\n");
    desktop.tree.write("home/.config/autostart/plain.desktop",
                       "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    struct Expected {
        QString label;
        bool atLogin;
        bool on;  // the user's own choice
    };
    for (const auto& e :
         std::vector<Expected>{{"kde-only", false, true}, {"hidden", false, false}, {"plain", true, true}}) {
        QWidget* row = rowOf(view, e.label);
        ASSERT_TRUE(row) << e.label.toStdString();
        EXPECT_EQ(row->findChild<TextLabel*>(QStringLiteral("atLogin")) != nullptr, e.atLogin) << e.label.toStdString();
        EXPECT_EQ(row->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked(), e.on) << e.label.toStdString();
    }
    // Switched on, the hidden entry starts again; the one for KDE still doesn't here.
    QSignalSpy toggled(&view, &StartupView::toggled);
    rowOf(view, "hidden")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_TRUE(rowOf(view, "hidden")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_TRUE(rowOf(view, "hidden")->findChild<TextLabel*>(QStringLiteral("atLogin")));
    rowOf(view, "kde-only")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(rowOf(view, "kde-only")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_FALSE(rowOf(view, "kde-only")->findChild<TextLabel*>(QStringLiteral("atLogin")));
}

TEST(StartupView, AUnitSwitchedOnShowsAtLoginAtOnce) {
    FakeDesktop desktop;
    writeDisabledAgent(desktop);
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    ASSERT_TRUE(rowOf(view, "agent.service"));
    EXPECT_FALSE(rowOf(view, "agent.service")->findChild<TextLabel*>(QStringLiteral("atLogin")));
    QSignalSpy toggled(&view, &StartupView::toggled);
    rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(view.toggleError());
    EXPECT_TRUE(rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_TRUE(rowOf(view, "agent.service")->findChild<TextLabel*>(QStringLiteral("atLogin")));
}

// A unit switched on while a reload is reading the items: the reload's reading, from
// before the switch, shows neither its switch off nor it missing "At login".
TEST(StartupView, ASwitchConfirmedWhileAReloadReadsTheItemsKeepsWhatItConfirmed) {
    FakeDesktop desktop;
    writeDisabledAgent(desktop);
    // Once "hold" is there, the next question about the user's units, having printed what
    // it read, waits for "release" before it ends.
    desktop.script("systemctl", "list-unit-files",
                   "case \" $* \" in *' --user '*)\n"
                   "  if [ -e \"$FAKE_DIR/hold\" ] && mkdir \"$FAKE_DIR/held\" 2>/dev/null; then\n"
                   "    while [ ! -e \"$FAKE_DIR/release\" ]; do sleep 0.05; done\n"
                   "  fi ;;\n"
                   "esac\n");
    StartupView view(desktop.home());
    // The held question waits for the test, however slow the machine.
    view.setToolTimeLimit(std::chrono::seconds(600));
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    const auto switchOf = [&] { return rowOf(view, "agent.service")->findChild<QCheckBox*>(QStringLiteral("switch")); };
    const auto atLogin = [&] { return rowOf(view, "agent.service")->findChild<TextLabel*>(QStringLiteral("atLogin")); };
    ASSERT_TRUE(rowOf(view, "agent.service"));
    ASSERT_FALSE(switchOf()->isChecked());
    ASSERT_FALSE(atLogin());

    desktop.tree.write("fake/hold", "");
    view.hide();
    view.show();
    ASSERT_TRUE(runUntil([&] { return exists(desktop.tree / "fake/held"); }, patience)) << "the reload reads the items";
    QSignalSpy toggled(&view, &StartupView::toggled);
    switchOf()->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(view.toggleError());
    EXPECT_TRUE(switchOf()->isChecked());
    EXPECT_TRUE(atLogin());

    desktop.tree.write("fake/release", "");
    ASSERT_TRUE(loaded.wait(patience));
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_TRUE(switchOf()->isChecked());
    EXPECT_EQ(switchOf()->toolTip(), "Turned on: starts automatically");
    EXPECT_TRUE(atLogin()) << "the reload read the unit before it was switched on";
}

TEST(StartupView, AnInstanceOfATemplateFlipsOffWhenSwitchedOff) {
    FakeDesktop desktop;
    // What "systemctl --user enable worker@one" leaves: the unit list then names only
    // the template, never the instance.
    desktop.tree.write("home/.config/systemd/user/worker@.service", "[Service]\nExecStart=/usr/bin/true %i\n");
    desktop.tree.symlink(desktop.home() + "/.config/systemd/user/worker@.service",
                         "home/.config/systemd/user/default.target.wants/worker@one.service");
    desktop.answer("systemctl", "list-unit-files", "worker@.service indirect enabled\n");
    desktop.answer("systemctl", "is-enabled", "enabled\n");
    desktop.script("systemctl", "disable",
                   "printf 'worker@.service disabled enabled\\n' > \"$FAKE_DIR/systemctl-list-unit-files.out\"\n"
                   "printf 'disabled\\n' > \"$FAKE_DIR/systemctl-is-enabled.out\"\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    QWidget* instance = rowOf(view, "worker@one.service");
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    QSignalSpy toggled(&view, &StartupView::toggled);
    instance->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(patience));
    EXPECT_FALSE(view.toggleError());
    auto* after = rowOf(view, "worker@one.service")->findChild<QCheckBox*>(QStringLiteral("switch"));
    EXPECT_FALSE(after->isChecked());
    EXPECT_EQ(after->toolTip(), "Turned off: won't start");
    // The template itself is never asked about: it starts nothing by itself.
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user is-enabled -- worker@one.service"), 2);
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user is-enabled"), 2);
}

TEST(StartupView, AnEntryNamedLikeAUnitNeverShowsTheUnitsState) {
    FakeDesktop desktop;
    // An autostart entry called "sync.service.desktop", switched off, beside the unit
    // sync.service, which is on.
    desktop.tree.write("home/.config/autostart/sync.service.desktop",
                       "[Desktop Entry]\nExec=/usr/bin/true\nHidden=true\n");
    desktop.tree.write("home/.config/systemd/user/sync.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "sync.service enabled enabled\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    // The page lists the user's items in their order: the entry, then the unit.
    ASSERT_EQ(view.items()[0].kind, StartupKind::autostart);
    ASSERT_EQ(view.items()[1].kind, StartupKind::userUnit);
    QList<QWidget*> rows;
    for (auto* row : view.findChildren<QWidget*>(QStringLiteral("startupRow")))
        if (row->accessibleName() == "sync.service") rows.append(row);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_TRUE(rows[1]->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
}

// A unit without install rules ("static") ignores enable and disable: a switch for it
// would only bounce back.
TEST(StartupView, AUnitOthersStartHasNoSwitch) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/systemd/user/helper.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.tree.write("home/.config/systemd/user/agent.service",
                       "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
    desktop.answer("systemctl", "list-unit-files", "helper.service static -\nagent.service enabled enabled\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    QWidget* helper = rowOf(view, "helper.service");
    ASSERT_TRUE(helper);
    EXPECT_FALSE(helper->findChild<QCheckBox*>(QStringLiteral("switch")));
    ASSERT_TRUE(helper->findChild<TextLabel*>(QStringLiteral("noSwitch")));
    EXPECT_EQ(helper->findChild<TextLabel*>(QStringLiteral("noSwitch"))->fullText(),
              "systemd starts this only when another unit needs it, so it can't be switched here");
    QWidget* agent = rowOf(view, "agent.service");
    ASSERT_TRUE(agent);
    ASSERT_TRUE(agent->findChild<QCheckBox*>(QStringLiteral("switch")));
    EXPECT_TRUE(agent->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user enable"), 0);
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user disable"), 0);
}

TEST(StartupView, ToolsThatNeverAnswerAreNamedAndThePageStillLoads) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nExec=/usr/bin/true\n");
    desktop.tree.write("home/.config/systemd/user/*.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.script("systemctl", "list-unit-files", "exec sleep 600\n");
    desktop.tree.write("fake/dpkg-query.sh", "exec sleep 600\n");
    StartupView view(desktop.home());
    view.setToolTimeLimit(std::chrono::milliseconds(300));
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    // The silent tools sleep for ten minutes; a load that waited for them would miss
    // this bound by far, and a busy machine stays well inside it.
    ASSERT_TRUE(loaded.wait(120'000));
    EXPECT_EQ(view.unanswered(), (std::vector<std::string>{"systemctl", "dpkg-query"}));
    // One limit for the load's questions: the silent systemctl was waited for once, never
    // asked again (on a busy machine its limit may run out before it even notes its call).
    EXPECT_LE(desktop.callsStartingWith("systemctl"), 1);
    auto* line = view.findChild<TextLabel*>(QStringLiteral("unanswered"));
    EXPECT_TRUE(line->isVisibleTo(&view));
    EXPECT_EQ(line->fullText(),
              "systemctl did not answer in time; some items or their states may be missing.\n"
              "dpkg-query did not answer in time; some items or their states may be missing.");
    ASSERT_TRUE(rowOf(view, "zeal"));
    // A unit file whose name systemctl would read as a pattern is listed without a switch.
    QWidget* pattern = rowOf(view, "*.service");
    ASSERT_TRUE(pattern);
    EXPECT_FALSE(pattern->findChild<QCheckBox*>(QStringLiteral("switch")));
    EXPECT_EQ(pattern->findChild<TextLabel*>(QStringLiteral("noSwitch"))->fullText(),
              "systemd wouldn't take this name as one unit, so it can't be switched here");
}

// Units systemctl would read for seconds (a sparse one of a few MiB, a huge template
// with an enabled instance, units of a lone "\" a line, a huge one among the user's
// runtime units) are never handed to it: the page loads without waiting on it, lists them
// on as their links say, and their switches answer at once, changing nothing; so does the
// switch of a small unit whose Also= names a huge one.
TEST(StartupView, UnitsTooLargeForSystemctlLoadAtOnceAndRefuseTheirSwitch) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
    const std::string user = "home/.config/systemd/user/";
    const std::string unit = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
    tree.write(user + "big.service", unit);
    tree.sparse(user + "big.service", std::int64_t{8} << 20);
    tree.write(user + "big@.service", unit);
    tree.sparse(user + "big@.service", std::int64_t{2} << 30);
    tree.symlink("../big.service", user + "default.target.wants/big.service");
    tree.symlink("../big@.service", user + "default.target.wants/big@x.service");
    for (int i = 0; i < 8; ++i) {
        std::string lines = unit + "X=\\\n";
        while (lines.size() + 2 <= (std::size_t{64} << 10)) lines += "\\\n";
        tree.write(user + "big-lines" + std::to_string(i) + ".service", lines);
    }
    ASSERT_EQ(::truncate(tree.write("run/systemd/user/big-runtime.service", unit).c_str(), std::int64_t{2} << 30), 0);
    tree.write(user + "small.service", unit + "Also=big-also.service\n");
    ASSERT_EQ(::truncate(tree.write(user + "big-also.service", unit).c_str(), std::int64_t{2} << 30), 0);
    // A systemctl that reads them takes far longer than its limit, as the real one would.
    desktop.answer("systemctl", "list-unit-files", "small.service disabled enabled\n");
    desktop.script("systemctl", "list-unit-files",
                   "if [ \"$1\" = --user ]; then\n"
                   "  for a in \"$@\"; do case \"$a\" in big*) exec sleep 600;; esac; done\n"
                   "  case \" $* \" in *' -- '*) ;; *) exec sleep 600;; esac\n"
                   "fi\n");
    desktop.script("systemctl", "enable", "exec sleep 600\n");
    desktop.script("systemctl", "is-enabled", "exec sleep 600\n");
    StartupView view(desktop.home());
    // Every stand-in but those answers at once: a limit no busy machine reaches, so only a
    // question about the big units can run it out. The limit counts from the start of the
    // page's reading, which a machine loaded twice over stretches past a minute under the
    // sanitizers.
    view.setToolTimeLimit(std::chrono::seconds(200));
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(240'000));
    EXPECT_EQ(view.unanswered(), std::vector<std::string>{});
    for (const char* label : {"big.service", "big@x.service"}) {
        QWidget* row = rowOf(view, label);
        ASSERT_TRUE(row) << label;
        ASSERT_TRUE(row->findChild<QCheckBox*>(QStringLiteral("switch"))) << label;
        EXPECT_TRUE(row->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked()) << label;
    }
    QSignalSpy toggled(&view, &StartupView::toggled);
    rowOf(view, "big@x.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(120'000));
    ASSERT_TRUE(view.toggleError());
    EXPECT_TRUE(view.toggleError()->endsWith(" is too large to change safely, so it can't be switched here."))
        << view.toggleError()->toStdString();
    EXPECT_TRUE(rowOf(view, "big@x.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    QWidget* small = rowOf(view, "small.service");
    ASSERT_TRUE(small);
    ASSERT_TRUE(small->findChild<QCheckBox*>(QStringLiteral("switch")));
    ASSERT_FALSE(small->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    small->findChild<QCheckBox*>(QStringLiteral("switch"))->click();
    ASSERT_TRUE(toggled.wait(120'000));
    ASSERT_TRUE(view.toggleError());
    EXPECT_EQ(*view.toggleError(),
              QString::fromStdString("small.service: " + tree / (user + "big-also.service") +
                                     " is too large to change safely, so it can't be switched here."));
    EXPECT_FALSE(rowOf(view, "small.service")->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
    for (const char* verb : {"enable", "disable", "stop", "start", "is-enabled"})
        EXPECT_EQ(desktop.callsStartingWith(std::string("systemctl --user ") + verb), 0) << verb;
    EXPECT_FALSE(exists(tree / (user + "default.target.wants/small.service")));
}

// Each tool has a time limit of its own: a systemctl that never answers is named, and the
// package query that answered after it is not, however long systemctl was waited for.
TEST(StartupView, OnlyTheToolThatRanOutOfTimeIsNamed) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nExec=/usr/bin/true\n");
    desktop.script("systemctl", "list-unit-files", "exec sleep 600\n");
    desktop.answer("dpkg-query", "", "coreutils: /usr/bin/true\n");
    StartupView view(desktop.home());
    // A limit a stand-in that answers at once keeps on any machine.
    view.setToolTimeLimit(std::chrono::seconds(5));
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(120'000));
    EXPECT_EQ(view.unanswered(), std::vector<std::string>{"systemctl"});
    EXPECT_EQ(desktop.callsStartingWith("dpkg-query"), 1);
    EXPECT_EQ(view.findChild<TextLabel*>(QStringLiteral("unanswered"))->fullText(),
              "systemctl did not answer in time; some items or their states may be missing.");
}

// Each row is named by its label (the entry's file id, the unit's name), whatever the
// entry's Name= says, in its first line and in what a failed switch says; the switch is
// the kit's, clicked as a user clicks it.
TEST(StartupView, RowsAndFailuresNameTheLabelAndSwitchWithTheKitsSwitch) {
    FakeDesktop desktop;
    const std::string big =
        desktop.tree.write("home/.config/autostart/big.desktop",
                           "[Desktop Entry]\nType=Application\nName=Big Helper\nExec=/usr/bin/true\n");
    // Many gigabytes of holes: too large to read whole, so too large to rewrite.
    ASSERT_EQ(::truncate(big.c_str(), std::int64_t{20} << 30), 0);
    desktop.tree.write("home/.config/systemd/user/agent.service",
                       "[Unit]\nDescription=Agent Daemon\n[Service]\nExecStart=/usr/bin/true\n");
    desktop.tree.write("home/.config/systemd/user/quiet.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.tree.write("home/.config/systemd/user/deep.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files",
                   "agent.service enabled enabled\nquiet.service enabled enabled\ndeep.service enabled enabled\n");
    // One that fails printing nothing, and one whose failure leaves folders deeper than
    // what a switch may go through to put things back.
    desktop.script("systemctl", "disable",
                   "case \"$*\" in *quiet.service) exit 1 ;; *deep.service) mkdir -p \"$HOME/.config/systemd/user/" +
                       repeated("d/", 2 * (LaunchControl::linkTreeDepth + 8)) +
                       "\" ;; esac\n"
                       "echo 'Failed to disable unit: Access denied'\nexit 1\n");
    StartupView view(desktop.home());
    view.resize(800, 600);
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    QSignalSpy toggled(&view, &StartupView::toggled);
    struct Case {
        QString label;
        std::string asked;  // what systemctl was asked, if anything
        QString failure;
    };
    const Case cases[] = {
        {"agent.service", "systemctl --user disable -- agent.service",
         "agent.service: Failed to disable unit: Access denied"},
        {"quiet.service", "systemctl --user disable -- quiet.service",
         "quiet.service: systemctl exited with status 1."},
        {"deep.service", "systemctl --user disable -- deep.service",
         QString::fromStdString("deep.service: Failed to disable unit: Access denied\nCouldn't put back what systemctl "
                                "changed in " +
                                StartupItems::userUnitConfigFolder(desktop.home()) +
                                ": it's too large to go through safely.")},
        {"big", "",
         QString::fromStdString("big: " + std::filesystem::canonical(big).string() +
                                " is too large to change safely, so it can't be switched here.")},
    };
    for (const auto& c : cases) {
        QWidget* row = rowOf(view, c.label);
        ASSERT_TRUE(row) << c.label.toStdString();
        EXPECT_EQ(row->findChild<TextLabel*>(QStringLiteral("label"))->fullText(), c.label);
        auto* toggle = qobject_cast<ToggleSwitch*>(row->findChild<QCheckBox*>(QStringLiteral("switch")));
        ASSERT_TRUE(toggle) << c.label.toStdString();
        ASSERT_TRUE(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        ASSERT_TRUE(toggled.wait(patience)) << c.label.toStdString();
        EXPECT_EQ(view.toggleError(), c.failure);
        EXPECT_EQ(view.findChild<TextLabel*>(QStringLiteral("toggleError"))->fullText(), c.failure);
        EXPECT_TRUE(rowOf(view, c.label)->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked());
        if (!c.asked.empty()) {
            EXPECT_EQ(desktop.callsStartingWith(c.asked), 1) << c.asked;
        }
    }
    // The entry was left as it was.
    struct stat info {};
    ASSERT_EQ(::stat(big.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, std::int64_t{20} << 30);
}

// Showing the page again while its load runs gets that load's answer; a showing after it
// has arrived reads afresh.
TEST(StartupView, AShowingWhileALoadRunsStartsNoSecondOne) {
    FakeDesktop desktop;
    desktop.tree.write("home/.config/systemd/user/agent.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "agent.service enabled enabled\n");
    StartupView view(desktop.home());
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    ASSERT_TRUE(view.isLoading());
    view.hide();
    view.show();
    ASSERT_TRUE(loaded.wait(patience));
    EXPECT_FALSE(view.isLoading());
    ASSERT_TRUE(rowOf(view, "agent.service"));
    // A second load the showing started would have asked systemctl by the time the pool is through.
    ASSERT_TRUE(test::settleBackground());
    // One load: its items, then their states, each asked once.
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user list-unit-files"), 2);
    EXPECT_EQ(loaded.count(), 1);
    view.hide();
    view.show();
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(loaded.wait(patience));
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(desktop.callsStartingWith("systemctl --user list-unit-files"), 4);
    EXPECT_EQ(loaded.count(), 2);
}

// Hundreds of items. The rows are made a few at a time over turns of the event loop and
// end whole, in order, with Tab going through the switches as the list shows them. A
// reload that finds the same items keeps the very rows, the scrolling and the focus. A
// reload that finds them changed makes the rows over a few at a time, the old ones
// standing until their new ones come, so the list is never empty meanwhile; a switch
// flipped while that goes on changes its entry.
TEST(StartupView, ManyItemsFillTheListOverSeveralTurnsAndKeepTheUsersPlace) {
    FakeDesktop desktop;
    constexpr int count = 200;
    const auto name = [](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "e%03d", i);
        return std::string(text);
    };
    const auto writeEntries = [&](const std::string& program) {
        for (int i = 0; i < count; ++i)
            desktop.tree.write("home/.config/autostart/" + name(i) + ".desktop",
                               "[Desktop Entry]\nType=Application\nExec=" + program + "\n");
    };
    writeEntries("/usr/bin/true");
    desktop.answer("systemctl", "list-unit-files", "");
    const QString autostart = QString::fromStdString(desktop.home() + "/.config/autostart/");
    StartupView view(desktop.home());
    view.resize(700, 500);
    QSignalSpy loaded(&view, &StartupView::loaded);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, patience));
    ASSERT_TRUE(loaded.wait(patience));

    // The user's rows.
    const auto shownRows = [&] {
        std::vector<QWidget*> rows;
        for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("startupRow")))
            if (row->property("url").toString().startsWith(autostart)) rows.push_back(row);
        return rows;
    };
    const auto yours = [&] { return topToBottom(view, shownRows()); };
    const auto switchOf = [](QWidget* row) { return row->findChild<QCheckBox*>(QStringLiteral("switch")); };
    const auto programOf = [](QWidget* row) {
        return row->findChild<TextLabel*>(QStringLiteral("program"))->fullText();
    };
    const auto expectWhole = [&](const QString& program) {
        const auto rows = yours();
        ASSERT_EQ(rows.size(), std::size_t{count});
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(name(i));
            EXPECT_EQ(rows[i]->accessibleName(), QString::fromStdString(name(i)));
            EXPECT_EQ(programOf(rows[i]), program);
            EXPECT_TRUE(rows[i]->isVisibleTo(&view));
            ASSERT_TRUE(switchOf(rows[i]));
        }
        EXPECT_EQ(view.findChild<GroupHeading*>(QStringLiteral("yoursHeading"))->trailing(), QString::number(count));
        // Tab and Shift+Tab go from switch to switch in the order of the rows.
        for (const int from : {0, count / 2, count - 2}) {
            switchOf(rows[from])->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), switchOf(rows[from + 1])) << "Tab from " << name(from);
            if (from > 0) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                EXPECT_EQ(QApplication::focusWidget(), switchOf(rows[from - 1])) << "Shift+Tab from " << name(from);
            }
        }
    };
    {
        SCOPED_TRACE("loaded");
        expectWhole(QStringLiteral("/usr/bin/true"));
    }

    // The user scrolls to the middle and puts the focus on a switch there.
    const auto rows = yours();
    QScrollArea* area = nullptr;
    for (QWidget* at = rows.front(); at && !area; at = at->parentWidget()) area = qobject_cast<QScrollArea*>(at);
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0; }, patience));
    area->ensureWidgetVisible(rows[count / 2]);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    QCheckBox* focused = switchOf(rows[count / 2]);
    focused->setFocus(Qt::TabFocusReason);
    {
        SCOPED_TRACE("reloaded, the same items");
        view.hide();
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(loaded.wait(patience));
        EXPECT_EQ(yours(), rows);
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(view.focusWidget(), focused);
    }

    // Every entry now starts another program: every row is made over.
    writeEntries("/bin/true");
    QSignalSpy toggled(&view, &StartupView::toggled);
    int least = INT_MAX;
    int partly = 0;
    QString flipped;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto now = shownRows();
        least = std::min(least, static_cast<int>(now.size()));
        const auto remade = std::count_if(now.begin(), now.end(),
                                          [&](QWidget* row) { return programOf(row) == QStringLiteral("/bin/true"); });
        if (remade == 0 || remade == count) return;
        ++partly;
        // The first row, once made over.
        const auto first = std::find_if(now.begin(), now.end(), [&](QWidget* row) {
            return row->accessibleName() == QString::fromStdString(name(0)) &&
                   programOf(row) == QStringLiteral("/bin/true");
        });
        if (flipped.isEmpty() && first != now.end()) {
            flipped = (*first)->accessibleName();
            ASSERT_TRUE(switchOf(*first)->isChecked());
            switchOf(*first)->click();
        }
    });
    watch.start();
    view.hide();
    view.show();
    QApplication::setActiveWindow(&view);
    // The switch flipped while the rows were made over is waited for too.
    ASSERT_TRUE(runUntil([&] { return loaded.count() == 3 && (flipped.isEmpty() || toggled.count() == 1); }, patience));
    watch.stop();
    EXPECT_GT(partly, 0) << "the rows were made over in one go";
    EXPECT_EQ(least, count) << "rows went missing while they were made over";
    ASSERT_EQ(flipped, QString::fromStdString(name(0)));
    EXPECT_FALSE(view.toggleError());
    EXPECT_NE(readFile(desktop.home() + "/.config/autostart/" + name(0) + ".desktop").find("Hidden=true"),
              std::string::npos);
    {
        SCOPED_TRACE("reloaded, every item changed");
        // The focus went with its item to the new row's switch, the list scrolled as it was.
        QWidget* middle = rowOf(view, QString::fromStdString(name(count / 2)));
        ASSERT_TRUE(middle);
        EXPECT_EQ(programOf(middle), QStringLiteral("/bin/true"));
        EXPECT_EQ(view.focusWidget(), switchOf(middle));
        EXPECT_EQ(bar->value(), scrolled);
        expectWhole(QStringLiteral("/bin/true"));
        const auto now = yours();
        EXPECT_FALSE(switchOf(now[0])->isChecked());
        for (int i = 1; i < count; ++i) EXPECT_TRUE(switchOf(now[i])->isChecked()) << name(i);
    }
}

// Hundreds of rows come and go a share at a time, a share a turn of the event loop: in the
// first fill, where the rows are made in order with none missing before the last one made,
// and in a reload that takes long runs out of the middle and off the end, where the rows
// that stay are there all along. Counted in turns, whatever the machine's speed.
TEST(StartupView, RowsComeAndGoAShareATurnInTheFirstFillAndAsTheyAreTakenOut) {
    constexpr int count = 360;
    const auto label = [](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "e%03d", i);
        return QString::fromLatin1(text);
    };
    // One item may start another program than the others.
    int otherProgram = -1;
    const auto itemsWhere = [&](const std::function<bool(int)>& kept) {
        std::vector<StartupItem> items;
        for (int i = 0; i < count; ++i) {
            if (!kept(i)) continue;
            const std::string name = label(i).toStdString();
            items.emplace_back("/home/u/.config/autostart/" + name + ".desktop", name,
                               i == otherProgram ? "/bin/true" : "/usr/bin/true", true, "You", StartupKind::autostart);
        }
        return items;
    };
    // The keyboard as the application's windows follow it.
    KeyboardFocus::start();
    ViewPlace::holdFocusInPlace();
    StartupView view("/home/u");
    view.setLoadsOnShow(false);
    view.resize(700, 500);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, patience));
    const auto shown = [&] {
        std::set<QString> labels;
        for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("startupRow"))) {
            if (row->isVisibleTo(&view)) labels.insert(row->accessibleName());
        }
        return labels;
    };
    // What the list shows at each turn of the event loop, from the change to the end.
    std::vector<std::set<QString>> looks;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { looks.push_back(shown()); });
    const auto change = [&](const std::function<bool(int)>& kept) {
        looks.clear();
        watch.start();
        view.setItems(itemsWhere(kept), {});
        looks.push_back(shown());
        int wanted = 0;
        for (int i = 0; i < count; ++i) wanted += kept(i) ? 1 : 0;
        const bool done = runUntil(
            [&] {
                const auto now = shown();
                return static_cast<int>(now.size()) == wanted && !looks.empty() && looks.back() == now;
            },
            patience);
        watch.stop();
        return done;
    };
    const auto partly = [&](int from, int to) {
        int turns = 0;
        for (const auto& look : looks) {
            int there = 0;
            for (int i = from; i < to; ++i) there += look.contains(label(i)) ? 1 : 0;
            turns += there > 0 && there < to - from ? 1 : 0;
        }
        return turns;
    };
    const auto inOrder = [&](const std::function<bool(int)>& kept) {
        std::vector<QWidget*> rows;
        for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("startupRow"))) rows.push_back(row);
        QStringList labels;
        for (QWidget* row : topToBottom(view, rows)) labels << row->accessibleName();
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            if (kept(i)) expected << label(i);
        }
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(view.findChild<GroupHeading*>(QStringLiteral("yoursHeading"))->trailing(),
                  QString::number(expected.size()));
    };

    {
        SCOPED_TRACE("the first fill");
        const auto all = [](int) { return true; };
        ASSERT_TRUE(change(all));
        EXPECT_GE(partly(0, count), 2) << "the rows were made in one turn or two";
        for (const auto& look : looks) {
            // The first rows, in order, and none after a gap.
            int there = 0;
            while (there < count && look.contains(label(there))) ++there;
            EXPECT_EQ(static_cast<std::size_t>(there), look.size());
        }
        inOrder(all);
    }
    {
        SCOPED_TRACE("long runs taken out");
        // The keyboard was on a switch of a row that goes, reached with Tab.
        const auto switchAt = [&](int i) {
            return rowOf(view, label(i))->findChild<QCheckBox*>(QStringLiteral("switch"));
        };
        switchAt(99)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(switchAt(99), Qt::Key_Tab);
        ASSERT_EQ(view.focusWidget(), switchAt(100));
        QSignalSpy toggled(&view, &StartupView::toggled);
        // Two runs of 150 go, one between rows that stay and one at the end.
        const auto kept = [](int i) { return i < 30 || (i >= 180 && i < 210); };
        ASSERT_TRUE(change(kept));
        settleFocus();
        // The focus is on the row that now stands where its row stood, which starts
        // nothing: on no other row's switch. It is ringed, and whole in sight.
        QWidget* now = view.focusWidget();
        ASSERT_TRUE(now);
        EXPECT_TRUE(view.isAncestorOf(now));
        ASSERT_FALSE(qobject_cast<QCheckBox*>(now)) << describe(now);
        EXPECT_EQ(now->objectName(), QStringLiteral("startupRow")) << describe(now);
        EXPECT_EQ(now->accessibleName(), label(180)) << describe(now);
        EXPECT_TRUE(now->isVisible()) << describe(now);
        EXPECT_FALSE(now->size().isEmpty()) << describe(now) << " is " << now->width() << "x" << now->height();
        EXPECT_TRUE(wholeInSight(now)) << describe(now);
        // Keys that act start nothing there.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(view.focusWidget(), key);
        settleFocus();
        EXPECT_EQ(view.focusWidget(), now);
        EXPECT_EQ(toggled.count(), 0);
        EXPECT_TRUE(view.pending().empty());
        for (int i = 0; i < count; ++i) {
            if (kept(i)) {
                EXPECT_TRUE(switchAt(i)->isChecked()) << label(i).toStdString() << " was switched";
            }
        }
        const FocusMark mark = markOnFocus(&view);
        EXPECT_GE(mark.outline, 0.9) << mark.control << ": " << mark.strongPixels << " pixels at 3:1";
        EXPECT_GE(partly(30, 180), 1) << "the run in the middle went in one turn";
        EXPECT_GE(partly(210, count), 1) << "the run at the end went in one turn";
        for (const auto& look : looks) {
            for (int i = 0; i < count; ++i) {
                if (kept(i)) {
                    EXPECT_TRUE(look.contains(label(i))) << label(i).toStdString() << " went missing";
                }
            }
        }
        inOrder(kept);
    }
    {
        SCOPED_TRACE("the row that holds the focus made over");
        const auto kept = [](int i) { return i < 30 || (i >= 180 && i < 210); };
        QWidget* held = view.focusWidget();
        ASSERT_EQ(held, rowOf(view, label(180)));
        otherProgram = 180;
        view.setItems(itemsWhere(kept), {});
        ASSERT_TRUE(runUntil(
            [&] {
                QWidget* row = rowOf(view, label(180));
                return row && row != held &&
                       row->findChild<TextLabel*>(QStringLiteral("program"))->fullText() == QStringLiteral("/bin/true");
            },
            patience));
        settleFocus();
        // The new row holds it for the same item.
        QWidget* now = view.focusWidget();
        EXPECT_EQ(now, rowOf(view, label(180))) << (now ? describe(now) : std::string("none"));
        ASSERT_TRUE(now);
        EXPECT_TRUE(wholeInSight(now));
    }
}

}  // namespace korvane::test
