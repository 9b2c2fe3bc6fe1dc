#include "ui/scroll_reveal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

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

}  // namespace

void revealWhenLaidOut(QWidget* widget) {
    QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
        // Each layout that grows asks the one around it in turn; all of them are done here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (target && target->isVisible()) reveal(target);
    });
}

void showWhole(QWidget* widget, int margin) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        const QRect shape = QRect(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size())
                                .adjusted(-margin, -margin, margin, margin);
        scrollToShow(area->horizontalScrollBar(), shape.left(), shape.right() + 1, area->viewport()->width());
        scrollToShow(area->verticalScrollBar(), shape.top(), shape.bottom() + 1, area->viewport()->height());
    }
}

}  // namespace korvane
