// A part of a window built anew through refillLayout keeps the user's place: the focus on
// the control that stands for the same thing (or with its item, never on another
// control), the Tab order of the layout, and the scroll position of a list inside it.
// Real key presses on a small window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/patience.h"
#include "ui/layout_clear.h"
#include "ui/view_place.h"

namespace korvane::test {
namespace {

void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window with a button above and below a part whose buttons are named after items; the
// part is made after the button below, so the order they were made in is not the order
// they are shown in. Every click is counted.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* above = nullptr;
    QPushButton* below = nullptr;
    QWidget* part = nullptr;
    QVBoxLayout* items = nullptr;
    int clicks = 0;

    Window() {
        auto* layout = new QVBoxLayout(window.get());
        above = new QPushButton(QStringLiteral("Above"));
        above->setObjectName(QStringLiteral("above"));
        below = new QPushButton(QStringLiteral("Below"));
        below->setObjectName(QStringLiteral("below"));
        for (auto* button : {above, below}) QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        layout->addWidget(above);
        layout->addWidget(below);
        part = new QWidget;
        part->setObjectName(QStringLiteral("part"));
        items = new QVBoxLayout(part);
        layout->insertWidget(1, part);
    }

    void show() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), patience));
    }

    // The part's buttons: one per item, disabled where asked.
    void fill(const std::vector<std::string>& names, const std::string& disabled = {}) {
        refillLayout(items, [&] {
            for (const auto& name : names) {
                auto* button = new QPushButton(QString::fromStdString(name));
                button->setObjectName(QStringLiteral("item"));
                button->setProperty("url", QString::fromStdString("/items/" + name));
                button->setEnabled(name != disabled);
                QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
                items->addWidget(button);
            }
        });
        settle();
    }

    QPushButton* item(const std::string& name) const {
        for (auto* button : part->findChildren<QPushButton*>(QStringLiteral("item")))
            if (button->text().toStdString() == name) return button;
        return nullptr;
    }
};

QString nameOf(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    auto* button = qobject_cast<const QPushButton*>(widget);
    return button ? button->text() : widget->objectName();
}

// Where the focused control is disabled or gone, the focus never moves on to another
// control (a second key press would act on it): the part holds it, and gives it back to
// the control once it is there again and takes the focus.
TEST(ViewPlace, TheFocusStaysOnWhatTheControlStandsFor) {
    struct Case {
        const char* name;
        std::vector<std::string> after;
        std::string disabled;
        const char* focused;  // where the focus is after the rebuild
    };
    const std::vector<Case> cases = {
        {"the same item, moved down", {"new", "a", "b", "c"}, {}, "b"},
        {"the same item, now disabled: the part holds it, not the next one", {"a", "b", "c"}, "b", "part"},
        {"the item gone: the part holds it, not the one now at its place", {"a", "c"}, {}, "part"},
        {"the last item gone: the part holds it, not the one before it", {"a"}, {}, "part"},
        {"nothing left in the part: the part holds it, not the control after it", {}, {}, "part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.fill({"a", "b", "c"});
        w.show();
        w.item("b")->setFocus(Qt::TabFocusReason);
        w.fill(c.after, c.disabled);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), QString::fromLatin1(c.focused));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(w.clicks, std::string(c.focused) == "b" ? 1 : 0) << "Space reached no other control";
        w.fill({"a", "b", "c"});
        EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("b")) << "the control takes the focus back";
    }
}

