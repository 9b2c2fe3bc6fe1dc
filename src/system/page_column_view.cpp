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
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(spacing);
    // The spare height goes to this stretch, the last item: the column is laid out at
    // its size hint, which for word-wrapped texts is taller than they need, and without
    // it the surplus would open gaps between the blocks.
    column_->addStretch(1);
    setWidget(content);
}

PageColumnView* PageColumnView::fill(QWidget* page, int spacing) {
    auto* frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* view = new PageColumnView(spacing, page);
    frame->addWidget(view);
    return view;
}

void PageColumnView::add(QWidget* block) {
    column_->insertWidget(column_->count() - 1, block);
}

void PageColumnView::add(QLayout* block) {
    column_->insertLayout(column_->count() - 1, block);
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
