// The lists of the Explorer window, over a real explorer model on a temporary home: after
// the wheel takes the current row out of view, the first key that would act on it (the
// list's own keys, and the page's shortcuts on that row) brings it back into view and asks
// the model and the desktop nothing; the next key acts on that row alone. The menu key and
// Shift+F10 show the row before its menu, held down open none, and pressed again open the
// row's menu; a key held down, its repeats sent as X sends them, acts only when pressed
// again. A key that acts, held down on a row in view, acts once.

#include "explorer_window/explorer_view.h"
#include "ui/run_until.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "explorer_window/cleanup_list_view.h"
#include "explorer_window/duplicates_view.h"
#include "explorer_window/file_list_view.h"
#include "explorer_window/find_results_model.h"
#include "explorer_window/find_view.h"
#include "explorer_window/old_files_view.h"
#include "spacemap/space_list_model.h"
#include "spacemap/space_list_view.h"
#include "spacemap/space_map_page.h"
#include "support/explorer_test_home.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "support/quick_explorer_environment.h"
#include "support/recording_file_commands.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "support/x_keys.h"
#include "ui/kit_style.h"

namespace korvane {
namespace {

using Lines = std::set<std::string>;

void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// From its top to its foot; the Space Map's rows reach past the list's right edge.
bool wholeInView(const QAbstractItemView* view, const QModelIndex& row) {
    const QRect shape = view->visualRect(row);
    const QRect sight = view->viewport()->rect();
    return shape.intersects(sight) && shape.top() >= sight.top() && shape.bottom() <= sight.bottom();
}

// Real wheel notches on the list; negative ones scroll down.
void wheel(QAbstractItemView* view, int notches) {
    const QPointF at = QRectF(view->viewport()->rect()).center();
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
    settle();
}

Lines linesOf(const QStringList& list) {
    Lines lines;
    for (const QString& line : list) lines.insert(line.toStdString());
    return lines;
}

// What is in one of two sets and not in the other.
Lines changed(const Lines& before, const Lines& after) {
    Lines change;
    for (const std::string& line : before) {
        if (!after.contains(line)) change.insert(line);
    }
    for (const std::string& line : after) {
        if (!before.contains(line)) change.insert(line);
    }
    return change;
}

// A key that acts on a row, and the one line of what the model and the desktop were asked
// that it changes when it acts on the row of that file.
struct RowKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<Lines()> asked;
    std::function<std::string(const std::string& file)> change;
};

// A list of a page: its view, the file of a row, and which rows stand for a file.
struct ShownList {
    QAbstractItemView* view = nullptr;
    std::function<std::string(const QModelIndex&)> file;
    std::function<bool(const QModelIndex&)> isItem = [](const QModelIndex&) { return true; };
};

class RowsOutOfViewTest : public ::testing::Test, protected test::ExplorerTestHome {
protected:
    void TearDown() override {
        if (view) view->close();
        QCoreApplication::processEvents();
        settle();
        model.reset();
        settle();
        font.reset();
    }

