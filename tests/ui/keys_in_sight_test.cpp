// A key that acts (Space, Return, Enter, Delete, the menu key, with or without Shift or
// Ctrl) acts only on what stands whole in sight, judged when the key comes by where its
// control or row is: inside every scrolling area around it and not under a toast. However
// it went out of sight (the wheel, the wheel and then a bare Shift, Ctrl or Alt, the
// program moving a scroll bar, an update moving it, a toast over it), the first press
// brings it whole into sight, ringed, and does nothing else; the next press acts. A row
// wider than its view acts once its leading edge shows with as much of it as fits; keys
// that move the current row and a click keep the row whole in sight through the page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/focus_marks.h"
#include "ui/keyboard_focus.h"
#include "ui/kit_style.h"
#include "ui/toast.h"
#include "ui/toggle_switch.h"

namespace korvane::test {
namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
}

// A control that notes each key that reached it.
template <class Control>
class Logged : public Control {
public:
    using Control::Control;
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!isModifierKey(event->key())) keys << QKeySequence(event->keyCombination()).toString();
        Control::keyPressEvent(event);
    }
};

// What of `shape` (in `widget`'s coordinates) the widgets around it let show.
QRect shownPart(const QWidget* widget, QRect shape) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        shape &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
        if (at->isWindow()) break;
    }
    return shape;
}

QRect inWindow(const QWidget* widget, const QRect& shape) {
    return {widget->mapTo(widget->window(), shape.topLeft()), shape.size()};
}

// Whole inside every widget around it, and clear of the cover when one is shown.
bool wholeInSight(const QWidget* widget, const QRect& shape, const QWidget* cover = nullptr) {
    if (shownPart(widget, shape) != shape) return false;
    return !cover || !cover->isVisible() || !inWindow(widget, shape).intersects(inWindow(cover, cover->rect()));
}

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

const std::vector<Key>& actingKeys() {
    static const std::vector<Key> keys = {
        {"Space", Qt::Key_Space},
        {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier},
        {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Delete", Qt::Key_Delete},
        {"Menu", Qt::Key_Menu},
    };
    return keys;
}

// The key as the desktop sends it: the menu key's request for a menu comes before the key.
void press(const Key& key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    if (key.key == Qt::Key_Menu) {
        const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &request);
    }
    QTest::keyClick(focus, key.key, key.modifiers);
    settleFocus();
}

// Real wheel notches over a scrolling area; negative ones scroll down.
void wheel(QAbstractScrollArea* area, int notches) {
    const QPointF at = QRectF(area->viewport()->rect()).center();
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
    settleFocus();
}

// A window with a page that scrolls: at its top a list of forty rows, below it thirty rows
// built of widgets, each with a menu of its own and a switch.
struct Window {
    QWidget window;
    QScrollArea* page = nullptr;
    QVBoxLayout* column = nullptr;
    Logged<QListView>* list = nullptr;
    QStandardItemModel* rows = nullptr;
    std::vector<QWidget*> rowWidgets;
    std::vector<Logged<ToggleSwitch>*> switches;
    std::vector<std::unique_ptr<QSignalSpy>> menus;
    std::unique_ptr<QSignalSpy> listMenu;
    Toast* toast = nullptr;

    Window() {
        KeyboardFocus::start();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new QScrollArea;
        page->setWidgetResizable(true);
        page->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        column = new QVBoxLayout(content);
        list = new Logged<QListView>;
        rows = new QStandardItemModel(40, 1, &window);
        for (int row = 0; row < 40; ++row) rows->setItem(row, new QStandardItem(QStringLiteral("file %1").arg(row)));
        list->setModel(rows);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setFixedHeight(180);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        listMenu = std::make_unique<QSignalSpy>(list, &QWidget::customContextMenuRequested);
        column->addWidget(list);
        for (int at = 0; at < 30; ++at) {
            auto* row = new QWidget;
            row->setProperty("url", QStringLiteral("/home/u/item%1").arg(at));
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            menus.push_back(std::make_unique<QSignalSpy>(row, &QWidget::customContextMenuRequested));
            auto* line = new QHBoxLayout(row);
            line->addWidget(new QLabel(QStringLiteral("Item %1").arg(at)), 1);
            auto* toggle = new Logged<ToggleSwitch>;
            line->addWidget(toggle);
            column->addWidget(row);
            rowWidgets.push_back(row);
            switches.push_back(toggle);
        }
        page->setWidget(content);
        layout->addWidget(page);
        window.resize(420, 320);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        settleFocus();
    }

