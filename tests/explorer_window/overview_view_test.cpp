// The Overview page over a real explorer model on a temporary home: what its cards say
// agrees with what the pages they lead to will show.

#include "explorer_window/overview_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "support/explorer_test_home.h"
#include "support/patience.h"
#include "support/recording_file_commands.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

class OverviewViewTest : public ::testing::Test, protected test::ExplorerTestHome {
protected:
    void SetUp() override {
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

    // The page on screen once the index is in.
    void showPage() {
        bool built = false;
        model->buildIndexIfNeeded([&] { built = true; });
        EXPECT_TRUE(runUntil([&] { return built; }));
        view = std::make_unique<OverviewView>(*model);
        view->resize(1000, 900);
        view->show();
        settle();
    }

    // The note of the "Untouched for a year" card once the index is in.
    QString untouchedNote() {
        showPage();
        auto* card = view->findChild<QWidget*>(QStringLiteral("untouched"));
        if (!card) return {};
        auto* note = card->findChild<TextLabel*>(QStringLiteral("note"));
        return note ? note->fullText() : QString();
    }

    std::unique_ptr<ExplorerModel> model;
    std::unique_ptr<OverviewView> view;
};

const std::int64_t twoYearsAgo = static_cast<std::int64_t>(Date::now().unixSeconds()) - 2 * 31'536'000;

// The note reads the same whether or not Old Files lists any of them, and "files" stays
// plural for a single file.
TEST_F(OverviewViewTest, UntouchedCardReadsTheSameWhenNoneIsBigEnoughForOldFiles) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        tree.writeSize(std::string("home/notes/") + name, 20'000);
        tree.touch(std::string("home/notes/") + name, twoYearsAgo);
    }
    const QString note = untouchedNote();
    EXPECT_TRUE(model->oldFiles().empty());
    EXPECT_EQ(note, QStringLiteral("3 files not changed in 12 months. Old Files lists the big ones."));
}

TEST_F(OverviewViewTest, UntouchedCardPointsToOldFilesWhenItListsSome) {
    tree.writeSize("home/Movies/old.mov", 51'000'000);
    tree.touch("home/Movies/old.mov", twoYearsAgo);
    const QString note = untouchedNote();
    ASSERT_EQ(model->oldFiles().size(), 1u);
    EXPECT_EQ(note, QStringLiteral("1 files not changed in 12 months. Old Files lists the big ones."));
}

