// Names from outside on buttons and menu entries show as written: Qt reads "&" there as
// the mark of a keyboard mnemonic, so "R&D" would show as "RD" with an underlined D and
// Alt+D would press the button.

#include "ui/plain_button_text.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "support/patience.h"

namespace korvane {
namespace {

// What a reader of the screen hears for a button: Qt takes it from the text the way the
// button draws it.
QString heard(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

TEST(PlainButtonText, NamesShowAsWrittenAndMakeNoShortcut) {
    const std::vector<QString> names = {
        QStringLiteral("R&D"),
        QStringLiteral("Photos & Video"),
        QStringLiteral("&&"),
        QStringLiteral("ends in&"),
        QStringLiteral("&x&y"),
        QStringLiteral("no ampersand"),
        QString(),
    };
    for (const QString& name : names) {
        const QString text = plainButtonText(name);
        EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << name.toStdString();
        QPushButton push;
        push.setText(text);
        EXPECT_TRUE(push.shortcut().isEmpty()) << name.toStdString();
        EXPECT_EQ(heard(&push), name) << name.toStdString();
        QToolButton tool;
        tool.setText(text);
        EXPECT_EQ(heard(&tool), name) << name.toStdString();
        QAction action(text);
        EXPECT_EQ(action.iconText(), name) << name.toStdString();
    }
    EXPECT_EQ(plainButtonText(QStringLiteral("R&D")), QStringLiteral("R&&D"));
}

TEST(PlainButtonText, AltAndTheLetterAfterTheAmpersandPressNothing) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* push = new QPushButton(plainButtonText(QStringLiteral("R&D")));
    auto* tool = new QToolButton;
    tool->setText(plainButtonText(QStringLiteral("Photos & Video")));
    // A mnemonic of the program's own, to show the keys do reach the window's shortcuts.
    auto* own = new QPushButton(QStringLiteral("&Quit"));
    layout->addWidget(push);
    layout->addWidget(tool);
    layout->addWidget(own);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::patience));
    QSignalSpy pushed(push, &QAbstractButton::clicked);
    QSignalSpy tooled(tool, &QAbstractButton::clicked);
    QSignalSpy owned(own, &QAbstractButton::clicked);
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    // A shortcut presses a button at once and lets it go a moment later.
    EXPECT_FALSE(push->isDown());
    EXPECT_FALSE(tool->isDown());
    QCoreApplication::processEvents();
    EXPECT_EQ(pushed.count(), 0);
    EXPECT_EQ(tooled.count(), 0);
    QTest::keyClick(&window, Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(owned.wait(test::patience) || owned.count() == 1);
    EXPECT_EQ(pushed.count(), 0);
    EXPECT_EQ(tooled.count(), 0);

    // In a menu, the letter alone would choose the entry.
    QMenu menu;
    QAction* entry = menu.addAction(plainButtonText(QStringLiteral("R&D")));
    EXPECT_TRUE(QKeySequence::mnemonic(entry->text()).isEmpty());
}

}  // namespace
}  // namespace korvane