    // A toast floating over the page, as the Explorer shows one, 70 px above `bottom` (in
    // the window).
    void showToast(int bottom) {
        toast = new Toast(QStringLiteral("Moved 1 item to the Trash"), nullptr, [] {}, &window);
        toast->setFixedWidth(window.width() - 40);
        toast->adjustSize();
        toast->move(20, bottom - 70);
        toast->show();
        toast->raise();
        settleFocus();
    }
};

// What a target is, how the keys reach it and how it shows that a key acted.
struct Target {
    const char* name;
    std::function<QWidget*(Window&)> widget;  // what holds the shape
    std::function<QRect(Window&)> shape;
    std::function<void(Window&, bool keyboard)> focus;
    std::function<int(Window&)> acted;
    // The scrolling area that takes it away, the program's way and the update's way.
    std::function<QAbstractScrollArea*(Window&)> area;
    std::function<void(Window&)> update;
};

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"switch in a row", [](Window& w) -> QWidget* { return w.switches[8]; },
         [](Window& w) { return w.switches[8]->rect(); },
         [](Window& w, bool keyboard) {
             w.page->ensureWidgetVisible(w.rowWidgets[8]);
             settleFocus();
             if (keyboard) {
                 w.switches[8]->setFocus(Qt::TabFocusReason);
             } else {
                 QTest::mouseClick(w.switches[8], Qt::LeftButton, {}, w.switches[8]->rect().center());
             }
         },
         [](Window& w) {
             return static_cast<int>(w.switches[8]->keys.size() + w.menus[8]->size()) +
                    (w.switches[8]->isChecked() ? 1000 : 0);
         },
         [](Window& w) -> QAbstractScrollArea* { return w.page; },
         [](Window& w) {
             // An update puts a tall part above the rows.
             auto* news = new QWidget;
             news->setFixedHeight(900);
             w.column->insertWidget(1, news);
         }},
        {"row of a list", [](Window& w) -> QWidget* { return w.list->viewport(); },
         [](Window& w) { return w.list->visualRect(w.list->currentIndex()); },
         [](Window& w, bool keyboard) {
             const QModelIndex row = w.rows->index(12, 0);
             w.list->scrollTo(row);
             settleFocus();
             if (keyboard) {
                 w.list->setFocus(Qt::TabFocusReason);
                 w.list->setCurrentIndex(row);
             } else {
                 QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.list->visualRect(row).center());
             }
         },
         [](Window& w) { return static_cast<int>(w.list->keys.size() + w.listMenu->size()); },
         [](Window& w) -> QAbstractScrollArea* { return w.list; },
         [](Window& w) {
             // Rows added above move the current one down.
             w.rows->insertRows(0, 30);
         }},
    };
    return all;
}

struct Way {
    const char* name;
    std::function<void(Window&, const Target&)> away;
};

// The target near the foot of its list, a toast over all of it but its top 6 px.
void underToast(Window& w, const Target& target) {
    QAbstractScrollArea* area = target.area(w);
    const int foot = inWindow(area->viewport(), area->viewport()->rect()).bottom();
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + inWindow(target.widget(w), target.shape(w)).bottom() - (foot - 12));
    settleFocus();
    w.showToast(inWindow(target.widget(w), target.shape(w)).top() + 6 + 70);
}