    // The window over the home, indexed, shown and active (the page shortcuts need it).
    void open(ExplorerSection section) {
        model = std::make_unique<ExplorerModel>(test::quickExplorerEnvironment(home, settings.get()));
        model->setSection(section);
        view = new ExplorerView(*model, *settings);
        view->show();
        ASSERT_TRUE(runUntil([&] { return model->index() && !model->isIndexing(); }));
        settle();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view, test::patience));
    }

    template <class Page>
    Page* page() {
        Page* shown = qobject_cast<Page*>(view->page());
        EXPECT_NE(shown, nullptr);
        return shown;
    }

    static ShownList fileList(FileListView* list) {
        return {list, [list](const QModelIndex& row) { return list->listModel()->rowAt(row.row()).url; },
                [list](const QModelIndex& row) {
                    return list->listModel()->rowAt(row.row()).kind == FileListRow::Kind::item;
                }};
    }

    Lines queued() const {
        Lines lines;
        for (const QueuedItem& item : model->queue().items) lines.insert(item.url);
        return lines;
    }

    // The row `k`th of those that stand for a file, from the list's top.
    static QModelIndex itemRow(const ShownList& list, int k) {
        for (int at = 0, items = 0; at < list.view->model()->rowCount(); ++at) {
            const QModelIndex index = list.view->model()->index(at, 0);
            if (list.isItem(index) && items++ == k) return index;
        }
        return {};
    }

    // Each key in turn on a row of its own near the top of the list, made current by a
    // click, then, for every other key, taken on by the keyboard (Down and Up again); the
    // wheel then scrolls to the foot of the list.
    void pressEachOnARowOutOfView(const ShownList& list, const std::vector<RowKey>& keys) {
        QAbstractItemView* rows = list.view;
        ASSERT_TRUE(rows && rows->isVisible());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const RowKey& key = keys[k];
            const bool keyboard = k % 2 == 1;
            SCOPED_TRACE(std::string(key.name) + (keyboard ? ", keyboard" : ", mouse"));
            rows->scrollToTop();
            settle();
            const QModelIndex row = itemRow(list, static_cast<int>(k));
            ASSERT_TRUE(row.isValid());
            ASSERT_TRUE(wholeInView(rows, row));
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
            if (keyboard) {
                QTest::keyClick(rows, Qt::Key_Down);
                QTest::keyClick(rows, Qt::Key_Up);
            }
            settle();
            ASSERT_EQ(rows->currentIndex().row(), row.row());
            ASSERT_EQ(KitStyle::showsFocusRing(rows), keyboard);
            const std::string file = list.file(row);
            wheel(rows, -40);
            ASSERT_FALSE(wholeInView(rows, row)) << "the wheel took the row away";

            const Lines before = key.asked();
            QTest::keyClick(rows, key.key, key.modifiers);
            settle();
            EXPECT_EQ(key.asked(), before) << "the first key asks nothing";
            for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
                EXPECT_FALSE(button->isDown()) << "nor presses " << button->objectName().toStdString();
            }
            EXPECT_TRUE(wholeInView(rows, row)) << "and brings the row back";
            EXPECT_EQ(list.file(rows->currentIndex()), file);

            QTest::keyClick(rows, key.key, key.modifiers);
            EXPECT_TRUE(runUntil([&] { return key.asked() != before; })) << "the next key acts";
            settle();
            EXPECT_EQ(changed(before, key.asked()), Lines{key.change(file)});
        }
    }

    // The row `k`th of those that stand for a file, near the top of the list, made current
    // by a click with the focus on the list, then taken out of view by the wheel.
    QModelIndex rowOutOfView(const ShownList& list, int k) {
        QAbstractItemView* rows = list.view;
        rows->scrollToTop();
        settle();
        const QModelIndex row = itemRow(list, k);
        EXPECT_TRUE(row.isValid());
        if (!row.isValid()) return row;
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
        settle();
        EXPECT_EQ(QApplication::focusWidget(), rows);
        EXPECT_EQ(rows->currentIndex().row(), row.row());
        wheel(rows, -40);
        EXPECT_FALSE(wholeInView(rows, row)) << "the wheel took the row away";
        return row;
    }

    // The menu key (after the desktop's request, as X sends it) and Shift+F10 on a row out
    // of view: the first press shows the row and opens no menu, nor do the repeats of a
    // key held down, marked or as X sends them; the next press opens the row's menu at the
    // row.
    void menuOnARowOutOfView(const ShownList& list) {
        QAbstractItemView* rows = list.view;
        ASSERT_TRUE(rows && rows->isVisible());
        test::MenuCloser menus;
        const test::Key menuKey = {"Menu", Qt::Key_Menu};
        const test::Key shiftF10 = {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier};
        int k = 0;
        for (const test::Key& key : {menuKey, shiftF10}) {
            for (const int repeats : {0, 3}) {
                for (const test::Repeats way : {test::Repeats::markedByQt, test::Repeats::asXSendsThem}) {
                    if (repeats == 0 && way == test::Repeats::markedByQt) continue;
                    SCOPED_TRACE(std::string(key.name) + ", " + std::to_string(repeats) + " " + test::repeatsName(way));
                    const QModelIndex row = rowOutOfView(list, k++ % 8);
                    ASSERT_TRUE(row.isValid());
                    menus.count = 0;
                    test::holdDown(key, repeats, way);
                    settle();
                    EXPECT_EQ(menus.count, 0) << "the first press opens no menu";
                    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                    EXPECT_TRUE(wholeInView(rows, row)) << "and brings the row back";
                    // Let go while the menu is up, then Escape: the press, passed on from
                    // the list once the menu has closed, opens no second one.
                    test::pressAndCloseItsMenu(key, menus);
                    EXPECT_TRUE(runUntil([&] { return menus.count >= 1 && !QApplication::activePopupWidget(); }))
                        << "the next press opens the row's menu";
                    EXPECT_EQ(menus.count, 1) << "one menu for the press";
                    EXPECT_EQ(rows->currentIndex().row(), row.row());
                    const QPoint at = rows->viewport()->mapToGlobal(rows->visualRect(row).center());
                    EXPECT_TRUE(std::abs(menus.lastShape.top() - at.y()) <= 2 ||
                                std::abs(menus.lastShape.bottom() + 1 - at.y()) <= 2)
                        << "at the row: " << menus.lastShape.top() << ".." << menus.lastShape.bottom() << ", row at "
                        << at.y();
                }
            }
        }
    }

    // A key that opens the row's file with the desktop, and one that changes what `asked`
    // lists by that row's file alone.
    RowKey opens(const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return {name, key, modifiers, [this] { return linesOf(commands.asked); },
                [](const std::string& file) { return "open " + file; }};
    }
    static RowKey changes(const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                          std::function<Lines()> asked) {
        return {name, key, modifiers, std::move(asked), [](const std::string& file) { return file; }};
    }

    // Each key held down on a row whole in view, its repeats marked or as X sends them:
    // it acts on that row once, asking the desktop once at most, however long it is held.
    // Six presses in all: a tick flipped at each would end where it started.
    void holdEachOnARowInView(const ShownList& list, const std::vector<RowKey>& keys) {
        QAbstractItemView* rows = list.view;
        ASSERT_TRUE(rows && rows->isVisible());
        int k = 0;
        for (const RowKey& key : keys) {
            for (const test::Repeats way : {test::Repeats::markedByQt, test::Repeats::asXSendsThem}) {
                SCOPED_TRACE(std::string(key.name) + ", " + test::repeatsName(way));
                rows->scrollToTop();
                settle();
                const QModelIndex row = itemRow(list, k++ % 8);
                ASSERT_TRUE(row.isValid());
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
                settle();
                ASSERT_EQ(rows->currentIndex().row(), row.row());
                ASSERT_TRUE(wholeInView(rows, row));
                const std::string file = list.file(row);
                // Each case afresh: rows of one folder share what Show in Files opens.
                commands.asked.clear();
                const Lines before = key.asked();
                const qsizetype askedBefore = commands.asked.size();
                // What changed, looked at after each press as the work it set going ends.
                int changes = 0;
                Lines last = before;
                const auto look = [&] {
                    settle();
                    if (key.asked() == last) return;
                    ++changes;
                    last = key.asked();
                };
                test::holdDown({key.name, key.key, key.modifiers}, 5, way, look);
                EXPECT_TRUE(runUntil([&] {
                    look();
                    return changes > 0;
                })) << "the press acts";
                look();
                EXPECT_EQ(changes, 1) << "once";
                EXPECT_EQ(changed(before, key.asked()), Lines{key.change(file)}) << "on that row";
                EXPECT_LE(commands.asked.size() - askedBefore, 1) << "the desktop asked once at most";
            }
        }
    }

    // Forty folders of growing sizes, the Space Map showing them as a list; none where the
    // map's page is missing.
    SpaceListView* fortyFoldersInTheMapsList() {
        for (int i = 0; i < 40; ++i)
            tree.writeSize("home/big/dir-" + std::to_string(100 + i) + "/data.bin", 4096 * (i + 1));
        open(ExplorerSection::map);
        auto* map = page<SpaceMapPage>();
        if (!map) return nullptr;
        map->setMode(SpaceMode::list);
        model->openInMap(home + "/big");
        settle();
        return map->list();
    }

    // Forty clips, found by Find.
    void fortyClipsFound(FindView*& find) {
        for (int i = 0; i < 40; ++i) tree.writeSize("home/media/clip-" + std::to_string(100 + i) + ".bin", 1000);
        open(ExplorerSection::search);
        find = page<FindView>();
        ASSERT_NE(find, nullptr);
        QTest::keyClicks(view->searchField(), QStringLiteral("clip"));
        ASSERT_TRUE(
            runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 40; }));
        settle();
    }

    // Forty files on the Cleanup List.
    void stageFortyFiles() {
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(model->stage(home + "/work/file-" + std::to_string(100 + i) + ".bin", 1000 + i,
                                     QStringLiteral("Find")));
        }
        settle();
    }

    // Forty old downloads on Old Files.
    void fortyOldDownloads() {
        std::vector<PickRow> downloads;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "setup-" + std::to_string(100 + i) + ".zip";
            downloads.push_back({home + "/Downloads/" + name, name, "Downloads", 60'000'000 + i});
        }
        model->setOldDownloads(downloads);
        settle();
    }

    Lines tickedOldFiles() const {
        Lines lines;
        for (const PickRow& pick : model->selectedOldFiles()) lines.insert(pick.url);
        return lines;
    }

    Lines pickedCopies() const { return Lines(model->duplicateSelection().begin(), model->duplicateSelection().end()); }

    // Twenty files, each with a copy, for the Duplicates page to find.
    void twentyPairsOfCopies() {
        for (int group = 0; group < 20; ++group) {
            const std::string content(110'000, static_cast<char>('a' + group));
            const std::string name = "photo-" + std::to_string(100 + group) + ".raw";
            tree.write("home/photos/" + name, content);
            tree.write("home/backup/" + name, content);
        }
    }

    // The copies found by the Duplicates page, and its list as rows of ticked copies: Space
    // on them takes the tick off (on the copy kept it would be refused).
    void findCopies(ShownList& list) {
        model->setDuplicateMinSize(100'000);
        auto* duplicates = page<DuplicatesView>();
        ASSERT_NE(duplicates, nullptr);
        auto* find = duplicates->findChild<QPushButton*>(QStringLiteral("findDuplicates"));
        ASSERT_NE(find, nullptr);
        find->click();
        ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && model->duplicates().size() == 20; }));
        settle();
        list = fileList(duplicates->list());
        list.isItem = [this, isItem = list.isItem, file = list.file](const QModelIndex& row) {
            return isItem(row) && model->duplicateSelection().contains(file(row));
        };
    }

    QWidget* toast() const { return view->findChild<QWidget*>(QStringLiteral("toast")); }

    // A toast on show, once it has slid in.
    QWidget* showToast() {
        model->setMessage(QStringLiteral("Moved 1 item to the Trash"));
        EXPECT_TRUE(runUntil([&] { return toast() && toast()->findChildren<QPropertyAnimation*>().isEmpty(); }));
        settle();
        return toast();
    }

    QRect inWindow(const QWidget* widget, const QRect& shape) const {
        return {widget->mapTo(view, shape.topLeft()), shape.size()};
    }

    bool underToast(const QAbstractItemView* rows, const QModelIndex& row, const QWidget* cover) const {
        return cover && cover->isVisible() &&
               inWindow(rows->viewport(), rows->visualRect(row)).intersects(inWindow(cover, cover->rect()));
    }

    // The window at its least size, at 9 points.
    void openSmallest(ExplorerSection section) {
        font = std::make_unique<FontAtNinePoints>();
        open(section);
        view->resize(view->minimumSize());
        settle();
    }

    // Each key on the last row of the list (the last that stands for a file), the list at its
    // end and a toast over the row, all of it but a strip at its top: the first press moves
    // the row clear of the toast and asks nothing, the next acts on that row.
    void pressOnTheLastRowUnderTheToast(const ShownList& list, const std::vector<RowKey>& keys) {
        QAbstractItemView* rows = list.view;
        ASSERT_TRUE(rows && rows->isVisible());
        for (const RowKey& key : keys) {
            SCOPED_TRACE(key.name);
            model->setMessage(std::nullopt);
            settle();
            rows->scrollToBottom();
            settle();
            QModelIndex row;
            for (int at = rows->model()->rowCount() - 1; at >= 0 && !row.isValid(); --at) {
                if (list.isItem(rows->model()->index(at, 0))) row = rows->model()->index(at, 0);
            }
            ASSERT_TRUE(row.isValid());
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
            settle();
            ASSERT_EQ(rows->currentIndex(), row);
            const QWidget* cover = showToast();
            ASSERT_TRUE(cover);
            ASSERT_TRUE(underToast(rows, row, cover)) << "the toast lies over the last row";
            const std::string file = list.file(row);

            const Lines before = key.asked();
            QTest::keyClick(rows, key.key, key.modifiers);
            settle();
            EXPECT_EQ(key.asked(), before) << "the first key asks nothing";
            EXPECT_FALSE(underToast(rows, row, toast())) << "and moves the row clear of the toast";
            EXPECT_TRUE(wholeInView(rows, row));
            EXPECT_EQ(list.file(rows->currentIndex()), file);
            QTest::keyClick(rows, key.key, key.modifiers);
            EXPECT_TRUE(runUntil([&] { return key.asked() != before; })) << "the next key acts";
            settle();
            EXPECT_EQ(changed(before, key.asked()), Lines{key.change(file)});
        }
    }

    // The desktop's font at 9 points while it lives.
    struct FontAtNinePoints {
        QFont saved = QApplication::font();
        FontAtNinePoints() {
            QFont small(QStringLiteral("DejaVu Sans"));
            small.setPointSizeF(9);
            QApplication::setFont(small);
        }
        ~FontAtNinePoints() { QApplication::setFont(saved); }
    };

    std::unique_ptr<FontAtNinePoints> font;
    std::unique_ptr<ExplorerModel> model;
    QPointer<ExplorerView> view;
    test::RecordingFileCommands commands;
};