// A control may name what it shows, figures that change with every rebuild (the popover's
// line of CPU, memory and network figures, built anew every second). Still the one of its
// kind, it keeps the focus, and Tab goes on past it; two controls told apart only by their
// names are not taken for each other.
TEST(ViewPlace, AControlThatOnlyRenamedItselfKeepsTheFocus) {
    Window w;
    const auto fillNamed = [&](const std::vector<QString>& names) {
        refillLayout(w.items, [&] {
            for (const QString& name : names) {
                auto* button = new QPushButton(name);
                button->setObjectName(QStringLiteral("figures"));
                button->setAccessibleName(name);
                QObject::connect(button, &QPushButton::clicked, [&w] { ++w.clicks; });
                w.items->addWidget(button);
            }
        });
        settle();
    };
    fillNamed({QStringLiteral("CPU 10%")});
    w.show();
    w.part->findChild<QPushButton*>()->setFocus(Qt::TabFocusReason);
    fillNamed({QStringLiteral("CPU 55%")});
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("CPU 55%"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    fillNamed({QStringLiteral("CPU 70%")});
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Below")) << "Tab went on past it";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    fillNamed({QStringLiteral("CPU 20%")});
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("CPU 20%"));

    // Two of a kind, one gone: the other is another control, and Space never reaches it.
    fillNamed({QStringLiteral("Remove a"), QStringLiteral("Remove b")});
    w.part->findChildren<QPushButton*>().front()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Remove a"));
    fillNamed({QStringLiteral("Remove b")});
    EXPECT_EQ(QApplication::focusWidget(), w.part);
    const int clicks = w.clicks;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w.clicks, clicks);
}

TEST(ViewPlace, TabAndShiftTabFollowTheLayoutAfterARebuild) {
    Window w;
    w.fill({"a", "b"});
    w.show();
    w.item("a")->setFocus(Qt::TabFocusReason);
    w.fill({"a", "b", "c"});
    const std::vector<QString> order = {"Above", "a", "b", "c", "Below"};
    w.above->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), order[i]);
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), order[i - 1]);
    }
}

// Held by the part for a control that went with its item, the focus goes on with Tab and
// Shift+Tab from where that control stood, through any number of rebuilds, not from the
// part's start: a list whose first rows keep going (the busiest processes) would otherwise
// hold Tab inside it.
TEST(ViewPlace, TabAndShiftTabGoOnFromWhereTheGoneControlStood) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        const char* focused;
        std::vector<std::vector<std::string>> rebuilds;  // the first takes the focused item away
        bool back;
        const char* reached;
    };
    const std::vector<Case> cases = {
        {"the last gone, Tab", {"a", "b", "c"}, "c", {{"a", "b"}}, false, "Below"},
        {"the last gone, Shift+Tab", {"a", "b", "c"}, "c", {{"a", "b"}}, true, "b"},
        {"one in the middle gone, Tab", {"a", "b", "c", "d"}, "b", {{"a", "c", "d"}}, false, "c"},
        {"one in the middle gone, Shift+Tab", {"a", "b", "c", "d"}, "b", {{"a", "c", "d"}}, true, "a"},
        {"its neighbours going too, rebuild after rebuild",
         {"a", "b", "c", "d"},
         "b",
         {{"a", "c", "d"}, {"c", "d"}, {"d"}},
         false,
         "d"},
        {"its neighbours going too, Shift+Tab",
         {"a", "b", "c", "d"},
         "b",
         {{"a", "c", "d"}, {"c", "d"}},
         true,
         "Above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.fill(c.before);
        w.show();
        w.item(c.focused)->setFocus(Qt::TabFocusReason);
        for (const auto& names : c.rebuilds) w.fill(names);
        ASSERT_EQ(QApplication::focusWidget(), w.part);
        QTest::keyClick(w.part, Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), QString::fromLatin1(c.reached));
    }
}

// Rows that each ask before they act, the way a view builds them anew on every change:
// "Remove…" turns into the row's confirmation ("Remove", "Cancel"), "More" stays and opens it.
struct Confirming {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* part = nullptr;
    QVBoxLayout* rows = nullptr;
    std::optional<std::string> asking;
    std::vector<std::string> removed;

    Confirming() {
        auto* layout = new QVBoxLayout(window.get());
        part = new QWidget;
        part->setObjectName(QStringLiteral("part"));
        rows = new QVBoxLayout(part);
        layout->addWidget(part);
        fill();
    }

