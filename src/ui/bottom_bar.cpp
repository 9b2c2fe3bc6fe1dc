#include "ui/bottom_bar.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/colors.h"
#include "ui/divider.h"

namespace korvane {

BottomBar::BottomBar(QWidget* content, QWidget* parent) : QWidget(parent), row_(new QHBoxLayout) {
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

void BottomBar::paintEvent(QPaintEvent*) {
    // The bar material: the card surface, so the bar reads as a layer above the page.
    QPainter painter(this);
    painter.fillRect(rect(), Colors::surface(1, palette()));
}

}  // namespace korvane