TEST_F(RowsOutOfViewTest, CleanupList) {
    open(ExplorerSection::cleanup);
    ASSERT_NO_FATAL_FAILURE(stageFortyFiles());
    const ShownList list = fileList(page<CleanupListView>()->list());
    const auto opened = [this] { return linesOf(commands.asked); };
    const auto openedFile = [](const std::string& file) { return "open " + file; };
    const auto queue = [this] { return queued(); };
    const auto same = [](const std::string& file) { return file; };
    pressEachOnARowOutOfView(list, {
                                       {"Return", Qt::Key_Return, Qt::NoModifier, opened, openedFile},
                                       {"Enter", Qt::Key_Enter, Qt::KeypadModifier, opened, openedFile},
                                       {"Delete", Qt::Key_Delete, Qt::NoModifier, queue, same},
                                       {"Backspace", Qt::Key_Backspace, Qt::NoModifier, queue, same},
                                   });

    // A notch of the wheel that leaves the row in view leaves the key to act at once.
    QAbstractItemView* rows = list.view;
    rows->scrollToTop();
    const QModelIndex row = rows->indexAt(rows->viewport()->rect().center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
    const int top = rows->verticalScrollBar()->value();
    wheel(rows, -1);
    ASSERT_NE(rows->verticalScrollBar()->value(), top);
    ASSERT_TRUE(wholeInView(rows, row));
    const std::string file = list.file(row);
    const Lines before = queued();
    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_EQ(changed(before, queued()), Lines{file});
}

// A toast over part of a Cleanup List row, on show or in its last moments as it slides away
// (letting the pointer through, still drawn): the row is not whole in sight, so the first
// Delete moves it clear of the toast and removes nothing; the next removes it.
TEST_F(RowsOutOfViewTest, ACleanupListRowUnderTheToast) {
    open(ExplorerSection::cleanup);
    ASSERT_NO_FATAL_FAILURE(stageFortyFiles());
    const ShownList list = fileList(page<CleanupListView>()->list());
    QAbstractItemView* rows = list.view;
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "sliding away" : "on show");
        model->setMessage(std::nullopt);
        settle();
        QWidget* cover = showToast();
        ASSERT_TRUE(cover);
        const QRect toastShape = inWindow(cover, cover->rect());
        const QRect listShape = inWindow(rows->viewport(), rows->viewport()->rect());
        ASSERT_TRUE(listShape.intersects(toastShape) && toastShape.top() > listShape.top() &&
                    toastShape.top() < listShape.bottom())
            << "the toast stands over the list";
        const int toastTop = rows->viewport()->mapFrom(view, toastShape.topLeft()).y();
        // An item that starts below the toast's top with the list at its top.
        rows->scrollToTop();
        settle();
        QModelIndex row;
        for (int at = 0; at < rows->model()->rowCount() && !row.isValid(); ++at) {
            const QModelIndex index = rows->model()->index(at, 0);
            if (list.isItem(index) && rows->visualRect(index).top() > toastTop) row = index;
        }
        ASSERT_TRUE(row.isValid());
        rows->scrollTo(row, QAbstractItemView::PositionAtTop);
        settle();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
        settle();
        ASSERT_EQ(rows->currentIndex(), row);
        // Then scrolled by the program under the toast, all of it but its top 9 px.
        QScrollBar* bar = rows->verticalScrollBar();
        bar->setValue(bar->value() + rows->visualRect(row).top() - (toastTop - 9));
        settle();
        ASSERT_TRUE(underToast(rows, row, cover));
        if (leaving) {
            // The toast dismissed, held at the start of its way out.
            model->setMessage(std::nullopt);
            QPropertyAnimation* slide = nullptr;
            for (QWidget* going : view->findChildren<QWidget*>(QStringLiteral("leavingToast"))) {
                if (going->isVisible() && going->findChild<QPropertyAnimation*>()) {
                    cover = going;
                    slide = going->findChild<QPropertyAnimation*>();
                }
            }
            ASSERT_TRUE(slide);
            slide->pause();
            slide->setCurrentTime(1);
            settle();
            ASSERT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
            ASSERT_TRUE(underToast(rows, row, cover));
        }
        const std::string file = list.file(row);
        const Lines before = queued();
        QTest::keyClick(rows, Qt::Key_Delete);
        settle();
        EXPECT_EQ(queued(), before) << "the first Delete removes nothing";
        EXPECT_FALSE(underToast(rows, row, cover)) << "and moves the row clear of the toast";
        EXPECT_TRUE(wholeInView(rows, row));
        QTest::keyClick(rows, Qt::Key_Delete);
        EXPECT_TRUE(runUntil([&] { return queued() != before; }));
        EXPECT_EQ(changed(before, queued()), Lines{file});
    }
}

