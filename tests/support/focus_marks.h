#pragma once

// The mark the keyboard focus leaves on each control of a window, measured on pictures as
// the user sees them. Tab is pressed through the window until the focus comes back to where
// it started; at every stop the window is drawn with the focus there and again with the
// focus taken away, and what differs is the mark. A pixel of it counts only where it stands
// 3:1 from what the picture without focus has there: the mark must stand out from what it
// covers, not merely change it. Then the focus is given back and the mouse clicks the
// window's own ground: the mouse took over, so the mark must go while the focus stays.
//
// Controls are known by ViewPlace::identity, so one built anew while the walk goes on (a
// line of figures that refreshes) is still the same control.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ui/colors.h"
#include "ui/readability.h"
#include "ui/view_place.h"

namespace korvane::test {

struct FocusMark {
    std::string control;   // what names it in a failure
    bool reached = false;  // Tab brought the focus there
    // How much of the way round the mark goes, drawn 3:1 from what it covers: 1 is an
    // unbroken outline, 0 no mark at all.
    double outline = 0;
    // The strongest contrast of a mark pixel against what it covers, and how many pixels
    // reach 3:1.
    double strongest = 1;
    int strongPixels = 0;
    QRect bounds;  // the mark's outline, in the window
    // The same measure after a mouse click on the window's ground, the focus kept.
    double outlineAfterClick = 0;
    // A field typed in, which shows where the typing goes by its edge after a click too.
    bool typedIn = false;
};

// The controls Tab stops at: those that take the focus from Tab, shown and enabled. A
// scrolling area counts too: Tab stops there when it takes the focus.
inline std::vector<QWidget*> focusStops(QWidget* window) {
    std::vector<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isVisible() || !widget->isEnabled() ||
            widget->focusProxy() || widget->window() != window) {
            continue;
        }
        stops.push_back(widget);
    }
    return stops;
}

// What names a control in a failure: its class, object name and accessible name.
inline std::string describe(const QWidget* widget) {
    std::string name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) name += " \"" + widget->objectName().toStdString() + "\"";
    if (!widget->accessibleName().isEmpty()) name += " (" + widget->accessibleName().toStdString() + ")";
    return name;
}

inline void settleFocus() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The mark in the difference of two pictures of the same place.
inline FocusMark markBetween(const QImage& focused, const QImage& rest, QPoint origin) {
    FocusMark mark;
    const int width = std::min(focused.width(), rest.width());
    const int height = std::min(focused.height(), rest.height());
    std::vector<char> strong(static_cast<std::size_t>(width * height), 0);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor a = focused.pixelColor(x, y);
            const QColor b = rest.pixelColor(x, y);
            if (a == b) continue;
            const double contrast = Colors::rgbOf(a).contrast(Colors::rgbOf(b));
            mark.strongest = std::max(mark.strongest, contrast);
            if (contrast < Readability::graphic) continue;
            strong[static_cast<std::size_t>(y * width + x)] = 1;
            ++mark.strongPixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return mark;
    mark.bounds = QRect(QPoint(left, top), QPoint(right, bottom)).translated(origin);
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && strong[static_cast<std::size_t>(y * width + x)] != 0;
    };
    if (right - left < 6 || bottom - top < 6) return mark;  // a dot, not an outline
    // Rays from the middle of the mark's outline, all round: each counts where it meets a
    // strong pixel near the outline's edge (within a third of the way in, where a rounded
    // corner or a pill's end lies).
    const double middleX = (left + right) / 2.0;
    const double middleY = (top + bottom) / 2.0;
    const double halfWidth = (right - left) / 2.0;
    const double halfHeight = (bottom - top) / 2.0;
    const double reach = std::min(halfWidth, halfHeight) * 0.6 + 3;
    constexpr int rays = 72;
    int met = 0;
    for (int ray = 0; ray < rays; ++ray) {
        const double angle = 2 * 3.14159265358979 * ray / rays;
        const double dx = std::cos(angle);
        const double dy = std::sin(angle);
        const double toEdge = std::min(std::abs(dx) > 1e-9 ? halfWidth / std::abs(dx) : 1e9,
                                       std::abs(dy) > 1e-9 ? halfHeight / std::abs(dy) : 1e9);
        for (double in = 0; in <= std::min(reach, toEdge); in += 0.5) {
            const double along = toEdge - in;
            if (at(static_cast<int>(std::lround(middleX + dx * along)),
                   static_cast<int>(std::lround(middleY + dy * along)))) {
                ++met;
                break;
            }
        }
    }
    mark.outline = static_cast<double>(met) / rays;
    return mark;
}

