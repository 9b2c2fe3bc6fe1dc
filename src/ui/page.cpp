#include "ui/page.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/bottom_bar.h"
#include "ui/page_intro.h"

namespace korvane {

namespace {

// What the page's scrolling area holds: the intro and content, laid out for their width
// inside, yet asking the area only for their least height at that width, so the area
// squeezes a list to its room instead of scrolling it whole at the height it would like,
// and scrolls as far as the intro's wrapped lines and the content's least height reach.
class ContentHolder : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        const int inner = width - margins.left() - margins.right();
        int least = margins.top() + margins.bottom();
        int shown = 0;
        for (int at = 0; at < count(); ++at) {
            const QLayoutItem* item = itemAt(at);
            if (item->isEmpty()) continue;
            least += item->hasHeightForWidth() ? item->minimumHeightForWidth(inner) : item->minimumSize().height();
            if (shown++ > 0) least += spacing();
        }
        return least;
    }
};

}  // namespace

Page::Page(const std::optional<QString>& intro, QWidget* content, QWidget* bar, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("pageContent"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // No Tab stop of its own: the focus moving through the content scrolls it.
    scroller->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget(scroller);
    auto* holderLayout = new ContentHolder(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(holder);
    holderLayout->addWidget(inner);
    scroller->setWidget(holder);
    holder->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);

    auto* stack = new QVBoxLayout(inner);
    stack->setSpacing(introSpacing);
    stack->setContentsMargins(sideMargin, topMargin, sideMargin, bar ? bottomMarginWithBar : bottomMarginWithoutBar);
    if (intro) {
        intro_ = new PageIntro(*intro, inner);
        stack->addWidget(intro_);
    }
    if (content_) {
        content_->setParent(inner);
        stack->addWidget(content_, 1);
    } else {
        stack->addStretch(1);
    }
    outer->addWidget(scroller, 1);
    if (bar) {
        bar_ = new BottomBar(bar, this);
        outer->addWidget(bar_);
    }
}

}  // namespace korvane
