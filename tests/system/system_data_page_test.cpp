// The System Data page over a System Data model with scripted facts: it measures when it
// comes on screen, shows the breakdown and the other places, and each control calls the
// model's one operation.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <atomic>
#include <memory>

#include "app/settings.h"
#include "support/temp_tree.h"
#include "system/proportion_bar_view.h"
#include "system/system_data_page.h"
#include "system/system_storage_model.h"
#include "ui/card.h"
#include "ui/loading_line.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"

namespace korvane {
namespace {

using test::TempTree;

// Holds what each of the model's sources answers and counts how often the breakdown, thinning and
// look sources are called. The lambdas capture this and read the fields at call time, so a test
// can change a field between clicks and the next measurement sees it.
struct Facts {
    std::atomic<int> loads{0};
    std::atomic<int> thins{0};
    // The two sizes add up to 4,000,000 bytes, which the page shows as "4 MB" in total. The second
    // part's empty note checks that a row without a note has no note label.
    std::vector<SystemDataPart> parts = {{"Caches", 3'000'000, "Rebuilt automatically"}, {"Swap files", 1'000'000, ""}};
    // The flag marks the first snapshot as thinnable and the second as not. The tests expect "can
    // be thinned" and "managed by snapper" respectively.
    std::vector<LocalSnapshot> snapshots = {{"snapper #4 · before update", true, std::nullopt},
                                            {"snapper #5", false, std::nullopt}};
    bool hidden = false;  // the listing says an administrator may see more
    std::atomic<int> looks{0};
    // The result of the password-guarded search. Tests set a failure or a list in it before
    // clicking the look button.
    SnapshotLook look;
    // Left empty, the Docker card shows "—" and the not-installed detail until a test sets a size.
    std::optional<FolderSize> docker;
    // Nonzero status for the thinning command. With it, the thinning test expects the
    // admin-password message.
    int thinStatus = 1;

    // Builds fresh Sources whose callbacks point back at this object. The Facts must therefore
    // outlive any model built from them.
    SystemStorageModel::Sources sources() {
        SystemStorageModel::Sources sources;
        // The disk index and path arguments are ignored. Only the count of calls and the scripted
        // parts matter.
        sources.breakdown = [this](std::shared_ptr<const DiskIndex>, const std::string&) {
            ++loads;
            return parts;
        };
        // A new listing is built on each call, so clearing snapshots or setting hidden before a
        // refresh takes effect.
        sources.snapshots = [this] { return SnapshotListing(snapshots, hidden); };
        sources.look = [this] {
            ++looks;
            return look;
        };
        sources.docker = [this](const std::string&) { return docker; };
        sources.thin = [this] {
            ++thins;
            return ShellResult{thinStatus, ""};
        };
        return sources;
    }
};

// Results come from the global thread pool and are delivered through the event queue. A delivered
// result may start more work, such as the measurement after thinning, so waiting and processing
// repeat several times.
void settle() {
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

class SystemDataPageTest : public ::testing::Test {
protected:
    // The page measures when it is shown. Passing false skips settling so a test can see the
    // loading state before any result arrives.
    void open(bool wait = true) {
        model = std::make_unique<SystemStorageModel>(facts.sources(), settings, "/home/ann");
        page = std::make_unique<SystemDataPage>(*model);
        page->resize(860, 1000);
        page->show();
        if (wait) settle();
    }
    // The page goes first, then pending pool work finishes, before the model and facts are
    // destroyed with the fixture.
    void TearDown() override {
        page.reset();
        settle();
    }
    QString text(const QString& within, const QString& name) const {
        auto* holder = page->findChild<QWidget*>(within);
        auto* label = holder ? holder->findChild<TextLabel*>(name) : nullptr;
        return label ? label->fullText() : QStringLiteral("<none>");
    }
    QString shown(const QString& name) const {
        auto* label = page->findChild<TextLabel*>(name);
        return label ? label->fullText() : QStringLiteral("<none>");
    }
    // Only rows not hidden themselves are counted, so hidden row widgets left in the layout do not
    // count as shown.
    std::vector<QWidget*> rows(const QString& name) const {
        std::vector<QWidget*> found;
        for (QWidget* row : page->findChildren<QWidget*>(name)) {
            if (!row->isHidden()) found.push_back(row);
        }
        return found;
    }
    // isVisibleTo checks every ancestor up to the page, so a widget inside a hidden container
    // reads as not visible.
    bool visible(const QString& name) const {
        auto* widget = page->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(page.get());
    }

    TempTree folder;
    // The settings file lives in the temporary folder. The switch test opens the same file again
    // to check what was written.
    Settings settings{QString::fromStdString(folder / "Korvane.conf")};
    // Declared before the model, so it is destroyed after the model whose sources point into it.
    Facts facts;
    std::unique_ptr<SystemStorageModel> model;
    std::unique_ptr<SystemDataPage> page;
};

TEST_F(SystemDataPageTest, MeasuresWhenShownAndSaysSoMeanwhile) {
    // Not settling here leaves the first measurement in flight, so the loading line, the
    // "Measuring…" total and the disabled refresh button can be checked.
    open(false);
    EXPECT_TRUE(model->isLoading());
    EXPECT_TRUE(visible(QStringLiteral("loading")));
    EXPECT_EQ(page->findChild<LoadingLine*>(QStringLiteral("loading"))->text(),
              QStringLiteral("Measuring System Data and snapshots…"));
    EXPECT_EQ(shown(QStringLiteral("total")), QStringLiteral("Measuring…"));
    EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("refresh"))->isEnabled());
    settle();
    EXPECT_EQ(facts.loads, 1);
    EXPECT_FALSE(visible(QStringLiteral("loading")));
    EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("refresh"))->isEnabled());
    EXPECT_EQ(shown(QStringLiteral("total")), QStringLiteral("4 MB"));
    // Hiding and showing again starts a second measurement.
    page->hide();
    page->show();
    settle();
    EXPECT_EQ(facts.loads, 2);  // each appearance measures again
}