// The window at its least size at 9 points: the list reaches down to the page's bar and
// the toast stands over its last rows. Each page's keys on the last row first move it
// clear of the toast, into room past the list's end, and act on the next press.
TEST_F(RowsOutOfViewTest, TheLastRowOfACleanupListUnderTheToast) {
    openSmallest(ExplorerSection::cleanup);
    ASSERT_NO_FATAL_FAILURE(stageFortyFiles());
    const auto opened = [this] { return linesOf(commands.asked); };
    const auto queue = [this] { return queued(); };
    const auto same = [](const std::string& file) { return file; };
    pressOnTheLastRowUnderTheToast(
        fileList(page<CleanupListView>()->list()),
        {
            {"Return", Qt::Key_Return, Qt::NoModifier, opened, [](const std::string& f) { return "open " + f; }},
            {"Delete", Qt::Key_Delete, Qt::NoModifier, queue, same},
            {"Backspace", Qt::Key_Backspace, Qt::NoModifier, queue, same},
        });
}

TEST_F(RowsOutOfViewTest, TheLastRowOfOldFilesUnderTheToast) {
    openSmallest(ExplorerSection::oldFiles);
    fortyOldDownloads();
    const auto ticked = [this] { return tickedOldFiles(); };
    pressOnTheLastRowUnderTheToast(
        fileList(page<OldFilesView>()->list()),
        {
            {"Return", Qt::Key_Return, Qt::NoModifier, [this] { return linesOf(commands.asked); },
             [](const std::string& f) { return "open " + f; }},
            {"Space", Qt::Key_Space, Qt::NoModifier, ticked, [](const std::string& f) { return f; }},
        });
}

