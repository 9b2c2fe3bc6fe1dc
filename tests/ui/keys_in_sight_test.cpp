// A key that acts (Space, Select, Return, Enter, Delete, the menu key, whatever the
// modifiers, and Shift+F10) or changes a value (the arrows, Page Up and Down, Home and End
// on a picker, a combo box, a slider, a spin box) acts only on what stands whole in sight,
// judged when the key comes by where its control or row is: inside every scrolling area
// around it and not under a toast. However it went out of sight (the wheel, the wheel and
// then a bare Shift, Ctrl or Alt, the program moving a scroll bar, an update moving it, a
// toast over it, on show or sliding away, an edge of its scrolling area cutting it), the
// first press brings it whole into sight, ringed, and does nothing else, nor do its
// repeats, marked as such or sent as X sends them; the next press acts. The menu key and
// Shift+F10 open one menu at each press, the same one, and none at their repeats. The last
// row under a toast comes clear of it past the end of its list. A row wider than its view
// acts once its leading edge shows with as much of it as fits; keys that move the current
// row and a click keep the row whole in sight through the page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/focus_marks.h"
#include "support/in_sight.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "support/ticked_rows.h"
#include "support/x_keys.h"
#include "ui/keyboard_focus.h"
#include "ui/kit_style.h"
#include "ui/segmented_control.h"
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