TEST_F(SystemDataPageTest, BreakdownRowsFollowTheStrip) {
    open();
    const auto parts = rows(QStringLiteral("part"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->findChild<TextLabel*>(QStringLiteral("name"))->fullText(), QStringLiteral("Caches"));
    EXPECT_EQ(parts[0]->findChild<TextLabel*>(QStringLiteral("note"))->fullText(),
              QStringLiteral("Rebuilt automatically"));
    EXPECT_EQ(parts[0]->findChild<TextLabel*>(QStringLiteral("size"))->fullText(), QStringLiteral("3 MB"));
    // A part without a note shows only its name.
    EXPECT_EQ(parts[1]->findChild<TextLabel*>(QStringLiteral("note")), nullptr);
    auto* bar = page->findChild<ProportionBarView*>();
    ASSERT_EQ(bar->parts().size(), 2u);
    EXPECT_EQ(bar->parts()[0].name, QStringLiteral("Caches"));
    // The first point lies inside Caches, which takes three quarters of the strip; the last point
    // lies in Swap files.
    EXPECT_EQ(bar->toolTipAt(1), QStringLiteral("Caches: 3 MB"));
    EXPECT_EQ(bar->toolTipAt(bar->width() - 1), QStringLiteral("Swap files: 1 MB"));
}

// Once loading has finished, an empty breakdown reads "0 bytes" rather than the measuring text.
TEST_F(SystemDataPageTest, EmptyBreakdownAfterLoadingShowsZero) {
    facts.parts.clear();
    open();
    EXPECT_EQ(shown(QStringLiteral("total")), QStringLiteral("0 bytes"));
    EXPECT_TRUE(rows(QStringLiteral("part")).empty());
}

TEST_F(SystemDataPageTest, ProportionSegments) {
    const auto one = ProportionBarView::segments({{QStringLiteral("Caches"), 5}}, 300);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].width, 300);  // a single part fills the strip
    // Sizes 3 and 1 over 400 points give 300 and 100 as shares of the width. The second segment
    // starts one point after the first ends.
    const auto two = ProportionBarView::segments({{QStringLiteral("a"), 3}, {QStringLiteral("b"), 1}}, 400);
    EXPECT_DOUBLE_EQ(two[0].width, 300);
    EXPECT_DOUBLE_EQ(two[1].x, 301);  // one point apart
    EXPECT_DOUBLE_EQ(two[1].width, 100);
    // A part of size zero gets zero width, even as the only part.
    EXPECT_DOUBLE_EQ(ProportionBarView::segments({{QStringLiteral("a"), 0}}, 400)[0].width, 0);
}