    QPushButton* button(const std::string& text, const char* name, QHBoxLayout* line) {
        auto* made = new QPushButton(QString::fromStdString(text));
        made->setObjectName(QString::fromLatin1(name));
        line->addWidget(made);
        return made;
    }

    void rebuildSoon() {
        QMetaObject::invokeMethod(
            window.get(), [this] { fill(); }, Qt::QueuedConnection);
    }

    void fill() {
        refillLayout(rows, [&] {
            for (const std::string name : {"a", "b"}) {
                auto* row = new QWidget;
                row->setProperty("url", QString::fromStdString("/rows/" + name));
                auto* line = new QHBoxLayout(row);
                if (asking != name) {
                    QObject::connect(button("Remove…", "ask", line), &QPushButton::clicked, [this, name] {
                        asking = name;
                        rebuildSoon();
                    });
                }
                QObject::connect(button("More", "more", line), &QPushButton::clicked, [this, name] {
                    asking = name;
                    rebuildSoon();
                });
                if (asking == name) {
                    QObject::connect(button("Remove", "remove", line), &QPushButton::clicked, [this, name] {
                        removed.push_back(name);
                        asking.reset();
                        rebuildSoon();
                    });
                    QPushButton* cancel = button("Cancel", "cancel", line);
                    ViewPlace::markCancel(cancel);
                    QObject::connect(cancel, &QPushButton::clicked, [this] {
                        asking.reset();
                        rebuildSoon();
                    });
                }
                rows->addWidget(row);
            }
        });
    }

    QPushButton* find(const std::string& row, const char* name) const {
        for (auto* button : part->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (button->isVisible() &&
                button->parentWidget()->property("url").toString().toStdString() == "/rows/" + row)
                return button;
        }
        return nullptr;
    }
};

// Space, then Space again, on a control that asks first must not carry out what it asks
// about: the confirmation takes the focus on its Cancel, and gives it back to the control
// that opened it when it closes, whichever way.
TEST(ViewPlace, AConfirmationTakesTheFocusOnItsCancelAndGivesItBackToItsOpener) {
    for (const char* opener : {"ask", "more"}) {
        SCOPED_TRACE(opener);
        Confirming c;
        c.window->show();
        QApplication::setActiveWindow(c.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window.get(), patience));
        c.find("b", opener)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        ASSERT_EQ(c.asking, "b");
        EXPECT_EQ(QApplication::focusWidget(), c.find("b", "cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_TRUE(c.removed.empty());
        EXPECT_FALSE(c.asking);
        EXPECT_EQ(QApplication::focusWidget(), c.find("b", opener)) << "Cancel gives the focus back";

        // Done the other way: the row's action, reached with Shift+Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), c.find("b", "cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.find("b", "remove"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(c.removed, std::vector<std::string>{"b"});
        EXPECT_EQ(QApplication::focusWidget(), c.find("b", opener)) << "the action gives the focus back";
    }
}

// Qt passes the focus on to the next control when the focused one is disabled or hidden
// in place; the next press would then act on that one. Held, the focus stays near the
// control, Space twice in a row clicks it once, Tab and Shift+Tab go on from its place,
// and it takes the focus back once it can.
TEST(ViewPlace, AControlDisabledOrHiddenInPlaceKeepsTheFocusNearIt) {
    ViewPlace::holdFocusInPlace();
    struct Case {
        bool hide;
        std::optional<bool> back;  // the key pressed while the focus is held: Tab, Shift+Tab or none
    };
    for (const Case& c : {Case{false, std::nullopt}, Case{true, std::nullopt}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.hide ? "hidden" : "disabled") + (c.back ? (*c.back ? ", Shift+Tab" : ", Tab") : ""));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* group = new QWidget;
        group->setObjectName(QStringLiteral("group"));
        auto* line = new QHBoxLayout(group);
        auto* before = new QPushButton(QStringLiteral("Before"));
        auto* run = new QPushButton(QStringLiteral("Run"));
        auto* next = new QPushButton(QStringLiteral("Next"));
        for (auto* button : {before, run, next}) line->addWidget(button);
        layout->addWidget(group);
        int runs = 0;
        int others = 0;
        QObject::connect(run, &QPushButton::clicked, [&] {
            ++runs;
            if (c.hide) {
                run->hide();
            } else {
                run->setEnabled(false);
            }
        });
        for (auto* button : {before, next}) QObject::connect(button, &QPushButton::clicked, [&] { ++others; });
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        run->setFocus(Qt::TabFocusReason);
        // Both presses before the event loop turns, as a busy window takes them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(QApplication::focusWidget(), group);
        if (c.back) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, *c.back ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_EQ(QApplication::focusWidget(), *c.back ? before : next);
            continue;
        }
        if (c.hide) {
            run->show();
        } else {
            run->setEnabled(true);
        }
        settle();
        EXPECT_EQ(QApplication::focusWidget(), run) << "the control takes the focus back";
    }
}

