// A key acts on a row of a list or table only while that row is in view: the first key
// after the wheel or the scroll bar took the current row away brings it back and does
// nothing else, whether the keyboard or the mouse was in use; the next one acts. The same
// holds for a shortcut marked as acting on a row, and for the menu key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

#include "support/focus_marks.h"
#include "support/in_sight.h"
#include "support/patience.h"
#include "ui/keyboard_focus.h"
#include "ui/kit_style.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

// A view that notes each key that reached it.
template <class View>
class Logged : public View {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // A modifier pressed on its own is no key of the row's.
        const bool modifier = event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift;
        if (!modifier) keys << QKeySequence(event->keyCombination()).toString();
        View::keyPressEvent(event);
    }
};

QStandardItemModel* fortyRows(QObject* parent) {
    auto* model = new QStandardItemModel(40, 2, parent);
    for (int row = 0; row < 40; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("file %1").arg(row)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("%1 KB").arg(row * 12)));
    }
    return model;
}

bool wholeInView(const QAbstractItemView* view, const QModelIndex& row) {
    return view->viewport()->rect().contains(view->visualRect(row));
}

// Real wheel notches on the view's viewport; negative ones scroll down.
void wheel(QAbstractItemView* view, int notches) {
    const QPointF at = QRectF(view->viewport()->rect()).center();
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
    settleFocus();
}

// Clicks in the scroll bar's track below its handle until the bar is at its end.
void pageDownByTheBar(QAbstractItemView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        const int before = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
        settleFocus();
        ASSERT_GT(bar->value(), before);
    }
}

const std::vector<Key>& rowKeys() {
    static const std::vector<Key> keys = {
        {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space},
        {"Delete", Qt::Key_Delete},
        {"Backspace", Qt::Key_Backspace},
        {"Menu", Qt::Key_Menu},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier},
    };
    return keys;
}

class RowKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardFocus::start();
        auto* row = new QHBoxLayout(&window);
        field = new QLineEdit;
        row->addWidget(field);
        list = new Logged<QListView>;
        tree = new Logged<QTreeView>;
        QStandardItemModel* rows = fortyRows(&window);
        list->setModel(rows);
        tree->setModel(rows);
        tree->setRootIsDecorated(false);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        for (QAbstractItemView* view : views()) {
            view->setFixedHeight(200);
            row->addWidget(view);
        }
        window.resize(700, 240);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        settleFocus();
    }

    std::vector<QAbstractItemView*> views() const { return {list, tree}; }

    QStringList& keysOf(QAbstractItemView* view) { return view == list ? list->keys : tree->keys; }

    // The row made current by a click, the view scrolled to its top; with the keyboard in
    // use, by a click and the Down arrow.
    QModelIndex pickRow(QAbstractItemView* view, bool keyboard) {
        view->scrollToTop();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        if (keyboard) QTest::keyClick(view, Qt::Key_Down);
        settleFocus();
        EXPECT_EQ(KitStyle::showsFocusRing(view), keyboard);
        keysOf(view).clear();
        return view->currentIndex();
    }

    QWidget window;
    QLineEdit* field = nullptr;
    Logged<QListView>* list = nullptr;
    Logged<QTreeView>* tree = nullptr;
};

TEST_F(RowKeysTest, TheFirstKeyOnARowTakenOutOfViewShowsItAndTheNextActs) {
    const std::vector<std::pair<const char*, std::function<void(QAbstractItemView*)>>> ways = {
        {"wheel", [](QAbstractItemView* view) { wheel(view, -40); }},
        {"scroll bar", pageDownByTheBar},
    };
    for (QAbstractItemView* view : views()) {
        for (const auto& [way, scrollAway] : ways) {
            for (const bool keyboard : {false, true}) {
                for (const Key& key : rowKeys()) {
                    SCOPED_TRACE(std::string(view->metaObject()->className()) + ", " + way + ", " +
                                 (keyboard ? "keyboard" : "mouse") + ", " + key.name);
                    const QModelIndex row = pickRow(view, keyboard);
                    ASSERT_TRUE(wholeInView(view, row));
                    scrollAway(view);
                    ASSERT_FALSE(wholeInView(view, row)) << "scrolled away";
                    QTest::keyClick(view, key.key, key.modifiers);
                    settleFocus();
                    EXPECT_TRUE(keysOf(view).isEmpty()) << keysOf(view).join(QLatin1Char(' ')).toStdString();
                    EXPECT_TRUE(wholeInView(view, row)) << "the row is shown";
                    EXPECT_EQ(view->currentIndex(), row);
                    EXPECT_TRUE(KitStyle::showsFocusRing(view)) << "ringed";
                    QTest::keyClick(view, key.key, key.modifiers);
                    EXPECT_EQ(keysOf(view).size(), 1) << "the next key acts";
                }
            }
        }
    }
}

