/*
 * Lays items out in lines, filling each line greedily. A single arrange pass both measures and
 * places, so heightForWidth and setGeometry always agree on where lines break. sizeHint is the
 * width of all items on one line. minimumSize is the widest item's least width, with the height of
 * one line.
 */
#include "ui/flow_row.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

namespace {

int naturalWidth(const QLayoutItem* item) {
    // An item's hint, kept within its own minimum and maximum width.
    return std::clamp(item->sizeHint().width(), item->minimumSize().width(), item->maximumSize().width());
}

int naturalHeight(const QLayoutItem* item, int width) {
    // Height-for-width items are asked at the width they will actually get.
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(height, item->minimumSize().height(), item->maximumSize().height());
}

}  // namespace

FlowRow::FlowRow(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : ItemListLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing) {}

int FlowRow::arrange(const QRect& rect, bool place, int* lines) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const QList<QLayoutItem*> shown = shownItems();
    int y = inner.top();
    int count = 0;
    for (qsizetype first = 0; first < shown.size();) {
        // As many as fit the line, at least one: a control wider than the room gets the room.
        qsizetype last = first + 1;
        // A first item wider than the room is narrowed to the room, so every line takes at least
        // one item.
        int width = std::min(naturalWidth(shown[first]), inner.width());
        // Greedy fill. With a 200-wide room, spacing 10 and widths 80, 70, 60: 80, then 160, then
        // 230 is more than 200, so the 60 starts the next line.
        while (last < shown.size() && width + horizontal_ + naturalWidth(shown[last]) <= inner.width()) {
            width += horizontal_ + naturalWidth(shown[last]);
            ++last;
        }
        int height = 0;
        for (qsizetype at = first; at < last; ++at) {
            // A line is as tall as its tallest item, each measured at its own clamped width.
            height = std::max(height, naturalHeight(shown[at], std::min(naturalWidth(shown[at]), inner.width())));
        }
        if (place) {
            // Centres the line. The max with 0 keeps a line that is wider than the room from
            // starting left of it.
            int x = inner.left() + std::max(0, (inner.width() - width) / 2);
            for (qsizetype at = first; at < last; ++at) {
                const int itemWidth = std::min(naturalWidth(shown[at]), inner.width());
                const int itemHeight = naturalHeight(shown[at], itemWidth);
                // Each item is centred vertically within its line's height.
                shown[at]->setGeometry(QRect(x, y + (height - itemHeight) / 2, itemWidth, itemHeight));
                x += itemWidth + horizontal_;
            }
        }
        ++count;
        // Vertical spacing goes only between lines, never after the last one.
        y += height + (last < shown.size() ? vertical_ : 0);
        first = last;
    }
    if (lines) *lines = count;
    // Height including margins. With no shown items it is just the top and bottom margins.
    return y - inner.top() + margins.top() + margins.bottom();
}

int FlowRow::linesAt(int width) const {
    int lines = 0;
    // The width given includes margins, because arrange removes them itself.
    arrange(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

int FlowRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowRow::minimumSize() const {
    const QMargins margins = contentsMargins();
    // The height of one line: the real height comes from heightForWidth.
    return {widestLeast() + margins.left() + margins.right(), heightForWidth(sizeHint().width())};
}

QSize FlowRow::sizeHint() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    const QList<QLayoutItem*> shown = shownItems();
    for (const QLayoutItem* item : shown) width += naturalWidth(item);
    // n items have n−1 gaps: widths 80, 70 and 60 with spacing 10 give 230 plus margins.
    if (!shown.isEmpty()) width += static_cast<int>(shown.size() - 1) * horizontal_;
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void FlowRow::setGeometry(const QRect& rect) {
    // The base call stores the rect, so geometry() reports it before the items are placed.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace korvane