// A stacked widget that shows another page while the focus is on the page it hides would
// hand the focus to the new page's first control, whatever it does. The focus goes instead
// to the new page's first control that starts nothing, else the stack holds it, also where
// the swap happened while the window was in the background; Tab then goes into the page.
TEST(ViewPlace, APageSwapLeavesTheFocusOnNoControlThatActs) {
    ViewPlace::holdFocusInPlace();
    struct Case {
        const char* name;
        bool field;       // the new page has a field after its button
        bool background;  // the swap happens while another window is active
    };
    for (const Case& c :
         {Case{"only buttons", false, false}, Case{"a field", true, false},
          Case{"only buttons, in the background", false, true}, Case{"a field, in the background", true, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"));
        auto* stack = new QStackedWidget;
        stack->setObjectName(QStringLiteral("stack"));
        layout->addWidget(before);
        layout->addWidget(stack);
        auto* filled = new QWidget;
        auto* filledLine = new QHBoxLayout(filled);
        auto* clear = new QPushButton(QStringLiteral("Clear"));
        filledLine->addWidget(clear);
        auto* empty = new QWidget;
        auto* emptyLine = new QHBoxLayout(empty);
        auto* leave = new QPushButton(QStringLiteral("Leave"));
        emptyLine->addWidget(leave);
        QLineEdit* field = nullptr;
        if (c.field) {
            field = new QLineEdit;
            emptyLine->addWidget(field);
        }
        stack->addWidget(filled);
        stack->addWidget(empty);
        int left = 0;
        QObject::connect(leave, &QPushButton::clicked, [&] { ++left; });
        QWidget other;
        QObject::connect(clear, &QPushButton::clicked, [&] {
            if (!c.background) {
                stack->setCurrentWidget(empty);
                return;
            }
            // As a confirmation does: its window takes the keys, and the page changes meanwhile.
            other.show();
            QApplication::setActiveWindow(&other);
            stack->setCurrentWidget(empty);
        });
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), clear);
        QTest::keyClick(clear, Qt::Key_Space);
        if (c.background) {
            other.hide();
            settle();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
            settle();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(left, 0) << "a second Space reached no other control";
        if (field) {
            EXPECT_EQ(QApplication::focusWidget(), field);
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), stack);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), leave) << "Tab goes into the page";
    }
}

// Pages that count who waits for them to change.
class CountingPages : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;
    int waiting() const { return receivers(SIGNAL(currentChanged(int))); }
};

