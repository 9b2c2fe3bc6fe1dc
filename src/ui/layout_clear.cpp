#include "ui/layout_clear.h"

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
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Still owned by its parent until it goes, so nothing is left behind when the
            // event loop ends first.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

void refillLayout(QLayout* layout, const std::function<void()>& fill) {
    QWidget* owner = layout->parentWidget();
    if (!owner || !owner->isVisible()) {
        clearLayout(layout);
        fill();
        return;
    }
    const int minimum = owner->minimumHeight();
    owner->setMinimumHeight(std::max(minimum, owner->height()));
    clearLayout(layout);
    fill();
    showAdded(layout);
    owner->setMinimumHeight(minimum);
}

}  // namespace korvane