// The arrows move the current row whatever is in view, and the view shows where it went;
// a wheel that leaves the current row in view leaves the keys as they were.
TEST_F(RowKeysTest, ArrowsAndARowStillInViewTakeTheKeyAtOnce) {
    for (QAbstractItemView* view : views()) {
        SCOPED_TRACE(view->metaObject()->className());
        QModelIndex row = pickRow(view, false);
        wheel(view, -40);
        ASSERT_FALSE(wholeInView(view, row));
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(keysOf(view).size(), 1);
        EXPECT_EQ(view->currentIndex().row(), row.row() + 1);
        EXPECT_TRUE(wholeInView(view, view->currentIndex()));

        // A row in the middle of the view, a notch of the wheel.
        view->scrollToTop();
        const int middle = view->indexAt(view->viewport()->rect().center()).row();
        row = view->model()->index(middle, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        keysOf(view).clear();
        const int before = view->verticalScrollBar()->value();
        wheel(view, -1);
        ASSERT_NE(view->verticalScrollBar()->value(), before) << "the wheel scrolled";
        ASSERT_TRUE(wholeInView(view, row));
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(keysOf(view).size(), 1);
    }
}

// A row cut at the view's edge is out of view: the user reads it only in part. A row taller
// than the view is in view when it fills it.
TEST_F(RowKeysTest, ARowCutAtTheEdgeIsOutOfViewOneTallerThanTheViewIsInWhenItFillsIt) {
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    const QModelIndex row = pickRow(list, false);
    const QRect shape = list->visualRect(row);
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->value() + shape.top() + shape.height() / 2);
    ASSERT_TRUE(list->viewport()->rect().intersects(list->visualRect(row)));
    ASSERT_FALSE(wholeInView(list, row));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(list->keys.isEmpty());
    EXPECT_TRUE(wholeInView(list, row));

    auto* model = static_cast<QStandardItemModel*>(list->model());
    model->item(row.row())->setSizeHint(QSize(100, 3 * list->viewport()->height()));
    list->scrollTo(row, QAbstractItemView::PositionAtTop);
    bar->setValue(bar->value() + list->viewport()->height());
    settleFocus();
    ASSERT_TRUE(list->visualRect(row).contains(list->viewport()->rect()));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->keys.size(), 1);
}

