#include "ui/scroll_reveal.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "ui/scroll_room.h"
#include "ui/toast.h"

namespace korvane {

namespace {

// Moves the bar the least that brings [start, end) into a view `visible` long; what does
// not fit shows from its start.
void scrollToShow(QScrollBar* bar, int start, int end, int visible) {
    int value = bar->value();
    if (end > value + visible) value = end - visible;
    if (start < value) value = start;
    bar->setValue(value);
}

void reveal(QWidget* widget) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
        scrollToShow(area->verticalScrollBar(), top, top + widget->height(), area->viewport()->height());
        return;
    }
}

// One direction of a shape and of the room it stands in, ends excluded.
struct Span {
    int start;
    int end;
    int length() const { return end - start; }
};

Span across(const QRect& rect) {
    return {rect.left(), rect.left() + rect.width()};
}

Span down(const QRect& rect) {
    return {rect.top(), rect.top() + rect.height()};
}

// How far the content must move towards the shape's end (a scroll bar's value up, in a
// left-to-right layout) so the shape stands in the room: the least move, and for what is
// longer than the room, the move that puts its leading edge at the room's.
int shiftToShow(Span shape, Span room, bool mirrored) {
    if (shape.length() > room.length()) return mirrored ? shape.end - room.end : shape.start - room.start;
    if (shape.start < room.start) return shape.start - room.start;
    if (shape.end > room.end) return shape.end - room.end;
    return 0;
}

// The same with a margin around the shape, where the room has space for it.
int shiftToShow(Span shape, Span room, int margin, bool mirrored) {
    if (shape.length() + 2 * margin <= room.length()) {
        return shiftToShow({shape.start - margin, shape.end + margin}, room, mirrored);
    }
    return shiftToShow(shape, room, mirrored);
}

// What of the widget the widgets around it up to its window let show, in its coordinates.
QRect clipOf(const QWidget* widget) {
    QRect sight = widget->rect();
    for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        sight &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
        if (at->isWindow()) break;
    }
    return sight;
}

// The most the widget and those around it can show in each direction.
QSize roomOf(const QWidget* widget) {
    QSize room = widget->size();
    for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        room = room.boundedTo(at->size());
        if (at->isWindow()) break;
    }
    return room;
}

// A widget drawn over others and what it hides, in the window's coordinates.
struct Cover {
    QWidget* widget;
    QRect shape;
};

// What is drawn over `inWindow` (in the window's coordinates) and hides part of it: a
// widget stacked above the widget or one around it, that its parent does not lay out
// beside the others (a toast floating over a page), and that the pointer would meet. A
// toast hides what is under it for as long as it is drawn, also while it slides away
// letting the pointer through; other widgets that let it through (the focus ring, a
// legend's panel) only mark what lies below.
std::vector<Cover> coversOver(const QWidget* widget, const QRect& inWindow) {
    std::vector<Cover> covers;
    const QWidget* window = widget->window();
    for (const QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        if (!parent) break;
        // A scrolling area's own parts (its bars, a list's header) stand beside its viewport.
        if (qobject_cast<const QAbstractScrollArea*>(parent)) continue;
        const QObjectList& siblings = parent->children();
        const qsizetype from = siblings.indexOf(const_cast<QWidget*>(at));
        for (qsizetype i = from + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings.at(i));
            if (!above || above->isWindow() || !above->isVisible()) continue;
            if (above->testAttribute(Qt::WA_TransparentForMouseEvents) && !qobject_cast<const Toast*>(above)) continue;
            if (parent->layout() && parent->layout()->indexOf(above) >= 0) continue;
            const QRect shape(above->mapTo(window, QPoint(0, 0)), above->size());
            if (shape.intersects(inWindow)) covers.push_back({above, shape});
        }
    }
    return covers;
}

// Whether the shape stands whole in the sight in one direction, or, longer than the room,
// fills all of it; across, from its leading edge, where a row starts with what it is.
bool standsIn(Span shape, Span sight, int room, bool leading, bool mirrored) {
    if (shape.length() <= room) return shape.start >= sight.start && shape.end <= sight.end;
    if (sight.length() < room || shape.start > sight.start || shape.end < sight.end) return false;
    if (!leading) return true;
    return mirrored ? shape.end == sight.end : shape.start == sight.start;
}

// Where a shape can stand clear of the covers over it, and the cover that took the foot of
// that room, if one did: the shape goes up to clear it.
struct ClearRoom {
    QRect room;
    QWidget* foot = nullptr;
};