TEST_F(RowsOutOfViewTest, TheLastRowOfDuplicatesUnderTheToast) {
    twentyPairsOfCopies();
    openSmallest(ExplorerSection::duplicates);
    ShownList list;
    ASSERT_NO_FATAL_FAILURE(findCopies(list));
    const auto picked = [this] { return pickedCopies(); };
    pressOnTheLastRowUnderTheToast(
        list, {
                  {"Return", Qt::Key_Return, Qt::NoModifier, [this] { return linesOf(commands.asked); },
                   [](const std::string& f) { return "open " + f; }},
                  {"Space", Qt::Key_Space, Qt::NoModifier, picked, [](const std::string& f) { return f; }},
              });
}

TEST_F(RowsOutOfViewTest, OldFiles) {
    open(ExplorerSection::oldFiles);
    fortyOldDownloads();
    const auto opened = [this] { return linesOf(commands.asked); };
    const auto openedFile = [](const std::string& file) { return "open " + file; };
    const auto ticked = [this] { return tickedOldFiles(); };
    pressEachOnARowOutOfView(
        fileList(page<OldFilesView>()->list()),
        {
            {"Return", Qt::Key_Return, Qt::NoModifier, opened, openedFile},
            {"Enter", Qt::Key_Enter, Qt::KeypadModifier, opened, openedFile},
            {"Space", Qt::Key_Space, Qt::NoModifier, ticked, [](const std::string& f) { return f; }},
        });
}

