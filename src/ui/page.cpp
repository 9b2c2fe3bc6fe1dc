#include "ui/page.h"

#include <QVBoxLayout>

#include "ui/bottom_bar.h"
#include "ui/page_intro.h"

namespace korvane {

Page::Page(const std::optional<QString>& intro, QWidget* content, QWidget* bar, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(introSpacing);
    stack->setContentsMargins(sideMargin, topMargin, sideMargin, bar ? bottomMarginWithBar : bottomMarginWithoutBar);
    if (intro) {
        intro_ = new PageIntro(*intro, this);
        stack->addWidget(intro_);
    }
    if (content_) {
        content_->setParent(this);
        stack->addWidget(content_, 1);
    } else {
        stack->addStretch(1);
    }
    outer->addLayout(stack, 1);
    if (bar) {
        bar_ = new BottomBar(bar, this);
        outer->addWidget(bar_);
    }
}

}  // namespace korvane
