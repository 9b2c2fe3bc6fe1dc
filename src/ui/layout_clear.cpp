#include "ui/layout_clear.h"

#include <QLayout>
#include <QWidget>

namespace korvane {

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

}  // namespace korvane
