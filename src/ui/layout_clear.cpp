#include "ui/layout_clear.h"

#include "ui/view_place.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace korvane {

namespace {

// Shows the widgets added to a shown layout, which Qt would show one by one at the next
// turn of the event loop.
void showAdded(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            // One hidden on purpose stays hidden.
            if (!widget->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
        } else if (QLayout* inner = item->layout()) {
            showAdded(inner);
        }
    }
}

}  // namespace

void clearLayout(QLayout* layout) {
    // The old widgets leave the view's tree at once, so no search of the view finds them and
    // nothing counts them among its parts, and are deleted at the next turn of the event
    // loop: a widget whose own signal led here is still alive when that handler returns.
    QWidget* gone = nullptr;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            if (!gone) {
                gone = new QWidget;
                gone->deleteLater();
            }
            widget->setParent(gone);
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

void refillLayout(QLayout* layout, const std::function<void()>& fill, const std::function<void()>& release) {
    QWidget* owner = layout->parentWidget();
    if (!owner || !owner->isVisible()) {
        if (release) release();
        clearLayout(layout);
        fill();
        return;
    }
    ViewPlace place = ViewPlace::keep(owner);
    // A focused control hidden with the old contents would pass the focus on to the next
    // control, and a scrolling area around would scroll to show that one. The focus leaves
    // it quietly instead; the place gives it to the same control of the new contents.
    if (QWidget* focus = owner->window()->focusWidget(); focus && owner->isAncestorOf(focus)) focus->clearFocus();
    const int minimum = owner->minimumHeight();
    owner->setMinimumHeight(std::max(minimum, owner->height()));
    if (release) release();
    clearLayout(layout);
    fill();
    showAdded(layout);
    place.restore();
    owner->setMinimumHeight(minimum);
}

}  // namespace korvane