TEST_F(SystemDataPageTest, SnapshotsAndTheirThinning) {
    open();
    EXPECT_EQ(text(QStringLiteral("snapshots"), QStringLiteral("value")), QStringLiteral("2"));
    const auto snapshots = rows(QStringLiteral("snapshot"));
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0]->findChild<TextLabel*>(QStringLiteral("left"))->fullText(),
              QStringLiteral("snapper #4 · before update"));
    EXPECT_EQ(snapshots[0]->findChild<TextLabel*>(QStringLiteral("right"))->fullText(),
              QStringLiteral("can be thinned"));
    EXPECT_EQ(snapshots[1]->findChild<TextLabel*>(QStringLiteral("right"))->fullText(),
              QStringLiteral("managed by snapper"));
    ASSERT_TRUE(visible(QStringLiteral("thin")));

    // One click runs the thinning source once. The page then shows the message row and measures
    // again.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("thin")), Qt::LeftButton);
    settle();
    EXPECT_EQ(facts.thins, 1);
    EXPECT_TRUE(visible(QStringLiteral("messageRow")));
    EXPECT_EQ(shown(QStringLiteral("message")),
              QStringLiteral("Snapper needs an admin password for this. Run in Terminal: sudo snapper cleanup number"));
    EXPECT_EQ(facts.loads, 2);  // measured again after the action, whatever its outcome
}

TEST_F(SystemDataPageTest, SnapshotsThatCantBeThinnedOfferNoButton) {
    // A date-named, unthinnable snapshot is labelled as Timeshift's, and without a thinnable
    // snapshot the thin button stays hidden.
    facts.snapshots = {{"2024-03-05_10-15-30", false, std::nullopt}};
    open();
    EXPECT_FALSE(visible(QStringLiteral("thin")));
    const auto snapshots = rows(QStringLiteral("snapshot"));
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0]->findChild<TextLabel*>(QStringLiteral("left"))->fullText(),
              QStringLiteral("Timeshift · 2024-03-05_10-15-30"));
    EXPECT_EQ(snapshots[0]->findChild<TextLabel*>(QStringLiteral("right"))->fullText(),
              QStringLiteral("managed by Timeshift"));

    // The refresh reads the emptied list, so the count becomes "None".
    facts.snapshots.clear();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("refresh")), Qt::LeftButton);
    settle();
    EXPECT_EQ(text(QStringLiteral("snapshots"), QStringLiteral("value")), QStringLiteral("None"));
    EXPECT_TRUE(rows(QStringLiteral("snapshot")).empty());
    EXPECT_FALSE(visible(QStringLiteral("thin")));
}