TEST_F(RowsOutOfViewTest, Duplicates) {
    twentyPairsOfCopies();
    open(ExplorerSection::duplicates);
    ShownList list;
    ASSERT_NO_FATAL_FAILURE(findCopies(list));
    const auto opened = [this] { return linesOf(commands.asked); };
    const auto openedFile = [](const std::string& file) { return "open " + file; };
    const auto picked = [this] { return pickedCopies(); };
    pressEachOnARowOutOfView(
        list, {
                  {"Return", Qt::Key_Return, Qt::NoModifier, opened, openedFile},
                  {"Enter", Qt::Key_Enter, Qt::KeypadModifier, opened, openedFile},
                  {"Space", Qt::Key_Space, Qt::NoModifier, picked, [](const std::string& f) { return f; }},
              });
}

// Find's table, and the commands of its bar, which act on the highlighted result.
TEST_F(RowsOutOfViewTest, Find) {
    FindView* find = nullptr;
    ASSERT_NO_FATAL_FAILURE(fortyClipsFound(find));
    FindResultsModel* results = find->results();
    const ShownList list{find->table(), [results](const QModelIndex& row) { return results->rowAt(row.row()).url; }};
    const auto asked = [this] { return linesOf(commands.asked); };
    const auto queue = [this] { return queued(); };
    pressEachOnARowOutOfView(
        list,
        {
            {"Space", Qt::Key_Space, Qt::NoModifier, asked, [](const std::string& file) { return "preview " + file; }},
            {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, asked,
             [](const std::string& file) {
                 return "open " + QFileInfo(QString::fromStdString(file)).path().toStdString();
             }},
            {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, asked,
             [](const std::string& file) { return "preview " + file; }},
            {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, queue, [](const std::string& f) { return f; }},
        });

    // The bar's buttons act on the highlighted result too: pressed from the keyboard with
    // the focus on them, the first press shows the row and the next acts.
    struct ButtonKey {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<Lines()> asked;
        std::function<std::string(const std::string&)> change;
    };
    const auto preview = [](const std::string& file) { return "preview " + file; };
    const std::vector<ButtonKey> buttonKeys = {
        {"quickLook", Qt::Key_Space, Qt::NoModifier, asked, preview},
        {"stage", Qt::Key_Space, Qt::NoModifier, queue, [](const std::string& f) { return f; }},
        {"reveal", Qt::Key_Select, Qt::NoModifier, asked,
         [](const std::string& file) {
             return "open " + QFileInfo(QString::fromStdString(file)).path().toStdString();
         }},
        {"quickLook", Qt::Key_Space, Qt::AltModifier, asked, preview},
        {"quickLook", Qt::Key_Return, Qt::NoModifier, asked, preview},
    };
    QAbstractItemView* rows = list.view;
    for (std::size_t k = 0; k < buttonKeys.size(); ++k) {
        const ButtonKey& key = buttonKeys[k];
        SCOPED_TRACE(std::string(key.button) + " " + QKeySequence(key.key | key.modifiers).toString().toStdString());
        commands.asked.clear();
        rows->scrollToTop();
        settle();
        const QModelIndex row = rows->model()->index(static_cast<int>(k) + 1, 0);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
        settle();
        const std::string file = list.file(row);
        auto* button = find->findChild<QPushButton*>(QString::fromLatin1(key.button));
        ASSERT_TRUE(button && button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        settle();
        wheel(rows, -40);
        ASSERT_FALSE(wholeInView(rows, row));
        const Lines before = key.asked();
        QTest::keyClick(button, key.key, key.modifiers);
        settle();
        EXPECT_EQ(key.asked(), before) << "the first press asks nothing";
        EXPECT_TRUE(wholeInView(rows, row)) << "and shows the row";
        EXPECT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, key.key, key.modifiers);
        EXPECT_TRUE(runUntil([&] { return key.asked() != before; })) << "the next press acts";
        settle();
        EXPECT_EQ(changed(before, key.asked()), Lines{key.change(file)});
    }
}