// Held down, the key that brought the row into view goes on doing nothing; pressed again,
// it acts.
TEST_F(RowKeysTest, AKeyHeldDownAfterShowingTheRowActsOnlyWhenPressedAgain) {
    const QModelIndex row = pickRow(list, false);
    wheel(list, -40);
    ASSERT_FALSE(wholeInView(list, row));
    QTest::simulateEvent(list, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    ASSERT_TRUE(wholeInView(list, row));
    for (int repeat = 0; repeat < 3; ++repeat) {
        QTest::simulateEvent(list, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QTest::simulateEvent(list, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    }
    QTest::simulateEvent(list, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    EXPECT_TRUE(list->keys.isEmpty()) << list->keys.join(QLatin1Char(' ')).toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->keys.size(), 1);
}

// A shortcut or a button's shortcut marked as acting on a row waits for that row as the
// view's own keys do, wherever the focus is; one not marked acts at once.
TEST_F(RowKeysTest, AShortcutMarkedAsActingOnARowShowsTheRowFirst) {
    auto* reveal = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &window);
    QSignalSpy revealed(reveal, &QShortcut::activated);
    KeyboardFocus::setActsOnRow(reveal, tree);
    auto* stage = new QPushButton(QStringLiteral("Stage"), &window);
    stage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    stage->show();
    QSignalSpy pressed(stage, &QPushButton::pressed);
    QSignalSpy clicked(stage, &QPushButton::clicked);
    // The button acts on the row the page holds, not the current one.
    const QModelIndex held = tree->model()->index(2, 0);
    KeyboardFocus::setActsOnRow(stage, tree, [&] { return held; });
    auto* other = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), &window);
    QSignalSpy otherActed(other, &QShortcut::activated);

    const QModelIndex current = pickRow(tree, false);
    ASSERT_NE(current, held);
    field->setFocus(Qt::MouseFocusReason);
    wheel(tree, -40);
    ASSERT_FALSE(wholeInView(tree, current));
    ASSERT_FALSE(wholeInView(tree, held));
    QTest::keyClick(field, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(otherActed.size(), 1) << "a shortcut on no row";

    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(revealed.size(), 0);
    EXPECT_TRUE(wholeInView(tree, current));
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(revealed.size(), 1);

    wheel(tree, -40);
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(pressed.size(), 0);
    EXPECT_FALSE(stage->isDown());
    EXPECT_TRUE(wholeInView(tree, held));
    // Held down, it still does nothing.
    QTest::simulateEvent(field, true, Qt::Key_Delete, Qt::ControlModifier, QString(), true);
    EXPECT_EQ(pressed.size(), 0);
    QTest::simulateEvent(field, false, Qt::Key_Delete, Qt::ControlModifier, QString(), false);
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_TRUE(runUntil([&] { return clicked.size() == 1; }));
    EXPECT_EQ(tree->keys.size(), 0);
}

// The menu key asks the focused view for its current row's menu (the desktop sends the
// request before the key itself): the first press shows the row, the next opens the menu.
TEST_F(RowKeysTest, TheMenuKeyShowsTheRowBeforeItsMenu) {
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy asked(tree, &QWidget::customContextMenuRequested);
    const QModelIndex row = pickRow(tree, true);
    wheel(tree, -40);
    ASSERT_FALSE(wholeInView(tree, row));
    const auto pressMenuKey = [&] {
        const QPoint at = tree->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, tree->mapToGlobal(at));
        QApplication::sendEvent(tree, &request);
        QTest::keyClick(tree, Qt::Key_Menu);
    };
    pressMenuKey();
    EXPECT_EQ(asked.size(), 0);
    EXPECT_TRUE(tree->keys.isEmpty()) << tree->keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(wholeInView(tree, row));
    pressMenuKey();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(tree->keys, QStringList{QStringLiteral("Menu")});
}

// A list on a page that scrolls as a whole (a window smaller than the page): the row is out
// of sight when the page took it away, though the list's own viewport still holds it.
TEST(RowKeysOnAScrolledPage, TheFirstKeyShowsTheRowThroughThePageAndTheNextActs) {
    KeyboardFocus::start();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pageScroller = new QScrollArea;
    pageScroller->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* list = new Logged<QListView>;
    list->setModel(fortyRows(&window));
    list->setFixedHeight(200);
    column->addWidget(list);
    column->addSpacing(600);
    pageScroller->setWidget(page);
    layout->addWidget(pageScroller);
    window.resize(300, 240);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    settleFocus();
    const QModelIndex row = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    settleFocus();
    list->keys.clear();
    pageScroller->verticalScrollBar()->setValue(pageScroller->verticalScrollBar()->maximum());
    settleFocus();
    ASSERT_TRUE(wholeInView(list, row)) << "the list's own viewport still holds it";
    const QRect there(list->viewport()->mapTo(pageScroller->viewport(), list->visualRect(row).topLeft()),
                      list->visualRect(row).size());
    ASSERT_FALSE(pageScroller->viewport()->rect().intersects(there)) << "the page took it away";
    QTest::keyClick(list, Qt::Key_Delete);
    settleFocus();
    EXPECT_TRUE(list->keys.isEmpty()) << list->keys.join(QLatin1Char(' ')).toStdString();
    const QRect shown(list->viewport()->mapTo(pageScroller->viewport(), list->visualRect(row).topLeft()),
                      list->visualRect(row).size());
    EXPECT_TRUE(pageScroller->viewport()->rect().contains(shown)) << "the page brought it back";
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->keys, QStringList{QStringLiteral("Del")});
}

}  // namespace
}  // namespace korvane::test