const std::vector<Way>& ways() {
    static const std::vector<Way> all = {
        {"wheel", [](Window& w, const Target& t) { wheel(t.area(w), -40); }},
        {"wheel, then a bare Shift",
         [](Window& w, const Target& t) {
             wheel(t.area(w), -40);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
         }},
        {"wheel, then a bare Ctrl",
         [](Window& w, const Target& t) {
             wheel(t.area(w), -40);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
         }},
        {"wheel, then a bare Alt",
         [](Window& w, const Target& t) {
             wheel(t.area(w), -40);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
         }},
        {"scroll bar moved by the program",
         [](Window& w, const Target& t) {
             t.area(w)->verticalScrollBar()->setValue(t.area(w)->verticalScrollBar()->maximum());
             settleFocus();
         }},
        {"moved by an update",
         [](Window& w, const Target& t) {
             t.update(w);
             settleFocus();
         }},
        {"under the toast", underToast},
    };
    return all;
}

TEST(KeysInSight, TheFirstKeyOnWhatIsOutOfSightShowsItRingedAndTheNextActs) {
    for (const Target& target : targets()) {
        for (const Way& way : ways()) {
            for (const bool keyboard : {true, false}) {
                for (const Key& key : actingKeys()) {
                    SCOPED_TRACE(std::string(target.name) + ", " + way.name + ", " + (keyboard ? "keyboard" : "mouse") +
                                 ", " + key.name);
                    Window w;
                    target.focus(w, keyboard);
                    settleFocus();
                    ASSERT_TRUE(wholeInSight(target.widget(w), target.shape(w)));
                    way.away(w, target);
                    ASSERT_FALSE(wholeInSight(target.widget(w), target.shape(w), w.toast)) << "taken out of sight";
                    const int before = target.acted(w);
                    press(key);
                    EXPECT_EQ(target.acted(w), before) << "the first press acted";
                    EXPECT_TRUE(wholeInSight(target.widget(w), target.shape(w), w.toast)) << "brought whole into sight";
                    EXPECT_TRUE(KitStyle::showsFocusRing(QApplication::focusWidget())) << "ringed";
                    press(key);
                    EXPECT_NE(target.acted(w), before) << "the next press acts";
                }
            }
        }
    }
}