// The room inside `viewport` (its coordinates) less the side of each cover over `shape`
// that the shape should not stand on: the cover's smaller side of the room. The covers
// are those over `widget`, which holds the shape, at every level around it.
ClearRoom roomClearOfCovers(const QWidget* viewport, const QRect& shape, const QWidget* widget) {
    ClearRoom clear{viewport->rect()};
    QRect& room = clear.room;
    const QWidget* window = viewport->window();
    const QRect seen = shape & room;
    if (seen.isEmpty()) return clear;
    for (const Cover& cover : coversOver(widget, QRect(viewport->mapTo(window, seen.topLeft()), seen.size()))) {
        const QRect over(viewport->mapFrom(window, cover.shape.topLeft()), cover.shape.size());
        if (!over.intersects(shape)) continue;
        const int above = over.top() - room.top();
        const int below = room.bottom() - over.bottom();
        QRect cut = room;
        if (above >= below) {
            cut.setBottom(std::min(room.bottom(), over.top() - 1));
        } else {
            cut.setTop(std::max(room.top(), over.bottom() + 1));
        }
        if (cut.height() <= 0) continue;
        if (cut.bottom() != room.bottom()) clear.foot = cover.widget;
        room = cut;
    }
    return clear;
}

// Moves the area's vertical bar by `by`; where the cover `foot` holds the shape down past
// the content's end, the area gains room past its end to go on.
void scrollUpDown(QAbstractScrollArea* area, int by, QWidget* foot) {
    QScrollBar* bar = area->verticalScrollBar();
    const int wanted = bar->value() + by;
    if (foot && by > 0 && wanted > bar->maximum()) ScrollRoom::grow(area, foot, wanted - bar->maximum());
    bar->setValue(wanted);
}

// Scrolls `area` the least that brings the shape, as far as the areas inside it let it
// show, into its viewport clear of covers; whether it moved.
bool showIn(QScrollArea* area, QWidget* widget, const QRect& shape, int margin) {
    QWidget* viewport = area->viewport();
    QRect target = shape & widget->rect();
    for (QWidget* at = widget->parentWidget(); at && at != viewport; at = at->parentWidget()) {
        target &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
    }
    if (target.isEmpty()) return false;
    target = QRect(widget->mapTo(viewport, target.topLeft()), target.size());
    const ClearRoom clear = roomClearOfCovers(viewport, target, widget);
    const bool mirrored = area->isRightToLeft();
    QScrollBar* sideways = area->horizontalScrollBar();
    QScrollBar* upDown = area->verticalScrollBar();
    const int x = sideways->value();
    const int y = upDown->value();
    const int dx = shiftToShow(across(target), across(clear.room), margin, mirrored);
    // A right-to-left area counts its bar from the right.
    sideways->setValue(x + (mirrored ? -dx : dx));
    scrollUpDown(area, shiftToShow(down(target), down(clear.room), margin, false), clear.foot);
    return sideways->value() != x || upDown->value() != y;
}

}  // namespace

void revealWhenLaidOut(QWidget* widget) {
    QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
        // Each layout that grows asks the one around it in turn; all of them are done here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (target && target->isVisible()) reveal(target);
    });
}

bool inSight(const QWidget* widget, const QRect& shape) {
    if (!widget->isVisible() || shape.isEmpty()) return true;
    const QRect sight = clipOf(widget);
    const QRect seen = shape & sight;
    if (seen.isEmpty()) return false;
    const QRect inWindow(widget->mapTo(widget->window(), seen.topLeft()), seen.size());
    if (!coversOver(widget, inWindow).empty()) return false;
    const QSize room = roomOf(widget);
    return standsIn(across(shape), across(sight), room.width(), true, widget->isRightToLeft()) &&
           standsIn(down(shape), down(sight), room.height(), false, false);
}

bool fitsInSight(const QWidget* widget, const QRect& shape) {
    const QSize room = roomOf(widget);
    return shape.width() <= room.width() && shape.height() <= room.height();
}

bool bringIntoSight(QWidget* widget, const QRect& shape, int margin) {
    std::vector<QScrollArea*> areas;
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(at);
            area && area->widget() && (area->widget() == widget || area->widget()->isAncestorOf(widget))) {
            areas.push_back(area);
        }
        if (at->isWindow()) break;
    }
    std::vector<QPoint> before;
    for (const QScrollArea* area : areas) {
        before.emplace_back(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    }
    // An outer area that moves may take the shape under a cover an inner one had cleared
    // it of; a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        bool moved = false;
        for (QScrollArea* area : areas) moved = showIn(area, widget, shape, margin) || moved;
        if (!moved) break;
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (QPoint(areas[i]->horizontalScrollBar()->value(), areas[i]->verticalScrollBar()->value()) != before[i]) {
            return true;
        }
    }
    return false;
}

bool showWhole(QWidget* widget, int margin) {
    return bringIntoSight(widget, widget->rect(), margin);
}

CoverShift shiftClearOfCovers(const QWidget* viewport, const QRect& shape) {
    const ClearRoom clear = roomClearOfCovers(viewport, shape, viewport);
    if (clear.room == viewport->rect()) return {};
    return {shiftToShow(down(shape), down(clear.room), false), clear.foot};
}

}  // namespace korvane
