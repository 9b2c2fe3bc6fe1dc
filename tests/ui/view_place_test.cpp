// A part of a window built anew through refillLayout keeps the user's place: the focus on
// the control that stands for the same thing, the Tab order of the layout, and the
// scroll position of a list inside it. Real key presses on a small window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "ui/layout_clear.h"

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
// they are shown in.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* above = nullptr;
    QPushButton* below = nullptr;
    QWidget* part = nullptr;
    QVBoxLayout* items = nullptr;

    Window() {
        auto* layout = new QVBoxLayout(window.get());
        above = new QPushButton(QStringLiteral("Above"));
        above->setObjectName(QStringLiteral("above"));
        below = new QPushButton(QStringLiteral("Below"));
        below->setObjectName(QStringLiteral("below"));
        layout->addWidget(above);
        layout->addWidget(below);
        part = new QWidget;
        items = new QVBoxLayout(part);
        layout->insertWidget(1, part);
    }

    // The part's buttons: one per item, disabled where asked.
    void fill(const std::vector<std::string>& names, const std::string& disabled = {}) {
        refillLayout(items, [&] {
            for (const auto& name : names) {
                auto* button = new QPushButton(QString::fromStdString(name));
                button->setObjectName(QStringLiteral("item"));
                button->setProperty("url", QString::fromStdString("/items/" + name));
                button->setEnabled(name != disabled);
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

TEST(ViewPlace, TheFocusStaysOnWhatTheControlStandsFor) {
    struct Case {
        const char* name;
        std::vector<std::string> after;
        std::string disabled;
        const char* focused;  // where the focus is after the rebuild
    };
    const std::vector<Case> cases = {
        {"the same item, moved down", {"new", "a", "b", "c"}, {}, "b"},
        {"the same item, now disabled: the next one", {"a", "b", "c"}, "b", "c"},
        {"the item gone: the one now at its place", {"a", "c"}, {}, "c"},
        {"the last item gone: the one before it", {"a"}, {}, "a"},
        {"nothing left in the part: the control after it", {}, {}, "Below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.fill({"a", "b", "c"});
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        w.item("b")->setFocus(Qt::TabFocusReason);
        w.fill(c.after, c.disabled);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), QString::fromLatin1(c.focused));
    }
}

TEST(ViewPlace, TabAndShiftTabFollowTheLayoutAfterARebuild) {
    Window w;
    w.fill({"a", "b"});
    w.window->show();
    QApplication::setActiveWindow(w.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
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