// A window closed and opened again with the focus on one of its pages, as the popover is all
// day long, or minimized and shown again, leaves nothing waiting behind for the pages to change.
TEST(ViewPlace, AWindowHiddenWithTheFocusOnAPageLeavesNothingWaiting) {
    ViewPlace::holdFocusInPlace();
    struct Case {
        const char* name;
        void (*away)(QWidget&);
        void (*back)(QWidget&);
    };
    for (const Case& c :
         {Case{"closed", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
          Case{"minimized", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* holder = new QWidget;
        auto* pages = new CountingPages(holder);
        layout->addWidget(holder);
        auto* first = new QWidget;
        auto* line = new QHBoxLayout(first);
        auto* button = new QPushButton(QStringLiteral("Act"));
        line->addWidget(button);
        pages->addWidget(first);
        pages->addWidget(new QWidget);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        button->setFocus(Qt::TabFocusReason);
        const int before = pages->waiting();
        for (int round = 0; round < 5; ++round) {
            c.away(window);
            settle();
            c.back(window);
            settle();
        }
        EXPECT_EQ(pages->waiting(), before);
    }
}

// A bar under a window's pages that hides itself at a press, the focused control with it:
// with nothing around that control shown, the focus goes to the page the window shows, on
// its first control that starts nothing, else the pages hold it; never the window as a
// whole, nor a view that fills the window as a host window holds its view, and never a
// control that acts.
TEST(ViewPlace, AControlGoneWithAllAroundItLeavesTheFocusOnThePageShown) {
    ViewPlace::holdFocusInPlace();
    struct Case {
        bool withField;
        bool inView;  // the pages and the bar are in a view that fills the window
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.withField ? "a field on the page" : "only buttons on the page") +
                     (c.inView ? ", in a view filling the window" : ""));
        QWidget window;
        QVBoxLayout* layout = new QVBoxLayout(&window);
        if (c.inView) {
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new QWidget;
            view->setObjectName(QStringLiteral("view"));
            layout->addWidget(view);
            layout = new QVBoxLayout(view);
        }
        auto* stack = new QStackedWidget;
        auto* page = new QWidget;
        auto* pageLine = new QHBoxLayout(page);
        auto* act = new QPushButton(QStringLiteral("Act"));
        pageLine->addWidget(act);
        QLineEdit* field = nullptr;
        if (c.withField) {
            field = new QLineEdit;
            pageLine->addWidget(field);
        }
        stack->addWidget(page);
        layout->addWidget(stack);
        auto* bar = new QWidget;
        auto* barLine = new QHBoxLayout(bar);
        auto* go = new QPushButton(QStringLiteral("Go"));
        barLine->addWidget(go);
        layout->addWidget(bar);
        int acts = 0;
        QObject::connect(act, &QPushButton::clicked, [&] { ++acts; });
        QObject::connect(go, &QPushButton::clicked, bar, &QWidget::hide);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
        go->setFocus(Qt::TabFocusReason);
        QTest::keyClick(go, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(acts, 0) << "a second Space reached no other control";
        if (field) {
            EXPECT_EQ(QApplication::focusWidget(), field);
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), stack);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), act) << "Tab goes into the page";
    }
}

TEST(ViewPlace, AListInsideThePartStaysWhereItWasScrolled) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* part = new QWidget;
    auto* partLayout = new QVBoxLayout(part);
    layout->addWidget(part);
    const auto fill = [&](int rows) {
        refillLayout(partLayout, [&] {
            auto* list = new QScrollArea;
            list->setObjectName(QStringLiteral("list"));
            list->setWidgetResizable(true);
            list->setFixedHeight(120);
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            for (int i = 0; i < rows; ++i) column->addWidget(new QPushButton(QString::number(i)));
            list->setWidget(content);
            partLayout->addWidget(list);
        });
        settle();
        return part->findChild<QScrollArea*>(QStringLiteral("list"));
    };
    QScrollArea* list = fill(30);
    window.resize(300, 200);
    window.show();
    settle();
    const int end = list->verticalScrollBar()->maximum();
    ASSERT_GT(end, 0);
    for (const int position : {end, end / 2}) {
        list->verticalScrollBar()->setValue(position);
        list = fill(30);
        EXPECT_EQ(list->verticalScrollBar()->value(), position);
    }
    // A shorter list shows as much of its end as it has.
    list = fill(30);
    list->verticalScrollBar()->setValue(end);
    QScrollArea* shorter = fill(10);
    EXPECT_EQ(shorter->verticalScrollBar()->value(), shorter->verticalScrollBar()->maximum());
}

}  // namespace
}  // namespace korvane::test