// The Space Map's list: its shortcuts act on the selected row.
TEST_F(RowsOutOfViewTest, SpaceMapList) {
    SpaceListView* rows = fortyFoldersInTheMapsList();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->model()->rowCount(), 40);
    const ShownList list{rows, [rows](const QModelIndex& row) { return rows->rows()->item(row.row()).url; }};
    const auto path = [this] { return Lines(model->mapPath().begin(), model->mapPath().end()); };
    const auto queue = [this] { return queued(); };
    const auto same = [](const std::string& file) { return file; };
    pressEachOnARowOutOfView(list, {{"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, queue, same},
                                    {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, path, same}});
}

TEST_F(RowsOutOfViewTest, TheMenuOfACleanupListRow) {
    open(ExplorerSection::cleanup);
    ASSERT_NO_FATAL_FAILURE(stageFortyFiles());
    menuOnARowOutOfView(fileList(page<CleanupListView>()->list()));
}

TEST_F(RowsOutOfViewTest, TheMenuOfAnOldFilesRow) {
    open(ExplorerSection::oldFiles);
    fortyOldDownloads();
    menuOnARowOutOfView(fileList(page<OldFilesView>()->list()));
}

TEST_F(RowsOutOfViewTest, TheMenuOfADuplicatesRow) {
    twentyPairsOfCopies();
    open(ExplorerSection::duplicates);
    ShownList list;
    ASSERT_NO_FATAL_FAILURE(findCopies(list));
    menuOnARowOutOfView(list);
}

TEST_F(RowsOutOfViewTest, TheMenuOfAFindResult) {
    FindView* find = nullptr;
    ASSERT_NO_FATAL_FAILURE(fortyClipsFound(find));
    FindResultsModel* results = find->results();
    menuOnARowOutOfView({find->table(), [results](const QModelIndex& row) { return results->rowAt(row.row()).url; }});
}