// snapper refuses its list to this user: no "None", but an offer to look with the
// password; what the look finds is listed (and thinnable) until the next thinning.
TEST_F(SystemDataPageTest, SnapshotsOnlyAnAdministratorCanListAreLookedForOnRequest) {
    // With no listed snapshots and hidden set, the count shows "—" and the look button appears
    // instead of "None".
    facts.snapshots.clear();
    facts.hidden = true;
    // The page adds a full stop to the failure, so it shows "Cancelled.".
    facts.look.failure = "Cancelled";
    open();
    EXPECT_EQ(facts.looks, 0);  // never asks for a password by itself
    EXPECT_EQ(text(QStringLiteral("snapshots"), QStringLiteral("value")), QStringLiteral("—"));
    ASSERT_TRUE(visible(QStringLiteral("look")));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("look"))->text(), QStringLiteral("Look for Snapshots…"));
    EXPECT_FALSE(visible(QStringLiteral("thin")));

    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("look")), Qt::LeftButton);
    settle();
    EXPECT_EQ(facts.looks, 1);
    EXPECT_EQ(shown(QStringLiteral("message")), QStringLiteral("Cancelled."));
    EXPECT_TRUE(visible(QStringLiteral("look")));

    // The second look succeeds with one thinnable and one unthinnable snapshot, which brings back
    // the thin button.
    facts.look =
        SnapshotLook{{{"snapper #9 · before update", true, std::nullopt}, {"2024-03-05_10-15-30", false, std::nullopt}},
                     std::nullopt};
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("look")), Qt::LeftButton);
    settle();
    EXPECT_EQ(facts.looks, 2);
    EXPECT_EQ(text(QStringLiteral("snapshots"), QStringLiteral("value")), QStringLiteral("2"));
    EXPECT_EQ(rows(QStringLiteral("snapshot")).size(), 2u);
    EXPECT_FALSE(visible(QStringLiteral("look")));
    EXPECT_TRUE(visible(QStringLiteral("thin")));
    // A new measurement keeps what the look found.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("refresh")), Qt::LeftButton);
    settle();
    EXPECT_EQ(rows(QStringLiteral("snapshot")).size(), 2u);
    EXPECT_FALSE(visible(QStringLiteral("look")));

    // After thinning the list is read again; the look is offered again.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("thin")), Qt::LeftButton);
    // Thinning reads the list again, which is still empty and hidden. The found snapshots are
    // therefore dropped without a new look.
    settle();
    EXPECT_EQ(facts.thins, 1);
    EXPECT_TRUE(rows(QStringLiteral("snapshot")).empty());
    EXPECT_TRUE(visible(QStringLiteral("look")));
    EXPECT_EQ(facts.looks, 2);
}

// Without a Docker disk image the card shows "—" and the detail text. After a refresh the
// 64,000,000,000-byte image reads "64 GB".
TEST_F(SystemDataPageTest, DockerDisk) {
    open();
    EXPECT_EQ(text(QStringLiteral("docker"), QStringLiteral("value")), QStringLiteral("—"));
    EXPECT_EQ(text(QStringLiteral("docker"), QStringLiteral("detail")),
              QStringLiteral("Docker Desktop isn't installed, or its folder needs permission."));
    facts.docker = FolderSize{"/home/ann/.docker/desktop/vms/0/data/Docker.raw", 64'000'000'000, false};
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("refresh")), Qt::LeftButton);
    settle();
    EXPECT_EQ(text(QStringLiteral("docker"), QStringLiteral("value")), QStringLiteral("64 GB"));
    EXPECT_TRUE(text(QStringLiteral("docker"), QStringLiteral("detail")).startsWith(QStringLiteral("Clean Docker")));
}

// "Include app containers" is the kit's switch, not a check box: a click on it turns the
// setting on, another turns it off, and neither measures anything of its own.
TEST_F(SystemDataPageTest, ContainersSwitchStoresTheSettingOnly) {
    open();
    // The switch is looked up as a QCheckBox and then checked to be a ToggleSwitch, so it keeps
    // the check box interface.
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("includeContainers"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(qobject_cast<ToggleSwitch*>(box)) << box->metaObject()->className();
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Include app containers"));
    ASSERT_TRUE(box->isVisible());
    EXPECT_GT(box->width(), box->height());  // a track, not a square box
    EXPECT_FALSE(box->isChecked());
    // The first click must turn the setting on and the second off. Each pass reads the model and a
    // new Settings over the same file to prove the value was stored.
    for (const bool on : {true, false}) {
        // The click lands at the centre of the track, where the switch reacts.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        EXPECT_EQ(box->isChecked(), on);
        EXPECT_EQ(model->includeContainers(), on);
        EXPECT_EQ(Settings(QString::fromStdString(folder / "Korvane.conf")).boolValue("includeContainers"), on);
    }
    settle();
    // Only the measurement from opening ran, so toggling started none.
    EXPECT_EQ(facts.loads, 1);  // no measuring of its own
}

}  // namespace
}  // namespace korvane