// What Changed is part of the page in every scope: the folders that changed since an
// earlier scan, with its header and the free-space line, whichever drive is indexed.
TEST_F(OverviewViewTest, WhatChangedShowsInEveryScope) {
    tree.writeSize("home/Videos/clip.mp4", 2'000'000);
    tree.writeSize("volume/data.bin", 2'000'000);
    model->setRecentChanges({FolderChange{home + "/Videos", 1'000'000, 66'000'000}});
    model->setChangesSince(Date::now().adding(-2 * 86'400.0));
    showPage();
    struct Shown {
        int rows = -1;
        QString since;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [&] {
        Shown found;
        for (auto* card : view->findChildren<QWidget*>(QStringLiteral("whatChanged"))) {
            if (!card->isVisible()) continue;  // a replaced page waits for its deletion
            found.rows = static_cast<int>(card->findChildren<QWidget*>(QStringLiteral("changeRow")).size());
            auto* since = card->findChild<TextLabel*>(QStringLiteral("since"));
            found.since = since ? since->fullText() : QString();
        }
        return found;
    };
    const Shown inHome = shown();
    EXPECT_EQ(inHome.rows, 1);
    EXPECT_TRUE(inHome.since.startsWith(QStringLiteral("since "))) << inHome.since.toStdString();

    // Another drive (the whole system takes the same road, but walking "/" here would not).
    bool switched = false;
    model->setScope(ScanScope::volume(tree / "volume"), [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && !model->isIndexing(); }, patience));
    settle();
    ASSERT_EQ(model->index()->rootPath, tree / "volume");
    EXPECT_EQ(shown(), inHome);
    bool back = false;
    model->setScope(ScanScope::home(), [&] { back = true; });
    ASSERT_TRUE(runUntil([&] { return back && !model->isIndexing(); }, patience));
    settle();
    EXPECT_EQ(shown(), inHome);
}

// A name with "&" is no keyboard mnemonic: the rows show it as written, and Alt with the
// letter after it clicks no row.
TEST_F(OverviewViewTest, RowsShowNamesWithAmpersandsAsWrittenAndTakeNoShortcut) {
    test::RecordingFileCommands files;  // a row of "Biggest files" would show its file
    tree.writeSize("home/R&D/plans.bin", 3'000'000);
    tree.writeSize("home/Tom & Jerry.mkv", 2'000'000);
    model->setRecentChanges({FolderChange{home + "/Q&A", 1'000'000, 90'000'000}});
    model->setChangesSince(Date::now().adding(-2 * 86'400.0));
    model->setSection(ExplorerSection::overview);
    showPage();
    ASSERT_TRUE(runUntil([&] { return !model->biggestFiles().empty(); }));
    settle();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));

    std::map<QString, QAbstractButton*> rows;
    for (const char* kind : {"itemRow", "changeRow"}) {
        for (auto* row : view->findChildren<QAbstractButton*>(QString::fromLatin1(kind))) {
            if (row->isVisible()) rows[QString::fromLatin1(kind) + QLatin1Char(':') + row->accessibleName()] = row;
        }
    }
    for (const char* name : {"itemRow:R&D", "itemRow:Tom & Jerry.mkv", "changeRow:Q&A"}) {
        ASSERT_TRUE(rows.count(QString::fromUtf8(name))) << name;
        QAbstractButton* row = rows[QString::fromUtf8(name)];
        EXPECT_TRUE(QKeySequence::mnemonic(row->text()).isEmpty()) << name;
        EXPECT_TRUE(row->shortcut().isEmpty()) << name;
    }

    // A shortcut would press the row at once.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_Space, Qt::Key_A}) {
        QTest::keyClick(view.get(), key, Qt::AltModifier);
        for (const auto& [name, row] : rows) EXPECT_FALSE(row->isDown()) << name.toStdString();
    }
    settle();
    EXPECT_EQ(model->section(), ExplorerSection::overview);
    EXPECT_EQ(model->mapPath().size(), 1u);
    EXPECT_TRUE(files.asked.isEmpty());
}

// The page is built anew when the model publishes new figures; the reader stays where
// they were on it.
TEST_F(OverviewViewTest, ARefreshKeepsThePageWhereTheReaderIs) {
    tree.writeSize("home/Movies/a.mov", 2'000'000);
    untouchedNote();
    view->resize(1000, 300);  // shorter than the page
    settle();
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum());
    const int where = bar->value();
    // The reader clicked something down there: it has the focus.
    QWidget* focused = nullptr;
    for (auto* widget : view->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus && widget->mapTo(view.get(), QPoint()).y() > 0)
            focused = widget;
    }
    ASSERT_TRUE(focused);
    view->activateWindow();
    focused->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_TRUE(focused->hasFocus()) << focused->metaObject()->className();
    ASSERT_EQ(bar->value(), where);
    for (const std::int64_t bytes : {1'000'000'000LL, 2'000'000'000LL}) {
        model->setSafeToClear(bytes);
        settle();
        EXPECT_EQ(bar->value(), where);
    }
    // A refresh of the index after a change on disk.
    tree.writeSize("home/Movies/b.mov", 3'000'000);
    bool refreshed = false;
    model->refreshIndex([&] { refreshed = true; });
    ASSERT_TRUE(runUntil([&] { return refreshed; }));
    settle();
    EXPECT_EQ(bar->value(), where);

    // What Changed empties for a moment, so the page is shorter, then fills again: the
    // reader is back where they were.
    const std::vector<FolderChange> changes = {{home + "/Movies", 0, 900'000'000},
                                               {home + "/Music", 0, 800'000'000},
                                               {home + "/Pictures", 0, 700'000'000},
                                               {home + "/Projects", 0, 600'000'000}};
    model->setChangesSince(Date::now().adding(-86'400.0));
    model->setRecentChanges(changes);
    settle();
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    model->setRecentChanges({});
    settle();
    ASSERT_LT(bar->maximum(), bottom);
    model->setRecentChanges(changes);
    settle();
    EXPECT_EQ(bar->value(), bottom);
}

// A list row as drawn, from its left edge: the bounding box of its leading picture (the
// first run of columns that differ from the ground, its top left corner) and where the
// ink of its title starts, after a gap.
struct RowInk {
    QRect picture;
    int title = -1;
};

RowInk rowInk(QWidget* row) {
    const QImage image = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = image.pixel(0, 0);
    const auto inked = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return std::abs(qRed(pixel) - qRed(ground)) + std::abs(qGreen(pixel) - qGreen(ground)) +
                   std::abs(qBlue(pixel) - qBlue(ground)) >
               90;
    };
    RowInk ink;
    int blank = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = 0; y < image.height(); ++y) {
            if (!inked(x, y)) continue;
            any = true;
            if (blank < 3) ink.picture |= QRect(x, y, 1, 1);
        }
        if (any && blank >= 3) {
            ink.title = x;
            break;
        }
        blank = any || ink.picture.isNull() ? 0 : blank + 1;
    }
    return ink;
}

