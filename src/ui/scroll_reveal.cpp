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

void reveal(QWidget* widget) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        QScrollBar* bar = area->verticalScrollBar();
        const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
        const int bottom = top + widget->height();
        const int visible = area->viewport()->height();
        int value = bar->value();
        if (bottom > value + visible) value = bottom - visible;
        if (top < value) value = top;
        bar->setValue(value);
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

}  // namespace korvane
