// The Overview page over a real explorer model on a temporary home: what its cards say
// agrees with what the pages they lead to will show.

#include "explorer_window/overview_view.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

using test::TempTree;

void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

class OverviewViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tree.mkdir("home");
        environment.useHome(home);
        environment.set("KORVANE_DATA_DIR", tree / "data");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        ExplorerModel::Environment env;
        env.home = home;
        env.settings = settings.get();
        env.waitStep = 0.02;
        env.freshWaitStep = 0.02;
        env.watcherLatency = 0.05;
        model = std::make_unique<ExplorerModel>(env);
    }

    void TearDown() override {
        view.reset();
        model.reset();
        settle();
    }

    // The note of the "Untouched for a year" card once the index is in.
    QString untouchedNote() {
        bool built = false;
        model->buildIndexIfNeeded([&] { built = true; });
        EXPECT_TRUE(runUntil([&] { return built; }));
        view = std::make_unique<OverviewView>(*model);
        view->resize(1000, 900);
        view->show();
        settle();
        auto* card = view->findChild<QWidget*>(QStringLiteral("untouched"));
        if (!card) return {};
        auto* note = card->findChild<TextLabel*>(QStringLiteral("note"));
        return note ? note->fullText() : QString();
    }

    TempTree tree;
    test::ScopedEnvironment environment;
    std::string home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;
    std::unique_ptr<OverviewView> view;
};

const std::int64_t twoYearsAgo = static_cast<std::int64_t>(Date::now().unixSeconds()) - 2 * 31'536'000;

TEST_F(OverviewViewTest, UntouchedCardSaysWhenNoneIsBigEnoughForOldFiles) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        tree.writeSize(std::string("home/notes/") + name, 20'000);
        tree.touch(std::string("home/notes/") + name, twoYearsAgo);
    }
    const QString note = untouchedNote();
    EXPECT_TRUE(model->oldFiles().empty());
    EXPECT_EQ(note, QStringLiteral("3 files not changed in 12 months. None of them is big enough for Old Files, which "
                                   "starts at 50 MB."));
}

TEST_F(OverviewViewTest, UntouchedCardPointsToOldFilesWhenItListsSome) {
    tree.writeSize("home/Movies/old.mov", 51'000'000);
    tree.touch("home/Movies/old.mov", twoYearsAgo);
    const QString note = untouchedNote();
    ASSERT_EQ(model->oldFiles().size(), 1u);
    EXPECT_EQ(note, QStringLiteral("1 file not changed in 12 months. Old Files lists the big ones."));
}

// What Changed speaks of the home folder: it is there for the home scope only.
TEST_F(OverviewViewTest, WhatChangedShowsOnlyForTheHomeFolder) {
    tree.writeSize("home/Videos/clip.mp4", 2'000'000);
    tree.writeSize("volume/data.bin", 2'000'000);
    model->setRecentChanges({FolderChange{home + "/Videos", 1'000'000, 66'000'000}});
    model->setChangesSince(Date::now().adding(-2 * 86'400.0));
    bool built = false;
    model->buildIndexIfNeeded([&] { built = true; });
    ASSERT_TRUE(runUntil([&] { return built; }));
    view = std::make_unique<OverviewView>(*model);
    view->resize(1000, 900);
    view->show();
    settle();
    const auto changeRows = [&] {
        auto* card = view->findChild<QWidget*>(QStringLiteral("whatChanged"));
        return card ? static_cast<int>(card->findChildren<QWidget*>(QStringLiteral("changeRow")).size()) : -1;
    };
    EXPECT_EQ(changeRows(), 1);

    // Another drive (the whole system takes the same road, but walking "/" here would not).
    bool switched = false;
    model->setScope(ScanScope::volume(tree / "volume"), [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && !model->isIndexing(); }, 60'000));
    settle();
    EXPECT_EQ(changeRows(), -1);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("storageCard"))) << "the rest of the page stays";
    bool back = false;
    model->setScope(ScanScope::home(), [&] { back = true; });
    ASSERT_TRUE(runUntil([&] { return back && !model->isIndexing(); }, 60'000));
    settle();
    EXPECT_EQ(changeRows(), 1);
}

}  // namespace
}  // namespace korvane
