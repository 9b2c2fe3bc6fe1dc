/*
 * Builds the bar as a vertical column: a divider, then the BarRow that callers fill. The size
 * policy fixes the bar's height, so sizeHint has to follow the height the row needs at the bar's
 * current width. resizeEvent calls updateGeometry on width changes so the parent asks for that
 * hint again.
 */
#include "ui/bottom_bar.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/colors.h"
#include "ui/divider.h"

namespace korvane {

BottomBar::BottomBar(QWidget* content, QWidget* parent) : QWidget(parent), row_(new BarRow) {
    setObjectName(QStringLiteral("bottomBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider(Qt::Horizontal, this));
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(8);
    column->addLayout(row_);
    if (content) row_->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BottomBar::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // Only while the bar is visible; the hint takes the larger of QWidget's hint and the height at
    // the current width.
    if (testAttribute(Qt::WA_WState_Visible) && hasHeightForWidth()) {
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    }
    return hint;
}

void BottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change in height alone does not refresh the hint, since the hint's height depends only on
    // the width.
    if (event->oldSize().width() != event->size().width() && hasHeightForWidth()) updateGeometry();
}

void BottomBar::paintEvent(QPaintEvent*) {
    // The bar material: the card surface, so the bar reads as a layer above the page.
    QPainter painter(this);
    painter.fillRect(rect(), Colors::surface(1, palette()));
}

}  // namespace korvane