TEST_F(RowsOutOfViewTest, TheMenuOfASpaceMapRow) {
    SpaceListView* rows = fortyFoldersInTheMapsList();
    ASSERT_NE(rows, nullptr);
    menuOnARowOutOfView({rows, [rows](const QModelIndex& row) { return rows->rows()->item(row.row()).url; }});
}

// A key that acts, held down on a row in view (Return on Old Files opened the file at
// every repeat, dozens of viewers from one long press), acts once; so does a command's
// shortcut on the row.
TEST_F(RowsOutOfViewTest, KeysHeldOnACleanupListRow) {
    open(ExplorerSection::cleanup);
    ASSERT_NO_FATAL_FAILURE(stageFortyFiles());
    holdEachOnARowInView(fileList(page<CleanupListView>()->list()),
                         {opens("Return", Qt::Key_Return), opens("Enter", Qt::Key_Enter, Qt::KeypadModifier),
                          changes("Delete", Qt::Key_Delete, {}, [this] { return queued(); }),
                          changes("Backspace", Qt::Key_Backspace, {}, [this] { return queued(); })});
}

TEST_F(RowsOutOfViewTest, KeysHeldOnAnOldFilesRow) {
    open(ExplorerSection::oldFiles);
    fortyOldDownloads();
    holdEachOnARowInView(
        fileList(page<OldFilesView>()->list()),
        {opens("Return", Qt::Key_Return), changes("Space", Qt::Key_Space, {}, [this] { return tickedOldFiles(); })});
}

TEST_F(RowsOutOfViewTest, KeysHeldOnADuplicatesRow) {
    twentyPairsOfCopies();
    open(ExplorerSection::duplicates);
    ShownList list;
    ASSERT_NO_FATAL_FAILURE(findCopies(list));
    holdEachOnARowInView(list, {opens("Enter", Qt::Key_Enter, Qt::KeypadModifier),
                                changes("Space", Qt::Key_Space, {}, [this] { return pickedCopies(); })});
}

TEST_F(RowsOutOfViewTest, KeysHeldOnAFindResult) {
    FindView* find = nullptr;
    ASSERT_NO_FATAL_FAILURE(fortyClipsFound(find));
    FindResultsModel* results = find->results();
    const auto preview = [this](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return RowKey{name, key, modifiers, [this] { return linesOf(commands.asked); },
                      [](const std::string& file) { return "preview " + file; }};
    };
    holdEachOnARowInView({find->table(), [results](const QModelIndex& row) { return results->rowAt(row.row()).url; }},
                         {preview("Space", Qt::Key_Space, {}),
                          changes("Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, [this] { return queued(); }),
                          {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, [this] { return linesOf(commands.asked); },
                           [](const std::string& file) {
                               return "open " + QFileInfo(QString::fromStdString(file)).path().toStdString();
                           }},
                          preview("Ctrl+Y", Qt::Key_Y, Qt::ControlModifier)});
}

TEST_F(RowsOutOfViewTest, KeysHeldOnASpaceMapRow) {
    SpaceListView* rows = fortyFoldersInTheMapsList();
    ASSERT_NE(rows, nullptr);
    holdEachOnARowInView(
        {rows, [rows](const QModelIndex& row) { return rows->rows()->item(row.row()).url; }},
        {changes("Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, [this] { return queued(); })});
}

// Space held down on a Duplicates row the wheel took out of view, its repeats as X sends
// them (a release and a press at one time stamp, neither marked): the row shows, and no
// copy is ticked or unticked until the key is let go; the next press acts.
TEST_F(RowsOutOfViewTest, SpaceHeldOnADuplicatesRowOutOfView) {
    twentyPairsOfCopies();
    open(ExplorerSection::duplicates);
    ShownList list;
    ASSERT_NO_FATAL_FAILURE(findCopies(list));
    const QModelIndex row = rowOutOfView(list, 2);
    ASSERT_TRUE(row.isValid());
    const std::string file = list.file(row);
    const Lines before = pickedCopies();
    test::holdDown({"Space", Qt::Key_Space}, 5, test::Repeats::asXSendsThem);
    settle();
    EXPECT_EQ(pickedCopies(), before) << "the press and its repeats ticked nothing";
    EXPECT_TRUE(wholeInView(list.view, row));
    test::pressOnce({"Space", Qt::Key_Space});
    EXPECT_TRUE(runUntil([&] { return pickedCopies() != before; })) << "the next press acts";
    EXPECT_EQ(changed(before, pickedCopies()), Lines{file});
}

}  // namespace
}  // namespace korvane
