/*
 * Lays out the shown items in rows of equal-width columns, with the column count chosen for each
 * width by columnsAt. arrange() both measures and places: heightForWidth calls it without placing,
 * and setGeometry calls it with placing, so the height a layout is told matches the height the
 * items fill. sizeHint and minimumSize both take their heights from heightForWidth.
 */
#include "ui/wrapping_grid.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

// Raising the column count to at least 1 keeps the column-width division in arrange from dividing
// by zero.
WrappingGrid::WrappingGrid(int columns, int horizontalSpacing, int verticalSpacing, bool fillRows, QWidget* parent)
    : ItemListLayout(parent),
      columns_(std::max(1, columns)),
      horizontal_(horizontalSpacing),
      vertical_(verticalSpacing),
      fillRows_(fillRows) {}

Qt::Orientations WrappingGrid::expandingDirections() const {
    return Qt::Horizontal;
}

int WrappingGrid::columnsAt(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int widest = widestLeast();
    int columns = columns_;
    while (columns > 1 && columns * widest + (columns - 1) * horizontal_ > inner) --columns;
    return columns;
}

int WrappingGrid::arrange(const QRect& rect, bool place) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const int columns = columnsAt(rect.width());
    // Any pixels left over by the integer division stay empty at the right edge.
    const int columnWidth = std::max(0, (inner.width() - (columns - 1) * horizontal_) / columns);
    const QList<QLayoutItem*> shown = shownItems();
    const auto heightOf = [columnWidth](const QLayoutItem* item) {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
        // Clamping keeps the measured height within what the item accepts, so measuring and
        // placing agree.
        return std::clamp(height, item->minimumSize().height(), item->maximumSize().height());
    };
    int y = inner.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const qsizetype last = std::min<qsizetype>(shown.size(), first + columns);
        int rowHeight = 0;
        for (qsizetype at = first; at < last; ++at) rowHeight = std::max(rowHeight, heightOf(shown[at]));
        if (place) {
            for (qsizetype at = first; at < last; ++at) {
                const int x = inner.left() + static_cast<int>(at - first) * (columnWidth + horizontal_);
                const int height =
                    fillRows_ ? std::min(rowHeight, shown[at]->maximumSize().height()) : heightOf(shown[at]);
                shown[at]->setGeometry(QRect(x, y, columnWidth, height));
            }
        }
        // Spacing goes only between rows, so no gap is counted below the last one; with no items
        // the height is just the margins.
        y += rowHeight + (last < shown.size() ? vertical_ : 0);
    }
    return y - inner.top() + margins.top() + margins.bottom();
}

int WrappingGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingGrid::minimumSize() const {
    const QMargins margins = contentsMargins();
    // The height it takes at its most columns: the real height comes from heightForWidth,
    // and a least height of one column would leave room standing empty below the rows.
    return {widestLeast() + margins.left() + margins.right(), heightForWidth(sizeHint().width())};
}

QSize WrappingGrid::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QList<QLayoutItem*> shown = shownItems();
    int widest = 0;
    for (const QLayoutItem* item : shown) widest = std::max(widest, item->sizeHint().width());
    // Fewer items than columns narrows the hint to the items there are.
    const int columns = std::max(1, std::min(columns_, static_cast<int>(shown.size())));
    const int width = columns * widest + (columns - 1) * horizontal_ + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void WrappingGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace korvane