// A file's icon (22 points) and a change's symbol (16 points) grow with the desktop's
// font as the names beside them do, never below their points, and the name keeps its
// 8 points after them.
TEST_F(OverviewViewTest, RowPicturesGrowWithTheDesktopsFont) {
    tree.writeSize("home/Projects/build.bin", 3'000'000);
    tree.writeSize("home/Videos/clip.mkv", 2'000'000);
    model->setRecentChanges({FolderChange{home + "/Videos", 1'000'000, 90'000'000}});
    model->setChangesSince(Date::now().adding(-2 * 86'400.0));
    const QFont saved = QApplication::font();
    std::map<std::string, std::vector<int>> heights;
    for (const int points : {9, 11, 14}) {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        const double textScale = QFontInfo(QApplication::font()).pixelSize() / 13.0;
        view.reset();
        settle();
        showPage();
        ASSERT_TRUE(runUntil([&] { return !model->biggestFiles().empty(); }));
        settle();
        for (const auto& [kind, side] : {std::pair{"itemRow", 22}, std::pair{"changeRow", 16}}) {
            const double square = std::max<double>(side, side * textScale);
            int count = 0;
            for (auto* row : view->findChildren<QAbstractButton*>(QString::fromLatin1(kind))) {
                if (!row->isVisible()) continue;
                const RowInk ink = rowInk(row);
                const std::string what = std::string(kind) + " " + row->accessibleName().toStdString() + " at " +
                                         std::to_string(points) + " pt";
                EXPECT_LE(ink.picture.right() + 1, square + 1) << what;
                EXPECT_LE(ink.picture.height(), square + 1) << what;
                // The title's first letter stands a pixel or two into its place.
                EXPECT_GE(ink.title, square + 8 * textScale - 1) << what;
                EXPECT_LE(ink.title, square + 8 * textScale + 4) << what;
                if (count++ == 0) heights[kind].push_back(ink.picture.height());
            }
            EXPECT_GT(count, 0) << kind << " at " << points << " pt";
        }
    }
    QApplication::setFont(saved);
    for (const auto& [kind, shown] : heights) {
        ASSERT_EQ(shown.size(), 3u) << kind;
        EXPECT_GT(shown[2], shown[1]) << kind << ": drawn larger at 14 pt than at 11";
    }
}

}  // namespace
}  // namespace korvane