// What of `window` a mark on `control` may cover: the control and `margin` around it.
inline QRect markArea(QWidget* window, const QWidget* control, int margin) {
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-margin, -margin, margin, margin) &
           window->rect();
}

// The mark in `area` of `window` between the picture with the focus on `focused` and the
// one with the focus taken away. The focus is not given back: each caller does, in its
// own order of steps.
inline FocusMark markAgainstUnfocused(QWidget* window, QWidget* focused, const QRect& area) {
    const QImage withMark = window->grab(area).toImage();
    focused->clearFocus();
    settleFocus();
    return markBetween(withMark, window->grab(area).toImage(), area.topLeft());
}

// The mark on the control that holds the focus in `window` as the window shows it now: the
// picture with the focus there against the one with the focus taken away; the focus is
// given back after.
inline FocusMark markOnFocus(QWidget* window, int margin = 6) {
    FocusMark mark;
    QPointer<QWidget> focused = window->focusWidget();
    if (!focused) return mark;
    mark = markAgainstUnfocused(window, focused, markArea(window, focused, margin));
    mark.control = describe(focused);
    mark.reached = true;
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    settleFocus();
    return mark;
}

// Presses Tab through `window` and measures the mark at each stop. The window must be shown
// and active. `margin` is how far around a control its mark may reach.
inline std::vector<FocusMark> focusMarks(QWidget* window, int margin = 6) {
    std::vector<FocusMark> marks;
    std::vector<QString> identities;
    for (QWidget* stop : focusStops(window)) {
        marks.push_back({});
        marks.back().control = describe(stop);
        identities.push_back(ViewPlace::identity(stop, window));
    }
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    settleFocus();
    QPointer<QWidget> first;
    const int presses = static_cast<int>(marks.size()) * 2 + 8;
    for (int press = 0; press < presses; ++press) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        settleFocus();
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (!focused) continue;
        // Round the chain once; a first stop built anew meanwhile just takes a few more presses.
        if (focused == first) break;
        if (!first) first = focused;
        const QString identity = ViewPlace::identity(focused, window);
        std::size_t entry = 0;
        while (entry < marks.size() && (identities[entry] != identity || marks[entry].reached)) ++entry;
        if (entry == marks.size()) continue;
        const QRect area = markArea(window, focused, margin);
        FocusMark& mark = marks[entry];
        const std::string control = mark.control;
        mark = markAgainstUnfocused(window, focused, area);
        mark.control = control;
        mark.reached = true;
        const auto* combo = qobject_cast<const QComboBox*>(focused.data());
        mark.typedIn = qobject_cast<const QLineEdit*>(focused.data()) ||
                       qobject_cast<const QAbstractSpinBox*>(focused.data()) || (combo && combo->isEditable());
        if (!focused) continue;
        focused->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(0, 0));
        settleFocus();
        // Against the control without the focus as it stands now, not as it stood before the
        // click: a list whose rows changed meanwhile (a search answering) is no mark.
        if (!focused) continue;
        mark.outlineAfterClick = markAgainstUnfocused(window, focused, area).outline;
        if (focused) focused->setFocus(Qt::OtherFocusReason);
        settleFocus();
    }
    return marks;
}

// Checks every stop of `window`: reached by Tab, and outlined by a mark 3:1 from what it
// covers at least `least` of the way round.
inline void expectFocusMarks(QWidget* window, const std::string& where, double least = 0.9) {
    const auto marks = focusMarks(window);
    EXPECT_FALSE(marks.empty()) << where << ": no control takes the focus";
    for (const FocusMark& mark : marks) {
        EXPECT_TRUE(mark.reached) << where << ": Tab never reached " << mark.control;
        if (!mark.reached) continue;
        EXPECT_GE(mark.outline, least) << where << ": " << mark.control
                                       << " shows no plain focus mark: " << mark.strongPixels
                                       << " pixels at 3:1, strongest " << mark.strongest;
        if (!mark.typedIn) {
            EXPECT_LT(mark.outlineAfterClick, 0.2) << where << ": " << mark.control << " keeps its mark after a click";
        }
    }
}

}  // namespace korvane::test