// What presses a button, and the keys that act on a row or its control.
const std::vector<Key>& actingKeys() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> all = pressingKeys();
        all.insert(all.end(), {{"Return", Qt::Key_Return},
                               {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                               {"Delete", Qt::Key_Delete},
                               {"Menu", Qt::Key_Menu},
                               {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}});
        return all;
    }();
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
// built of widgets, each with a menu of its own and a switch, then four rows of settings
// (a picker, a combo box, a slider and a spin box).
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
    SegmentedControl* picker = nullptr;
    QComboBox* combo = nullptr;
    QSlider* slider = nullptr;
    QSpinBox* spin = nullptr;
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
        picker =
            new SegmentedControl(QStringList{QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Every 3 seconds"), QStringLiteral("Every 10 seconds"),
                         QStringLiteral("Every minute"), QStringLiteral("Only when the Explorer is open")});
        slider = new QSlider(Qt::Horizontal);
        spin = new QSpinBox;
        slider->setRange(0, 100);
        spin->setRange(0, 100);
        for (QWidget* control : std::initializer_list<QWidget*>{picker, combo, slider, spin}) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->addWidget(new QLabel(QStringLiteral("Setting")), 1);
            line->addWidget(control);
            column->addWidget(row);
        }
        // Room below, so the wheel and the scroll bar can take the settings away too.
        column->addSpacing(900);
        page->setWidget(content);
        layout->addWidget(page);
        window.resize(420, 320);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        settleFocus();
    }

    // A toast floating over the page, as the Explorer shows one, 70 px above `bottom` (in
    // the window).
    void showToast(int bottom) {
        toast = new Toast(
            QStringLiteral("Moved 1 item to the Trash"), nullptr, [] {}, &window);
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
             // Below the list's first screen, so its bar can cut it at either edge.
             const QModelIndex row = w.rows->index(20, 0);
             w.list->scrollTo(row);
             settleFocus();
             if (keyboard) {
                 w.list->setFocus(Qt::TabFocusReason);
                 w.list->setCurrentIndex(row);
             } else {
                 // A click has Qt bring its row into view a double-click's time later,
                 // when an update may already have moved it away: the row is in view as
                 // it is clicked, so the list is kept from scrolling after it.
                 w.list->setAutoScroll(false);
                 QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.list->visualRect(row).center());
                 w.list->setAutoScroll(true);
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

// The target focused from the keyboard, then taken out of sight by the program.
void focusedThenScrolledAway(Window& w, const Target& target) {
    target.focus(w, true);
    settleFocus();
    QScrollBar* bar = target.area(w)->verticalScrollBar();
    bar->setValue(bar->maximum());
    settleFocus();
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

// The same, the toast in its last moments as it slides away: it lets the pointer through
// but is still drawn over the target.
void underLeavingToast(Window& w, const Target& target) {
    underToast(w, target);
    w.toast->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The target cut by an edge of the area that scrolls it, half of it showing.
void cutAt(Window& w, const Target& target, bool top) {
    QAbstractScrollArea* area = target.area(w);
    const QRect sight = inWindow(area->viewport(), area->viewport()->rect());
    const QRect shape = inWindow(target.widget(w), target.shape(w));
    const int half = shape.height() / 2;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (top ? shape.top() + half - sight.top() : shape.bottom() - half - sight.bottom()));
    settleFocus();
    const QRect cut = inWindow(target.widget(w), target.shape(w));
    ASSERT_TRUE(cut.intersects(sight)) << "partly in sight";
    ASSERT_TRUE(top ? cut.top() < sight.top() : cut.bottom() > sight.bottom()) << "cut at the edge";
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
        {"under a toast sliding away", underLeavingToast},
        {"cut at the top edge", [](Window& w, const Target& t) { cutAt(w, t, true); }},
        {"cut at the bottom edge", [](Window& w, const Target& t) { cutAt(w, t, false); }},
    };
    return all;
}

// A name of letters and digits for a test's parameters.
std::string testName(const std::string& words) {
    std::string name;
    bool upper = false;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// A target taken out of sight one way, × keyboard and mouse use × every key that acts.
class FirstKeyShowsNextActs : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(FirstKeyShowsNextActs, OnWhatIsOutOfSight) {
    const Target& target = targets().at(std::get<0>(GetParam()));
    const Way& way = ways().at(std::get<1>(GetParam()));
    for (const bool keyboard : {true, false}) {
        for (const Key& key : actingKeys()) {
            SCOPED_TRACE(std::string(target.name) + ", " + way.name + ", " + (keyboard ? "keyboard" : "mouse") + ", " +
                         key.name);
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

INSTANTIATE_TEST_SUITE_P(KeysInSight, FirstKeyShowsNextActs,
                         testing::Combine(testing::Range<std::size_t>(0, targets().size()),
                                          testing::Range<std::size_t>(0, ways().size())),
                         [](const testing::TestParamInfo<std::tuple<std::size_t, std::size_t>>& one) {
                             return testName(std::string(targets().at(std::get<0>(one.param)).name) + " " +
                                             ways().at(std::get<1>(one.param)).name);
                         });

// A control that holds a value, the keys that change it, and the value it starts at.
struct ValueControl {
    const char* name;
    std::function<QWidget*(Window&)> control;
    std::function<int(Window&)> value;
    std::function<void(Window&)> toMiddle;
    std::vector<Key> keys;
};

const std::vector<ValueControl>& valueControls() {
    static const std::vector<ValueControl> all = {
        {"picker",
         [](Window& w) -> QWidget* { return w.picker; },
         [](Window& w) { return w.picker->currentIndex(); },
         [](Window& w) { w.picker->setCurrentIndex(1); },
         {{"Right", Qt::Key_Right},
          {"Left", Qt::Key_Left},
          {"Down", Qt::Key_Down},
          {"Up", Qt::Key_Up},
          {"Home", Qt::Key_Home},
          {"End", Qt::Key_End},
          {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
          {"Alt+Down", Qt::Key_Down, Qt::AltModifier}}},
        {"combo box",
         [](Window& w) -> QWidget* { return w.combo; },
         [](Window& w) { return w.combo->currentIndex(); },
         [](Window& w) { w.combo->setCurrentIndex(1); },
         {{"Down", Qt::Key_Down},
          {"Up", Qt::Key_Up},
          {"PageDown", Qt::Key_PageDown},
          {"PageUp", Qt::Key_PageUp},
          {"Home", Qt::Key_Home},
          {"End", Qt::Key_End},
          {"a letter", Qt::Key_O}}},
        {"slider",
         [](Window& w) -> QWidget* { return w.slider; },
         [](Window& w) { return w.slider->value(); },
         [](Window& w) { w.slider->setValue(50); },
         {{"Right", Qt::Key_Right},
          {"Left", Qt::Key_Left},
          {"Up", Qt::Key_Up},
          {"Down", Qt::Key_Down},
          {"PageUp", Qt::Key_PageUp},
          {"PageDown", Qt::Key_PageDown},
          {"Home", Qt::Key_Home},
          {"End", Qt::Key_End}}},
        {"spin box",
         [](Window& w) -> QWidget* { return w.spin; },
         [](Window& w) { return w.spin->value(); },
         [](Window& w) { w.spin->setValue(50); },
         {{"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}}},
    };
    return all;
}

// The control as a target of the ways out of sight: its whole shape, in the page.
Target valueTarget(const ValueControl& control) {
    return {control.name,
            control.control,
            [control](Window& w) { return control.control(w)->rect(); },
            [control](Window& w, bool) {
                w.page->ensureWidgetVisible(control.control(w));
                settleFocus();
                control.control(w)->setFocus(Qt::TabFocusReason);
                control.toMiddle(w);
            },
            control.value,
            [](Window& w) -> QAbstractScrollArea* { return w.page; },
            [](Window& w) {
                auto* news = new QWidget;
                news->setFixedHeight(900);
                w.column->insertWidget(1, news);
            }};
}

// The arrows, Page Up and Down, Home and End (and a letter on a combo box) change a value
// only on a control in sight: whatever took the control out of sight, the first press
// brings it whole into sight, ringed, and changes nothing; the next changes the value.
class KeysThatChangeAValue : public testing::TestWithParam<std::size_t> {};

TEST_P(KeysThatChangeAValue, ChangeItOnlyInSight) {
    const ValueControl& control = valueControls().at(GetParam());
    const Target target = valueTarget(control);
    for (const Way& way : ways()) {
        for (const Key& key : control.keys) {
            SCOPED_TRACE(std::string(control.name) + ", " + way.name + ", " + key.name);
            Window w;
            target.focus(w, true);
            settleFocus();
            ASSERT_TRUE(wholeInSight(target.widget(w), target.shape(w)));
            way.away(w, target);
            ASSERT_FALSE(wholeInSight(target.widget(w), target.shape(w), w.toast)) << "taken out of sight";
            const int before = control.value(w);
            press(key);
            EXPECT_EQ(control.value(w), before) << "the first press changed the value";
            EXPECT_TRUE(wholeInSight(target.widget(w), target.shape(w), w.toast)) << "brought whole into sight";
            EXPECT_EQ(QApplication::focusWidget(), control.control(w));
            EXPECT_TRUE(KitStyle::showsFocusRing(control.control(w))) << "ringed";
            press(key);
            EXPECT_NE(control.value(w), before) << "the next press changes it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KeysInSight, KeysThatChangeAValue, testing::Range<std::size_t>(0, valueControls().size()),
                         [](const testing::TestParamInfo<std::size_t>& one) {
                             return testName(valueControls().at(one.param).name);
                         });

// Held down, a key whose first press brought its target into sight goes on doing nothing
// until it is let go, the menu key too, though the desktop asks for a menu at each
// repeat; pressed again, it acts. So it is whether Qt marks the repeats or, as X sends
// them, only their time stamps tell.
TEST(KeysInSight, AKeyHeldDownAfterItsTargetShowedActsOnlyWhenPressedAgain) {
    std::vector<std::pair<Target, Key>> cases = {
        {targets()[0], {"Menu", Qt::Key_Menu}},
        {targets()[1], {"Menu", Qt::Key_Menu}},
        {targets()[0], {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}},
        {targets()[1], {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}},
        {targets()[1], {"Return", Qt::Key_Return}},
        {targets()[1], {"Space", Qt::Key_Space}},
        {targets()[0], {"Alt+Space", Qt::Key_Space, Qt::AltModifier}},
    };
    for (const ValueControl& control : valueControls()) cases.emplace_back(valueTarget(control), control.keys.front());
    for (const Repeats repeats : {Repeats::markedByQt, Repeats::asXSendsThem}) {
        for (const auto& [target, key] : cases) {
            SCOPED_TRACE(std::string(target.name) + ", " + key.name + ", " + repeatsName(repeats));
            Window w;
            focusedThenScrolledAway(w, target);
            ASSERT_FALSE(wholeInSight(target.widget(w), target.shape(w)));
            const int before = target.acted(w);
            holdDown(key, 3, repeats);
            EXPECT_EQ(target.acted(w), before) << "the press and its repeats did nothing";
            EXPECT_TRUE(wholeInSight(target.widget(w), target.shape(w)));
            press(key);
            EXPECT_NE(target.acted(w), before) << "the next press acts";
        }
    }
}

// The menu key and Shift+F10 ask for the same menu, once at each press and never at a
// repeat: a list's current row's, at that row; that of the row the focused switch stands
// in; a text field's own, which Qt gives it.
TEST(KeysInSight, TheMenuKeyAndShiftF10OpenOneMenuAtEachPress) {
    const Key menuKey = {"Menu", Qt::Key_Menu};
    const Key shiftF10 = {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier};
    for (const Key& key : {menuKey, shiftF10}) {
        for (const Repeats repeats : {Repeats::markedByQt, Repeats::asXSendsThem}) {
            SCOPED_TRACE(std::string(key.name) + ", " + repeatsName(repeats));
            Window w;
            // The list's current row, whole in sight: its menu is asked for at the row.
            targets()[1].focus(w, true);
            settleFocus();
            holdDown(key, 3, repeats);
            ASSERT_EQ(w.listMenu->size(), 1) << "one menu for the press, none for its repeats";
            const QRect row = w.list->visualRect(w.list->currentIndex());
            EXPECT_EQ(w.listMenu->at(0).at(0).toPoint(), row.center()) << "at the current row";
            pressOnce(key);
            EXPECT_EQ(w.listMenu->size(), 2) << "the next press asks again";

            // The switch in a row asks for the row's menu.
            targets()[0].focus(w, true);
            settleFocus();
            holdDown(key, 3, repeats);
            EXPECT_EQ(w.menus[8]->size(), 1);
            EXPECT_EQ(w.listMenu->size(), 2);

            // A text field's own menu, which takes the keyboard while it is open.
            auto* field = new QLineEdit(QStringLiteral("notes"));
            w.column->insertWidget(0, field);
            w.page->verticalScrollBar()->setValue(0);
            field->setFocus(Qt::TabFocusReason);
            settleFocus();
            holdDown(key, 3, repeats);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "the field's menu is open";
            int open = 0;
            for (QWidget* window : QApplication::topLevelWidgets())
                open += qobject_cast<QMenu*>(window) && window->isVisible();
            EXPECT_EQ(open, 1);
            closeOpenPopups();
            EXPECT_EQ(field->text(), QStringLiteral("notes"));
        }
    }
}

// The menu key let go while another program had the keyboard: its release never comes,
// and the next press, the target in sight, opens the menu all the same.
TEST(KeysInSight, TheMenuKeyLetGoElsewhereOpensTheMenuAtItsNextPress) {
    // The menus the target's row or list was asked for.
    const std::vector<std::pair<Target, std::function<qsizetype(Window&)>>> cases = {
        {targets()[0], [](Window& w) { return w.menus[8]->size(); }},
        {targets()[1], [](Window& w) { return w.listMenu->size(); }},
    };
    for (const auto& [target, menus] : cases) {
        SCOPED_TRACE(target.name);
        Window w;
        focusedThenScrolledAway(w, target);
        ASSERT_FALSE(wholeInSight(target.widget(w), target.shape(w)));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &request);
        QTest::simulateEvent(focus, true, Qt::Key_Menu, Qt::NoModifier, QString(), false);
        settleFocus();
        ASSERT_TRUE(wholeInSight(target.widget(w), target.shape(w))) << "the first press shows the target";
        ASSERT_EQ(menus(w), 0) << "and opens no menu";
        for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationActive}) {
            QApplicationStateChangeEvent change(state);
            QApplication::sendEvent(qApp, &change);
        }
        settleFocus();
        press({"Menu", Qt::Key_Menu});
        EXPECT_EQ(menus(w), 1) << "the next press opens the menu";
    }
}

// The last row of a list, and the last control of a page, under a toast at the foot: the
// area scrolls on past its end until the row stands clear above the toast, so the first
// key shows it and the next acts; once the toast goes, the area ends at its content again.
TEST(KeysInSight, TheLastRowUnderTheToastScrollsClearOfItBeforeAKeyActs) {
    struct Case {
        const char* name;
        std::function<QAbstractScrollArea*()> make;
        // The last row's shape and the widget that holds it; the key that acts on it.
        std::function<std::pair<QWidget*, QRect>(QAbstractScrollArea*)> last;
        Key key;
    };
    const auto fortyRows = [](QAbstractItemView* view) {
        auto* rows = new QStandardItemModel(40, 1, view);
        for (int row = 0; row < 40; ++row) rows->setItem(row, new QStandardItem(QStringLiteral("file %1").arg(row)));
        view->setModel(rows);
        view->setCurrentIndex(rows->index(39, 0));
    };
    const auto lastRow = [](QAbstractScrollArea* area) {
        auto* view = static_cast<QAbstractItemView*>(area);
        return std::pair<QWidget*, QRect>(view->viewport(), view->visualRect(view->currentIndex()));
    };
    const std::vector<Case> cases = {
        {"a list scrolled by the pixel",
         [&] {
             auto* list = new Logged<QListView>;
             list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
             fortyRows(list);
             return list;
         },
         lastRow,
         {"Delete", Qt::Key_Delete}},
        {"a table scrolled by the row",
         [&] {
             auto* table = new Logged<QTreeView>;
             table->setRootIsDecorated(false);
             table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
             fortyRows(table);
             return table;
         },
         lastRow,
         {"Return", Qt::Key_Return}},
        {"a page of switches",
         [] {
             auto* page = new QScrollArea;
             page->setWidgetResizable(true);
             auto* content = new QWidget;
             auto* column = new QVBoxLayout(content);
             for (int at = 0; at < 30; ++at) column->addWidget(new Logged<ToggleSwitch>);
             page->setWidget(content);
             return page;
         },
         [](QAbstractScrollArea* area) {
             auto* last = area->findChildren<ToggleSwitch*>().constLast();
             return std::pair<QWidget*, QRect>(last, last->rect());
         },
         {"Space", Qt::Key_Space}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        KeyboardFocus::start();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QAbstractScrollArea* area = one.make();
        layout->addWidget(area);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        settleFocus();
        const auto [holder, shape] = one.last(area);
        QWidget* focus = qobject_cast<QAbstractItemView*>(area) ? area : holder;
        focus->setFocus(Qt::TabFocusReason);
        settleFocus();
        QScrollBar* bar = area->verticalScrollBar();
        const int end = bar->maximum();
        bar->setValue(end);
        settleFocus();
        const QRect lastShape = one.last(area).second;
        ASSERT_TRUE(wholeInSight(holder, lastShape)) << "at the end of its area";
        // A toast over all of the last row but its top 6 px, reaching below the area.
        auto* toast = new Toast(
            QStringLiteral("Moved 1 item to the Trash"), nullptr, [] {}, &window);
        toast->setFixedWidth(window.width() - 40);
        toast->adjustSize();
        toast->move(20, inWindow(holder, lastShape).top() + 6);
        toast->show();
        toast->raise();
        settleFocus();
        ASSERT_FALSE(wholeInSight(holder, one.last(area).second, toast));
        const auto acted = [&] {
            if (auto* list = dynamic_cast<Logged<QListView>*>(area)) return static_cast<int>(list->keys.size());
            if (auto* table = dynamic_cast<Logged<QTreeView>*>(area)) return static_cast<int>(table->keys.size());
            auto* toggle = static_cast<Logged<ToggleSwitch>*>(holder);
            return static_cast<int>(toggle->keys.size()) + (toggle->isChecked() ? 1000 : 0);
        };
        const int before = acted();
        press(one.key);
        EXPECT_EQ(acted(), before) << "the first press did nothing";
        EXPECT_TRUE(wholeInSight(holder, one.last(area).second, toast)) << "the last row stands clear of the toast";
        EXPECT_GT(bar->maximum(), end) << "past the content's end";
        press(one.key);
        EXPECT_NE(acted(), before) << "the next press acts";
        toast->hide();
        settleFocus();
        EXPECT_EQ(bar->maximum(), end) << "without the toast the area ends at its content";
        EXPECT_EQ(bar->value(), end);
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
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

// A key that acts does so once for each press, held down or not, whatever it falls on,
// whether Qt marks the repeats or X sends them unmarked: a switch, a button, a list's row,
// its tick and a command on the row. A field that takes text keeps its own editing (Space
// types, Backspace and Delete erase, Return breaks lines in a field of lines at each
// repeat), and the keys that move, and so a slider's and a spin box's steps, repeat. A
// command's shortcut runs once a press too; one that moves goes on.
TEST(KeysInSight, AKeyThatActsActsOnceAPressHeldDown) {
    // The control the case builds in the window, and a count of what it did.
    struct Built {
        QWidget* control;
        std::function<int()> acted;
    };
    struct Case {
        const char* name;
        Key key;
        std::function<Built(QWidget& window)> build;
        bool goesOn;  // what it does goes on at each repeat
    };
    const auto counted = [](auto* sender, auto signal) {
        auto count = std::make_shared<int>(0);
        QObject::connect(sender, signal, sender, [count] { ++*count; });
        return [count] { return *count; };
    };
    const auto toggleSwitch = [counted](QWidget& window) {
        auto* toggle = new ToggleSwitch(&window);
        return Built{toggle, counted(toggle, &QAbstractButton::clicked)};
    };
    const auto button = [counted](QWidget& window) {
        auto* push = new QPushButton(QStringLiteral("Clean"), &window);
        return Built{push, counted(push, &QAbstractButton::clicked)};
    };
    const auto list = [](QWidget& window) {
        auto* view = new QListView(&window);
        tickedRows(view, 3);
        return view;
    };
    const auto opened = [list, counted](QWidget& window) {
        QListView* view = list(window);
        return Built{view, counted(view, &QAbstractItemView::activated)};
    };
    const auto ticked = [list, counted](QWidget& window) {
        QListView* view = list(window);
        return Built{view, counted(view->model(), &QAbstractItemModel::dataChanged)};
    };
    const auto dropped = [list, counted](QWidget& window) {
        QListView* view = list(window);
        auto* drop = new QShortcut(QKeySequence(Qt::Key_Delete), view, nullptr, nullptr, Qt::WidgetShortcut);
        KeyboardFocus::setActsOnRow(drop, view);
        return Built{view, counted(drop, &QShortcut::activated)};
    };
    const auto field = [](QWidget& window) {
        auto* line = new QLineEdit(QStringLiteral("0123456789"), &window);
        return Built{line, [line] { return static_cast<int>(std::abs(line->text().size() - 10)); }};
    };
    const auto fieldReturn = [counted](QWidget& window) {
        auto* line = new QLineEdit(QStringLiteral("invoice"), &window);
        return Built{line, counted(line, &QLineEdit::returnPressed)};
    };
    const auto lines = [](QWidget& window) {
        auto* edit = new QPlainTextEdit(&window);
        return Built{edit, [edit] { return static_cast<int>(edit->toPlainText().count(QLatin1Char('\n'))); }};
    };
    const auto slider = [](QWidget& window) {
        auto* bar = new QSlider(Qt::Horizontal, &window);
        bar->setRange(0, 100);
        return Built{bar, [bar] { return bar->value(); }};
    };
    const auto spin = [](QWidget& window) {
        auto* box = new QSpinBox(&window);
        box->setRange(0, 100);
        return Built{box, [box] { return box->value(); }};
    };
    // A shortcut of the window, the focus on a button beside it.
    const auto shortcut = [counted](QKeySequence keys) {
        return [counted, keys](QWidget& window) {
            auto* command = new QShortcut(keys, &window);
            return Built{new QPushButton(QStringLiteral("Scan"), &window), counted(command, &QShortcut::activated)};
        };
    };
    const std::vector<Case> cases = {
        {"a switch, Space", {"Space", Qt::Key_Space}, toggleSwitch, false},
        {"a switch, Select", {"Select", Qt::Key_Select}, toggleSwitch, false},
        {"a switch, Return", {"Return", Qt::Key_Return}, toggleSwitch, false},
        {"a button, Space", {"Space", Qt::Key_Space}, button, false},
        {"a button, Alt+Space", {"Alt+Space", Qt::Key_Space, Qt::AltModifier}, button, false},
        {"a button, Enter", {"Enter", Qt::Key_Enter, Qt::KeypadModifier}, button, false},
        {"a list's row, Return", {"Return", Qt::Key_Return}, opened, false},
        {"a list's row, Enter", {"Enter", Qt::Key_Enter, Qt::KeypadModifier}, opened, false},
        {"a list's tick, Space", {"Space", Qt::Key_Space}, ticked, false},
        {"a command on a list's row, Delete", {"Delete", Qt::Key_Delete}, dropped, false},
        {"a field, Return", {"Return", Qt::Key_Return}, fieldReturn, false},
        {"a field, Backspace", {"Backspace", Qt::Key_Backspace}, field, true},
        {"a field, Space", {"Space", Qt::Key_Space}, field, true},
        {"a field of lines, Return", {"Return", Qt::Key_Return}, lines, true},
        {"a slider, Right", {"Right", Qt::Key_Right}, slider, true},
        {"a spin box, Up", {"Up", Qt::Key_Up}, spin, true},
        {"a command's shortcut, Ctrl+R",
         {"Ctrl+R", Qt::Key_R, Qt::ControlModifier},
         shortcut(QKeySequence(Qt::CTRL | Qt::Key_R)),
         false},
        {"a shortcut that moves, Ctrl+Page Down",
         {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier},
         shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown)),
         true},
    };
    for (const Repeats repeats : {Repeats::markedByQt, Repeats::asXSendsThem}) {
        for (const Case& one : cases) {
            SCOPED_TRACE(std::string(one.name) + ", " + repeatsName(repeats));
            KeyboardFocus::start();
            QWidget window;
            auto* column = new QVBoxLayout(&window);
            const Built built = one.build(window);
            column->addWidget(built.control);
            window.resize(360, 240);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
            // Tab to the control: the keyboard is in use, and Return presses a button.
            QTest::keyClick(&window, Qt::Key_Tab);
            settleFocus();
            ASSERT_EQ(QApplication::focusWidget(), built.control);
            if (auto* line = qobject_cast<QLineEdit*>(built.control)) line->end(false);
            ASSERT_TRUE(wholeInSight(built.control));
            holdDown(one.key, 5, repeats);
            const int held = built.acted();
            if (one.goesOn) {
                EXPECT_GE(held, 6) << "at the press and at each repeat";
            } else {
                EXPECT_EQ(held, 1) << "once for the press, held or not";
            }
            pressOnce(one.key);
            EXPECT_GT(built.acted(), held) << "the next press acts again";
        }
    }
}

}  // namespace
}  // namespace korvane::test