// A list in a page that scrolls, its rows wider than the list (its own sideways bar off)
// and the list wider than the page's view: keys on a row act once its leading edge shows
// with as much of it as fits, and the page no longer moves.
TEST(KeysInSight, ARowWiderThanItsViewActsOnceItsLeadingEdgeShows) {
    KeyboardFocus::start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    page->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setMinimumWidth(700);
    auto* column = new QVBoxLayout(content);
    column->addSpacing(333);
    auto* list = new Logged<QListView>;
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QStandardItemModel(20, 1, &window);
    for (int row = 0; row < 20; ++row) {
        auto* item = new QStandardItem(QStringLiteral("copy %1").arg(row));
        // Odd heights: nothing halves evenly.
        item->setSizeHint(QSize(1100, 31));
        rows->setItem(row, item);
    }
    list->setModel(rows);
    list->setFixedHeight(201);
    column->addWidget(list);
    column->addSpacing(400);
    page->setWidget(content);
    layout->addWidget(page);
    window.resize(453, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settleFocus();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(rows->index(3, 0));
    settleFocus();
    // As much as can show across: the page's view, narrower than the list.
    const int room = page->viewport()->width();
    ASSERT_LT(room, list->viewport()->width());
    const auto rowShows = [&] {
        const QRect shape = list->visualRect(list->currentIndex());
        const QRect shown = shownPart(list->viewport(), shape);
        return shown.left() == shape.left() && shown.width() == room && shown.top() == shape.top() &&
               shown.height() == shape.height();
    };
    for (const Key& key : actingKeys()) {
        SCOPED_TRACE(key.name);
        // The page at its far right and its foot.
        page->horizontalScrollBar()->setValue(page->horizontalScrollBar()->maximum());
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        settleFocus();
        ASSERT_FALSE(rowShows());
        list->keys.clear();
        press(key);
        EXPECT_TRUE(list->keys.isEmpty()) << list->keys.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(rowShows()) << "the leading edge and as much as fits";
        const QPoint shown(page->horizontalScrollBar()->value(), page->verticalScrollBar()->value());
        for (int again = 0; again < 3; ++again) {
            press(key);
            EXPECT_EQ(list->keys.size(), again + 1) << "each press after acts";
            EXPECT_EQ(QPoint(page->horizontalScrollBar()->value(), page->verticalScrollBar()->value()), shown)
                << "the page stays where it is";
        }
    }
}

// A list taller than the page's view: the keys that move the current row keep it whole in
// sight through the page, not only inside the list.
TEST(KeysInSight, KeysThatMoveTheCurrentRowKeepItWholeInSightThroughThePage) {
    KeyboardFocus::start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    page->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addSpacing(120);
    auto* list = new QListView;
    auto* rows = new QStandardItemModel(60, 1, &window);
    for (int row = 0; row < 60; ++row) {
        auto* item = new QStandardItem(QStringLiteral("file %1").arg(row));
        item->setSizeHint(QSize(100, 27));
        rows->setItem(row, item);
    }
    list->setModel(rows);
    list->setFixedHeight(500);
    column->addWidget(list);
    column->addSpacing(300);
    page->setWidget(content);
    layout->addWidget(page);
    window.resize(360, 280);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settleFocus();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(rows->index(0, 0));
    settleFocus();
    const auto currentWhole = [&] { return wholeInSight(list->viewport(), list->visualRect(list->currentIndex())); };
    for (const auto& [name, key] : std::vector<std::pair<const char*, Qt::Key>>{
             {"End", Qt::Key_End}, {"Home", Qt::Key_Home}, {"PageDown", Qt::Key_PageDown}}) {
        SCOPED_TRACE(name);
        QTest::keyClick(list, key);
        settleFocus();
        EXPECT_TRUE(currentWhole());
    }
    list->setCurrentIndex(rows->index(0, 0));
    page->verticalScrollBar()->setValue(0);
    settleFocus();
    for (int down = 1; down < 20; ++down) {
        SCOPED_TRACE(down);
        QTest::keyClick(list, Qt::Key_Down);
        settleFocus();
        ASSERT_EQ(list->currentIndex().row(), down);
        EXPECT_TRUE(currentWhole());
    }
}

// A click on a row the page's edge cuts brings that row whole into sight, in a list and in
// a list built of row widgets; the next Space acts at once.
TEST(KeysInSight, AClickBringsItsRowWholeIntoSight) {
    Window w;
    const QModelIndex row = w.rows->index(2, 0);
    // The top of the page's view cuts the list's third row.
    const QRect shape = inWindow(w.list->viewport(), w.list->visualRect(row));
    const int top = inWindow(w.page->viewport(), w.page->viewport()->rect()).top();
    const int foot = inWindow(w.page->viewport(), w.page->viewport()->rect()).bottom();
    w.page->verticalScrollBar()->setValue(shape.top() - top + shape.height() / 2);
    settleFocus();
    ASSERT_FALSE(wholeInSight(w.list->viewport(), w.list->visualRect(row)));
    const QRect clickable = shownPart(w.list->viewport(), w.list->visualRect(row));
    ASSERT_FALSE(clickable.isEmpty());
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, clickable.center());
    settleFocus();
    ASSERT_EQ(w.list->currentIndex(), row);
    EXPECT_TRUE(wholeInSight(w.list->viewport(), w.list->visualRect(row)));
    w.list->keys.clear();
    QTest::keyClick(w.list, Qt::Key_Space);
    EXPECT_EQ(w.list->keys, QStringList{QStringLiteral("Space")});

    // A row of widgets, cut at the foot: a click on its text.
    QWidget* rowWidget = w.rowWidgets[5];
    const QRect rowShape = inWindow(rowWidget, rowWidget->rect());
    w.page->verticalScrollBar()->setValue(w.page->verticalScrollBar()->value() + rowShape.bottom() - foot -
                                          rowShape.height() / 2);
    settleFocus();
    ASSERT_FALSE(wholeInSight(rowWidget, rowWidget->rect()));
    auto* label = rowWidget->findChild<QLabel*>();
    const QRect labelShown = shownPart(label, label->rect());
    ASSERT_FALSE(labelShown.isEmpty());
    QTest::mouseClick(label, Qt::LeftButton, {}, labelShown.center());
    settleFocus();
    EXPECT_TRUE(wholeInSight(rowWidget, rowWidget->rect()));
}

}  // namespace
}  // namespace korvane::test
