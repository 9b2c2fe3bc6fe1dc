/*
 * Sizes the stack by its current page only. Both size hints take the shown page's hint, adjust it
 * as a layout would, and add the stack's margins. Height-for-width is passed on to that page. A
 * page change calls updateGeometry, so the surrounding layout asks again.
 */
#include "ui/fitting_stack.h"

#include <QLayout>

namespace korvane {

namespace {

QSize shownSize(const QWidget* shown, QSize hint, QSize least) {
    // With no page, the stack asks only for its margins.
    if (!shown) return {0, 0};
    // As a layout would take it: its own least size where it set one, its policy's word.
    const QSizePolicy policy = shown->sizePolicy();
    // An Ignored policy means the page's hint should not count; zeroing it leaves only the page's
    // minimum size in effect.
    if (policy.horizontalPolicy() == QSizePolicy::Ignored) hint.setWidth(0);
    if (policy.verticalPolicy() == QSizePolicy::Ignored) hint.setHeight(0);
    // Order matters: raise to the minimum, then cap at the maximum. For example, hint 300×200,
    // minimum 0×250 and maximum 400×220 give 300×220. An empty `least` is invalid and changes
    // nothing.
    return hint.expandedTo(shown->minimumSize()).boundedTo(shown->maximumSize()).expandedTo(least);
}

}  // namespace

FittingStack::FittingStack(QWidget* parent) : QStackedWidget(parent) {
    // Without this, the enclosing layout would keep the size it got from the previous page.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize FittingStack::sizeHint() const {
    const QWidget* shown = currentWidget();
    const QMargins frame = contentsMargins();
    return shownSize(shown, shown ? shown->sizeHint() : QSize(), {}).grownBy(frame);
}

QSize FittingStack::minimumSizeHint() const {
    const QWidget* shown = currentWidget();
    const QMargins frame = contentsMargins();
    return shownSize(shown, shown ? shown->minimumSizeHint() : QSize(), {}).grownBy(frame);
}

bool FittingStack::hasHeightForWidth() const {
    const QWidget* shown = currentWidget();
    return shown && shown->hasHeightForWidth();
}

int FittingStack::heightForWidth(int width) const {
    const QWidget* shown = currentWidget();
    if (!shown || !shown->hasHeightForWidth()) return -1;
    const QMargins frame = contentsMargins();
    // The page gets the width inside the margins, and the margins are added back onto its height;
    // -1 means no height-for-width.
    return shown->heightForWidth(width - frame.left() - frame.right()) + frame.top() + frame.bottom();
}

}  // namespace korvane
