#include "system/page_column_view.h"

namespace korvane {

PageColumnView::PageColumnView(int spacing, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("scroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Window);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("column"));
    content->setBackgroundRole(QPalette::Window);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    column_ = new QVBoxLayout;
    column_->setSpacing(spacing);
    outer->addLayout(column_);
    outer->addStretch(1);
    setWidget(content);
}

void PageColumnView::clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

}  // namespace korvane
